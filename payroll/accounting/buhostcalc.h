#pragma once

#include "platform/datetime.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class TFltField;
class TLwQuery;

// Balances and turnovers of a list of accounts of the current chart. The
// caller creates a temporary table with the columns of BuhOstColumns, puts
// one row per requested account into it (OstNN 0, Path, BudCode: 0 for all
// budgets together), and Calc fills in, in place, the opening balance at
// DateFrom, the turnover of DateFrom..DateTo and the closing balance, with
// breakdown rows by КБК (IsCBC 1) and by RUZ (IsReg 1) when asked.
//
// The opening balance is the stored balance of the latest closing date not
// after DateFrom plus the postings from that date to the day before
// DateFrom; without stored balances all postings before DateFrom. An account
// with sub-accounts holds nothing of its own: its sums are those of the
// accounts below it without sub-accounts. Budget 0 (or none) of a posting or
// stored balance is never counted.
//
// The whole run is a fixed number of set-based statements, whatever the
// number of accounts and postings, in one transaction with one snapshot (a
// posting written meanwhile counts on both sides or on neither). Amounts are
// summed exactly in numeric, each rounded to kopecks first.
class TBuhOstCalc {
public:
    TBuhOstCalc();
    ~TBuhOstCalc();
    TBuhOstCalc(const TBuhOstCalc&) = delete;
    TBuhOstCalc& operator=(const TBuhOstCalc&) = delete;

    TLwQuery& Query() { return *query_; }

    bool ShowProgress = false;
    QString TableName;
    // Sources of financing to keep; empty: all.
    QSet<int> SrcFins;
    bool ByCbc = false;
    // КБК filter: empty none; with "%" a pattern; else the exact value.
    QString CbcMask;
    // The branch filter: the RUZ code and the filter field (see MakeCouWhere).
    int CouCode = 0;
    TFltField* CouFilter = nullptr;
    bool ByReg = false;
    // -1 all branches; 0 only those not closed; 1 only the closed ones.
    int CouClosed = -1;
    TDateTime DateFrom;
    TDateTime DateTo;
    // Off: accounts marked deleted for reports are left out.
    bool AllAccounts = false;
    // 1 opening balances, 2 turnovers, 4 closing balances.
    int Parts = 7;
    int ZhoCode = 0;
    // Up to this many requested accounts their postings are read through
    // the index on the account; more, and the whole period is summed once.
    int FewAccounts = 200;
    // Up to this many requested accounts their sub-accounts are found by
    // comparing each with every account of the chart; more, and by the
    // heads of each chart account's path.
    int FewToCompare = 4;
    TDateTime OstDate;
    QString CosguTable = QStringLiteral("CosguOst");
    // On: where Calc sums the whole period (not a few accounts' postings
    // through their index) inside the caller's transaction, with КБК, its
    // sums per account, side, КБК and КОСГУ stay in a table to the end of
    // the transaction (see KeptSums), so that the КОСГУ breakdown need not
    // read the same postings again.
    bool KeepCosguSums = false;
    // What the last Calc kept: the table (empty: none), the dates it was
    // run for, and the columns of each span's debit and credit sums (empty
    // where it read no such span). A row holds Acc, CBC and COSGU (texts
    // compared byte for byte, '' for none), Reg where Regs, BudCode where
    // ByBudget, and the span columns (NULL where a side has no posting).
    struct TKeptSums {
        QString Table;
        TDateTime DateFrom;
        TDateTime DateTo;
        TDateTime OstDate;
        bool Regs = false;
        bool ByBudget = false;
        QString OpeningDeb, OpeningCre, PeriodDeb, PeriodCre;
    };
    const TKeptSums& KeptSums() const { return kept_; }

    void Calc();
    // The opening balance at DateFrom, debit less credit, of the table's
    // requested rows (OstNN 0) together, as a scalar subquery read where it
    // is used: the figure the opening pairs Calc would give those rows net
    // to, without a round trip or a statement of its own. Netting keeps an
    // account's debit less credit, so the figure is the stored balances and
    // postings of the accounts that hold sums, each counted once: no
    // requested account may lie under another, and no КБК mask applies.
    QString OpeningNetSelect() const;
    // The closing date of the stored balances at DateFrom (0 when none).
    void FindOstDate();
    QString RegPart(const QString& text) const { return ByReg ? text : QString(); }
    void Progress(const QString& text);
    QString CbcCond(const QString& column, const QString& prefix) const;
    bool CosguAvailable() const;
    void CreateCosguTable();
    void CreateCosguIndex();

    // Statements the last Calc ran.
    int StatementCount() const { return statements_; }

private:
    // Runs the statement now (after those queued).
    void Run(const QStringList& lines);
    // Queues the statement for the next round trip: Flush sends what is
    // queued, Read the queue and the select last, whose rows the query
    // then holds.
    void Queue(const QStringList& lines);
    void Flush();
    void Read(const QString& select);
    // Finds the closing date (see FindOstDate) and gives the requested rows
    // the chart's characteristics; answers the rows the chart knows.
    qint64 Characteristics();
    QString OstDateSelect() const;
    void SubAccounts(qint64 chartRows);
    // The statement that gives the planner the table's rows.
    QString Analyze() const;
    void StoredBalances();
    // Whether the requested accounts are few enough to be read through
    // their index (few_), and whether any asks for one budget (budgets_).
    void CountAccounts();
    // A span of posting dates (a condition on P.DateReg), the columns its
    // debit and credit sums go to, and whether they are broken down by КБК.
    struct TPostingSpan {
        QString Progress;
        QString DebColumn;
        QString CreColumn;
        QString DateCond;
        bool WithCbc = false;
    };
    // The postings of every span, each read once for both of its sides.
    void Postings(const QList<TPostingSpan>& spans);
    // The sums of both sides of the spans which (of one kind of КБК
    // breakdown), from the sums Postings made: a table, or the query with
    // names in front of the statement.
    void SpanSums(const QStringList& with, const QString& sums, const QList<TPostingSpan>& spans,
                  const QList<int>& which);
    QString RequestedAccounts() const;
    void SumsPerAccount();
    // fromEnds: closing pairs are the sums of the sources' closing pairs,
    // else opening plus turnover. under: src are rows of accounts below
    // dst's (joined by their heads), else where joins them.
    void BreakdownRows(const QString& dst, const QString& src, const QString& where, bool fromEnds = false,
                       bool under = false);
    // Sets the sums of the rows where meets the rows of the select sums
    // (Path, BudCode and the six sums), each grouped by the path of the row
    // it is for, byte for byte.
    void CopySums(const QStringList& sums, const QString& where, bool fromEnds = false);
    void SumsOfSubAccounts();
    void Net(const QString& where);
    QString RuzJoin(const QString& column) const;
    QString RuzConds(const QString& column) const;

    std::unique_ptr<TLwQuery> query_;
    bool requestedCbc_ = false;
    bool few_ = false;
    // A requested account asks for one budget: the postings are summed per
    // budget.
    bool budgets_ = false;
    // Calc runs inside the caller's transaction and was asked to keep the
    // КОСГУ sums.
    bool keepCosgu_ = false;
    TKeptSums kept_;
    QStringList pending_;
    int statements_ = 0;
};
