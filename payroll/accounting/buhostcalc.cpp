#include "payroll/accounting/buhostcalc.h"

#include "libmain/books/budgetref.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/progress.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"

#include <utility>

namespace {
// The six sums of a breakdown row from its source rows: the opening balance
// (zero when the stored balances cannot be broken down), the turnovers and
// the closing balance.
// The closing pair of an account with sub-accounts is the sum of its
// sub-accounts' closing balances as they show them (netted each to its own
// side), so the account shows the same balance whether or not its
// sub-accounts are listed with it; a leaf's raw rows have no closing pair
// yet and close at opening plus turnover (fromEnds false).
QStringList BreakdownSums(const QString& src, bool withBalance, bool fromEnds = false)
{
    const auto sum = [&](const char* column) {
        return QStringLiteral("COALESCE(SUM(") + src + u'.' + QString::fromLatin1(column) + QStringLiteral("),0)");
    };
    if (!withBalance)
        return {QStringLiteral("0"), QStringLiteral("0"), sum("DbObor"),
                sum("CrObor"),       QStringLiteral("0"), QStringLiteral("0")};
    return {sum("DbBeg"),
            sum("CrBeg"),
            sum("DbObor"),
            sum("CrObor"),
            fromEnds ? sum("DbEnd") : sum("DbBeg") + u'+' + sum("DbObor"),
            fromEnds ? sum("CrEnd") : sum("CrBeg") + u'+' + sum("CrObor")};
}

// A breakdown row is kept when a sum it shows is not zero.
QString AnySumNonZero(const QString& src, bool withBalance)
{
    if (!withBalance)
        return QStringLiteral("SUM(%1.DbObor)<>0 OR SUM(%1.CrObor)<>0").arg(src);
    return QStringLiteral("SUM(%1.DbBeg)<>0 OR SUM(%1.CrBeg)<>0 OR SUM(%1.DbObor)<>0 OR SUM(%1.CrObor)<>0"
                          " OR SUM(COALESCE(%1.DbBeg,0)+COALESCE(%1.DbObor,0))<>0"
                          " OR SUM(COALESCE(%1.CrBeg,0)+COALESCE(%1.CrObor,0))<>0")
        .arg(src);
}

// The column of the posting sums that holds a span's sums of one side (1
// debit, 2 credit).
QString SpanAmount(int span, int side)
{
    return QStringLiteral("Amount%1_%2").arg(span).arg(side);
}

const QString kSameBudget = QStringLiteral("COALESCE(Dst.BudCode,0)=COALESCE(Src.BudCode,0)");

// The rows sub of a table beside the rows acc of the accounts above them,
// joined by the heads of sub's path. The heads are made first, in a
// subquery the planner keeps whole (OFFSET 0): left to choose, it may pair
// every row with every account of the same budget and make the heads of
// each pair.
QString UnderJoin(const QString& table, const QString& acc, const QString& sub)
{
    return QStringLiteral("(SELECT ") + sub + QStringLiteral(".*, ") + sub + QStringLiteral("Up.Head FROM ") + table
           + u' ' + sub + AccHeadsLateral(sub + QStringLiteral(".Path"), sub + QStringLiteral("Up"), false)
           + QStringLiteral(" OFFSET 0) ") + sub + QStringLiteral(" JOIN ") + table + u' ' + acc
           + QStringLiteral(" ON ") + acc + QStringLiteral(".Path=") + sub + QStringLiteral(".Head");
}

} // namespace

TBuhOstCalc::TBuhOstCalc() : query_(NewBuhQuery())
{}

TBuhOstCalc::~TBuhOstCalc() = default;

void TBuhOstCalc::Run(const QStringList& lines)
{
    Queue(lines);
    Flush();
}

void TBuhOstCalc::Queue(const QStringList& lines)
{
    ++statements_;
    pending_ << lines.join(u'\n') + u';';
}

void TBuhOstCalc::Flush()
{
    if (pending_.isEmpty())
        return;
    const QStringList lines = std::exchange(pending_, {});
    RunQueryLines(query_.get(), false, lines);
    query_->Close();
}

void TBuhOstCalc::Read(const QString& select)
{
    ++statements_;
    RunQueryLines(query_.get(), true, std::exchange(pending_, {}) << select);
}

void TBuhOstCalc::Progress(const QString& text)
{
    if (ShowProgress)
        ShowProgressMessage(text);
}

QString TBuhOstCalc::OstDateSelect() const
{
    return QStringLiteral("SELECT MAX(DateClose) FROM buhost WHERE Plan_Id=") + BuhCurrentPlanSql()
           + QStringLiteral(" AND DateClose<=") + SqlDateTime(DateFrom);
}

void TBuhOstCalc::FindOstDate()
{
    Progress(QStringLiteral("Считаем дату остатков"));
    Read(OstDateSelect());
    OstDate = query_->IsEmpty() ? TDateTime() : query_->Field(0).AsDateTime();
    query_->Close();
}

QString TBuhOstCalc::CbcCond(const QString& column, const QString& prefix) const
{
    if (CbcMask.isEmpty() || column.isEmpty())
        return QString();
    if (!CbcMask.contains(u'%'))
        return prefix + column + u'=' + SqlStr(CbcMask);
    // The mask's "%" stay wildcards; every other character matches itself.
    QString pattern = SqlEscapeLike(CbcMask);
    pattern.replace(QStringLiteral("!%"), QStringLiteral("%"));
    return prefix + column + SqlLikeTailCaseless(pattern);
}

bool TBuhOstCalc::CosguAvailable() const
{
    return BuhSchema().HasCosgu && BuhSchema().HasCbc;
}

