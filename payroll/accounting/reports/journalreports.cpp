#include "payroll/accounting/reports/journalreports.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/reports/pivotreports.h"
#include "payroll/refs/coubranches.h"

namespace {

const QString kJoPril = QStringLiteral("RptJoPril");
const QString kJoPrilSums = QStringLiteral("RptJoPrilSums");
const QString kZhOp = QStringLiteral("RptZhOp");
const QString kZhOpEnd = QStringLiteral("RptZhOpEnd");

// The appendix's postings in one pass, summed by both sides' accounts and
// analytics, journal and day, compared byte for byte (far cheaper than the
// columns' case-blind collation over every posting; the sides' rows are
// grouped again in that collation). DebOk/CreOk: the posting counts on its
// debit/credit side, whose branch condition is the correspondent's.
//
// Only the columns that vary are grouped by: the planner counts a constant
// key as many values (two for a boolean), and with the day and both sides'
// flags constant it reckoned four times the groups there are, then sorted
// every posting of the period among its workers instead of hashing them.
QString JoPrilPostings(const TAccReportCond& cond, const TJoPrilOptions& options)
{
    QString columns;
    for (const QString& side : {QStringLiteral("Deb"), QStringLiteral("Cre")})
        for (const QString& part : {QString(), QStringLiteral("CBC"), QStringLiteral("COSGU")})
            columns += QStringLiteral("COALESCE(Prv.") + side + part + QStringLiteral(",'') COLLATE \"C\" ") + side
                       + part + u',';
    const auto sideOk = [&](const QString& corReg) {
        const QString where = MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.") + corReg);
        return where.isEmpty() ? QStringLiteral("TRUE") : u'(' + where + u')';
    };
    const QString debOk = sideOk(QStringLiteral("CreReg"));
    const QString creOk = sideOk(QStringLiteral("DebReg"));
    QString groups = QStringLiteral(" GROUP BY 1,2,3,4,5,6,7");
    if (options.ByDay)
        groups += QStringLiteral(",8");
    if (debOk != QStringLiteral("TRUE") || creOk != QStringLiteral("TRUE"))
        groups += QStringLiteral(",9,10");
    return QStringLiteral("SELECT ") + columns + QStringLiteral("COALESCE(Prv.ZhoCode,0) ZhoCode,")
           + (options.ByDay ? QStringLiteral("date_trunc('day',Prv.DateReg)") : QStringLiteral("NULL::timestamp"))
           + QStringLiteral(" DateReg,") + debOk + QStringLiteral(" DebOk,") + creOk
           + QStringLiteral(" CreOk,SUM(Prv.SumPrv) SumPrv FROM BUHPROV Prv WHERE TRUE")
           + RptPeriodCond(cond, QStringLiteral("Prv.DateReg")) + RptBudgetCond(cond, QStringLiteral("Prv.BudCode"))
           + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
           + (options.ZhoCode != 0 ? QStringLiteral(" AND Prv.ZhoCode=") + SqlInt(options.ZhoCode) : QString())
           + groups;
}

// One side of the appendix over those sums: the side's account as Acc, the
// other as Cor, each text in the case-blind collation the appendix groups
// its rows by.
QString JoPrilSide(const TAccReportCond& cond, bool debit)
{
    const QString own = debit ? QStringLiteral("Deb") : QStringLiteral("Cre");
    const QString cor = debit ? QStringLiteral("Cre") : QStringLiteral("Deb");
    const auto triple = [](const QString& side) {
        return QStringLiteral("P.") + side + QStringLiteral(" COLLATE ci,P.") + side
               + QStringLiteral("CBC COLLATE ci,P.") + side + QStringLiteral("COSGU COLLATE ci");
    };
    const QString account = QStringLiteral("(P.") + own + QStringLiteral(" COLLATE ci)");
    QString where = QStringLiteral(" WHERE P.") + own + QStringLiteral("Ok");
    if (!cond.BaseAcc.trimmed().isEmpty())
        where += QStringLiteral(" AND ") + AccTreeCond(account, cond.BaseAcc.trimmed());
    where += RptSrcFinCond(cond.SrcFin, QStringLiteral("Acc")) + RptDelCond(QStringLiteral("Acc"));
    return QStringLiteral("SELECT ") + triple(own) + u',' + triple(cor) + QStringLiteral(",P.ZhoCode,P.DateReg,")
           + (debit ? QStringLiteral("P.SumPrv,NULL") : QStringLiteral("NULL,P.SumPrv")) + QStringLiteral(" FROM ")
           + kJoPrilSums + QStringLiteral(" P LEFT OUTER JOIN buhplan Acc ON Acc.Path=") + account
           + QStringLiteral(" AND Acc.Plan_Id=") + SqlStr(cond.Plan) + where;
}

} // namespace

