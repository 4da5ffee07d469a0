#include "payroll/accounting/reports/mainbook0511811.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/progress.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"

namespace {

const QString kMbBalances = QStringLiteral("RptMb0511811Ost");
const QString kMbCosgu = QStringLiteral("RptMb0511811Cosgu");

// A join with the postings' sums carried up to every account that holds
// them: the sums per account of a side (the opening "(SELECT <side>
// COLLATE "C" AS Acc, <keys>..., Amount" with its grouping by the first
// keyCount+1 columns, left open by the caller) are added up for each head
// of the account and the account itself, and then meet the book's rows by
// equality of account and keys, which the server joins by hash. Joining
// the book's rows by a prefix of each sum's account instead pairs every
// row with every sum of the same КБК first.
QString MbSumsPerHead(const QString& inner, const QStringList& keys)
{
    QString columns;
    QString groups = QStringLiteral("1");
    for (int i = 0; i < keys.size(); ++i) {
        columns += QStringLiteral("P0.") + keys[i] + u',';
        groups += u',' + QString::number(i + 2);
    }
    return QStringLiteral("(SELECT PH.Head AS Acc,") + columns + QStringLiteral("SUM(P0.Amount) AS Amount FROM ")
           + inner + QStringLiteral(") P0") + AccHeadsLateral(QStringLiteral("P0.Acc"), QStringLiteral("PH"), true)
           + QStringLiteral(" GROUP BY ") + groups + QStringLiteral(") P ON (P.Acc COLLATE ci)=");
}

// The book's runs of statements, counted.
class TMbRunner {
public:
    TMbRunner(TLwQuery& query, const TMainBook0511811Options& options) : query_(query), options_(options) {}
    void Run(const QStringList& lines)
    {
        if (lines.isEmpty())
            return;
        ++count;
        RptRunLines(query_, lines);
    }
    void Progress(const QString& text)
    {
        if (options_.ShowProgress)
            ShowProgressMessage(text);
    }
    int count = 0;

private:
    TLwQuery& query_;
    const TMainBook0511811Options& options_;
};

QString MbSecondLevel(const QString& column)
{
    const QString c = column + QStringLiteral(" COLLATE \"C.utf8\"");
    return QStringLiteral("(split_part(%1,'.',2)<>'' AND split_part(%1,'.',3)='')").arg(c);
}

QString EndColumns()
{
    return QStringLiteral("NN smallint, Path varchar(%1) COLLATE ci, Shifr char(8) COLLATE ci, TypeSub smallint,"
                          " IsReg smallint DEFAULT 0, Reg int, IsCBC smallint DEFAULT 0, CBC varchar(20) COLLATE ci,"
                          " ByZho smallint, IsCOSGU smallint DEFAULT 0, ByCosgu smallint DEFAULT 0,"
                          " COSGU char(3) COLLATE ci,"
                          " DbBegYear numeric(19,4), CrBegYear numeric(19,4), DbBegMonth numeric(19,4),"
                          " CrBegMonth numeric(19,4), DebSum numeric(19,4), CreSum numeric(19,4),"
                          " DbEndMonth numeric(19,4), CrEndMonth numeric(19,4), ZhoShifr varchar(10) COLLATE ci,"
                          " CntCOSGU int, Cnt int DEFAULT 0")
        .arg(PathWidth());
}

QString FillAccounts(const TAccReportCond& cond, const TMainBook0511811Options& options)
{
    return QStringLiteral("INSERT INTO ") + kMbBalances
           + QStringLiteral("(OstNN,Path,BudCode) SELECT DISTINCT 0,Acc.Path,") + SqlInt(cond.BudCode)
           + QStringLiteral(" FROM buhplan Acc WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Acc.Plan_Id"))
           + QStringLiteral(" AND ")
           + MainBook0511811AccountRule(cond.BaseAcc.trimmed(), options.SumByAcc, QStringLiteral("Acc"))
           + RptSrcFinCond(cond.SrcFin, QStringLiteral("Acc")) + RptDelCond(QStringLiteral("Acc"));
}

QString RuzStateExists(int state, const QString& column)
{
    if (state != 0 && state != 1)
        return QString();
    return QStringLiteral(" AND EXISTS (SELECT 1 FROM LwReg Reg WHERE Reg.Id=") + column
           + (state == 0 ? QStringLiteral(" AND COALESCE(Reg.IsClose,0)=0)")
                         : QStringLiteral(" AND COALESCE(Reg.IsClose,0)<>0)"));
}

// The КБК pattern: a beginning of the КБК.
QString CbcPatternCond(const QString& pattern, const QString& column)
{
    if (pattern.isEmpty())
        return QString();
    return QStringLiteral(" AND ") + column + SqlLikeTailCaseless(SqlEscapeLike(pattern) + u'%');
}

