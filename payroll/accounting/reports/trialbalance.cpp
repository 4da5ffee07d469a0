/*
 * Fills a work table with the trial balance and supplies the select that reads it back in printing
 * order. The chosen accounts go in first, then CalcReportBalances works on that table by its name,
 * and only after that are rows without amounts removed and the total and the КОСГУ turnover added.
 * That order matters, because the total and the КОСГУ rows are computed from rows already in the
 * table. TrialBalanceSelect needs the table that BuildTrialBalance left behind, so it has to
 * follow it.
 */
#include "payroll/accounting/reports/trialbalance.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/progress.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"

namespace {

const QString kTrialTable = QStringLiteral("RptTrialBalance");

// The lines form one batch, so a statement that another may follow has to end in its own
// semicolon. Closing the query leaves it free for the next batch.
void RunTrialLines(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
    query.Close();
}

void TrialProgress(const TTrialBalanceOptions& options, const QString& text)
{
    if (options.ShowProgress)
        ShowProgressMessage(text);
}

// The accounts one value stands for: the account with its direct
// sub-accounts (all below it with WithAll); without one the top level
// (every account with WithAll, which gives no condition).
QString AccountsOf(const QString& acc, bool withAll)
{
    if (acc.isEmpty())
        return withAll ? QString() : QStringLiteral("Acc.Path=rtrim(Acc.Shifr)");
    if (withAll)
        return AccTreeCond(QStringLiteral("Acc.Path"), acc);
    // Shifr is the last part of Path, so for 302 this takes 302 itself and 302.11 (Shifr 11), but
    // not 302.11.1, whose Shifr 1 would give 302.1.
    return QStringLiteral("(Acc.Path=") + SqlStr(acc) + QStringLiteral(" OR Acc.Path=") + SqlStr(acc + u'.')
           + QStringLiteral("||rtrim(Acc.Shifr))");
}

// The choice has an order of precedence: groups mode first, then the account list, then the base
// account. In groups mode the list, the base account and WithAll have no effect. DISTINCT leaves
// one row for a path that several plans contain.
QString AccountRows(const TAccReportCond& cond, const TTrialBalanceOptions& options)
{
    QString which;
    if (cond.GroupsMode()) {
        which = QStringLiteral("EXISTS (SELECT 1 FROM BuhAccGrp Grp WHERE Grp.Plan_Id=Acc.Plan_Id AND Grp.Acc=Acc.Path"
                               " AND ")
                + RptGroupCodeCond(cond.Group, QStringLiteral("Grp.Grp")) + u')';
    } else if (!options.SelAcc.trimmed().isEmpty()) {
        QStringList any;
        // Items are trimmed and blank ones skipped, so "302, ,401" asks for two accounts.
        for (const QString& item : options.SelAcc.split(u',', Qt::SkipEmptyParts))
            if (!item.trimmed().isEmpty())
                any << AccountsOf(item.trimmed(), options.WithAll);
        // The parentheses keep the ORs together beside the AND conditions that surround them.
        which = u'(' + any.join(QStringLiteral(" OR ")) + u')';
    } else {
        which = AccountsOf(cond.BaseAcc.trimmed(), options.WithAll);
    }
    return QStringLiteral("INSERT INTO ") + kTrialTable
           + QStringLiteral("(OstNN,Path,BudCode) SELECT DISTINCT 0,Acc.Path,") + SqlInt(cond.BudCode)
           + QStringLiteral(" FROM buhplan Acc WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Acc.Plan_Id"))
           + RptSrcFinCond(cond.SrcFin, QStringLiteral("Acc"))
           + (which.isEmpty() ? QString() : QStringLiteral(" AND ") + which) + RptDelCond(QStringLiteral("Acc"));
}

