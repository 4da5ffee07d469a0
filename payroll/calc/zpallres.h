#pragma once

#include "payroll/calc/resultcodeindex.h"
#include "platform/datetime.h"

#include <QString>

#include <map>
#include <vector>

class TLwQuery;

// One result of a code: an amount an employee got, calculated in CalcMY for
// the reference month RepMY under the calculation ClcID.
struct TZpResult {
    int NuCode = 0;
    int Podr = 0;
    int Kat = 0;
    int GrpCode = 0;
    int VidOpl = 0;
    int ZdCode = 0; // the task that produced it; 0 for an implicit task
    int ClcID = 0;
    int TaskCode = 0; // the code of that task
    int Bud = 0;
    // Beside the ints, not between the dates and the amount: 64 bytes a
    // result instead of 72, and a block's history is some 300 results an
    // employee, memory a run touches for the first time.
    bool Calced = false; // entered by hand on the task
    TDateTime CalcMY;
    TDateTime RepMY;
    double Rez = 0;
};

using TCodeList = std::vector<int>;

// One view of a month's results, in the order they were added. Besides the
// rows it keeps, per code, the running total and the rows of that code, so
// that a sum over a list of codes touches only the rows of those codes.
class TZpResTab {
public:
    void Add(const TZpResult& r);
    // Drops every row, keeping the memory for the next employee.
    void Clear();
    int Count() const { return static_cast<int>(rows_.size()); }
    const TZpResult& At(int i) const { return rows_[i]; }
    bool IsEmpty() const { return rows_.empty(); }

    // Sum of every result of the code.
    double CodeSum(int code) const;
    // Sum over the codes (a code listed twice counts once).
    double ListSum(const TCodeList& codes) const;
    // The same for a list known to hold each code once (DistinctCodes):
    // sums over many months dedupe the list once.
    double DistinctListSum(const TCodeList& distinctCodes) const;
    // Sum of the results of the codes whose ClcID is clcID.
    double Sum(const TCodeList& codes, int clcID) const;
    // The earliest RepMY among the codes' results, 0 when none.
    TDateTime FirstRefMonth(const TCodeList& codes) const;
    // The latest RepMY before x (any when x is 0), 0 when none.
    TDateTime LastRefMonthBefore(const TCodeList& codes, TDateTime x) const;
    // Results of the codes and the calculation (0 matches every one); with
    // useLimit only those whose Rez is below x.
    int CountBelow(const TCodeList& codes, int clcID, double x, bool useLimit) const;
    // Sum of the results of the codes with ClcID equal to clcID (0 included)
    // and Rez below x.
    double SumBelow(const TCodeList& codes, int clcID, double x) const;
    // For each code of the list the largest single result raises its slot of
    // maxima (one slot per list position, never lowered); answers the sum of
    // the slots.
    double MaxPerCode(const TCodeList& codes, std::vector<double>& maxima) const;
    // Filters: a filter value of 0 matches every value; repMY 0 matches every month.
    double FilteredSum(const TCodeList& codes, int kat, int clcID, int grpCode, TDateTime repMY) const;
    // As FilteredSum with the calculation's kind instead of the calculation:
    // child true counts only child calculations, false only the others.
    double ChildFilteredSum(const TCodeList& codes, int kat, bool child, const std::vector<int>& childCalcs,
                            int grpCode, TDateTime repMY) const;
    // kats: the categories to count (empty: every one).
    double CatGroupSum(const TCodeList& codes, const std::vector<int>& kats, int grpCode) const;
    double CatGroupChildSum(const TCodeList& codes, const std::vector<int>& kats, bool child,
                            const std::vector<int>& childCalcs, int grpCode) const;
    // Results produced by the task zdCode (0 matches only 0).
    double TaskSum(const TCodeList& codes, int zdCode) const;
    // from <= CalcMY <= to; mode 0 any calculation, 1 only child, 2 only others.
    double RangeSum(const TCodeList& codes, int mode, const std::vector<int>& childCalcs, TDateTime to,
                    TDateTime from) const;
    // repMY 0 matches every month; the other filters 0 match every value.
    double DetailSum(const TCodeList& codes, int kat, int zdCode, int clcID, int grpCode, TDateTime repMY) const;

    // Calls f for every result of the codes (a code listed twice once).
    template <typename F>
    void ForCodes(const TCodeList& codes, F&& f) const;

private:
    // The rows of a code are chained through next_, in the order added: no
    // list of its own per code, which cost an allocation per code and month.
    std::vector<TZpResult> rows_;
    std::vector<int> next_; // the next row of the same code; -1 after the last
    TResultCodeIndex byCode_;
};

// One month: its three views.
struct TZpResMon {
    TDateTime Month;
    TZpResTab Current;    // CalcMY and RepMY both this month
    TZpResTab Reference;  // RepMY this month
    TZpResTab Calculated; // CalcMY this month
};

// All results of one employee in memory: the closed history and the results
// of the run, by month. A month absent from the store behaves as an empty
// month in every sum. Sums are of Rez; code lists are the results' NuCode.
class TZpAllRes {
public:
    TZpAllRes();