void BuildJoPril(TLwQuery& query, const TAccReportCond& cond, const TJoPrilOptions& options)
{
    const QString acc = QStringLiteral("varchar(%1) COLLATE ci NULL").arg(PathWidth());
    const QString columns =
        QStringLiteral("Acc ") + acc
        + QStringLiteral(",AccCBC varchar(25) COLLATE ci NULL,AccCOSGU char(3) COLLATE ci NULL,Cor ") + acc
        + QStringLiteral(",CorCBC varchar(25) COLLATE ci NULL,CorCOSGU char(3) COLLATE ci NULL,"
                         "ZhoCode int NULL,DateReg timestamp(0) NULL,DebSum numeric(19,4) NULL,"
                         "CreSum numeric(19,4) NULL");
    // The row kinds by the grouping set a row comes from: the bits of
    // GROUPING(Acc,AccCBC,Cor,DateReg,ZhoCode).
    // The correspondents' set is always grouped (GROUPING names Cor) and
    // its rows go again without a base account.
    QStringList sets{QStringLiteral("(ZhoCode,DateReg,Acc,AccCBC,AccCOSGU)"),
                     QStringLiteral("(ZhoCode,DateReg,Acc,AccCBC,AccCOSGU,Cor,CorCBC,CorCOSGU)")};
    if (options.AccTotals)
        sets << QStringLiteral("(ZhoCode,DateReg,Acc)");
    if (options.ByDay)
        sets << QStringLiteral("(ZhoCode,DateReg)");
    if (options.ZhoCode == 0)
        sets << QStringLiteral("(ZhoCode)");
    sets << QStringLiteral("()");
    const QString g = QStringLiteral("GROUPING(Acc,AccCBC,Cor,DateReg,ZhoCode)");
    const QString nn = QStringLiteral("CASE ") + g
                       + QStringLiteral(" WHEN 0 THEN 3 WHEN 4 THEN 2 WHEN 12 THEN 4 WHEN 28 THEN 5 WHEN 30 THEN 6"
                                        " ELSE 7 END");
    const QString names = QStringLiteral("Acc,AccCBC,AccCOSGU,Cor,CorCBC,CorCOSGU,ZhoCode,DateReg,DebSum,CreSum");
    // The grand total of an empty period is a row of nothing: no rows.
    QString kept = QStringLiteral(" WHERE NOT (G.NN=7 AND G.DebSum IS NULL AND G.CreSum IS NULL)");
    if (cond.BaseAcc.trimmed().isEmpty())
        kept += QStringLiteral(" AND G.NN<>3");
    RptRunLines(
        query,
        QStringList{// Grouped once here byte for byte, into a table of its own (see
                    // RptTempTableAs), so the grouping sets below run over one row per
                    // account, correspondent, analytics, journal and day.
                    RptTempTableAs(kJoPrilSums), JoPrilPostings(cond, options) + u';',
                    RptTempTable(kJoPril,
                                 QStringLiteral("LevelAll smallint NULL,LevelZho smallint NULL,LevelDate smallint NULL,"
                                                "LevelAcc smallint NULL,NN smallint NULL,")
                                     + columns)
                        + u';'} // Every set is a head of the longest, so one sort of the sides'
            // rows in the case-blind collation gives them all. Hashing them
            // instead makes a sort key of each text in that collation for
            // each set: four times the work.
            + RptGroupedBySorting(
                {QStringLiteral("INSERT INTO ") + kJoPril + QStringLiteral("(LevelAll,LevelZho,LevelDate,LevelAcc,NN,")
                     + names + u')',
                 QStringLiteral(
                     "SELECT CASE WHEN G.NN=7 THEN 2 ELSE 1 END,CASE WHEN G.NN=6 THEN 2 ELSE 1 END,"
                     "CASE WHEN G.NN=5 THEN 2 ELSE 1 END,CASE WHEN G.NN=4 THEN 2 ELSE 1 END,G.* FROM (SELECT ")
                     + nn
                     + QStringLiteral(",Acc,AccCBC,AccCOSGU,Cor,CorCBC,CorCOSGU,ZhoCode,DateReg,SUM(DebSum),SUM(CreSum)"
                                      " FROM ("),
                 JoPrilSide(cond, true), QStringLiteral("UNION ALL"), JoPrilSide(cond, false),
                 QStringLiteral(") R(") + names + QStringLiteral(") GROUP BY GROUPING SETS (") + sets.join(u',')
                     + QStringLiteral(")) G(NN,") + names + u')' + kept + u';'})
            + QStringList{
                QStringLiteral("INSERT INTO ") + kJoPril
                    + QStringLiteral(
                        "(LevelAll,LevelZho,LevelDate,LevelAcc,NN,ZhoCode,DateReg) SELECT 1,1,0,1,1,ZhoCode,"
                        "DateReg FROM ")
                    + kJoPril + QStringLiteral(" WHERE NN=5;"),
                QStringLiteral("INSERT INTO ") + kJoPril
                    + QStringLiteral("(LevelAll,LevelZho,LevelDate,LevelAcc,NN,ZhoCode) SELECT 1,1,1,1,0,ZhoCode FROM ")
                    + kJoPril + QStringLiteral(" WHERE NN=6")});
}

