/*
 * Builds the SQL that spreads the employees' monthly pay over the income groups of ZpStatRep1.
 * CreateStatRepPayTable has to run before FillStatRep1, which empties the pay table, collects
 * allowances and bonus shares in it, removes employees who don't qualify and then builds the list
 * rows from what is left. StatRep1ListSql reads those rows, while StatRep1GroupWhere applies the
 * same group bounds to the pay table, so a breakdown agrees with the counts of the list. Both
 * tables are temporary, so all of this has to happen on one connection.
 */
#include "payroll/reports/statrep1.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/payrollsql.h"
#include "payroll/refs/przqueries.h"

namespace {

// The rates of the month's characteristic values, for the time of one fill.
const QString kRates = QStringLiteral("StatRepPrz");

// Joins the list's own condition and those of one statement with AND. Without any condition the
// WHERE itself is left out, so the text can be followed by GROUP BY either way.
QString WhereOf(const QString& listWhere, const QStringList& conds)
{
    QString where = listWhere;
    for (const QString& cond : conds)
        AppendAnd(where, cond);
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

// The results' employee, the state of their calculation (every result a
// calculation of the month has), the employee's place and its branch.
QString Joins()
{
    return QStringLiteral(" LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Res.EmpCode ")
           + MakeClcEmpJoinByAlias(QStringLiteral("JOIN"), QStringLiteral("Res"), QStringLiteral("Clc"), QString())
           + QStringLiteral(" LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"
                            " LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
}

// A lines text of the batches of a "GO"-separated script.
QStringList Statements(const QString& script)
{
    // A line holding just GO, in any case and with blanks around it, becomes a semicolon, because
    // GO is no SQL statement and the server would reject it. The other lines pass unchanged.
    QStringList lines;
    for (const QString& line : script.split(u'\n')) {
        if (line.trimmed().compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0)
            lines << QStringLiteral(";");
        else
            lines << line;
    }
    return lines;
}

// The lower bound is exclusive and the upper inclusive, so adjoining groups don't share an
// employee: with groups 1000 to 2000 and 2000 to 3000, a pay of exactly 2000 falls into the first
// one only. A bound of 0 leaves that side open.
QString InGroup(const QString& group, const QString& pay)
{
    return QStringLiteral("(") + group + QStringLiteral(".MinSum=0 OR ") + group + QStringLiteral(".MinSum<") + pay
           + QStringLiteral(") AND (") + group + QStringLiteral(".MaxSum=0 OR ") + group + QStringLiteral(".MaxSum>=")
           + pay + u')';
}

} // namespace

void CreateStatRepPayTable(TLwQuery& query)
{
    RunQueryLines(&query, false,
                  {QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + kStatRepPay
                   + QStringLiteral("(N smallint NULL, NN smallint NULL, EmpCode int NULL, Rez numeric(19,4) NULL,"
                                    " Cnt float8 NULL)")});
}

void DropStatRepPayTable(TLwQuery& query)
{
    DropTable(&query, kStatRepPay);
}

void DropStatRep1Rows(TLwQuery& query)
{
    DropTable(&query, kStatRepRows);
}

void FillStatRep1(TLwQuery& query, const TStatRep1Params& p)
{
    // The bounds are the first and last day of the month, whichever day p.Month holds.
    const QString m1 = SqlDateTime(FirstDayOfMonth(p.Month));
    const QString e1 = SqlDateTime(LastDayOfMonth(p.Month));
    // Integer division finds the first month of the quarter: for May (5 - 1) / 3 * 3 + 1 = 4, for
    // November (11 - 1) / 3 * 3 + 1 = 10.
    const int quarterStart = (DatePart(QStringLiteral("mm"), p.BonusMonth) - 1) / 3 * 3 + 1;
    const TDateTime qs = MakeDate(DatePart(QStringLiteral("yy"), p.BonusMonth), quarterStart, 1);
    // The first day after the quarter, used as an exclusive bound: for a bonus month in May the
    // results for 01.04 up to but not including 01.07 count.
    const QString afterQuarter = SqlDateTime(IncMonthEx(3, qs));
    // Employed for the whole month: begun by its first day and not ended before its last. An
    // employee who starts on the 2nd is left out.
    const QString wholeMonth = QStringLiteral("Emp.BegDate<=") + m1 + QStringLiteral(" AND (Emp.EndDate>=") + e1
                               + QStringLiteral(" OR Emp.EndDate IS NULL)");
    const QString paid = QStringLiteral("COALESCE(Res.Rez,0)>0");
    const QString pay = kStatRepPay;
    // The statements below depend on their order. The pay table is emptied first, then filled with
    // rows of N=1: NN 0 for the allowances and NN 1 for the bonus share. Exclusions delete from
    // these parts before they are added up into NN 2, and the staff rates are checked on the
    // totals.
    QStringList lines{QStringLiteral("TRUNCATE TABLE ") + pay + u';'};
    if (!p.AllowanceWhere.isEmpty())
        lines << QStringLiteral("INSERT INTO ") + pay + QStringLiteral("(N,NN,EmpCode,Rez)")
              << QStringLiteral(" SELECT 1,0,Res.EmpCode,SUM(Res.Rez) FROM ZpRez Res") + Joins()
              << WhereOf(p.Where, {p.AllowanceWhere, QStringLiteral("Res.CalcMY>=") + m1,
                                   QStringLiteral("Res.CalcMY<=") + e1, wholeMonth, paid})
              << QStringLiteral(" GROUP BY Res.EmpCode;");
    // A third of the bonus paid for the quarter in any calculation up to
    // the end of the month.
    if (!p.BonusWhere.isEmpty())
        lines << QStringLiteral("INSERT INTO ") + pay + QStringLiteral("(N,NN,EmpCode,Rez)")
              << QStringLiteral(" SELECT 1,1,Res.EmpCode,ROUND(SUM(Res.Rez)/3.0,2) FROM ZpRez Res") + Joins()
              << WhereOf(p.Where, {p.BonusWhere, QStringLiteral("Res.CalcMY<=") + e1,
                                   QStringLiteral("Res.RepMY>=") + SqlDateTime(qs),
                                   QStringLiteral("Res.RepMY<") + afterQuarter, wholeMonth, paid})
              << QStringLiteral(" GROUP BY Res.EmpCode;");
    // An excluded payment for the month itself takes the employee out.
    if (!p.ExceptWhere.isEmpty())
        lines << QStringLiteral("DELETE FROM ") + pay + QStringLiteral(" Tmp USING ZpRez Res") + Joins()
              << WhereOf(p.Where,
                         {p.ExceptWhere, QStringLiteral("Res.CalcMY>=") + m1, QStringLiteral("Res.CalcMY<=") + e1,
                          QStringLiteral("Res.RepMY=Res.CalcMY"), wholeMonth, paid,
                          QStringLiteral("Tmp.EmpCode=Res.EmpCode"), QStringLiteral("Tmp.N=1")})
                     + u';';
    // Allowances of 30000 and a bonus share of 5000 become one row of 35000; an employee with just
    // one of the two parts gets a total as well. The parts can be deleted only after the total is
    // inserted, and they must go, since the group counts below read every row of N=1 and would
    // count the employee more than once.
    lines << QStringLiteral("INSERT INTO ") + pay
                 + QStringLiteral("(N,NN,EmpCode,Rez) SELECT 1,2,EmpCode,SUM(Rez) FROM ") + pay
                 + QStringLiteral(" WHERE N=1 GROUP BY EmpCode;")
          << QStringLiteral("DELETE FROM ") + pay + QStringLiteral(" WHERE NN<>2 AND N=1;");
    // Employees on less than one staff rate leave; those without a rate
    // recorded stay. Of several values of the month the newest holds.
    if (p.StaffDef) {
        // A table left in the session by an earlier fill would make the CREATE fail.
        lines << QStringLiteral("DROP TABLE IF EXISTS ") + kRates + u';';
        lines << QStringLiteral("CREATE TEMP TABLE ") + kRates
                     + QStringLiteral("(NN smallint NULL, ID int NULL, BegDate timestamp NULL, RecCode int NULL,"
                                      " DefCode int NULL, Prz int NULL);");
        // The script is limited to employees still in the pay table, so it has to come after the
        // exclusions and the totals.
        lines << Statements(PrzTempTableSql(kRates,
                                            QStringLiteral("Val.DefCode=") + SqlInt(p.StaffDef)
                                                + QStringLiteral(" AND Val.Spr=3 AND Val.RecCode IN"
                                                                 " (SELECT DISTINCT EmpCode FROM ")
                                                + pay + QStringLiteral(" WHERE N=1)"),
                                            FirstDayOfMonth(p.Month), LastDayOfMonth(p.Month)));
        // The semicolon ends the script's last statement, which would otherwise run into the
        // UPDATE. Cnt then takes the newest value, the higher ID deciding between equal dates. A
        // rate of 0.5 removes the employee; 1, 0 and NULL keep him.
        lines << QStringLiteral(";")
              << QStringLiteral("UPDATE ") + pay + QStringLiteral(" Dst SET Cnt=(SELECT Val.NumVal FROM ZpValPrz Val")
              << QStringLiteral(" JOIN ") + kRates + QStringLiteral(" Tmp ON Tmp.ID=Val.ID")
              << QStringLiteral(" WHERE Val.Spr=3 AND Val.RecCode=Dst.EmpCode")
              << QStringLiteral(" ORDER BY Tmp.BegDate DESC, Val.ID DESC LIMIT 1) WHERE Dst.N=1;")
              << QStringLiteral("DELETE FROM ") + pay
                     + QStringLiteral(" WHERE COALESCE(Cnt,0)>0 AND COALESCE(Cnt,0)<1 AND N=1;")
              << QStringLiteral("DROP TABLE ") + kRates + u';';
    }
    const QString rows = kStatRepRows;
    // The list rows are built anew from the finished pay table. The outer join keeps a group
    // nobody falls into: COUNT(Src.EmpCode) skips the NULL of the missing employee and gives 0,
    // where COUNT(*) would give 1. The total is a separate INSERT over the employees instead of a
    // sum over the groups.
    lines << QStringLiteral("DROP TABLE IF EXISTS ") + rows + u';'
          << QStringLiteral("CREATE TEMP TABLE ") + rows
                 + QStringLiteral("(Id int NULL, NN smallint NULL, MinSum numeric(19,4) NULL, MaxSum numeric(19,4)"
                                  " NULL, Cnt float8 NULL, SumPay numeric(19,4) NULL);")
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(Id,NN,MinSum,MaxSum,SumPay,Cnt)")
          << QStringLiteral(" SELECT Dst.Id,1,Dst.MinSum,Dst.MaxSum,SUM(Src.Rez),COUNT(Src.EmpCode)")
          << QStringLiteral(" FROM ZpStatRep1 Dst LEFT OUTER JOIN ") + pay + QStringLiteral(" Src ON Src.N=1 AND ")
                 + InGroup(QStringLiteral("Dst"), QStringLiteral("Src.Rez"))
          << QStringLiteral(" GROUP BY Dst.Id,Dst.MinSum,Dst.MaxSum;")
          // Overlapping groups share employees: the total takes each of
          // them, and his pay, once.
          << QStringLiteral("INSERT INTO ") + rows + QStringLiteral("(NN,Cnt,SumPay)")
          << QStringLiteral(" SELECT 2,COUNT(Src.EmpCode),SUM(Src.Rez) FROM ") + pay + QStringLiteral(" Src")
          << QStringLiteral(" WHERE Src.N=1 AND EXISTS (SELECT 1 FROM ZpStatRep1 Dst WHERE ")
                 + InGroup(QStringLiteral("Dst"), QStringLiteral("Src.Rez")) + QStringLiteral(")");
    RunQueryLines(&query, false, lines);
}

QString StatRep1ListSql()
{
    // NN comes first in the order, which puts the total row after the groups; its Id, MinSum and
    // MaxSum are NULL.
    return QStringLiteral("SELECT Id,NN,MinSum,MaxSum,Cnt,SumPay,CAST('' AS varchar(60)) AS Name FROM ") + kStatRepRows
           + QStringLiteral(" ORDER BY NN,MinSum,MaxSum");
}

QString StatRep1GroupWhere(Currency minSum, Currency maxSum)
{
    // The total row arrives here with both bounds 0. A stored group open on both sides takes this
    // branch too and selects the same employees, because such a group by itself admits any pay.
    if (minSum == Currency() && maxSum == Currency())
        return QStringLiteral("EXISTS (SELECT 1 FROM ZpStatRep1 Grp WHERE ")
               + InGroup(QStringLiteral("Grp"), QStringLiteral("Tmp.Rez")) + u')';
    // The bounds are written as numbers but compared as in InGroup, the lower exclusive and the
    // upper inclusive. The two have to change together, or the breakdown would list other
    // employees than the group counted.
    return QStringLiteral("(") + SqlMoney(minSum) + QStringLiteral("=0 OR ") + SqlMoney(minSum)
           + QStringLiteral("<Tmp.Rez) AND (") + SqlMoney(maxSum) + QStringLiteral("=0 OR ") + SqlMoney(maxSum)
           + QStringLiteral(">=Tmp.Rez)");
}

Currency LargestMaxSum(TLwQuery& query)
{
    // An upper bound of 0 means an open group and doesn't win over a real one: bounds of 1000,
    // 2000 and 0 give 2000. Without groups MAX still returns a row, holding NULL.
    RunQueryLines(&query, true, {QStringLiteral("SELECT MAX(MaxSum) AS MaxSum FROM ZpStatRep1")});
    const Currency largest = query.Eof() ? Currency() : query.FieldByName(QStringLiteral("MaxSum")).AsCurrency();
    CloseQuery(&query);
    return largest;
}
