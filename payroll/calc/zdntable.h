#pragma once

#include "platform/datetime.h"
#include "platform/exception.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TLwQuery;
struct TEmpInputs;
class TCalcInputReader;
class TZpRangeItem;
class TParseData;
class TGlbVariable;
class TGlbVarList;

// One task of the employee being calculated.
struct TZdnMemItem {
    int KeyZdn = 0; // 0 for an implicit task
    int NuCode = 0;
    int GrpZdn = 0;
    int Bud = 0;
    int Podr = 0;
    int Kat = 0;
    int GrpCode = 0;
    int OrdCode = 0;
    int Calced = 0; // not 0: the sum was entered by hand (cSum)
    int ZdPrz = 0;  // 1 postal fee, 4 vacation in working days, 8 virtual task
    int VidOpl = 0;
    int MonthCnt = 0;
    int ClcID = 0;
    bool Temporary = false; // an implicit task dropped after its order step
    bool Taken = false;     // selected for the current order step
    bool NotTransfer = true;
    double cSum = 0, pSum = 0, pPrc = 0, pDays = 0, PrcPost = 0, FixSum = 0;
    TDateTime RepMY; // 0: none
    TDateTime BegDate;
    TDateTime EndDate;

    // The formulas' task values: 0 pPrc, 1 pDays, 2 pSum, 3 PrcPost,
    // 4 EndDate, 5 postal-fee flag (0/1), 6 Calced, 7 cSum, 8 FixSum; any
    // other index 0.
    static constexpr int kValueCount = 9;
    double Value(int index) const;
    // All of them at once, as every evaluation of a task gives them.
    void Values(double (&values)[kValueCount]) const;
};

// The tasks of one employee differ in budget.
class EZdnBudgetError : public Exception {
public:
    EZdnBudgetError() : Exception(QStringLiteral("Имеются задания с разными бюджетами!!")) {}
};

// The current employee's tasks in the order they were read, and the budget
// they share. Adding a task leaves references to the others valid: a
// formula may make tasks while the task it runs for is held.
class TZdnMemTab {
public:
    // Adds a task read from the table (fromCalculator false) or made by the
    // calculator (true: it takes the table budget when one is set). A task of
    // a real calculation (ClcID > 0) sets the table budget when none is set,
    // and every task already in the table takes it; one of another budget
    // throws EZdnBudgetError. Answers the new index.
    int Add(const TZdnMemItem& task, bool fromCalculator = false);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TZdnMemItem& At(int i) { return *items_[size_t(i)]; }
    const TZdnMemItem& At(int i) const { return *items_[size_t(i)]; }
    int Budget() const { return budget_; }

    // The first task with the code from start on (start moves to it), -1 when none.
    int FindByCode(int code, int& start) const;
    int FindByCodeAndMonth(int code, int& start, TDateTime month) const;
    // Tasks whose code is in codes and whose value index is not 0.
    int CountNonZero(const std::vector<int>& codes, int index) const;
    double SumValues(const std::vector<int>& codes, int index) const;

    // False only when no task has the code: a filter over the codes added
    // since Clear, so that an order step none of whose codes has a task
    // need not walk the tasks.
    bool MayHold(int code) const { return (codeFilter_[Slot(code) / 64] >> (Slot(code) % 64)) & 1u; }

private:
    static constexpr unsigned kFilterBits = 4096;
    static unsigned Slot(int code) { return unsigned(code) % kFilterBits; }

    // Each task in a place of its own, so that adding one moves none. A
    // task deleted or cleared leaves its place for the next: a step without
    // task codes adds and drops a task for every employee.
    std::vector<std::unique_ptr<TZdnMemItem>> items_;
    std::vector<std::unique_ptr<TZdnMemItem>> spare_;
    int budget_ = 0;
    std::array<quint64, kFilterBits / 64> codeFilter_{};
};

// What task selection needs of one step of the calculation order.
struct TZdnStep {
    int RzCode = 0;
    std::vector<int> ZdCodes; // task codes feeding the step, in order
    int Prz = 0;              // the code's flag bits; 4: accumulator
};

// The run's view of the tasks: which employees are calculated, their tasks
// employee by employee, the tasks of each order step, and the old results
// each calculated employee replaces.
//
// The inputs come from a TCalcInputReader for blocks of employees, so a run
// sends one statement to choose its employees and one per block, whatever
// the number of employees. Nothing is deleted while the run is prepared:
// the old results, marks and virtual tasks of an employee are deleted by
// OldResultsSql inside that employee's own transaction, so an employee the
// run never writes keeps what it had.
class TZdnTable {
public:
    explicit TZdnTable(TCalcInputReader& reader);
    ~TZdnTable();