void TBuhOstCalc::CreateCosguTable()
{
    if (!CosguAvailable())
        return;
    Run({QStringLiteral("CREATE TEMP TABLE ") + CosguTable + u'(',
         QStringLiteral("NN smallint NULL, Path varchar(%1) COLLATE ci NULL, BudCode int NULL,").arg(PathWidth()),
         RegPart(QStringLiteral("Reg int NULL,")),
         QStringLiteral(
             "CBC varchar(20) COLLATE ci NULL, ByCosgu smallint NULL DEFAULT 0, COSGU char(3) COLLATE ci NULL,"),
         QStringLiteral("DebBeg numeric(19,4) NULL, CreBeg numeric(19,4) NULL, DebSum numeric(19,4) NULL,"
                        " CreSum numeric(19,4) NULL)")});
}

void TBuhOstCalc::CreateCosguIndex()
{
    if (CosguAvailable())
        Run({QStringLiteral("CREATE INDEX ON ") + CosguTable + QStringLiteral("(Path)")});
}

QString TBuhOstCalc::RuzJoin(const QString& column) const
{
    // The branch book is read only for the closed-branch condition.
    if (CouClosed != 0 && CouClosed != 1)
        return QString();
    return QStringLiteral(" LEFT OUTER JOIN LwReg Reg ON Reg.Id=") + column;
}

QString TBuhOstCalc::RuzConds(const QString& column) const
{
    QString conds = MakeCouWhere(QStringLiteral("AND"), CouCode, CouFilter, column);
    if (!conds.isEmpty())
        conds.prepend(u' ');
    if (CouClosed == 0)
        conds += QStringLiteral(" AND COALESCE(Reg.IsClose,0) = 0");
    else if (CouClosed == 1)
        conds += QStringLiteral(" AND COALESCE(Reg.IsClose,0) <> 0");
    return conds;
}

qint64 TBuhOstCalc::Characteristics()
{
    // The closing date and the characteristics in one round trip: the
    // accounts the chart knows are counted as they are updated.
    Progress(QStringLiteral("Считаем дату остатков"));
    Progress(QStringLiteral("Проставляем характеристики счетов"));
    Read(QStringLiteral("WITH Known AS (UPDATE ") + TableName
         + QStringLiteral(" Dst SET Code=Src.Code, Shifr=Src.Shifr, Name=Src.Name, SrcFin=Src.SrcFin,")
         + (AllAccounts ? QString() : QStringLiteral(" RptDel=Src.RptDel,"))
         + QStringLiteral(" TypeSub=Src.TypeSub, TypeBalance=Src.TypeBalance, TypeSaldo=Src.TypeSaldo"
                          " FROM buhplan Src WHERE Dst.Path=Src.Path AND Src.Plan_Id=")
         + BuhCurrentPlanSql() + QStringLiteral(" RETURNING 1) SELECT (") + OstDateSelect()
         + QStringLiteral("), (SELECT COUNT(*) FROM Known)"));
    OstDate = query_->Field(0).AsDateTime();
    const qint64 known = query_->Field(1).AsLargeInt();
    query_->Close();
    return known;
}

QString TBuhOstCalc::Analyze() const
{
    // The columns the joins and conditions test: gathering the statistics of
    // the other case-blind texts (sorting them in the collation) costs more
    // than the rest of the statement.
    return QStringLiteral("ANALYZE ") + TableName + QStringLiteral(" (OstNN, Code, Path, BudCode, TypeSub);");
}

void TBuhOstCalc::SubAccounts(qint64 chartRows)
{
    Progress(QStringLiteral("Считываем субсчета для счетов"));
    // Sub-accounts are always netted to one side: their TypeSaldo is 0
    // whatever the chart says.
    const QString srcFin = SrcFinSql(SrcFins, QStringLiteral("Src.SrcFin"));
    // A few requested accounts are compared with every account of the
    // chart; many are met by the heads of each chart account's path, a few
    // equalities each, as comparing every pair in the case-blind collation
    // costs more than the rest of the calculation. The table is analyzed
    // first: taking a work table for a row or so, the planner would compare
    // the pairs all the same.
    const bool many = chartRows > FewToCompare;
    Queue({many ? Analyze() : QString(),
           QStringLiteral("INSERT INTO ") + TableName + QStringLiteral("(OstNN, Code, Path, Shifr, BudCode, SrcFin, ")
               + (AllAccounts ? QString() : QStringLiteral("RptDel, "))
               + QStringLiteral("Name, TypeSub, TypeBalance, TypeSaldo)"),
           // A sub-account under two requested accounts is one row: one
           // of its chart's code and budget, not of all its texts compared
           // in the collation.
           QStringLiteral("SELECT DISTINCT ON (Src.Code, COALESCE(Dst.BudCode,0)) 1, Src.Code, Src.Path, Src.Shifr,"
                          " COALESCE(Dst.BudCode,0), Src.SrcFin, ")
               + (AllAccounts ? QString() : QStringLiteral("Src.RptDel, "))
               + QStringLiteral("Src.Name, Src.TypeSub, Src.TypeBalance, 0"),
           many ? QStringLiteral("FROM buhplan Src")
                      + AccHeadsLateral(QStringLiteral("Src.Path"), QStringLiteral("SrcUp"), false)
                      + QStringLiteral(" JOIN ") + TableName + QStringLiteral(" Dst ON Dst.Path=SrcUp.Head WHERE TRUE")
                : QStringLiteral("FROM ") + TableName + QStringLiteral(" Dst, buhplan Src WHERE ")
                      + AccSubColCond(QStringLiteral("Src.Path"), QStringLiteral("Dst.Path")),
           QStringLiteral(" AND Dst.TypeSub=1 AND Src.TypeSub<>1")
               + (srcFin.isEmpty() ? QString() : QStringLiteral(" AND ") + srcFin) + QStringLiteral(" AND Src.Plan_Id=")
               + BuhCurrentPlanSql() + (AllAccounts ? QString() : QStringLiteral(" AND COALESCE(Src.RptDel,0)=0"))
               + u';',
           // The table's rows are known now: the joins of the table with
           // itself are planned by them.
           Analyze(),
           // A sub-account that is requested itself is counted once.
           QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" Dst USING ") + TableName
               + QStringLiteral(" Src WHERE Src.Path=Dst.Path AND ") + kSameBudget
               + QStringLiteral(" AND Dst.OstNN=1 AND Src.OstNN=0")});
}

