/*
 * Counts employees per day in SQL and rolls the counts up into month, quarter and year averages
 * inside two temporary tables. CreateAvgHeadcountTables must have run on the same connection
 * before FillAvgHeadcount, which begins by truncating both. The fill is a chain of statements in
 * which later levels read the rows of earlier ones, told apart by Ord, so their order matters.
 * AvgHeadcountRangeWhere supplies the range condition that the fill joins with the caller's
 * employee condition.
 */
#include "payroll/reports/avgheadcount.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

void CreateAvgHeadcountTables(TLwQuery& query)
{
    // A temporary table belongs to its connection, and IF NOT EXISTS lets this run there again;
    // rows of an earlier fill then stay until the next fill truncates them.
    RunQueryLines(&query, false,
                  {QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + kAvgHeadcountRows
                       + QStringLiteral("(ID serial, Ord smallint NULL, Date timestamp NULL, Kat int NULL,"
                                        " Mes int NULL, Kv int NULL, God int NULL, Cnt1 float8 NULL,"
                                        " Cnt float8 NULL, Kol int NULL);"),
                   QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + kAvgHeadcountPeriods
                       + QStringLiteral("(MainSpr int NULL, MainCode int NULL, Kat int NULL, KeyEmp int NULL,"
                                        " NuCode int NULL, Ord smallint NULL, BegDate timestamp NULL,"
                                        " EndDate timestamp NULL, DekBeg timestamp NULL, DekEnd timestamp NULL)")});
}

void DropAvgHeadcountTables(TLwQuery& query)
{
    DropTable(&query, kAvgHeadcountRows);
    DropTable(&query, kAvgHeadcountPeriods);
}

QString AvgHeadcountRangeWhere(const TAvgHeadcountParams& p)
{
    const QString from = SqlDateTime(p.From);
    const QString to = SqlDateTime(p.To);
    // Two periods overlap when each begins no later than the other ends; an open employment has no
    // end to test. For the range of March, a period from 20 February to 5 March passes, one that
    // ended on 28 February does not.
    QString where =
        QStringLiteral("e.BegDate<=") + to + QStringLiteral(" AND (e.EndDate IS NULL OR e.EndDate>=") + from + u')';
    // This names Res, which FillAvgHeadcount joins under the same flag; the two must change
    // together.
    if (p.ByResults)
        AppendAnd(where, QStringLiteral("Res.CalcMY<=") + to + QStringLiteral(" AND Res.CalcMY>=") + from);
    return where;
}