// The turnover of each listed account per КБК and КОСГУ of its side (and
// RUZ), both sides in one pass; a posting counts for every listed account
// that it or its sub-accounts touch.
QString CosguRows(const TAccReportCond& cond, const TTrialBalanceOptions& options)
{
    QStringList sides;
    // A posting gives one row per side: 100 from debit 302.11 to credit 201.11 becomes 302.11 with
    // Db 100, Cr 0 and 201.11 with Db 0, Cr 100. Missing codes become empty texts, so that null
    // and empty share one group. Each amount is rounded to two places before it is summed.
    for (const QString& side : {QStringLiteral("Deb"), QStringLiteral("Cre")}) {
        const QString column = QStringLiteral("Prv.") + side;
        const bool debit = side == QStringLiteral("Deb");
        sides << QStringLiteral("SELECT ") + column + QStringLiteral(" Acc,COALESCE(") + column
                     + QStringLiteral("CBC,'') CBC,COALESCE(") + column + QStringLiteral("COSGU,'') COSGU,COALESCE(")
                     + column + QStringLiteral("Reg,0) Reg,")
                     + (debit ? QStringLiteral("ROUND(Prv.SumPrv,2) Db,0 Cr")
                              : QStringLiteral("0 Db,ROUND(Prv.SumPrv,2) Cr"))
                     + QStringLiteral(
                         " FROM BUHPROV Prv LEFT OUTER JOIN buhplan Acc ON Acc.Plan_Id=Prv.Plan_Id AND Acc.Path=")
                     + column + QStringLiteral(" WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                     + RptPeriodCond(cond, QStringLiteral("Prv.DateReg"))
                     + (options.ZhoCode != 0 ? QStringLiteral(" AND Prv.ZhoCode=") + SqlInt(options.ZhoCode)
                                             : QString())
                     + RptBudgetCond(cond, QStringLiteral("Prv.BudCode"))
                     + RptSrcFinCond(cond.SrcFin, QStringLiteral("Acc"))
                     + MakeCouWhere(QStringLiteral(" AND"), cond.Reg, nullptr, column + QStringLiteral("Reg"));
    }
    const QString reg = options.ByBranch ? QStringLiteral(",S.Reg") : QString();
    // UNION ALL is needed because two postings with equal values are two turnovers, which a plain
    // UNION would merge into one. The WHERE keeps to the accounts' own rows: the total and the КБК
    // and RUZ rows already in the table would otherwise join the same postings and count them
    // again.
    return QStringLiteral("INSERT INTO ") + kTrialTable
           + QStringLiteral("(OstNN,Path,IsCBC,CBC,IsCOSGU,COSGU,DbObor,CrObor")
           + (options.ByBranch ? QStringLiteral(",IsReg,Reg") : QString())
           + QStringLiteral(") SELECT T.OstNN,T.Path,1,S.CBC,1,S.COSGU,SUM(S.Db),SUM(S.Cr)")
           + (options.ByBranch ? QStringLiteral(",1,S.Reg") : QString()) + QStringLiteral(" FROM ") + kTrialTable
           + QStringLiteral(" T JOIN (") + sides.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") S ON ")
           + AccTreeColCond(QStringLiteral("S.Acc"), QStringLiteral("T.Path"))
           + QStringLiteral(" WHERE T.IsAll IS NULL AND T.IsCBC=0 AND COALESCE(T.IsReg,0)=0")
           + QStringLiteral(" GROUP BY T.OstNN,T.Path,S.CBC,S.COSGU") + reg;
}

} // namespace

const QString kTrialTotalName = QStringLiteral(" ИТОГО :");