void TBuhOstCalc::StoredBalances()
{
    const QString cbc = ByCbc ? QStringLiteral("COALESCE(Src.CBC,'')") : QString();
    const QString reg = ByReg ? QStringLiteral("COALESCE(Src.Reg,0)") : QString();
    const QString sums = QStringLiteral("SUM(ROUND(Src.DebBeg,2)), SUM(ROUND(Src.CreBeg,2))");
    Queue(
        {QStringLiteral("INSERT INTO ") + TableName + QStringLiteral("(OstNN, Path, BudCode, ")
             + (ByCbc ? QStringLiteral("CBC, ") : QString()) + RegPart(QStringLiteral("Reg, "))
             + QStringLiteral("DbBeg, CrBeg)"),
         QStringLiteral("SELECT 2, Dst.Path, COALESCE(Dst.BudCode,0), ")
             + (ByCbc ? cbc + QStringLiteral(", ") : QString()) + (ByReg ? reg + QStringLiteral(", ") : QString())
             + sums,
         QStringLiteral("FROM ") + TableName + QStringLiteral(" Dst JOIN buhost Src ON Src.Path=Dst.Path")
             + RuzJoin(QStringLiteral("Src.Reg")),
         QStringLiteral("WHERE Src.DateClose=") + SqlDateTime(OstDate)
             + QStringLiteral(
                 " AND COALESCE(Src.BudCode,0)<>0 AND (COALESCE(Dst.BudCode,0)=0 OR Src.BudCode=Dst.BudCode)")
             + (BuhSchema().HasCosgu ? QStringLiteral(" AND COALESCE(Src.COSGU,'')=''") : QString())
             + (BuhSchema().HasCbc ? CbcCond(QStringLiteral("Src.CBC"), QStringLiteral(" AND ")) : QString())
             + RuzConds(QStringLiteral("Src.Reg")) + QStringLiteral(" AND Src.Plan_Id=") + BuhCurrentPlanSql()
             + QStringLiteral(" AND COALESCE(Dst.TypeSub,0)<>1 AND Dst.OstNN<>2"),
         QStringLiteral("GROUP BY Dst.Path, COALESCE(Dst.BudCode,0)") + (ByCbc ? QStringLiteral(", ") + cbc : QString())
             + (ByReg ? QStringLiteral(", ") + reg : QString()),
         QStringLiteral("HAVING COALESCE(SUM(ROUND(Src.DebBeg,2)),0)<>0 OR COALESCE(SUM(ROUND(Src.CreBeg,2)),0)<>0")});
}

QString TBuhOstCalc::RequestedAccounts() const
{
    const QString srcFin = SrcFinSql(SrcFins, QStringLiteral("Dst.SrcFin"));
    return (srcFin.isEmpty() ? QString() : QStringLiteral(" AND ") + srcFin)
           + QStringLiteral(" AND COALESCE(Dst.TypeSub,0)<>1 AND Dst.OstNN<>2")
           + (AllAccounts ? QString() : QStringLiteral(" AND COALESCE(Dst.RptDel,0)=0"));
}