    // The employee and the calculation whose results Write writes. A new
    // employee drops what the store held.
    void SetEmployee(int empKey, int clcID);
    int Employee() const { return empKey_; }
    int Calculation() const { return clcID_; }
    // Drops every month and the employee.
    void Clear();

    // The calculated view of CalcMY's month and the reference view of
    // RepMY's month get the result; the current view of that month too when
    // both months are the same.
    void AddResult(const TZpResult& r);
    void AddResults(const std::vector<TZpResult>& results);

    void SetMonth(TDateTime date);
    void SetYearMonth(int year, int month);
    TDateTime Month() const { return month_; }
    // On: sums of the current month use its current view; off: its reference view.
    void SetMonthOnly(bool on) { monthOnly_ = on; }
    bool MonthOnly() const { return monthOnly_; }
    // The category and group filters of PrevMonthsSum (empty/0: none); kats
    // holds the category and every category below it.
    void SetCategoryFilter(const std::vector<int>& kats) { kats_ = kats; }
    void SetGroupFilter(int grpCode) { grp_ = grpCode; }

    // The month of the date, or an empty month.
    const TZpResMon& MonthOrEmpty(TDateTime date) const;
    // Number of results in the calculated view of the current month.
    int CountCalculated() const;
    int MonthCount() const { return static_cast<int>(months_.size()); }

    double CodeSum(int code) const;
    double ListSum(const TCodeList& codes) const;
    double CalculatedSum(const TCodeList& codes, bool thisCalcOnly) const;
    double MonthSum(const TCodeList& codes, int kat, int clcID, int grpCode, TDateTime repMY, TDateTime month) const;
    double MonthSumChild(const TCodeList& codes, int kat, bool child, const std::vector<int>& childCalcs, int grpCode,
                         TDateTime repMY, TDateTime month) const;
    double PrevMonthsSum(int n, const TCodeList& codes) const;
    double PrevMonthsCalculatedSum(int n, const TCodeList& codes) const;
    double PrevMonthsMaxSum(int n, const TCodeList& codes) const;
    double PrevMonthsMaxCalculatedSum(int n, const TCodeList& codes) const;
    double GroupMaxSum(int n, int g, const TCodeList& codes) const;
    double GroupMaxCalculatedSum(int n, int g, const TCodeList& codes) const;
    double YearToDateSum(const TCodeList& codes, int year) const;
    TDateTime YearLastRefMonth(const TCodeList& codes, TDateTime date) const;

    // The INSERT of the run's results: every result of the calculated view of
    // calcMonth whose calculation is the store's, each amount rounded to
    // kopecks; place and user are written with every row. Empty when there
    // is none. One statement whatever the number of results.
    QString InsertSql(TDateTime calcMonth, int place, int userCode) const;
    // Runs InsertSql on the query (nothing when empty); the caller's
    // transaction holds it.
    void Write(TLwQuery& query, TDateTime calcMonth, int place, int userCode) const;
    // The results InsertSql writes, added to out.
    void CollectWritten(TDateTime calcMonth, std::vector<TZpResult>& out) const;
    // Rows for a COPY into ZpRez(kCopyColumns) of the employee's results
    // as CollectWritten gave them, each amount rounded to kopecks, changed
    // at changed (the server's time of the writing transaction).
    static const char* const kCopyColumns;
    static void CopyRows(class PgCopyRows& rows, int empKey, const std::vector<TZpResult>& results, int place,
                         int userCode, const QString& changed);

private:
    static int MonthKey(TDateTime d);
    TZpResMon& GetMonth(TDateTime d);
    // The month of SetMonth, or an empty month.
    const TZpResMon& CurrentMonth() const;
    // The month of the key, or the empty month.
    const TZpResMon& MonthOfKey(int key) const;
    const TZpResTab& SumView(const TZpResMon& m) const;
    // The previous n months (the nearest first) that the store has.
    template <typename F>
    void ForPrevMonths(int n, F&& f) const;
    double MaxSum(int n, const TCodeList& codes, bool calculated) const;
    double GroupMax(int n, int g, const TCodeList& codes, bool calculated) const;

    // Drops every month; their nodes and rows are kept for the next employee.
    void DropMonths();

    std::map<int, TZpResMon> months_; // by MonthKey
    std::vector<std::map<int, TZpResMon>::node_type> spare_;
    // The month found last: results come grouped by month.
    int lastKey_ = -1;
    TDateTime lastDate_;
    TZpResMon* last_ = nullptr;
    TZpResMon empty_;
    int empKey_ = 0;
    int clcID_ = 0;
    bool monthOnly_ = false;
    TDateTime month_;
    int monthKey_ = 0; // of month_, which formulas ask for again and again
    std::vector<int> kats_;
    int grp_ = 0;
};

// The codes without repeats, ascending: the list itself when it is so
// already (as lists mostly are), else a copy made so in spare.
const TCodeList& DistinctCodes(const TCodeList& codes, TCodeList& spare);

template <typename F>
void TZpResTab::ForCodes(const TCodeList& codes, F&& f) const
{
    TCodeList spare;
    for (int code : DistinctCodes(codes, spare)) {
        const TResultCodeIndex::Entry* index = byCode_.Find(code);
        if (!index)
            continue;
        for (int row = index->First; row >= 0; row = next_[size_t(row)])
            f(rows_[size_t(row)]);
    }
}
