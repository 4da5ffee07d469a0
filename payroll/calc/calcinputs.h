#pragma once

#include "payroll/calc/historyreach.h"
#include "payroll/calc/periodsums.h"
#include "payroll/calc/unworkdays.h"
#include "payroll/calc/valprzlist.h"
#include "payroll/calc/zdntable.h"
#include "payroll/calc/zpallres.h"
#include "platform/currency.h"

#include <QStringList>

#include <functional>
#include <vector>

class TLwQuery;

// What a run reads, fixed for the whole run.
struct TCalcRunParams {
    TDateTime CalcMonth; // the first day of the calculation month
    int ClcID = 0;
    int ChildClcID = 0;
    int ParentClcID = 0;
    // The earliest month of the closed history read (0: all of it): results
    // calculated, or belonging to, a month before it are not read.
    TDateTime HistoryFrom;
    // The codes whose tasks are absences (empty: none) and the cancelling codes.
    QString UnworkedCodes;
    QString CancelCodes;
    // The accumulator codes (flag 4): the other cards' sums are read for them.
    std::vector<int> AccumulatorCodes;
    // The calculation whose results of the month the formulas sum (the
    // child of a main calculation, the parent of a child one); 0: none is
    // read with the blocks.
    int RelativeClcID = 0;
    // The code's type (1 accrual, 2 deduction, 3 transfer ...), 0 when unknown.
    std::function<int(int code)> NuType;

    // The calculations whose virtual tasks a calculation of the employee
    // replaces: the run's own (with its child when it has only a child);
    // none when the calculation has only a parent, whose run made them.
    std::vector<int> VirtualTaskCalcs() const;
};

// A result of the run's month in the parent or child calculation of the run.
struct TRelativeResult {
    int NuCode = 0;
    TDateTime RepMY;
    Currency Rez;
};

// Everything the calculator reads about one employee of a block.
struct TEmpInputs {
    TCalcEmp Emp;
    bool Found = false;                 // the card exists
    std::vector<TZdnMemItem> Tasks;     // of the month, calculation 0 or the run's, in calculation order
    std::vector<TZpResult> Closed;      // closed results up to the calculation month
    std::vector<int> OtherCards;        // the person's other cards
    std::vector<TZpResult> OtherClosed; // their closed results
    std::vector<TPSumItem> OtherSums;   // their accumulator sums
    std::vector<TValPrzItem> Values;    // the employee's characteristic values
    std::vector<TAbsenceTask> Absences; // absence and cancelling tasks, in start order
    std::vector<TEmpMove> Moves;        // the transfer history, by date
    // The month's results of the calculation in Params.RelativeClcID, when
    // the block read them (RelativesRead).
    bool RelativesRead = false;
    std::vector<TRelativeResult> Relatives;
};

// Reads a run's inputs set-based: one statement chooses the employees, one
// statement (a text of several selects) reads everything about a block of
// employees. The number of statements never depends on the number of
// employees beyond one per block.
class TCalcInputReader {
public:
    TCalcRunParams Params;
    // Employees per block. What a block reads is kept until its employees
    // are calculated, and the first block of each worker is memory the
    // process touches for the first time, one page fault a page: blocks of
    // 250 made that some 25 MB a worker, which a run of a few hundred
    // employees paid for every employee (3.0-3.5 ms of client processor an
    // employee at 500 against 1.1-1.3 ms with 50). The later blocks reuse
    // the memory; a block's statements every 50 employees cost the server
    // less than that.
    int BlockSize = 50;
    // A block's closed history taken row by row as it comes, not in one
    // result held whole. A result of fifty employees with five years of
    // history is some 6 MB, which the first block of a worker touches for
    // the first time: a page costs some 40 microseconds of processor on a
    // virtual machine, and a share of a few blocks pays that in nearly every
    // employee. The rows come as a copy in the binary format
    // (HistoryCopySql): a row alone in a result of its own would cost the
    // client a result and its columns' descriptions for every row, which
    // was the most of a small run's reading; a copy's row costs less than
    // its row in a result held whole too, so every share reads so (false:
    // one result, held whole). Its keys, days and amounts are the server's
    // bytes, read with no text to parse.
    bool HistoryRowByRow = true;
    // How far back the run's formulas read; when set, choosing the
    // employees sets Params.HistoryFrom from it. Not owned.
    const THistoryReach* Reach = nullptr;
    // The earliest reference month of the chosen employees' tasks (a task
    // without one counts as the calculation month); set by SelectEmployees.
    TDateTime EarliestTaskMonth;

    // The keys among keys that have a task of the run's own calculation in
    // the month and whose calculation of the month is not closed; ascending.
    std::vector<int> SelectEmployees(TLwQuery& query, const std::vector<int>& keys);
    // The inputs of the keys (ascending), one entry per key in that order.
    void ReadBlock(TLwQuery& query, const std::vector<int>& keys, std::vector<TEmpInputs>& out) const;
    // The text SelectEmployees sends.
    QString SelectSql(const std::vector<int>& keys) const;
    // The texts ReadBlock sends: the inputs of the keys but their closed
    // history, then the history (of theirs and of their other cards), whose
    // rows are taken as they come.
    QString InputsSql(const std::vector<int>& keys) const;
    QString HistorySql(const std::vector<int>& keys) const;
    // The history's selects as copies to the client in the binary format,
    // which HistoryRowByRow reads: the same rows in the same columns.
    QString HistoryCopySql(const std::vector<int>& keys) const;
    // Both texts in one, the history as ReadBlock sends it.
    QString BlockSql(const std::vector<int>& keys) const;

    // The condition that leaves out the virtual tasks the run replaces (alias Zdn).
    QString OldVirtualTaskCond() const;

private:
    // The statements of InputsSql, or of HistorySql.
    QStringList BlockParts(const std::vector<int>& keys, bool history) const;
};

// The period data of the employee being calculated, filled from what a
// block read for it: its results store with the closed history, the store
// of its other cards, the unworked days (the fixed list, built once, and a
// free one for the built-in functions), its characteristic values and the
// accumulator sums of its other cards.
class TEmpPeriodData {
public:
    TZpAllRes Results;
    TZpAllRes OtherResults;
    TEmpUnWorkDays FixedDays;
    TEmpUnWorkDays FreeDays;
    TValPrzList Values{3};
    TPSumList OtherSums;

    // The code lists of both day lists.
    void SetCodeLists(const QString& unworked, const QString& cancelling, const QString& vacation, const QString& sick);
    // Replaces everything by the employee's inputs; the calendar is not owned.
    void Prepare(const TEmpInputs& in, int clcID, const TDayCalendar* calendar);
    void Clear();
};

// The keys as a comma list.
QString KeyList(const std::vector<int>& keys);