// The three balance pairs split by the account's kind (Src, the chart's
// row), each from its signed debit amount.
QString NormalisedPairs(const QString& table)
{
    QStringList sets;
    for (const auto& [db, cr] : {std::pair{"DbBegYear", "CrBegYear"}, std::pair{"DbBegMonth", "CrBegMonth"},
                                 std::pair{"DbEndMonth", "CrEndMonth"}}) {
        const QString d = QStringLiteral("Dst.") + QLatin1String(db);
        const QString c = QStringLiteral("Dst.") + QLatin1String(cr);
        const QString type = QStringLiteral("Src.TypeBalance");
        const QString saldo = QStringLiteral("Src.TypeSaldo");
        sets << QLatin1String(db) + u'=' + DebSaldoExpr(type, saldo, d, c)
             << QLatin1String(cr) + u'=' + CreSaldoExpr(type, saldo, d, c);
    }
    return QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET ") + sets.join(u',');
}

} // namespace

const QString kMainBook0511811Table = QStringLiteral("RptMb0511811");
const QString kMainBook0511811TotalName = QStringLiteral("ИТОГО");

bool CbcBreakdownForSources(const QSet<int>& sources)
{
    return sources.contains(1) || sources.isEmpty();
}

void CbcSwitched(TMainBook0511811Options& options, bool on)
{
    options.ByCbc = on;
    if (!on)
        options.ByCosgu = false;
}

void CosguSwitched(TMainBook0511811Options& options, bool on)
{
    options.ByCosgu = on;
    if (on)
        options.ByCbc = true;
}

QString MainBook0511811AccountRule(const QString& baseAcc, bool sumByAcc, const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + u'.';
    const QString own = sumByAcc ? QString() : QStringLiteral(" AND ") + p + QStringLiteral("TypeSub=0");
    if (!baseAcc.isEmpty())
        return QStringLiteral("((") + p + QStringLiteral("Path=") + SqlStr(baseAcc) + own + QStringLiteral(") OR ") + p
               + QStringLiteral("Path=") + SqlStr(baseAcc + u'.') + QStringLiteral("||rtrim(") + p
               + QStringLiteral("Shifr))");
    return QStringLiteral("((") + p + QStringLiteral("Path=rtrim(") + p + QStringLiteral("Shifr)") + own
           + QStringLiteral(") OR ") + MbSecondLevel(p + QStringLiteral("Path")) + u')';
}

QString TBuhOstCalc_::RuzStateCond(const QString& column) const
{
    QString conds = MakeCouWhere(QStringLiteral("AND"), CouCode, CouFilter, column);
    if (!conds.isEmpty())
        conds.prepend(u' ');
    return conds + RuzStateExists(CouClosed == -1 ? 2 : CouClosed, column);
}

QString TBuhOstCalc_::KeptSideSums(const QString& debAmount, const QString& creAmount) const
{
    const TKeptSums& kept = KeptSums();
    return QStringLiteral("SELECT S.IsDeb,K.Acc,K.CBC,K.COSGU,") + RegPart(QStringLiteral("COALESCE(K.Reg,0) AS Reg,"))
           + QStringLiteral("SUM(S.Amount) AS Amount FROM ") + kept.Table
           + QStringLiteral(" K CROSS JOIN LATERAL (VALUES (1,K.") + debAmount + QStringLiteral("),(0,K.") + creAmount
           + QStringLiteral(")) S(IsDeb,Amount) WHERE K.COSGU<>'' AND S.Amount IS NOT NULL")
           + (BudCode != 0 ? QStringLiteral(" AND K.BudCode=") + SqlInt(BudCode) : QString())
           + QStringLiteral(" GROUP BY 1,2,3,4") + RegPart(QStringLiteral(",5"));
}

bool TBuhOstCalc_::SumsKeptForThisRun() const
{
    const TKeptSums& kept = KeptSums();
    // A RUZ of no branch counts among the open ones for the balances but
    // not for the КОСГУ rows: those then read the postings themselves.
    return !kept.Table.isEmpty() && kept.DateFrom == DateFrom && kept.DateTo == DateTo && kept.OstDate == OstDate
           && (!ByReg || kept.Regs) && (BudCode == 0 || kept.ByBudget) && CouClosed != 0 && ZhoCode == 0;
}