void TBuhOstCalc::Postings(const QList<TPostingSpan>& spans)
{
    if (spans.isEmpty())
        return;
    // Every posting of the spans is read once: each gives a row for its
    // debit and one for its credit side, and each span's amounts of each
    // side are summed apart. The sums are grouped per account (with its
    // RUZ and КБК, and its budget where a requested account asks for one)
    // comparing the codes byte for byte (hashing a million codes in the
    // case-blind collation costs more than the rest of the work); the few
    // sums meet the accounts, and are grouped again, in the collation. The
    // sums of the whole period go into a table of their own: the server
    // shares the reading of the postings among its workers only where a
    // statement makes a table, not where it inserts into one. A few
    // accounts: only their own postings are read, through the index on
    // either side's account.
    bool withCbc = false;
    QStringList dates;
    QStringList amounts;
    for (int i = 0; i < spans.size(); ++i) {
        withCbc = withCbc || spans[i].WithCbc;
        dates << u'(' + spans[i].DateCond + u')';
        for (const int side : {1, 2})
            amounts << QStringLiteral("SUM(ROUND(P.SumPrv,2)) FILTER (WHERE S.Side=%1 AND %2) AS %3")
                           .arg(side)
                           .arg(spans[i].DateCond, SpanAmount(i, side));
    }
    const QString reg = QStringLiteral("S.Reg");
    const bool withReg = ByReg || !RuzConds(reg).isEmpty();
    const bool readCbc = withCbc || !CbcMask.isEmpty();
    const QString cbc = QStringLiteral("COALESCE(S.CBC,'') COLLATE \"C\"");
    // The КОСГУ breakdown of the whole period's sums is one more key of
    // the same grouping, where the postings would be read again for it.
    const bool keep = keepCosgu_ && !few_ && withCbc;
    const QString cosgu = QStringLiteral("COALESCE(S.COSGU,'') COLLATE \"C\"");
    const auto side = [&](const char* name) {
        const QString column = QStringLiteral("P.") + QLatin1String(name);
        return column + (withReg ? QStringLiteral(", ") + column + QStringLiteral("Reg") : QString())
               + (readCbc ? QStringLiteral(", ") + column + QStringLiteral("CBC") : QString())
               + (keep ? QStringLiteral(", ") + column + QStringLiteral("COSGU") : QString());
    };
    QString where = QStringLiteral(" WHERE P.Plan_Id=") + BuhCurrentPlanSql()
                    + (ZhoCode != 0 ? QStringLiteral(" AND P.ZhoCode=") + SqlInt(ZhoCode) : QString())
                    + QStringLiteral(" AND (") + dates.join(QStringLiteral(" OR ")) + u')'
                    + QStringLiteral(" AND COALESCE(P.BudCode,0)<>0");
    if (few_) {
        const QString requested = QStringLiteral("ARRAY(SELECT Dst.Path FROM ") + TableName
                                  + QStringLiteral(" Dst WHERE TRUE") + RequestedAccounts() + u')';
        where += QStringLiteral(" AND (P.Deb=ANY(") + requested + QStringLiteral(") OR P.Cre=ANY(") + requested
                 + QStringLiteral("))");
    }
    where += (withReg ? RuzConds(reg) : QString()) + CbcCond(QStringLiteral("S.CBC"), QStringLiteral(" AND "));
    for (const TPostingSpan& span : spans)
        for (const QString& side : {QStringLiteral("дебету"), QStringLiteral("кредиту")})
            Progress(span.Progress + side);
    const QStringList select{
        QStringLiteral("SELECT S.Acc COLLATE \"C\" AS Acc, ")
            + (budgets_ ? QStringLiteral("COALESCE(P.BudCode,0) AS BudCode, ") : QString())
            + (withReg ? QStringLiteral("S.Reg AS Reg, ") : QString())
            + (withCbc ? cbc + QStringLiteral(" AS CBC, ") : QString())
            + (keep ? cosgu + QStringLiteral(" AS COSGU, ") : QString()) + amounts.join(QStringLiteral(", ")),
        QStringLiteral(" FROM BUHPROV P CROSS JOIN LATERAL (VALUES (1, ") + side("Deb") + QStringLiteral("), (2, ")
            + side("Cre") + QStringLiteral(")) S(Side, Acc") + (withReg ? QStringLiteral(", Reg") : QString())
            + (readCbc ? QStringLiteral(", CBC") : QString()) + (keep ? QStringLiteral(", COSGU") : QString()) + u')'
            + (withReg ? RuzJoin(reg) : QString()),
        where,
        QStringLiteral(" GROUP BY S.Acc COLLATE \"C\"")
            + (budgets_ ? QStringLiteral(", COALESCE(P.BudCode,0)") : QString())
            + (withReg ? QStringLiteral(", S.Reg") : QString()) + (withCbc ? QStringLiteral(", ") + cbc : QString())
            + (keep ? QStringLiteral(", ") + cosgu : QString())};
    // The spans broken down by КБК and those that are not go in a statement
    // each: a row of one holds no КБК the other could be grouped by.
    QList<QList<int>> groups;
    for (const bool cbcSpans : {false, true}) {
        QList<int> which;
        for (int i = 0; i < spans.size(); ++i)
            if (spans[i].WithCbc == cbcSpans)
                which << i;
        if (!which.isEmpty())
            groups << which;
    }
    // A few accounts' postings are read through the index, on one process
    // at any rate: where one statement takes the sums, they are a part of
    // it, not a table made and dropped for it.
    if (few_ && groups.size() == 1) {
        SpanSums(QStringList{QStringLiteral("WITH Sums AS (")} + select + QStringList{QStringLiteral(")")},
                 QStringLiteral("Sums"), spans, groups.first());
        return;
    }
    const QString sums = TableName + QStringLiteral("_Sums");
    Queue(QStringList{QStringLiteral("CREATE TEMP TABLE ") + sums
                      + (keep ? QStringLiteral(" ON COMMIT DROP AS") : QStringLiteral(" AS"))}
          + select);
    for (const QList<int>& which : groups)
        SpanSums({}, sums, spans, which);
    if (!keep) {
        Queue({QStringLiteral("DROP TABLE ") + sums});
        return;
    }
    kept_ = TKeptSums{sums, DateFrom, DateTo, OstDate, withReg, budgets_, {}, {}, {}, {}};
    for (int i = 0; i < spans.size(); ++i) {
        const bool period = spans[i].DebColumn == QStringLiteral("DbObor");
        (period ? kept_.PeriodDeb : kept_.OpeningDeb) = SpanAmount(i, 1);
        (period ? kept_.PeriodCre : kept_.OpeningCre) = SpanAmount(i, 2);
    }
}