void BuildTrialBalance(TLwQuery& query, const TAccReportCond& cond, const TTrialBalanceOptions& options)
{
    TrialProgress(options, QStringLiteral("Считываем счета"));
    RunTrialLines(query, {RptTempTable(kTrialTable, QStringLiteral("IsAll smallint NULL, IsCOSGU smallint NULL,"
                                                                   " COSGU varchar(3) COLLATE ci NULL, ")
                                                        + BuhOstColumns()
                                                        + QStringLiteral(", strbal char(3) NULL, strsub char(1) NULL"))
                              + u';',
                          AccountRows(cond, options)});
    // КОСГУ is not among these options; its rows come from CosguRows further down.
    TRptCalcOptions calc;
    calc.SrcFin = cond.SrcFin;
    calc.ByCbc = options.ByCbc;
    calc.ByReg = options.ByBranch;
    calc.ZhoCode = options.ZhoCode;
    calc.ShowProgress = options.ShowProgress;
    // The account rows must be in the table by now, and the steps below read the names, types and
    // sums found there after this call.
    CalcReportBalances(cond, kTrialTable, calc);
    TrialProgress(options, QStringLiteral("Проставляем тип баланса и наличие субсчетов"));
    // The delete counts null as zero and looks at six separate sums, so an account with turnovers
    // of 50 debit and 50 credit stays although they cancel out.
    QStringList lines{
        QStringLiteral("UPDATE ") + kTrialTable
            + QStringLiteral(" SET strsub=CASE WHEN TypeSub=1 THEN '*' ELSE '' END,"
                             " strbal=CASE TypeBalance WHEN 0 THEN ' А ' WHEN 1 THEN ' П ' WHEN 2 THEN 'А/П'"
                             " WHEN 3 THEN 'ЗАБ' ELSE '' END;"),
        QStringLiteral("DELETE FROM ") + kTrialTable
            + QStringLiteral(" WHERE COALESCE(DbBeg,0)=0 AND COALESCE(CrBeg,0)=0 AND COALESCE(DbObor,0)=0"
                             " AND COALESCE(CrObor,0)=0 AND COALESCE(DbEnd,0)=0 AND COALESCE(CrEnd,0)=0;")};
    // The total takes top-level accounts only, and only their own rows, since sub-accounts and
    // breakdown rows repeat the same money: 302 and 302.11 with 100 each add 100, not 200.
    if (cond.BaseAcc.trimmed().isEmpty())
        lines << QStringLiteral("INSERT INTO ") + kTrialTable
                     + QStringLiteral("(IsAll,Path,Name,DbBeg,CrBeg,DbObor,CrObor,DbEnd,CrEnd) SELECT 1,' ',")
                     + SqlStr(kTrialTotalName)
                     + QStringLiteral(",SUM(DbBeg),SUM(CrBeg),SUM(DbObor),SUM(CrObor),SUM(DbEnd),SUM(CrEnd) FROM ")
                     + kTrialTable + QStringLiteral(" WHERE Path=rtrim(Shifr) AND IsReg=0 AND IsCBC=0;");
    // Comes last because it joins the accounts that survived the delete, and so that neither the
    // delete nor the total sees its rows. It is also the one statement here without a closing
    // semicolon.
    if (options.ByCosgu)
        lines << CosguRows(cond, options);
    TrialProgress(options, QStringLiteral("Удаляем без сальдо и оборотов"));
    RunTrialLines(query, lines);
    TrialProgress(options, QStringLiteral("Расчет закончен"));
}

// PostgreSQL sorts nulls last by default, so NULLS FIRST is what puts accounts, whose IsAll is
// null, above the total with 1, although the total's blank path would sort before theirs. In the
// same way a row without a КБК or КОСГУ stands above the rows that break it down.
QStringList TrialBalanceSelect()
{
    return {QStringLiteral("SELECT Path,Name,IsCBC,CBC,IsCOSGU,COSGU,IsReg,Reg,DbBeg,CrBeg,DbObor,CrObor,DbEnd,CrEnd,"
                           "TypeBalance,TypeSub,Code,strbal,strsub,IsAll"),
            QStringLiteral("FROM ") + kTrialTable,
            QStringLiteral("ORDER BY IsAll NULLS FIRST,Path,IsReg,Reg NULLS FIRST,IsCBC,CBC NULLS FIRST,"
                           "IsCOSGU NULLS FIRST,COSGU NULLS FIRST")};
}