void TBuhOstCalc_::CalcCosguSides(bool period, const QString& dateCond)
{
    const QString debColumn = period ? QStringLiteral("DebSum") : QStringLiteral("DebBeg");
    const QString creColumn = period ? QStringLiteral("CreSum") : QStringLiteral("CreBeg");
    const bool onlyCosgu = !period;
    const TKeptSums& kept = KeptSums();
    TAccReportCond budget;
    budget.BudCode = BudCode;
    CosguStatements += 2;
    const QString sums = CosguTable + QStringLiteral("_Sums");
    // The postings are read once, each unfolded into its two sides, and
    // summed per side, account, КБК, КОСГУ (and RUZ) into a table of their
    // own (see RptTempTableAs), or those sums are taken from the balances'
    // reading of the same postings; the sums then go to the book's КБК rows
    // of the accounts that hold them. The kept sums stay byte for byte up
    // to the book's rows: only where they meet those rows, and in the
    // grouping that follows, are their texts compared in the collation. The
    // groupings sort, as hashed they would hold every group's numeric sums
    // at once.
    const QString read =
        SumsKeptForThisRun()
            ? KeptSideSums(period ? kept.PeriodDeb : kept.OpeningDeb, period ? kept.PeriodCre : kept.OpeningCre)
            : QStringLiteral("SELECT S.IsDeb,S.Acc COLLATE \"C\" AS Acc,COALESCE(S.CBC,'') AS CBC,S.COSGU AS COSGU,")
                  + RegPart(QStringLiteral("COALESCE(S.Reg,0) AS Reg,"))
                  + QStringLiteral("SUM(ROUND(Src.SumPrv,2)) AS Amount FROM BUHPROV Src CROSS JOIN LATERAL (VALUES"
                                   " (1,Src.Deb,Src.DebCBC,Src.DebCOSGU,Src.DebReg),"
                                   "(0,Src.Cre,Src.CreCBC,Src.CreCOSGU,Src.CreReg)) S(IsDeb,Acc,CBC,COSGU,Reg)"
                                   " WHERE Src.Plan_Id=")
                  + BuhCurrentPlanSql() + dateCond + RptBudgetCond(budget, QStringLiteral("Src.BudCode"))
                  + QStringLiteral(" AND COALESCE(S.COSGU,'')<>''")
                  + CbcCond(QStringLiteral("S.CBC"), QStringLiteral(" AND ")) + RuzStateCond(QStringLiteral("S.Reg"))
                  + QStringLiteral(" GROUP BY 1,2,3,4") + RegPart(QStringLiteral(",5"));
    RunQueryLines(
        &Query(), false,
        QStringList{RptTempTableAs(sums), read + u';'}
            + RptGroupedBySorting(
                {QStringLiteral("INSERT INTO ") + CosguTable + QStringLiteral("(NN,Path,")
                     + RegPart(QStringLiteral("Reg,")) + QStringLiteral("ByCosgu,CBC,COSGU,") + debColumn + u','
                     + creColumn + u')',
                 QStringLiteral("SELECT 1,Tmp.Path,") + RegPart(QStringLiteral("P.Reg,"))
                     + QStringLiteral(
                         "Tmp.ByCosgu,P.CBC COLLATE ci,P.COSGU COLLATE ci,SUM(P.Amount) FILTER (WHERE P.IsDeb=1),"
                         "SUM(P.Amount) FILTER (WHERE P.IsDeb=0)"),
                 QStringLiteral("FROM ") + BookTable + QStringLiteral(" Tmp JOIN ")
                     + MbSumsPerHead(
                         QStringLiteral("(SELECT Acc,CBC,COSGU,") + RegPart(QStringLiteral("Reg,"))
                             + QStringLiteral("IsDeb,Amount FROM ") + sums,
                         ByReg ? QStringList{QStringLiteral("CBC"), QStringLiteral("COSGU"), QStringLiteral("Reg"),
                                             QStringLiteral("IsDeb")}
                               : QStringList{QStringLiteral("CBC"), QStringLiteral("COSGU"), QStringLiteral("IsDeb")})
                     + QStringLiteral("Tmp.Path AND (P.CBC COLLATE ci)=Tmp.CBC")
                     + (ByReg ? QStringLiteral(" AND P.Reg=COALESCE(Tmp.Reg,0)") : QString()),
                 QStringLiteral("WHERE Tmp.NN=0") + (onlyCosgu ? QStringLiteral(" AND Tmp.ByCosgu<>0") : QString())
                     + QStringLiteral(" AND Tmp.IsCBC<>0 AND Tmp.IsCOSGU=0 AND COALESCE(Tmp.ByZho,0)=0"),
                 QStringLiteral("GROUP BY Tmp.Path,Tmp.ByCosgu,P.CBC COLLATE ci,P.COSGU COLLATE ci")
                     + RegPart(QStringLiteral(",P.Reg")) + u';'})
            + QStringList{QStringLiteral("DROP TABLE ") + sums});
    Query().Close();
}

