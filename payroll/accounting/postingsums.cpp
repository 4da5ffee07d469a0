/*
 * Sums postings per account into temporary tables and builds the SELECT that groups postings by
 * document. The fill works in stages: postings are first condensed to one row per debit and credit
 * pair, the accounts found there become the rows of the result, and both sums are then taken from
 * the pairs. The total and the names come last. The grouped SELECT uses none of these tables and
 * is returned as lines for the caller to run.
 */
#include "payroll/accounting/postingsums.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"

const QString kPostingSumsTable = QStringLiteral("PrvSumEnd");

namespace {

const QString kPairs = QStringLiteral("PrvSum");

QString WhereClause(const QString& where)
{
    return where.isEmpty() ? QString() : QStringLiteral("WHERE ") + where;
}

// The sum of one side of the pairs for a row of the working table: its own
// account, or with the sub-accounts too.
QString SideSum(const char* side, bool byAnalytics)
{
    // The side is a column name of the pairs table, Deb or Cre. An account without pairs on that
    // side gets NULL, not 0, because SUM over no rows is NULL.
    const QString column = QStringLiteral("p.") + QString::fromLatin1(side);
    const QString row = kPostingSumsTable + QStringLiteral(".Path");
    return QStringLiteral("(SELECT SUM(p.SumPrv) FROM ") + kPairs + QStringLiteral(" p WHERE ")
           + (byAnalytics ? column + u'=' + row : AccTreeColCond(column, row)) + u')';
}

} // namespace

void FillPostingSums(TLwQuery& query, const QString& joins, const QString& where, bool byAnalytics)
{
    const QString width = QString::number(PathWidth() > 0 ? PathWidth() : 30);
    // The tables outlive a transaction, so those of an earlier fill in this session have to go or
    // CREATE would fail.
    DropPostingSums(query);
    RunQueryLines(&query, false,
                  {QStringLiteral("CREATE TEMP TABLE ") + kPairs + QStringLiteral(" (no smallint NULL, Deb varchar(")
                       + width + QStringLiteral(") NULL, Cre varchar(") + width
                       + QStringLiteral(") NULL, SumPrv numeric(19,4) NULL);"),
                   QStringLiteral("CREATE TEMP TABLE ") + kPostingSumsTable
                       + QStringLiteral(" (no smallint NULL, Pos int NULL, Path varchar(") + width
                       + QStringLiteral(") NULL, Name varchar(60) NULL, SumDeb numeric(19,4) NULL,"
                                        " SumCre numeric(19,4) NULL);")});
    // Two postings of 100 and 50 on the same two accounts become one pair of 150. The later steps
    // read the pairs, so the caller's joins and condition are applied here once.
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ") + kPairs + QStringLiteral(" (no,Deb,Cre,SumPrv)"),
                   QStringLiteral("SELECT 0,Prv.Deb,Prv.Cre,SUM(Prv.SumPrv)"), QStringLiteral("FROM BUHPROV Prv"),
                   joins, WhereClause(where), QStringLiteral("GROUP BY Prv.Deb,Prv.Cre")});
    // The accounts of either side, once each.
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ") + kPostingSumsTable
                   + QStringLiteral(" (no,Path) SELECT DISTINCT 1,a FROM") + QStringLiteral(" (SELECT Deb a FROM ")
                   + kPairs + QStringLiteral(" UNION SELECT Cre FROM ") + kPairs
                   + QStringLiteral(") s WHERE a IS NOT NULL;")});
    // Cutting can make rows equal: 1.2.3 and 1.2.4 both become 1.2. They are copied as distinct
    // rows with no 2, after which the uncut generation with no 1 is deleted. Without this step
    // each duplicate would show the full sum of 1.2.
    if (!byAnalytics) {
        CutPathToLevel2(query, kPostingSumsTable, QString(), QStringLiteral("Path"), QStringLiteral("Pos"));
        RunQueryLines(&query, false,
                      {QStringLiteral("INSERT INTO ") + kPostingSumsTable
                           + QStringLiteral(" (no,Path) SELECT DISTINCT 2,Path FROM ") + kPostingSumsTable
                           + QStringLiteral(" WHERE no=1;"),
                       QStringLiteral("DELETE FROM ") + kPostingSumsTable + QStringLiteral(" WHERE no=1;")});
    }
    // The UPDATE has no WHERE, so the total must be inserted after it to keep its sums. A posting
    // of 100 from 1.2.3 to 1.2.4 gives the cut row 1.2 both a debit and a credit of 100, while the
    // total counts it once per side.
    RunQueryLines(&query, false,
                  {QStringLiteral("UPDATE ") + kPostingSumsTable + QStringLiteral(" SET SumDeb=")
                       + SideSum("Deb", byAnalytics) + QStringLiteral(",SumCre=") + SideSum("Cre", byAnalytics) + u';',
                   // The total is that of the postings themselves: an
                   // account counted in two rows counts once.
                   QStringLiteral("INSERT INTO ") + kPostingSumsTable
                       + QStringLiteral(" (no,Path,SumDeb,SumCre) SELECT 10,'ИТОГО',SUM(SumPrv),SUM(SumPrv) FROM ")
                       + kPairs + u';',
                   QStringLiteral("UPDATE ") + kPostingSumsTable + QStringLiteral(" e SET Name=a.Name FROM buhplan a")
                       + QStringLiteral(" WHERE e.Path=a.Path AND a.Plan_Id=") + SqlStr(BuhCurrentPlan())
                       + QStringLiteral(" AND e.no<>10;")});
}

