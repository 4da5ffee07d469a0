#pragma once

#include "payroll/accounting/buhostcalc.h"
#include "payroll/accounting/reports/accreportframe.h"

#include <QSet>
#include <QStringList>

class TLwQuery;

// The statutory main book (form 0511811): for the accounts of the base
// account rule, the balance at the start of the year, at the start of the
// period, the turnovers of the period and the balance at its end, each a
// debit and a credit column split by the account's kind (a passive account
// shows its balance as a credit, an active-passive one by its sign);
// optionally rows per RUZ, КБК, КОСГУ and journal of operations, and the
// total "ИТОГО".
//
// Rows (NN 0): an account (IsCBC 0), a RUZ (IsReg 1), a КБК (IsCBC 1), a
// КОСГУ of its КБК (IsCOSGU 1), a journal's turnover (ByZho 1; a КОСГУ or
// КБК row with exactly one journal takes its code instead); NN 4 the total.
struct TMainBook0511811Options {
    TDateTime YearStart;
    // "Сумма по счету": the base account's own row also when it has
    // sub-accounts.
    bool SumByAcc = false;
    bool ByCbc = false;
    bool ByCosgu = false;
    bool ByZho = false;
    bool ByBranch = false;
    // 0 RUZ not closed, 1 closed ones, 2 all.
    int RuzState = 0;
    // Restricts the КБК: a beginning (at most 70 characters).
    QString CbcPattern;
    bool ShowProgress = false;
};

extern const QString kMainBook0511811Table;
extern const QString kMainBook0511811TotalName;

// The switches of the dialog, as the clerk sets them: the sources ticked
// decide the КБК breakdown (on for the budget or for no source ticked), the
// КОСГУ breakdown needs the КБК one.
bool CbcBreakdownForSources(const QSet<int>& sources);
void CbcSwitched(TMainBook0511811Options& options, bool on);
void CosguSwitched(TMainBook0511811Options& options, bool on);

// The selection of the accounts on the chart's alias p.
QString MainBook0511811AccountRule(const QString& baseAcc, bool sumByAcc, const QString& alias);

// The balance calculator with the КОСГУ breakdown: fills the calculator's
// КОСГУ table (CosguTable) from the stored balances and the postings for
// the КБК rows of the book's table whose account is kept by КОСГУ. Without
// a current budget the sums of every budget count, as they do for the
// other rows.
class TBuhOstCalc_ : public TBuhOstCalc {
public:
    QString BookTable;
    int BudCode = 0;
    // Statements the last CalcCosgu ran.
    int CosguStatements = 0;
    void CalcCosgu(bool openingOnly);

private:
    // Both sides' sums of the opening (DebBeg, CreBeg; the accounts kept
    // by КОСГУ alone) or of the period (DebSum, CreSum), from one reading
    // of the postings of dateCond, or from the sums the balances kept of
    // the same span when they serve this run.
    void CalcCosguSides(bool period, const QString& dateCond);
    // Whether the sums the last Calc kept are of this run's dates and
    // filters (see KeepCosguSums).
    bool SumsKeptForThisRun() const;
    // The select of the КОСГУ sums per side from the kept span columns.
    QString KeptSideSums(const QString& debAmount, const QString& creAmount) const;
    QString RuzStateCond(const QString& column) const;
    // The book's account rows carry the chart's КОСГУ marks.
    bool cosguMarked_ = false;
};

// Builds the book inside the caller's report transaction; the statements
// run are counted into statements when given.
void BuildMainBook0511811(TLwQuery& query, const TAccReportCond& cond, const TMainBook0511811Options& options,
                          int* statements = nullptr);
QStringList MainBook0511811Select(const TMainBook0511811Options& options);