void TBuhOstCalc_::CalcCosgu(bool openingOnly)
{
    // The closing date's statement, and the marks' where they are put.
    CosguStatements = cosguMarked_ ? 1 : 2;
    Progress(QStringLiteral("Ищем счета по КОСГУ"));
    // The book's account rows are the same for the opening and for the
    // period: the chart's КОСГУ marks are put on them once (a case-blind
    // comparison of every row with every marked account). The rows were
    // analyzed when the book made them and only their marks change here, so
    // only the marks' figures are gathered again: the rest would sort every
    // case-blind text of the table anew.
    if (!cosguMarked_) {
        RunQueryLines(&Query(), false,
                      {QStringLiteral("UPDATE ") + BookTable
                           + QStringLiteral(" Dst SET ByCosgu=1 FROM buhplan Src WHERE Src.Plan_Id=")
                           + BuhCurrentPlanSql() + QStringLiteral(" AND ")
                           + AccTreeColCond(QStringLiteral("Dst.Path"), QStringLiteral("Src.Path"))
                           + QStringLiteral(" AND COALESCE(Src.ByCosgu,0)<>0;"),
                       QStringLiteral("ANALYZE ") + BookTable + QStringLiteral(" (ByCosgu)")});
        Query().Close();
    }
    cosguMarked_ = true;
    FindOstDate();
    TAccReportCond budget;
    budget.BudCode = BudCode;
    if (!OstDate.IsZero()) {
        Progress(QStringLiteral("Добавление сумм с остатков"));
        ++CosguStatements;
        RunQueryLines(&Query(), false,
                      {QStringLiteral("INSERT INTO ") + CosguTable + QStringLiteral("(NN,Path,ByCosgu,CBC,COSGU,")
                           + RegPart(QStringLiteral("Reg,")) + QStringLiteral("DebBeg,CreBeg)"),
                       QStringLiteral("SELECT 1,Tmp.Path,Tmp.ByCosgu,Src.CBC,Src.COSGU,")
                           + RegPart(QStringLiteral("COALESCE(Src.Reg,0),"))
                           + QStringLiteral("SUM(ROUND(Src.DebBeg,2)),SUM(ROUND(Src.CreBeg,2))"),
                       QStringLiteral("FROM ") + BookTable + QStringLiteral(" Tmp JOIN buhost Src ON ")
                           + AccTreeColCond(QStringLiteral("Src.Path"), QStringLiteral("Tmp.Path")),
                       QStringLiteral("WHERE Tmp.NN=0 AND Tmp.ByCosgu<>0 AND Tmp.IsCBC<>0 AND Tmp.IsCOSGU=0"
                                      " AND COALESCE(Tmp.ByZho,0)=0 AND Src.DateClose=")
                           + SqlDateTime(OstDate) + RptBudgetCond(budget, QStringLiteral("Src.BudCode"))
                           + QStringLiteral(" AND COALESCE(Src.CBC,'')=Tmp.CBC AND COALESCE(Src.COSGU,'')<>''")
                           + (ByReg ? QStringLiteral(" AND COALESCE(Src.Reg,0)=COALESCE(Tmp.Reg,0)") : QString())
                           + CbcCond(QStringLiteral("Src.CBC"), QStringLiteral(" AND "))
                           + RuzStateCond(QStringLiteral("Src.Reg")) + QStringLiteral(" AND Src.Plan_Id=")
                           + BuhCurrentPlanSql(),
                       QStringLiteral("GROUP BY Tmp.Path,Tmp.ByCosgu,Src.CBC,Src.COSGU")
                           + RegPart(QStringLiteral(",COALESCE(Src.Reg,0)"))});
        Query().Close();
        if (DateFrom > OstDate) {
            const QString cond = QStringLiteral(" AND Src.DateReg<") + SqlDateTime(DateFrom)
                                 + QStringLiteral(" AND Src.DateReg>=") + SqlDateTime(OstDate);
            CalcCosguSides(false, cond);
        }
    } else {
        const QString cond = QStringLiteral(" AND Src.DateReg<") + SqlDateTime(DateFrom);
        CalcCosguSides(false, cond);
    }
    if (openingOnly)
        return;
    const QString period = QStringLiteral(" AND Src.DateReg>=") + SqlDateTime(DateFrom)
                           + QStringLiteral(" AND Src.DateReg<") + SqlDateTime(DateTo.DatePart() + 1);
    CalcCosguSides(true, period);
}