void DropPostingSums(TLwQuery& query)
{
    // IF EXISTS lets this run before the first fill and after one that stopped halfway.
    RunQueryLines(&query, false, {QStringLiteral("DROP TABLE IF EXISTS ") + kPostingSumsTable + u',' + kPairs});
}

QStringList GroupedPostingsSql(const QString& joins, const QString& where)
{
    // PostgreSQL rejects a selected column that is neither grouped nor aggregated, so a column
    // added to the SELECT below belongs here too.
    const QString groups = QStringLiteral("Prv.DateDoc,Prv.NumDoc,Prv.Deb,Prv.Cre,Zho.Shifr,Prv.DebCBC,Prv.DebCOSGU,"
                                          "Deb.SrcFin,Prv.CreCBC,Prv.CreCOSGU,Cre.SrcFin,Bud.Name,Prv.DebReg,"
                                          "Prv.CreReg,Prv.Reg");
    // Bud is joined here, while Deb, Cre and Zho must come from the caller's joins.
    QStringList lines{
        QStringLiteral("SELECT Prv.DateDoc,Prv.NumDoc,Prv.Deb,Prv.Cre,Zho.Shifr ZhoShifr,"
                       "Prv.DebCBC,Prv.DebCOSGU,Deb.SrcFin DebSrcFin,"
                       "Prv.CreCBC,Prv.CreCOSGU,Cre.SrcFin CreSrcFin,"
                       "Bud.Name BudName,SUM(Prv.SumPrv)::numeric(19,4) SumPrv,Prv.DebReg,Prv.CreReg,Prv.Reg"),
        QStringLiteral("FROM BUHPROV Prv"), QStringLiteral("LEFT OUTER JOIN BuhSrcFin Bud ON Bud.Id=Prv.BudCode"),
        joins};
    if (!where.isEmpty())
        lines << QStringLiteral("WHERE ") + where;
    // HAVING drops groups that cancel out, such as 100 and -100, and also those whose sum is NULL.
    lines << QStringLiteral("GROUP BY ") + groups << QStringLiteral("HAVING SUM(Prv.SumPrv)<>0")
          << QStringLiteral("ORDER BY Prv.DateDoc,Prv.NumDoc");
    return lines;
}