void TBuhOstCalc::SpanSums(const QStringList& with, const QString& sums, const QList<TPostingSpan>& spans,
                           const QList<int>& which)
{
    const bool withCbc = spans[which.first()].WithCbc;
    // Both sides of the spans meet the accounts in one join (the case-blind
    // hash of the sums' accounts is the cost of it), and are grouped by the
    // rows' own paths byte for byte. A sum that comes to zero is left
    // empty, as a side of a span is left out where it sums to nothing: the
    // rows of an account are added up after.
    QStringList columns;
    QStringList amounts;
    QStringList any;
    for (const int i : which) {
        for (const int s : {1, 2}) {
            columns << (s == 1 ? spans[i].DebColumn : spans[i].CreColumn);
            const QString amount = QStringLiteral("SUM(Src.") + SpanAmount(i, s) + u')';
            amounts << QStringLiteral("NULLIF(") + amount + QStringLiteral(",0)");
            any << amount + QStringLiteral("<>0");
        }
    }
    Queue(with
          + QStringList{
              QStringLiteral("INSERT INTO ") + TableName + QStringLiteral("(OstNN, Path, ")
                  + RegPart(QStringLiteral("Reg, ")) + QStringLiteral("BudCode, ")
                  + (withCbc ? QStringLiteral("CBC, ") : QString()) + columns.join(QStringLiteral(", ")) + u')',
              QStringLiteral("SELECT 2, Dst.Path COLLATE \"C\", ") + RegPart(QStringLiteral("Src.Reg, "))
                  + QStringLiteral("COALESCE(Dst.BudCode,0), ")
                  + (withCbc ? QStringLiteral("Src.CBC COLLATE ci, ") : QString()) + amounts.join(QStringLiteral(", ")),
              QStringLiteral("FROM ") + TableName + QStringLiteral(" Dst JOIN ") + sums
                  + QStringLiteral(" Src ON (Src.Acc COLLATE ci)=Dst.Path"),
              QStringLiteral("WHERE ")
                  + (budgets_ ? QStringLiteral("(COALESCE(Dst.BudCode,0)=0 OR Src.BudCode=Dst.BudCode)")
                              : QStringLiteral("TRUE"))
                  + RequestedAccounts(),
              QStringLiteral("GROUP BY Dst.Path COLLATE \"C\"") + RegPart(QStringLiteral(", Src.Reg"))
                  + QStringLiteral(", COALESCE(Dst.BudCode,0)")
                  + (withCbc ? QStringLiteral(", Src.CBC COLLATE ci") : QString()),
              QStringLiteral("HAVING ") + any.join(QStringLiteral(" OR "))});
}

void TBuhOstCalc::CountAccounts()
{
    Read(QStringLiteral("SELECT COUNT(*) FILTER (WHERE COALESCE(TypeSub,0)<>1 AND OstNN<>2),"
                        " COALESCE(bool_or(COALESCE(BudCode,0)<>0),false) FROM ")
         + TableName);
    few_ = query_->Field(0).AsInteger() <= FewAccounts;
    budgets_ = query_->Field(1).AsBoolean();
    query_->Close();
}

void TBuhOstCalc::BreakdownRows(const QString& dst, const QString& src, const QString& where, bool fromEnds, bool under)
{
    const bool withBalance = ByCbc || ByReg;
    const QStringList sums = BreakdownSums(src, withBalance, fromEnds);
    const QString cbc = QStringLiteral("COALESCE(") + src + QStringLiteral(".CBC,'')");
    const QString reg = QStringLiteral("COALESCE(") + src + QStringLiteral(".Reg,0)");
    const QString d = dst + u'.';
    Queue({QStringLiteral("INSERT INTO ") + TableName + QStringLiteral("(OstNN, Code, Path, Shifr, BudCode, SrcFin, ")
               + (requestedCbc_ ? QStringLiteral("IsCBC, CBC, ") : QString()) + RegPart(QStringLiteral("IsReg, Reg, "))
               + QStringLiteral("Name, TypeSub, TypeBalance, TypeSaldo, DbBeg, CrBeg, DbObor, CrObor, DbEnd, CrEnd)"),
           QStringLiteral("SELECT ") + d + QStringLiteral("OstNN, ") + d + QStringLiteral("Code, ") + d
               + QStringLiteral("Path, ") + d + QStringLiteral("Shifr, COALESCE(") + d + QStringLiteral("BudCode,0), ")
               + d + QStringLiteral("SrcFin, ")
               + (requestedCbc_ ? QStringLiteral("1, ") + cbc + QStringLiteral(", ") : QString())
               + RegPart(QStringLiteral("1, ") + reg + QStringLiteral(", ")) + d + QStringLiteral("Name, ") + d
               + QStringLiteral("TypeSub, ") + d + QStringLiteral("TypeBalance, ") + d + QStringLiteral("TypeSaldo, ")
               + sums.join(QStringLiteral(", ")),
           QStringLiteral("FROM ")
               + (under ? UnderJoin(TableName, dst, src)
                        : TableName + u' ' + dst + QStringLiteral(", ") + TableName + u' ' + src),
           QStringLiteral("WHERE ") + where,
           QStringLiteral("GROUP BY ") + d + QStringLiteral("OstNN, ") + d + QStringLiteral("Code, ") + d
               + QStringLiteral("Path, ") + d + QStringLiteral("Shifr, COALESCE(") + d + QStringLiteral("BudCode,0), ")
               + d + QStringLiteral("SrcFin, ") + (requestedCbc_ ? cbc + QStringLiteral(", ") : QString())
               + RegPart(reg + QStringLiteral(", ")) + d + QStringLiteral("Name, ") + d + QStringLiteral("TypeSub, ")
               + d + QStringLiteral("TypeBalance, ") + d + QStringLiteral("TypeSaldo"),
           QStringLiteral("HAVING ") + AnySumNonZero(src, withBalance)});
}