    // Chooses the employees of the run among keys (Load of the reader) and
    // positions before the first. Answers the keys kept, ascending.
    const std::vector<int>& Load(TLwQuery& query, const std::vector<int>& keys);
    const std::vector<int>& EmpKeys() const { return keys_; }

    // Moves to the next employee and reads its tasks (a block of employees at
    // a time). An employee whose tasks differ in budget is skipped: onSkip
    // gets the message "<FIO> - Имеются задания с разными бюджетами!!".
    // False when there is none left.
    bool NextEmployee(TLwQuery& query, const std::function<void(const QString&)>& onSkip = {});
    // The inputs of the current employee; valid until the next NextEmployee.
    const TEmpInputs& Inputs() const;
    int EmployeeIndex() const { return index_; }

    // Selects the tasks of an order step; true when at least one is
    // selected. A step without task codes whose code has no task of the
    // calculation month gets an implicit task of that month (kept for later
    // steps when the code is an accumulator).
    bool Select(int rzCode, const std::vector<int>& zdCodes, int prz);
    bool Select(const TZdnStep& step) { return Select(step.RzCode, step.ZdCodes, step.Prz); }
    bool Select(const TZpRangeItem& step);
    // Moves to the next selected task, skipping a computed task that follows
    // a hand-entered one of the same code, order and month.
    bool Next();
    // The task at the cursor, or null before the first.
    TZdnMemItem* Current();
    TZdnMemTab& Tasks() { return tasks_; }
    // Gives the formulas the current task's values (all 0 without one) and
    // sets the system variable ТипОтпуска: 1 for a task counted in calendar
    // days, 0 for one in working days (flag 4). False when the parser has
    // no such variable; the values are given all the same.
    bool PublishValues(TParseData& data);

    // A task made by the calculator for the current employee (an implicit
    // task): added with the table budget. Answers its index.
    int AddCalculatorTask(const TZdnMemItem& task);
    // Makes a virtual task (ZdPrz 8) of the current employee: its key is
    // taken from the table's sequence on the query, the task is added to the
    // tasks at once and stored by OldResultsSql, with the employee, so that
    // an employee that is not written keeps no task of the run. Throws
    // "Задан несуществующий код НУ" for a code the codes do not know.
    int CreateVirtualTask(TLwQuery& query, TZdnMemItem task, int place, int userCode);

    // Deletes the employee's old calculation mark and results of the run's
    // month and calculation and the virtual tasks of the calculation (and of
    // its child, when it has only a child; none when it has a parent only),
    // then stores the virtual tasks the run has made for the employee. To be
    // run in the employee's transaction, before its new results are written.
    QString OldResultsSql(int empKey) const;
    // The same for the employees of keys (ascending) at once, keeping the
    // virtual tasks of kept: the employees' calculation locks (the server's
    // work locks kCalcEmpLock) are taken in the order of their keys, so that
    // two runs over the same employees wait for each other instead of
    // deadlocking; a wait past the server's lock time-out is refused with
    // the holder's name. Stores no task.
    QString ReplaceSql(const std::vector<int>& keys, const std::vector<int>& kept) const;
    // The virtual tasks the run made for the current employee: the calls
    // that store them (the calculation's own function) and their keys.
    const QStringList& NewVirtualSql() const { return newVirtualSql_; }
    const std::vector<int>& NewVirtualKeys() const { return newVirtualKeys_; }
    // The change stamp of an employee of the current block as read before
    // its inputs (0: none yet).
    qint64 StampOf(int empKey) const;

    void Close();

private:
    bool ReadBlock(TLwQuery& query);
    // The change stamps of the block's employees, read before their inputs.
    void ReadStamps(TLwQuery& query, const std::vector<int>& keys);

    TCalcInputReader& reader_;
    std::vector<int> keys_;
    std::vector<TEmpInputs> block_;
    std::vector<std::pair<int, qint64>> stamps_; // (employee, stamp), ascending
    int blockStart_ = 0;
    int index_ = -1;
    TZdnMemTab tasks_;
    std::vector<int> selected_;
    std::vector<int> temporary_; // kept to spare an allocation per step
    // The current employee's implicit task but for its step's own fields,
    // made once an employee: a step without task codes adds one to nearly
    // every employee.
    TZdnMemItem implicit_;
    bool implicitReady_ = false;
    int cursor_ = -1;
    std::vector<int> newVirtualKeys_;
    QStringList newVirtualSql_;
    // The system variable ТипОтпуска of the list of variables it was found in.
    TGlbVariable* vacationKind_ = nullptr;
    const TGlbVarList* vacationKindList_ = nullptr;
    int vacationKindGeneration_ = -1;
};