QStringList JoPrilSelect()
{
    return {QStringLiteral("SELECT Tmp.LevelAll,Tmp.LevelZho,Tmp.LevelDate,Tmp.LevelAcc,Tmp.NN,Tmp.DateReg,"
                           "Tmp.Acc,Tmp.AccCBC,Tmp.AccCOSGU,Tmp.Cor,Tmp.CorCBC,Tmp.CorCOSGU,Tmp.ZhoCode,Tmp.DebSum,"
                           "Tmp.CreSum,Zho.Shifr ZhoShifr"),
            QStringLiteral("FROM ") + kJoPril + QStringLiteral(" Tmp LEFT OUTER JOIN BUHZHO Zho ON Zho.Id=Tmp.ZhoCode"),
            QStringLiteral("ORDER BY Tmp.LevelAll,ZhoShifr NULLS FIRST,Tmp.ZhoCode,Tmp.LevelZho,Tmp.DateReg,"
                           "Tmp.LevelDate,Tmp.Acc NULLS FIRST,Tmp.LevelAcc,Tmp.AccCBC,Tmp.AccCOSGU,Tmp.Cor NULLS FIRST,"
                           "Tmp.CorCBC,Tmp.CorCOSGU")};
}

QList<TZhOpJournal> BuildZhOpTotals(TLwQuery& query, const TAccReportCond& cond)
{
    QString where = QStringLiteral("WHERE TRUE") + RptPlanCond(cond, QStringLiteral("Prv.Plan_Id"))
                    + RptPeriodCond(cond, QStringLiteral("Prv.DateReg"));
    // Either side under the base account: a posting between two of its
    // sub-accounts is one posting.
    if (const QString base = cond.BaseAcc.trimmed(); !base.isEmpty())
        where += QStringLiteral(" AND (") + AccTreeCond(QStringLiteral("Prv.Deb"), base) + QStringLiteral(" OR ")
                 + AccTreeCond(QStringLiteral("Prv.Cre"), base) + u')';
    where += RptBudgetCond(cond, QStringLiteral("Prv.BudCode"));
    if (const QString deb = MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.DebReg")); !deb.isEmpty())
        where += QStringLiteral(" AND ((") + deb + QStringLiteral(") OR (")
                 + MakeCouWhere(QString(), cond.Reg, nullptr, QStringLiteral("Prv.CreReg")) + QStringLiteral("))");
    // Both sides must be of the chosen sources, which only the chart knows;
    // without sources the accounts kept out of reports are asked of the
    // chart's few marked ones, not joined to every posting.
    QString from = QStringLiteral("FROM BUHPROV Prv");
    if (!cond.SrcFin.isEmpty()) {
        from += QStringLiteral(" LEFT OUTER JOIN buhplan Db ON Db.Plan_Id=Prv.Plan_Id AND Prv.Deb=Db.Path"
                               " LEFT OUTER JOIN buhplan Cr ON Cr.Plan_Id=Prv.Plan_Id AND Prv.Cre=Cr.Path");
        where += RptSrcFinCond(cond.SrcFin, QStringLiteral("Db")) + RptSrcFinCond(cond.SrcFin, QStringLiteral("Cr"))
                 + RptDelCond(QStringLiteral("Db")) + RptDelCond(QStringLiteral("Cr"));
    } else {
        where += RptDelPathCond(cond, QStringLiteral("Prv.Deb")) + RptDelPathCond(cond, QStringLiteral("Prv.Cre"));
    }
    RptRunLines(query, {RptTempTableAs(kZhOp),
                        QStringLiteral("SELECT date_trunc('month',Prv.DateReg)::timestamp(0) AS DateMY,"
                                       "SUM(Prv.SumPrv) AS SumPrv,COALESCE(Prv.ZhoCode,0) AS ZhoCode"),
                        from, where, QStringLiteral("GROUP BY 1,3")});
    // The journals with postings, in the order of their numbers.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Tmp.ZhoCode,MIN(Zho.Shifr) FROM ") + kZhOp
                   + QStringLiteral(" Tmp LEFT OUTER JOIN BUHZHO Zho ON Zho.Id=Tmp.ZhoCode GROUP BY Tmp.ZhoCode"
                                    " ORDER BY 2 NULLS FIRST,1")});
    QList<TZhOpJournal> journals;
    QStringList keys;
    for (query.First(); !query.Eof(); query.Next()) {
        journals.append({query.Field(0).AsInteger(), query.Field(1).AsString().trimmed()});
        keys << QString::number(journals.last().Code);
    }
    query.Close();
    QString declare;
    QStringList names;
    for (const TZhOpJournal& j : journals) {
        declare += QStringLiteral(",F") + QString::number(j.Code) + QStringLiteral(" numeric(19,4) NULL");
        names << QStringLiteral("F") + QString::number(j.Code);
    }
    QStringList lines{RptTempTable(kZhOpEnd, QStringLiteral("NN smallint NULL,DateMY timestamp(0) NULL") + declare)
                      + u';'};
    if (!journals.isEmpty()) {
        QString sums;
        for (const TZhOpJournal& j : journals)
            sums += QStringLiteral(",SUM(SumPrv) FILTER (WHERE ZhoCode=") + SqlInt(j.Code) + QStringLiteral(") F")
                    + QString::number(j.Code);
        lines << QStringLiteral("INSERT INTO ") + kZhOpEnd + QStringLiteral("(NN,DateMY,") + names.join(u',')
                     + QStringLiteral(") SELECT GROUPING(DateMY),DateMY") + sums + QStringLiteral(" FROM ") + kZhOp
                     + QStringLiteral(" GROUP BY GROUPING SETS ((DateMY),())");
    }
    RptRunLines(query, lines);
    return journals;
}

QStringList ZhOpSelect()
{
    return {QStringLiteral("SELECT * FROM ") + kZhOpEnd, QStringLiteral("ORDER BY NN,DateMY")};
}