void TBuhOstCalc::CopySums(const QStringList& sums, const QString& where, bool fromEnds)
{
    // The sums are met with the rows in the statement that makes them: no
    // rows of sums are written to the table and read back, and the join is
    // planned on what the grouping gives, not on what the table held when
    // it was last analyzed. The sums are grouped by the paths of the rows
    // they are for, copied from those rows: they are met byte for byte,
    // without hashing each path in the case-blind collation.
    const QString ends = fromEnds ? QStringLiteral(" DbEnd=COALESCE(Src.DbEnd,0), CrEnd=COALESCE(Src.CrEnd,0)")
                                  : QStringLiteral(" DbEnd=COALESCE(Src.DbBeg,0)+COALESCE(Src.DbObor,0),"
                                                   " CrEnd=COALESCE(Src.CrBeg,0)+COALESCE(Src.CrObor,0)");
    Queue(
        QStringList{QStringLiteral("UPDATE ") + TableName
                        + QStringLiteral(" Dst SET DbBeg=Src.DbBeg, CrBeg=Src.CrBeg,"
                                         " DbObor=Src.DbObor, CrObor=Src.CrObor,")
                        + ends,
                    QStringLiteral("FROM (")}
        + sums
        + QStringList{
            QStringLiteral(") Src WHERE Src.Path=(Dst.Path COLLATE \"C\") AND COALESCE(Dst.BudCode,0)=Src.BudCode AND ")
            + where});
}