// Worked example for one category: 10 people on 20 days and 13 on 10 days give Cnt1=330, Kol=30
// and Cnt=11 for the month. With the other two months at 11 and 14 the quarter is 36/3=12. Kv
// relies on integer division: month 4 gives (4+2)/3=2, and month 6 gives 8/3, also 2.
void FillAvgHeadcount(TLwQuery& query, const TAvgHeadcountParams& p)
{
    // The day series starts at From and steps by one day, so each day carries From's time of day.
    // With midnight dates a period counts on both its first and its last day.
    const QString from = SqlDateTime(p.From);
    const QString to = SqlDateTime(p.To);
    QString where = AvgHeadcountRangeWhere(p);
    AppendAnd(where, p.EmpWhere);
    const QString& periods = kAvgHeadcountPeriods;
    const QString& rows = kAvgHeadcountRows;
    QStringList lines{
        QStringLiteral("TRUNCATE TABLE ") + periods + QStringLiteral(";"),
        QStringLiteral("TRUNCATE TABLE ") + rows + QStringLiteral(";"),
        // The employment periods; one still open ends with the range.
        QStringLiteral("INSERT INTO ") + periods + QStringLiteral("(Ord,MainSpr,MainCode,KeyEmp,Kat,BegDate,EndDate)"),
        QStringLiteral(" SELECT DISTINCT 0,e.MainSpr,e.MainCode,e.KeyEmp,e.Kat,e.BegDate,e.EndDate FROM ZpEmp e"),
    };
    // An employee can have many result rows; the SELECT DISTINCT above folds them back into one
    // period.
    if (p.ByResults)
        lines << QStringLiteral(" LEFT OUTER JOIN ZpRez Res ON Res.EmpCode=e.KeyEmp");
    // Open periods must get an end before the days are counted: the day join tests EndDate>=d.Day,
    // which a NULL would fail.
    lines << QStringLiteral(" LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=e.Place")
          << QStringLiteral(" LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg") << QStringLiteral(" WHERE ") + where + u';'
          << QStringLiteral("UPDATE ") + periods + QStringLiteral(" SET EndDate=") + to
                 + QStringLiteral(" WHERE Ord=0 AND EndDate IS NULL;");
    // Without codes to exclude nobody is excluded (rather than every task).
    if (!p.ExcludeWhere.trimmed().isEmpty()) {
        // The day count only asks whether some task row covers the day, so overlapping tasks of
        // one employee do not take him out twice.
        lines << QStringLiteral("INSERT INTO ") + periods
                     + QStringLiteral("(Ord,MainSpr,MainCode,KeyEmp,NuCode,DekBeg,DekEnd)")
              << QStringLiteral(" SELECT DISTINCT 1,e.MainSpr,e.MainCode,e.KeyEmp,Zdn.NuCode,Zdn.BegDate,Zdn.EndDate")
              << QStringLiteral(" FROM ") + periods
                     + QStringLiteral(
                         " Tmp JOIN ZpEmp e ON e.KeyEmp=Tmp.KeyEmp JOIN ZpZdn Zdn ON Zdn.EmpCode=Tmp.KeyEmp")
              << QStringLiteral(" WHERE Tmp.Ord=0 AND Zdn.BegDate<=") + to + QStringLiteral(" AND Zdn.EndDate>=") + from
                     + QStringLiteral(" AND ") + p.ExcludeWhere + u';';
    }
    // A row per day and category with somebody counted on that day.
    lines << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(Ord,Kat,Date,Cnt)")
          << QStringLiteral(" SELECT 0,Dst.Kat,d.Day,COUNT(Dst.KeyEmp) FROM generate_series(CAST(") + from
                 + QStringLiteral(" AS timestamp),CAST(") + to
                 + QStringLiteral(" AS timestamp),interval '1 day') AS d(Day)")
          << QStringLiteral(" JOIN ") + periods
                 + QStringLiteral(" Dst ON Dst.Ord=0 AND Dst.BegDate<=d.Day AND Dst.EndDate>=d.Day")
          << QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + periods
                 + QStringLiteral(" Src WHERE Src.Ord=1 AND Src.KeyEmp=Dst.KeyEmp AND Src.DekBeg<=d.Day"
                                  " AND Src.DekEnd>=d.Day)")
          << QStringLiteral(" GROUP BY Dst.Kat,d.Day;")
          // Months by category, then for all categories (one row per count
          // of days when the categories were counted on different days).
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(Ord,Kat,Mes,God,Cnt1,Kol)")
          << QStringLiteral(" SELECT 1,Kat,EXTRACT(MONTH FROM Date),EXTRACT(YEAR FROM Date),SUM(Cnt),COUNT(Cnt) FROM ")
                 + rows + QStringLiteral(" WHERE Ord=0 GROUP BY Kat,EXTRACT(MONTH FROM Date),EXTRACT(YEAR FROM Date);")
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(Ord,Kat,Mes,God,Cnt1,Kol)")
          << QStringLiteral(" SELECT 1,0,Mes,God,SUM(Cnt1),Kol FROM ") + rows
                 + QStringLiteral(" WHERE Ord=1 GROUP BY Mes,God,Kol;")
          << QStringLiteral("UPDATE ") + rows + QStringLiteral(" SET Cnt=Cnt1/Kol WHERE Ord=1 AND COALESCE(Kol,0)<>0;")
          << QStringLiteral("UPDATE ") + rows + QStringLiteral(" SET Kv=(Mes+2)/3 WHERE Ord=1;")
          // A quarter is its month averages over 3, a year over 12, also
          // for a range of fewer months.
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(Ord,Kat,Kv,God,Cnt1,Kol)")
          << QStringLiteral(" SELECT 2,Kat,Kv,God,SUM(Cnt),SUM(Kol) FROM ") + rows
                 + QStringLiteral(" WHERE Ord=1 GROUP BY Kat,Kv,God;")
          << QStringLiteral("UPDATE ") + rows + QStringLiteral(" SET Cnt=Cnt1/3 WHERE Ord=2;")
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(Ord,Kat,God,Cnt1,Kol)")
          << QStringLiteral(" SELECT 3,Kat,God,SUM(Cnt),SUM(Kol) FROM ") + rows
                 + QStringLiteral(" WHERE Ord=1 GROUP BY Kat,God;")
          << QStringLiteral("UPDATE ") + rows + QStringLiteral(" SET Cnt=Cnt1/12 WHERE Ord=3");
    // One text: the server runs it as one transaction, so a failure leaves
    // the tables as they were.
    RunQueryLines(&query, false, lines);
}