void BuildMainBook0511811(TLwQuery& query, const TAccReportCond& cond, const TMainBook0511811Options& options,
                          int* statements)
{
    TMbRunner run(query, options);
    const QString t = kMainBook0511811Table;
    const bool byReg = options.ByBranch;
    const bool byCbc = options.ByCbc && BuhSchema().HasCbc;
    const bool byCosgu = byCbc && options.ByCosgu && BuhSchema().HasCosgu;
    const QString reg = QStringLiteral("IsReg,Reg,");
    const QString pattern = options.CbcPattern.trimmed().left(70);

    TBuhOstCalc_ calc;
    calc.ShowProgress = options.ShowProgress;
    calc.TableName = kMbBalances;
    calc.SrcFins = cond.SrcFin;
    calc.ByCbc = byCbc;
    calc.CbcMask = pattern.isEmpty() ? QString() : pattern + u'%';
    calc.CouCode = cond.Reg;
    calc.ByReg = byReg;
    calc.CouClosed = options.RuzState == 2 ? -1 : options.RuzState;
    calc.BookTable = t;
    calc.BudCode = cond.BudCode;
    calc.CosguTable = kMbCosgu;

    run.Progress(QStringLiteral("Считываем счета по фильтру"));
    // The balances' table has no index: its few thousand rows are joined
    // by hash, and an index of its case-blind paths would cost a comparison
    // in the collation for every row each statement writes.
    run.Run({RptTempTable(t, EndColumns()) + u';', RptTempTable(kMbBalances, BuhOstColumns()) + u';',
             FillAccounts(cond, options)});

    // The balances at the year start, then of the period; each kept as one
    // signed amount in the debit column.
    const auto calcFor = [&](TDateTime from, TDateTime to, int parts) {
        calc.DateFrom = from;
        calc.DateTo = to;
        calc.Parts = parts;
        calc.Calc();
        run.count += calc.StatementCount();
    };
    // Where the period starts the year, the year's opening is the period's
    // own: both are the same reading of the same postings, and the
    // period's rows hold every row the year's opening would list (an
    // account's, and a КБК's that has an opening), so that reading is made
    // once. Rows by RUZ are listed by their turnovers too, and there the
    // year's own reading stays.
    const bool periodOpensYear = options.YearStart == cond.DateBeg && !byReg;
    const QString net = QStringLiteral("COALESCE(DbBeg,0)-COALESCE(CrBeg,0)");
    if (!periodOpensYear) {
        run.Progress(QStringLiteral("Рассчитываем остаток на начало года"));
        calcFor(options.YearStart, options.YearStart, 1);
        run.Run({QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,Path,Shifr,TypeSub,") + reg
                     + QStringLiteral("IsCBC,CBC,DbBegYear) SELECT 1,Path,Shifr,TypeSub,COALESCE(IsReg,0),Reg,"
                                      "COALESCE(IsCBC,0),CBC,SUM(")
                     + net + QStringLiteral(") FROM ") + kMbBalances
                     + QStringLiteral(" GROUP BY Path,Shifr,TypeSub,COALESCE(IsReg,0),Reg,COALESCE(IsCBC,0),CBC"
                                      " HAVING SUM(")
                     + net + QStringLiteral(")<>0 OR COALESCE(IsCBC,0)=0;"),
                 QStringLiteral("TRUNCATE TABLE ") + kMbBalances + u';', FillAccounts(cond, options)});
    }
    run.Progress(QStringLiteral("Рассчитываем месяц"));
    // The КОСГУ rows of the period take their sums from this reading of
    // the postings.
    calc.KeepCosguSums = byCosgu;
    calcFor(cond.DateBeg, cond.DateEnd, 7);
    // The period's balances and the year's opening rows merged per row in
    // one grouping. It sorts: hashed, every group holds the states of five
    // numeric sums at once, megabytes the server takes from the system and
    // gives back every run, for groups of one or two rows.
    const QString period = QStringLiteral("SELECT Path,Shifr,TypeSub,COALESCE(IsReg,0) AS IsReg,Reg,"
                                          "COALESCE(IsCBC,0) AS IsCBC,CBC,NULL::numeric AS DbBegYear,")
                           + net
                           + QStringLiteral(" AS DbBegMonth,COALESCE(DbObor,0) AS DebSum,COALESCE(CrObor,0) AS CreSum,"
                                            "COALESCE(DbEnd,0)-COALESCE(CrEnd,0) AS DbEndMonth FROM ")
                           + kMbBalances;
    const QString yearRows = QStringLiteral(" UNION ALL SELECT Path,Shifr,TypeSub,IsReg,Reg,IsCBC,CBC,DbBegYear,NULL,"
                                            "NULL,NULL,NULL FROM ")
                             + t + QStringLiteral(" WHERE NN=1");
    run.Run(RptGroupedBySorting(
                {QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,Path,Shifr,TypeSub,") + reg
                 + QStringLiteral("IsCBC,CBC,DbBegYear,DbBegMonth,DebSum,CreSum,DbEndMonth) SELECT 0,Path,Shifr,"
                                  "TypeSub,IsReg,Reg,IsCBC,CBC,")
                 + (periodOpensYear ? QStringLiteral("CASE WHEN SUM(DbBegMonth)<>0 OR IsCBC=0 THEN SUM(DbBegMonth) END")
                                    : QStringLiteral("SUM(DbBegYear)"))
                 + QStringLiteral(",SUM(DbBegMonth),SUM(DebSum),SUM(CreSum),SUM(DbEndMonth) FROM (") + period
                 + (periodOpensYear ? QString() : yearRows)
                 + QStringLiteral(") R GROUP BY Path,Shifr,TypeSub,IsReg,Reg,IsCBC,CBC;")})
            + QStringList{QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE NN<>0;"),
                          // An account row without figures and without КБК rows goes.
                          QStringLiteral("DELETE FROM ") + t + QStringLiteral(" Dst WHERE COALESCE(Dst.IsCBC,0)=0")
                              + QStringLiteral(" AND COALESCE(Dst.DbBegYear,0)=0 AND COALESCE(Dst.DbBegMonth,0)=0"
                                               " AND COALESCE(Dst.DebSum,0)=0 AND COALESCE(Dst.CreSum,0)=0"
                                               " AND COALESCE(Dst.DbEndMonth,0)=0 AND NOT EXISTS (SELECT 1 FROM ")
                              + t
                              + QStringLiteral(" Src WHERE Src.Path=Dst.Path AND COALESCE(Src.IsCBC,0)<>0"
                                               " AND COALESCE(Src.IsReg,0)=COALESCE(Dst.IsReg,0)"
                                               " AND COALESCE(Src.Reg,0)=COALESCE(Dst.Reg,0));"),
                          // The book's rows are known now, for the joins that follow: their
                          // flags' and sums' figures, which the conditions test. The
                          // case-blind texts are left out (gathering theirs sorts them in the
                          // collation); the joins on them are hashed whatever their figures.
                          QStringLiteral("ANALYZE ") + t
                              + QStringLiteral(
                                  " (NN,TypeSub,IsReg,Reg,IsCBC,ByZho,IsCOSGU,ByCosgu,DbBegYear,CrBegYear,DbBegMonth,"
                                  "CrBegMonth,DebSum,CreSum,DbEndMonth,CrEndMonth)")});

    // The journals' turnovers per side, КБК and КОСГУ.
    if (options.ByZho) {
        for (const QString& side : {QStringLiteral("Deb"), QStringLiteral("Cre")}) {
            run.Progress(side == QStringLiteral("Deb") ? QStringLiteral("Обороты по дебету")
                                                       : QStringLiteral("Обороты по кредиту"));
            const QString p = QStringLiteral("Prv.") + side;
            const QString srcFin = SrcFinSql(cond.SrcFin, QStringLiteral("Acc.SrcFin"));
            // The postings summed per account of the side, RUZ, КБК, КОСГУ
            // and journal first; then to every book account that holds them.
            QStringList lines{
                QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,Path,Shifr,TypeSub,IsReg,Reg,CBC,COSGU,")
                    + side + QStringLiteral("Sum,ZhoShifr)"),
                QStringLiteral("SELECT 1,Dst.Path,Dst.Shifr,Dst.TypeSub,")
                    + (byReg ? QStringLiteral("1,P.Reg,") : QStringLiteral("0,NULL,"))
                    + QStringLiteral("P.CBC,P.COSGU,SUM(P.Amount),COALESCE(Zho.Shifr,'')"),
                QStringLiteral("FROM ") + t + QStringLiteral(" Dst JOIN ")
                    + MbSumsPerHead(
                        QStringLiteral("(SELECT ") + p + QStringLiteral(" COLLATE \"C\" AS Acc,COALESCE(") + p
                            + QStringLiteral("Reg,0) AS Reg,COALESCE(") + p + QStringLiteral("CBC,'') AS CBC,COALESCE(")
                            + p
                            + QStringLiteral(
                                "COSGU,'') AS COSGU,Prv.ZhoCode,SUM(Prv.SumPrv) AS Amount FROM BUHPROV Prv")
                            + (srcFin.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" LEFT OUTER JOIN buhplan Acc ON Acc.Plan_Id=Prv.Plan_Id AND ") + p
                                         + QStringLiteral("=Acc.Path"))
                            + QStringLiteral(" WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                            + RptPeriodCond(cond, QStringLiteral("Prv.DateReg"))
                            + RptBudgetCond(cond, QStringLiteral("Prv.BudCode"))
                            + MakeCouWhere(QStringLiteral(" AND"), cond.Reg, nullptr, p + QStringLiteral("Reg"))
                            + RuzStateExists(options.RuzState, p + QStringLiteral("Reg"))
                            + (srcFin.isEmpty() ? QString() : QStringLiteral(" AND ") + srcFin)
                            + CbcPatternCond(pattern, p + QStringLiteral("CBC"))
                            + QStringLiteral(" GROUP BY 1,2,3,4,5"),
                        {QStringLiteral("Reg"), QStringLiteral("CBC"), QStringLiteral("COSGU"),
                         QStringLiteral("ZhoCode")})
                    + QStringLiteral("Dst.Path") + QStringLiteral(" LEFT OUTER JOIN BUHZHO Zho ON Zho.Id=P.ZhoCode"),
                QStringLiteral("WHERE Dst.NN=0 AND COALESCE(Dst.IsReg,0)=0 AND COALESCE(Dst.IsCBC,0)=0"),
                QStringLiteral("GROUP BY Dst.Path,Dst.Shifr,Dst.TypeSub,")
                    + (byReg ? QStringLiteral("P.Reg,") : QString())
                    + QStringLiteral("P.CBC,P.COSGU,COALESCE(Zho.Shifr,'')")};
            run.Run(lines);
        }
        run.Progress(QStringLiteral("Суммарные обороты"));
        run.Run({QStringLiteral("INSERT INTO ") + t
                     + QStringLiteral("(NN,Path,Shifr,TypeSub,IsReg,Reg,IsCBC,CBC,ByZho,IsCOSGU,COSGU,DebSum,CreSum,"
                                      "ZhoShifr) SELECT 0,Path,Shifr,TypeSub,MAX(IsReg),Reg,1,CBC,1,1,COSGU,"
                                      "SUM(DebSum),SUM(CreSum),ZhoShifr FROM ")
                     + t + QStringLiteral(" WHERE NN=1 GROUP BY Path,Shifr,TypeSub,Reg,CBC,COSGU,ZhoShifr;"),
                 QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE NN<>0")});
    }

    // КОСГУ rows of the КБК rows.
    if (byCosgu) {
        run.Progress(QStringLiteral("Расшифровка по КОСГУ"));
        run.Run({RptTempTable(kMbCosgu, QStringLiteral("NN smallint, Path varchar(%1) COLLATE ci, BudCode int, Reg int,"
                                                       " CBC varchar(20) COLLATE ci, ByCosgu smallint DEFAULT 0,"
                                                       " COSGU char(3) COLLATE ci, DebBeg numeric(19,4),"
                                                       " CreBeg numeric(19,4), DebSum numeric(19,4),"
                                                       " CreSum numeric(19,4)")
                                            .arg(PathWidth()))});
        const auto cosguInsert = [&](const QString& columns, const QString& sums) {
            return QStringLiteral("INSERT INTO ") + t + QStringLiteral("(NN,Path,IsReg,Reg,IsCBC,CBC,IsCOSGU,COSGU,")
                   + columns + QStringLiteral(") SELECT 1,Path,")
                   + (byReg ? QStringLiteral("1,") : QStringLiteral("0,"))
                   + (byReg ? QStringLiteral("COALESCE(Reg,0),") : QStringLiteral("NULL,"))
                   + QStringLiteral("1,CBC,1,COSGU,") + sums + QStringLiteral(" FROM ") + kMbCosgu
                   + QStringLiteral(" GROUP BY Path,") + (byReg ? QStringLiteral("COALESCE(Reg,0),") : QString())
                   + QStringLiteral("CBC,COSGU;");
        };
        // The КОСГУ rows are grouped by sorting, as the balances' rows are.
        calc.DateFrom = options.YearStart;
        calc.DateTo = options.YearStart;
        calc.CalcCosgu(true);
        run.count += calc.CosguStatements;
        run.Run(RptGroupedBySorting({cosguInsert(QStringLiteral("DbBegYear"),
                                                 QStringLiteral("SUM(COALESCE(DebBeg,0)-COALESCE(CreBeg,0))"))})
                + QStringList{QStringLiteral("TRUNCATE TABLE ") + kMbCosgu});
        calc.DateFrom = cond.DateBeg;
        calc.DateTo = cond.DateEnd;
        calc.CalcCosgu(false);
        run.count += calc.CosguStatements;
        run.Run(
            RptGroupedBySorting(
                {cosguInsert(
                     QStringLiteral("DbBegMonth,DebSum,CreSum,DbEndMonth"),
                     QStringLiteral(
                         "SUM(COALESCE(DebBeg,0)-COALESCE(CreBeg,0)),COALESCE(SUM(DebSum),0),COALESCE(SUM(CreSum),0),"
                         "SUM(CASE WHEN COALESCE(ByCosgu,0)=0 THEN 0 ELSE COALESCE(DebBeg,0)-"
                         "COALESCE(CreBeg,0)+COALESCE(DebSum,0)-COALESCE(CreSum,0) END)")),
                 QStringLiteral("INSERT INTO ") + t
                     + QStringLiteral("(NN,Path,IsReg,Reg,IsCBC,CBC,IsCOSGU,COSGU,DbBegYear,DbBegMonth,DebSum,CreSum,"
                                      "DbEndMonth) SELECT 0,Path,IsReg,Reg,IsCBC,CBC,IsCOSGU,COSGU,SUM(DbBegYear),"
                                      "SUM(DbBegMonth),SUM(DebSum),SUM(CreSum),SUM(DbEndMonth) FROM ")
                     + t + QStringLiteral(" WHERE NN<>0 GROUP BY Path,IsReg,Reg,IsCBC,CBC,IsCOSGU,COSGU;")})
            + QStringList{
                QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE NN<>0;"),
                // The КОСГУ rows take the account's code and kind. The
                // book's paths are the chart's own texts: they meet it
                // byte for byte.
                QStringLiteral("UPDATE ") + t
                    + QStringLiteral(" Dst SET Shifr=A.Shifr, TypeSub=A.TypeSub FROM buhplan A"
                                     " WHERE (A.Path COLLATE \"C\")=(Dst.Path COLLATE \"C\") AND Dst.Shifr IS NULL")
                    + RptPlanCond(cond, QStringLiteral("A.Plan_Id"))});
    }

    // A КОСГУ or КБК row with exactly one journal takes its code, and the
    // journal's row goes.
    if (options.ByZho) {
        run.Progress(QStringLiteral("Проставляем количество записей по журналу в КОСГУ"));
        const QString same = QStringLiteral("J.Path=D.Path AND COALESCE(J.Reg,0)=COALESCE(D.Reg,0) AND J.CBC=D.CBC");
        const auto fold = [&](const QString& rows, const QString& match) {
            return QStringList{
                QStringLiteral("WITH One AS (SELECT D.ctid AS Row, (array_agg(J.ctid))[1] AS Jrn, "
                               "(array_agg(J.ZhoShifr))[1] AS Shifr FROM ")
                    + t + QStringLiteral(" D JOIN ") + t + QStringLiteral(" J ON ") + same + match
                    + QStringLiteral(" AND COALESCE(J.ByZho,0)<>0 WHERE COALESCE(D.ByZho,0)=0 AND ") + rows
                    + QStringLiteral(" GROUP BY D.ctid HAVING COUNT(*)=1),"),
                QStringLiteral("Upd AS (UPDATE ") + t
                    + QStringLiteral(" Dst SET ZhoShifr=One.Shifr FROM One WHERE Dst.ctid=One.Row RETURNING One.Jrn)"),
                QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE ctid IN (SELECT Jrn FROM Upd);")};
        };
        QStringList lines;
        if (byCosgu)
            lines << fold(QStringLiteral("COALESCE(D.IsCOSGU,0)<>0"), QStringLiteral(" AND J.COSGU=D.COSGU"));
        run.Run(lines);
        run.Progress(QStringLiteral("Проставляем количество записей КОСГУ в КБК"));
        run.Run({QStringLiteral("UPDATE ") + t + QStringLiteral(" D SET CntCOSGU=(SELECT COUNT(*) FROM ") + t
                 + QStringLiteral(" J WHERE ") + same
                 + QStringLiteral(" AND COALESCE(J.IsCOSGU,0)<>0 AND COALESCE(J.ByZho,0)=0)"
                                  " WHERE COALESCE(D.IsCBC,0)<>0 AND COALESCE(D.IsCOSGU,0)=0;")});
        run.Run(fold(QStringLiteral("COALESCE(D.IsCBC,0)<>0 AND COALESCE(D.IsCOSGU,0)=0 AND COALESCE(D.CntCOSGU,0)=0"),
                     QString()));
    }

    // Cnt 1: an account with a sub-account or КБК row that has figures;
    // every other row is made with 0, and the total without.
    const QString figures = QStringLiteral("(COALESCE(S.DbBegYear,0)<>0 OR COALESCE(S.DbBegMonth,0)<>0"
                                           " OR COALESCE(S.DebSum,0)<>0 OR COALESCE(S.CreSum,0)<>0)");
    const QString rule = options.SumByAcc ? u' ' + QStringLiteral("AND ")
                                                + MainBook0511811AccountRule(cond.BaseAcc.trimmed(), false, QString())
                                          : QString();
    run.Run({// The accounts above a row with figures, and those of a КБК row
             // with figures, each found by equality (see AccHeadsLateral). The
             // paths are told apart byte for byte first, and their heads made
             // once a path, not once a row: only the few heads left meet the
             // accounts in the collation.
             QStringLiteral("UPDATE ") + t
                 + QStringLiteral(
                     " D SET Cnt=1 FROM (SELECT SH.Head FROM (SELECT DISTINCT S.Path COLLATE \"C\" AS Path FROM ")
                 + t + QStringLiteral(" S WHERE ") + figures + QStringLiteral(") S")
                 + AccHeadsLateral(QStringLiteral("S.Path"), QStringLiteral("SH"), false)
                 + QStringLiteral(" UNION SELECT S.Path COLLATE \"C\" FROM ") + t
                 + QStringLiteral(" S WHERE COALESCE(S.IsCBC,0)<>0 AND ") + figures
                 + QStringLiteral(") X WHERE (X.Head COLLATE ci)=D.Path AND COALESCE(D.IsCBC,0)=0;"),
             // Split by the account's kind (of the chart's row of the same text).
             NormalisedPairs(t),
             QStringLiteral("FROM buhplan Src WHERE (Dst.Path COLLATE \"C\")=(Src.Path COLLATE \"C\")")
                 + RptPlanCond(cond, QStringLiteral("Src.Plan_Id")) + u';',
             QStringLiteral("INSERT INTO ") + t
                 + QStringLiteral("(NN,Path,Cnt,DbBegYear,CrBegYear,DbBegMonth,CrBegMonth,DebSum,CreSum,DbEndMonth,"
                                  "CrEndMonth) SELECT 4,")
                 + SqlStr(kMainBook0511811TotalName)
                 + QStringLiteral(",NULL,SUM(DbBegYear),SUM(CrBegYear),SUM(DbBegMonth),SUM(CrBegMonth),SUM(DebSum),"
                                  "SUM(CreSum),SUM(DbEndMonth),SUM(CrEndMonth) FROM ")
                 + t + QStringLiteral(" WHERE NN=0 AND COALESCE(IsReg,0)=0 AND COALESCE(IsCBC,0)=0") + rule});
    run.Progress(QStringLiteral("Расчет закончен"));
    if (statements)
        *statements = run.count;
}

QStringList MainBook0511811Select(const TMainBook0511811Options& options)
{
    return {QStringLiteral("SELECT * FROM ") + kMainBook0511811Table,
            QStringLiteral("ORDER BY NN,Path,")
                + (options.ByBranch ? QStringLiteral("COALESCE(Reg,0),IsReg DESC,") : QString())
                + QStringLiteral("CBC NULLS FIRST,IsCBC,IsCOSGU,COSGU NULLS FIRST,ByZho NULLS FIRST")};
}