void TBuhOstCalc::SumsPerAccount()
{
    Progress(QStringLiteral("Группируем суммы по субсчетам"));
    if (requestedCbc_ || ByReg) {
        Progress(QStringLiteral("Добавляем КБК по субсчетам"));
        BreakdownRows(QStringLiteral("Dst"), QStringLiteral("Src"),
                      QStringLiteral("Src.Path=Dst.Path AND ") + kSameBudget
                          + QStringLiteral(" AND Src.OstNN=2 AND Dst.OstNN IN (0,1) AND COALESCE(Dst.TypeSub,0)<>1"));
    }
    Progress(QStringLiteral("Проставление сумм по субсчетам"));
    CopySums({QStringLiteral("SELECT Path COLLATE \"C\" AS Path, COALESCE(BudCode,0) AS BudCode, SUM(DbBeg) AS DbBeg,"
                             " SUM(CrBeg) AS CrBeg, SUM(DbObor) AS DbObor, SUM(CrObor) AS CrObor FROM ")
              + TableName + QStringLiteral(" WHERE OstNN=2 GROUP BY Path COLLATE \"C\", COALESCE(BudCode,0)")},
             QStringLiteral("Dst.OstNN<>2 AND COALESCE(Dst.TypeSub,0)<>1") + RegPart(QStringLiteral(" AND Dst.IsReg=0"))
                 + (requestedCbc_ ? QStringLiteral(" AND Dst.IsCBC=0") : QString()));
    Queue({QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE OstNN=2")});
}

void TBuhOstCalc::SumsOfSubAccounts()
{
    Progress(QStringLiteral("Группируем суммы по счетам"));
    const QString sameBudget = QStringLiteral("COALESCE(Acc.BudCode,0)=COALESCE(Sub.BudCode,0)");
    // An account with sub-accounts is the sum of its sub-accounts' netted
    // balances, whether a sub-account is listed itself (and shown expanded
    // where the chart says so) or only counted for its parent: one answer
    // for the account in every window.
    const QString netted0 = QStringLiteral("0");
    const auto netted = [&](bool debit, const QString& db, const QString& cr) {
        const QString type = QStringLiteral("Sub.TypeBalance");
        return QStringLiteral("SUM(")
               + (debit ? DebSaldoExpr(type, netted0, db, cr) : CreSaldoExpr(type, netted0, db, cr)) + u')';
    };
    const QString beg =
        netted(true, QStringLiteral("Sub.DbBeg"), QStringLiteral("Sub.CrBeg")) + QStringLiteral(" AS DbBeg, ")
        + netted(false, QStringLiteral("Sub.DbBeg"), QStringLiteral("Sub.CrBeg")) + QStringLiteral(" AS CrBeg");
    const QString end =
        netted(true, QStringLiteral("Sub.DbEnd"), QStringLiteral("Sub.CrEnd")) + QStringLiteral(" AS DbEnd, ")
        + netted(false, QStringLiteral("Sub.DbEnd"), QStringLiteral("Sub.CrEnd")) + QStringLiteral(" AS CrEnd");
    const bool balances = (Parts & (1 | 4)) != 0;
    Progress(QStringLiteral("Проставление сумм по счетам"));
    CopySums({QStringLiteral("SELECT Acc.Path COLLATE \"C\" AS Path, COALESCE(Acc.BudCode,0) AS BudCode, ")
                  + (balances ? beg : QStringLiteral("SUM(Sub.DbBeg) AS DbBeg, SUM(Sub.CrBeg) AS CrBeg"))
                  + QStringLiteral(", SUM(Sub.DbObor) AS DbObor, SUM(Sub.CrObor) AS CrObor, ")
                  + (balances ? end : QStringLiteral("SUM(Sub.DbEnd) AS DbEnd, SUM(Sub.CrEnd) AS CrEnd")),
              QStringLiteral("FROM ") + UnderJoin(TableName, QStringLiteral("Acc"), QStringLiteral("Sub")),
              QStringLiteral("WHERE ") + sameBudget + RegPart(QStringLiteral(" AND Sub.IsReg=0"))
                  + (requestedCbc_ ? QStringLiteral(" AND Sub.IsCBC=0") : QString())
                  + QStringLiteral(" AND Acc.TypeSub=1 AND Sub.TypeSub<>1"),
              QStringLiteral("GROUP BY Acc.Path COLLATE \"C\", COALESCE(Acc.BudCode,0)")},
             QStringLiteral("COALESCE(Dst.TypeSub,0)=1") + RegPart(QStringLiteral(" AND Dst.IsReg=0"))
                 + (requestedCbc_ ? QStringLiteral(" AND Dst.IsCBC=0") : QString()),
             true);
    if (requestedCbc_ || ByReg) {
        Progress(QStringLiteral("Добавляем КБК по счетам"));
        BreakdownRows(QStringLiteral("Acc"), QStringLiteral("Sub"),
                      sameBudget
                          + QStringLiteral(" AND Acc.OstNN=0 AND Sub.OstNN IN (0,1) AND COALESCE(Acc.TypeSub,0)=1"
                                           " AND COALESCE(Sub.TypeSub,0)<>1")
                          + (requestedCbc_ ? QStringLiteral(" AND Sub.IsCBC=1") : QString())
                          + RegPart(QStringLiteral(" AND Sub.IsReg=1")),
                      true, true);
    }
    if (requestedCbc_ && ByReg) {
        Progress(QStringLiteral("Добавляем RUZ по счетам"));
        const QStringList sums = BreakdownSums(QStringLiteral("T"), true);
        const QString keys = QStringLiteral("OstNN, Code, Path, Shifr, COALESCE(BudCode,0), SrcFin, COALESCE(Reg,0),"
                                            " Name, TypeSub, TypeBalance, TypeSaldo");
        Queue(
            {QStringLiteral("INSERT INTO ") + TableName
                 + QStringLiteral("(OstNN, Code, Path, Shifr, BudCode, SrcFin, IsCBC, IsReg, Reg, Name, TypeSub,"
                                  " TypeBalance, TypeSaldo, DbBeg, CrBeg, DbObor, CrObor, DbEnd, CrEnd)"),
             QStringLiteral("SELECT OstNN, Code, Path, Shifr, COALESCE(BudCode,0), SrcFin, 0, 1, COALESCE(Reg,0), Name,"
                            " TypeSub, TypeBalance, TypeSaldo, ")
                 + sums.join(QStringLiteral(", ")),
             QStringLiteral("FROM ") + TableName + QStringLiteral(" T WHERE OstNN IN (0,1) AND IsReg=1 AND IsCBC=1"),
             QStringLiteral("GROUP BY ") + keys});
    }
}

void TBuhOstCalc::Net(const QString& where)
{
    Queue(NetSaldoLines(TableName, QStringLiteral("TypeBalance"), QStringLiteral("TypeSaldo"), QStringLiteral("DbBeg"),
                        QStringLiteral("CrBeg"), QStringLiteral("DbEnd"), QStringLiteral("CrEnd"), where));
}

QString TBuhOstCalc::OpeningNetSelect() const
{
    const QString plan = BuhCurrentPlanSql();
    const bool rptDel = !AllAccounts && BuhSchema().HasRptDel;
    const QString reqSrcFin = SrcFinSql(SrcFins, QStringLiteral("Acc.SrcFin"));
    const QString subSrcFin = SrcFinSql(SrcFins, QStringLiteral("Src.SrcFin"));
    // The requested rows with their chart's characteristics; a requested
    // account's postings count where its source and report mark let them,
    // while its stored balance counts in any case.
    const QString counted = (reqSrcFin.isEmpty() ? QStringLiteral("true")
                                                 : QStringLiteral("COALESCE(") + reqSrcFin + QStringLiteral(",false)"))
                            + (rptDel ? QStringLiteral(" AND COALESCE(Acc.RptDel,0)=0") : QString());
    const QString req = QStringLiteral("Req AS (SELECT Dst.Path, COALESCE(Dst.BudCode,0) AS BudCode,"
                                       " COALESCE(Acc.TypeSub,0) AS TypeSub, ")
                        + counted + QStringLiteral(" AS Counted FROM ") + TableName
                        + QStringLiteral(" Dst LEFT JOIN buhplan Acc ON Acc.Path=Dst.Path AND Acc.Plan_Id=") + plan
                        + QStringLiteral(" WHERE Dst.OstNN=0)");
    // The accounts that hold sums: the requested ones without sub-accounts
    // and the sub-accounts of the others that are kept.
    const QString leaf = QStringLiteral("Leaf AS (SELECT Path, BudCode, Counted FROM Req WHERE TypeSub<>1 UNION ALL"
                                        " SELECT Src.Path, Req.BudCode, true FROM Req JOIN buhplan Src ON ")
                         + AccSubColCond(QStringLiteral("Src.Path"), QStringLiteral("Req.Path"))
                         + QStringLiteral(" WHERE Req.TypeSub=1 AND Src.TypeSub<>1 AND Src.Plan_Id=") + plan
                         + (subSrcFin.isEmpty() ? QString() : QStringLiteral(" AND ") + subSrcFin)
                         + (rptDel ? QStringLiteral(" AND COALESCE(Src.RptDel,0)=0") : QString()) + u')';
    const QString closed = QStringLiteral("Closed AS (SELECT (") + OstDateSelect() + QStringLiteral(") AS D)");
    const QString stored =
        QStringLiteral("SELECT SUM(COALESCE(ROUND(O.DebBeg,2),0)-COALESCE(ROUND(O.CreBeg,2),0)) FROM Leaf L"
                       " JOIN buhost O ON O.Path=L.Path JOIN Closed C ON O.DateClose=C.D")
        + RuzJoin(QStringLiteral("O.Reg"))
        + QStringLiteral(" WHERE COALESCE(O.BudCode,0)<>0 AND (L.BudCode=0 OR O.BudCode=L.BudCode)")
        + (BuhSchema().HasCosgu ? QStringLiteral(" AND COALESCE(O.COSGU,'')=''") : QString())
        + RuzConds(QStringLiteral("O.Reg")) + QStringLiteral(" AND O.Plan_Id=") + plan;
    // The postings from the stored balances' date (or from the first) to
    // the day before DateFrom, read through the index on either side's
    // account.
    const QString reg = QStringLiteral("S.Reg");
    const QString ruz = RuzConds(reg);
    const QString counting = QStringLiteral("ARRAY(SELECT Path FROM Leaf WHERE Counted)");
    const QString moved =
        QStringLiteral("SELECT SUM(CASE WHEN S.Side=1 THEN ROUND(P.SumPrv,2) ELSE -ROUND(P.SumPrv,2) END)"
                       " FROM BUHPROV P CROSS JOIN LATERAL (VALUES (1, P.Deb, P.DebReg), (2, P.Cre, P.CreReg))"
                       " S(Side, Acc, Reg)")
        + (ruz.isEmpty() ? QString() : RuzJoin(reg))
        + QStringLiteral(" JOIN Leaf L ON L.Counted AND L.Path=S.Acc AND (L.BudCode=0 OR P.BudCode=L.BudCode)"
                         " CROSS JOIN Closed C WHERE P.Plan_Id=")
        + plan + (ZhoCode != 0 ? QStringLiteral(" AND P.ZhoCode=") + SqlInt(ZhoCode) : QString())
        + QStringLiteral(" AND P.DateReg<") + SqlDateTime(DateFrom)
        + QStringLiteral(" AND (C.D IS NULL OR P.DateReg>=C.D) AND COALESCE(P.BudCode,0)<>0 AND (P.Deb=ANY(") + counting
        + QStringLiteral(") OR P.Cre=ANY(") + counting + QStringLiteral("))") + ruz;
    return QStringLiteral("(WITH ") + req + QStringLiteral(", ") + leaf + QStringLiteral(", ") + closed
           + QStringLiteral(" SELECT COALESCE((") + stored + QStringLiteral("),0)+COALESCE((") + moved
           + QStringLiteral("),0))");
}

void TBuhOstCalc::Calc()
{
    statements_ = 0;
    requestedCbc_ = ByCbc;
    if (!BuhSchema().HasCbc)
        ByCbc = false;
    if (!BuhSchema().HasRptDel)
        AllAccounts = true;
    PgConnection& connection = query_->Database()->Connection();
    // One snapshot for the whole run: a posting written by another user
    // meanwhile counts on both of its sides or on neither.
    const bool own = connection.TransactionDepth() == 0;
    PgTransaction tx(connection);
    if (own)
        Queue({QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ")});
    // Sums kept by an earlier run of the transaction give way to this run's.
    if (!kept_.Table.isEmpty())
        Queue({QStringLiteral("DROP TABLE IF EXISTS ") + kept_.Table});
    kept_ = TKeptSums();
    keepCosgu_ = KeepCosguSums && !own && CosguAvailable();
    SubAccounts(Characteristics());
    CountAccounts();
    const bool opening = (Parts & 1) != 0;
    QList<TPostingSpan> spans;
    if (opening && !OstDate.IsZero()) {
        Progress(QStringLiteral("Добавление сумм с остатков"));
        StoredBalances();
        if (DateFrom > OstDate)
            spans.append({QStringLiteral("Добавление нач.сальдо по "), QStringLiteral("DbBeg"), QStringLiteral("CrBeg"),
                          QStringLiteral("P.DateReg<") + SqlDateTime(DateFrom) + QStringLiteral(" AND P.DateReg>=")
                              + SqlDateTime(OstDate),
                          ByCbc});
    } else if (opening) {
        spans.append({QStringLiteral("Добавляем нач.сальдо по "), QStringLiteral("DbBeg"), QStringLiteral("CrBeg"),
                      QStringLiteral("P.DateReg<") + SqlDateTime(DateFrom), ByCbc});
    }
    if ((Parts & 2) != 0) {
        // The turnovers of a day run to its end: a posting registered at a
        // time of the last day counts.
        spans.append({QStringLiteral("Добавляем обороты по "), QStringLiteral("DbObor"), QStringLiteral("CrObor"),
                      QStringLiteral("P.DateReg>=") + SqlDateTime(DateFrom) + QStringLiteral(" AND P.DateReg<")
                          + SqlDateTime(DateTo.DatePart() + 1),
                      ByCbc || requestedCbc_});
    }
    Postings(spans);
    // Shown, the progress says the postings are being read: they go in a
    // round trip of their own. Unseen, the steps before and after them go
    // to the server with them.
    if (ShowProgress)
        Flush();
    SumsPerAccount();
    const bool netting = (Parts & (1 | 4)) != 0;
    if (netting) {
        Progress(QStringLiteral("Нормализация сальдо субсчетов"));
        Net(QStringLiteral("TypeSub<>1"));
    }
    SumsOfSubAccounts();
    if (netting) {
        Progress(QStringLiteral("Нормализация сальдо счетов"));
        Net(QStringLiteral("OstNN=0 AND TypeSub=1 AND (TypeBalance IN (0,1) OR TypeSaldo<>1)"));
    }
    Queue({QStringLiteral("DELETE FROM ") + TableName + QStringLiteral(" WHERE OstNN<>0")});
    Flush();
    tx.Commit();
}
