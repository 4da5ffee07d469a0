/*
 * Moves tasks between calculation months by SQL scripts run inside one transaction. A move locks
 * the place's row in ZpPlace, checks that the month may be left, then puts the employees concerned
 * into the temporary table mtEmpl. Going forward, CarryAccumulators creates mtNewZdn and must run
 * before CarryLongTerm, which adds to it; WriteCarried then turns its rows into tasks of the next
 * month. Going back deletes the month's carried tasks, results and ZpClcEmp rows. Both temporary
 * tables vanish at commit, so these steps need the transaction their caller opened.
 */
#include "payroll/work/monthtransition.h"

#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>
#include <QStringList>

namespace {

QString Day(TDateTime d)
{
    return SqlDate(d) + QStringLiteral("::date");
}

// An empty list gives NULL, since IN (NULL) is valid SQL and matches no row, while IN () is a
// syntax error.
QString IntList(const QList<int>& codes)
{
    if (codes.isEmpty())
        return QStringLiteral("NULL");
    QStringList items;
    for (int code : codes)
        items << SqlInt(code);
    return items.join(u',');
}

// The employees that move, with what the carried tasks take from their cards.
// Every working table is analysed once filled: autovacuum never analyses a
// temporary table, and without statistics the server guesses the size of its
// joins with the month's tasks and results (a return of thousands of
// employees then takes seconds instead of a fraction of one).
void FillEmployees(PgConnection& c, const QString& where)
{
    // ON COMMIT DROP ties the table to the open transaction, and a second call within the same one
    // would fail because mtEmpl exists. The condition must name columns without an alias, as ZpEmp
    // has none here.
    c.Exec(QStringLiteral("CREATE TEMP TABLE mtEmpl ON COMMIT DROP AS"
                          " SELECT KeyEmp AS Code, Podr, Kat, GrpCode, VidOpl, Bud, EndDate FROM ZpEmp WHERE ")
           + where + QStringLiteral(";CREATE INDEX ON mtEmpl (Code);ANALYZE mtEmpl"));
}

// The order is a contract: kCarriedTask and the SELECT of the totals in CarryAccumulators give
// their values by position. A column added here needs its value at the same place in both, and a
// column in the CREATE of mtNewZdn.
const char* const kNewZdnColumns =
    "KeyZdn, RepMY, BegDate, EndDate, NuCode, ClcID, EmpCode, PayRec, GrpZdn, Podr, Kat,"
    " GrpCode, VidOpl, OrdCode, Bud, ZdPrz, Calced, pPrc, pDays, pSum, PrcPost, FixSum, cSum";

// What a carried task takes from itself and from its employee's card.
const char* const kCarriedTask =
    "z.KeyZdn, z.RepMY, z.BegDate, z.EndDate, z.NuCode, z.ClcID, z.EmpCode, z.PayRec, z.GrpZdn, e.Podr, e.Kat,"
    " e.GrpCode, e.VidOpl, z.OrdCode, e.Bud, z.ZdPrz, 0, z.pPrc, z.pDays, z.pSum, z.PrcPost, z.FixSum, 0";

// A subquery for an UPDATE whose target is aliased d: it sums the employee's results of the month
// for the given codes whose tasks share the OrdCode of d. Without results it gives 0, since NULL
// would wipe out the balance. A pSum of 1000 with results of 300 goes on as 1300; a pDays of 10
// with FixSum 2 and results of 4 goes on as 8.
QString ResultSum(const QList<int>& codes, TDateTime m)
{
    return QStringLiteral("COALESCE((SELECT SUM(r.Rez)::float8 FROM ZpRez r JOIN ZpZdn t ON r.ZdCode=t.KeyZdn"
                          " WHERE r.EmpCode=d.EmpCode AND r.CalcMY=")
           + Day(m) + QStringLiteral(" AND r.NuCode IN (") + IntList(codes)
           + QStringLiteral(") AND t.OrdCode=d.OrdCode),0)");
}

// Fills mtNewZdn with the running transfers and the accumulators of month m
// of the employees in mtEmpl, as tasks of m to be written into n.
void CarryAccumulators(PgConnection& c, TDateTime n, TDateTime m, const TMonthCarryCodes& codes)
{
    const QString M = Day(m), N = Day(n);
    // The statements form one script and their order counts. The balance UPDATE has no filter by
    // code, so it must run while mtNewZdn holds nothing but transfers; after the totals are
    // inserted it would change those with a nonzero pDays as well.
    QString sql = QStringLiteral(
        "CREATE TEMP TABLE mtNewZdn (KeyZdn int, RepMY date, BegDate date, EndDate date, NuCode smallint, ClcID int,"
        " EmpCode int, PayRec int, GrpZdn int, Podr int, Kat int, GrpCode int, VidOpl int, OrdCode int, Bud int,"
        " ZdPrz int, Calced smallint, pPrc float8, pDays float8, pSum float8, PrcPost float8, FixSum float8,"
        " cSum float8) ON COMMIT DROP;");
    // Running transfers.
    sql += QStringLiteral("INSERT INTO mtNewZdn (") + kNewZdnColumns + QStringLiteral(") SELECT ") + kCarriedTask
           + QStringLiteral(" FROM ZpZdn z JOIN mtEmpl e ON e.Code=z.EmpCode JOIN ZpNu n ON n.Code=z.NuCode"
                            " WHERE z.CalcMY=")
           + M + QStringLiteral(" AND n.NuType=3 AND (z.EndDate IS NULL OR z.EndDate>=") + N
           + QStringLiteral(") AND (COALESCE(z.ZdPrz,0) & 8)=0 AND COALESCE(z.Calced,0)=0;");
    // Their balances after the month's results of the same order.
    sql += QStringLiteral("UPDATE mtNewZdn d SET pSum=COALESCE(d.pSum,0)+") + ResultSum(codes.PSum, m)
           + QStringLiteral(", pDays=COALESCE(d.pDays,0)+COALESCE(d.FixSum,0)-") + ResultSum(codes.PDays, m)
           + QStringLiteral(" WHERE d.pDays<>0;");
    // The sums the accumulators reached: their results and their own tasks.
    sql += QStringLiteral(
               "CREATE TEMP TABLE mtSumZdn ON COMMIT DROP AS SELECT NuCode, EmpCode, SUM(s)::float8 AS pSum FROM ("
               " SELECT r.NuCode, r.EmpCode, COALESCE(r.Rez,0)::float8 AS s FROM ZpRez r"
               " JOIN mtEmpl e ON e.Code=r.EmpCode JOIN ZpNu n ON n.Code=r.NuCode"
               " WHERE r.CalcMY=")
           + M + QStringLiteral(" AND r.RepMY=") + M
           + QStringLiteral(" AND (n.Prz & 4)<>0"
                            " UNION ALL SELECT z.NuCode, z.EmpCode, COALESCE(z.pSum,0) FROM ZpZdn z"
                            " JOIN mtEmpl e ON e.Code=z.EmpCode JOIN ZpNu n ON n.Code=z.NuCode"
                            " WHERE z.CalcMY=")
           + M + QStringLiteral(" AND z.RepMY=") + M
           + QStringLiteral(" AND (n.Prz & 4)<>0 AND COALESCE(z.ClcID,0)=0 AND (COALESCE(z.ZdPrz,0) & 8)=0"
                            ") t GROUP BY NuCode, EmpCode;ANALYZE mtSumZdn;");
    // Only the years are compared: from December 2024 to January 2025 my is 2024 and ny 2025, so
    // totals of codes with bit 512 become 0; from March to April nothing is reset.
    int my = 0, mm = 0, md = 0, ny = 0, nm = 0, nd = 0;
    m.Decode(my, mm, md);
    n.Decode(ny, nm, nd);
    // A new year restarts the accumulators of the year.
    if (my < ny)
        sql += QStringLiteral("UPDATE mtSumZdn s SET pSum=0 FROM ZpNu n WHERE n.Code=s.NuCode AND (n.Prz & 512)<>0;");
    // Follows the reset, so a code with both bits 512 and 4096 leaves no row in January. Without
    // bit 4096 a zero total is still carried.
    sql +=
        QStringLiteral("DELETE FROM mtSumZdn s USING ZpNu n WHERE n.Code=s.NuCode AND (n.Prz & 4096)<>0 AND s.pSum=0;");
    // One task per total, linked to the employee's first task of the code.
    sql += QStringLiteral("INSERT INTO mtNewZdn (") + kNewZdnColumns + QStringLiteral(") SELECT COALESCE(l.KeyZdn,0), ")
           + M
           + QStringLiteral(", NULL, NULL, s.NuCode, 0, s.EmpCode, 0, l.GrpZdn, e.Podr, e.Kat, e.GrpCode, e.VidOpl, 0,"
                            " e.Bud, 0, 0, COALESCE(l.pPrc,0), COALESCE(l.pDays,0), s.pSum, 0, 0, 0"
                            " FROM mtSumZdn s JOIN mtEmpl e ON e.Code=s.EmpCode"
                            " LEFT JOIN LATERAL (SELECT z.KeyZdn, z.GrpZdn, z.pPrc, z.pDays FROM ZpZdn z"
                            " WHERE z.EmpCode=s.EmpCode AND z.NuCode=s.NuCode AND z.CalcMY=")
           + M + QStringLiteral(" AND z.RepMY=") + M
           + QStringLiteral(" AND (COALESCE(z.ZdPrz,0) & 8)=0 ORDER BY z.KeyZdn LIMIT 1) l ON true;");
    // A carried total ends up with ClcID 0 and the RepMY of its new month, which is what the
    // second half of the UNION looks for a month later: 5000 carried into February plus February
    // results of 700 gives 5700 for March.
    c.Exec(sql);
}

// Adds to mtNewZdn the long-term tasks that go on: of each employee's code
// the latest one.
void CarryLongTerm(PgConnection& c, TDateTime n, TDateTime m)
{
    // NuType 3 and bit 4 are left to CarryAccumulators, so no task is carried twice. DISTINCT ON
    // keeps the first row of its ORDER BY: of RepMY January and March the March task goes on, and
    // between equal months the one with the greater KeyZdn. The dismissal DELETE covers the
    // transfers too: on leaving March, an EndDate of 20 March is before 1 April and drops them,
    // while an empty EndDate drops nothing.
    const QString M = Day(m), N = Day(n);
    c.Exec(QStringLiteral("INSERT INTO mtNewZdn (") + kNewZdnColumns + QStringLiteral(") SELECT ") + kCarriedTask
           + QStringLiteral(" FROM (SELECT DISTINCT ON (z.EmpCode, z.NuCode) z.* FROM ZpZdn z"
                            " JOIN mtEmpl e ON e.Code=z.EmpCode JOIN ZpNu n ON n.Code=z.NuCode"
                            " WHERE z.CalcMY=")
           + M + QStringLiteral(" AND (z.EndDate IS NULL OR z.EndDate>=") + N
           + QStringLiteral(") AND COALESCE(z.Calced,0)=0 AND z.RepMY<=") + M
           + QStringLiteral(" AND n.NuType<>3 AND (n.Prz & 1)<>0 AND (n.Prz & 4)=0 AND (COALESCE(z.ZdPrz,0) & 8)=0"
                            " ORDER BY z.EmpCode, z.NuCode, z.RepMY DESC, z.KeyZdn DESC) z"
                            " JOIN mtEmpl e ON e.Code=z.EmpCode;"
                            // Dismissed employees keep only their accumulators.
                            "DELETE FROM mtNewZdn d USING mtEmpl e, ZpNu n WHERE e.Code=d.EmpCode AND n.Code=d.NuCode"
                            " AND e.EndDate<")
           + N
           + QStringLiteral(" AND (n.Prz & 4)=0;"
                            "UPDATE mtNewZdn SET GrpZdn=KeyZdn WHERE COALESCE(GrpZdn,0)=0;ANALYZE mtNewZdn;"));
}

// Replaces the carried tasks of month n of the employees by mtNewZdn.
QString WriteCarried(TDateTime n, int placeCode, int userCode, const QString& userName, bool allCarried)
{
    const QString N = Day(n);
    QString sql;
    // A nonzero GrpZdn marks a task as carried, since mtNewZdn gets the source's KeyZdn there
    // where it was empty. Deleting those first lets a move be repeated: an employee moved alone is
    // carried again when his place moves, and would otherwise have his long-term tasks twice.
    if (allCarried)
        sql += QStringLiteral("DELETE FROM ZpZdn z USING mtEmpl e WHERE z.EmpCode=e.Code AND z.CalcMY=") + N
               + QStringLiteral(" AND (COALESCE(z.ZdPrz,0) & 8)<>0;"
                                "DELETE FROM ZpZdn z USING mtEmpl e WHERE z.EmpCode=e.Code AND z.CalcMY=")
               + N + QStringLiteral(" AND COALESCE(z.GrpZdn,0)<>0;");
    // Accumulators need their own DELETE by bit 4: a total with no task to link to has GrpZdn 0
    // and would slip past the condition above. It is also the only DELETE when allCarried is
    // false.
    sql += QStringLiteral("DELETE FROM ZpZdn z USING mtEmpl e, ZpNu n WHERE z.EmpCode=e.Code AND n.Code=z.NuCode"
                          " AND (n.Prz & 4)<>0 AND z.CalcMY=")
           + N + u';';
    // RepMY moves by a month with the task, so its distance from CalcMY stays: a March task with
    // RepMY January becomes an April task with RepMY February. KeyZdn is not among the columns
    // written; the link to the source survives through GrpZdn.
    sql += QStringLiteral("INSERT INTO ZpZdn (CalcMY, RepMY, BegDate, EndDate, NuCode, ClcID, EmpCode, PayRec, GrpZdn,"
                          " Podr, Kat, GrpCode, VidOpl, OrdCode, Bud, ZdPrz, Calced, pPrc, pDays, pSum, PrcPost, cSum,"
                          " Place, Pac_ID, PacItem, UsrCode, UserName, ChgDate, FixSum) SELECT ")
           + N
           + QStringLiteral(", (RepMY + interval '1 month')::date, BegDate, EndDate, NuCode, ClcID, EmpCode, PayRec,"
                            " GrpZdn, Podr, Kat, GrpCode, VidOpl, OrdCode, Bud, ZdPrz, Calced, pPrc, pDays, pSum,"
                            " PrcPost, cSum, ")
           + SqlInt(placeCode) + QStringLiteral(", 0, 0, ") + SqlInt(userCode) + QStringLiteral(", ") + SqlStr(userName)
           + QStringLiteral(", now(), FixSum FROM mtNewZdn;");
    return sql;
}

// Locks the place's row for the move and answers its month.
TDateTime LockPlaceMonth(PgConnection& c, int placeCode)
{
    // FOR UPDATE holds the row until the transaction ends, so a second move of the place waits
    // here and, at the default isolation level, then reads the month the first one committed.
    const PgResult r = c.Exec(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM-DD') FROM ZpPlace WHERE KeyPlc=")
                              + SqlInt(placeCode) + QStringLiteral(" FOR UPDATE"));
    if (r.RowCount() == 0 || r.IsNullAt(0, 0))
        return TDateTime();
    return TDateTime::FromQDate(QDate::fromString(r.TextAt(0, 0), Qt::ISODate));
}

// A single employee's place comes from his card, whatever PlaceCode the scope holds; an employee
// not found falls back to the scope.
int PlaceOf(PgConnection& c, const TMonthScope& scope)
{
    if (scope.EmpKey <= 0)
        return scope.PlaceCode;
    const PgResult r =
        c.Exec(QStringLiteral("SELECT COALESCE(Place,0) FROM ZpEmp WHERE KeyEmp=") + SqlInt(scope.EmpKey));
    return r.RowCount() ? r.TextAt(0, 0).toInt() : scope.PlaceCode;
}

// The alias carries its own dot: "e." gives e.KeyEmp=12, and the empty default suits
// FillEmployees.
QString EmployeesWhere(const TMonthScope& scope, int placeCode, const QString& alias = QString())
{
    return scope.EmpKey > 0 ? alias + QStringLiteral("KeyEmp=") + SqlInt(scope.EmpKey)
                            : alias + QStringLiteral("Place=") + SqlInt(placeCode);
}

// Locks the scope's place for the move; false when its month is no longer
// the scope's one: a second clerk who started from the same month finds it
// already left.
bool LockScope(PgConnection& c, const TMonthScope& scope, int& place, TDateTime* placeMonth)
{
    place = PlaceOf(c, scope);
    const TDateTime current = LockPlaceMonth(c, place);
    // Given before the comparison, so a refused caller learns where the place stands.
    if (placeMonth)
        *placeMonth = current;
    // One employee passes whatever the place's month is, because his move leaves that month alone;
    // the lock still keeps it apart from a move of the whole place.
    return scope.EmpKey > 0 || current.Value() == scope.Month.Value();
}

QList<TUnclosedCalc> ReadUnclosed(PgConnection& c, const TMonthScope& scope, int placeCode)
{
    // A calculation counts as open when a result or a task uses it and no ZpClcEmp row of the
    // month has VedCode above 0. The LEFT JOIN keeps a calculation missing from ZpCalcs in the
    // list with an empty name, so it still holds the month open.
    const QString M = Day(scope.Month);
    const PgResult r = c.Exec(
        QStringLiteral("SELECT DISTINCT COALESCE(e.Fio,''), COALESCE(k.Name,'') FROM ("
                       " SELECT r.EmpCode, r.ClcID FROM ZpRez r JOIN ZpNu n ON n.Code=r.NuCode"
                       " WHERE r.CalcMY=")
        + M
        + QStringLiteral(
            " AND r.ClcID>0 AND n.NuType<4 UNION SELECT z.EmpCode, z.ClcID FROM ZpZdn z JOIN ZpNu n ON n.Code=z.NuCode"
            " WHERE z.ClcID>0 AND n.NuType<4 AND z.CalcMY=")
        + M
        + QStringLiteral(") t JOIN ZpEmp e ON e.KeyEmp=t.EmpCode LEFT JOIN ZpCalcs k ON k.ID=t.ClcID"
                         " WHERE ")
        + EmployeesWhere(scope, placeCode, QStringLiteral("e."))
        + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=t.EmpCode AND c.ClcID=t.ClcID"
                         " AND c.CalcMY=")
        + M + QStringLiteral(" AND c.VedCode>0) ORDER BY 1, 2"));
    QList<TUnclosedCalc> rows;
    for (int i = 0; i < r.RowCount(); ++i)
        rows.append({r.TextAt(i, 0), r.TextAt(i, 1)});
    return rows;
}

} // namespace

// The day is dropped and December rolls the year: 15 December 2024 gives 1 January 2025.
TDateTime NextMonthStart(TDateTime month)
{
    int y = 0, m = 0, d = 0;
    month.Decode(y, m, d);
    return m == 12 ? TDateTime::FromDate(y + 1, 1, 1) : TDateTime::FromDate(y, m + 1, 1);
}

TDateTime PriorMonthStart(TDateTime month)
{
    int y = 0, m = 0, d = 0;
    month.Decode(y, m, d);
    return m == 1 ? TDateTime::FromDate(y - 1, 12, 1) : TDateTime::FromDate(y, m - 1, 1);
}

QString MonthYearName(TDateTime month)
{
    int y = 0, m = 0, d = 0;
    month.Decode(y, m, d);
    return MonthName(m) + u' ' + QString::number(y);
}

QList<TUnclosedCalc> UnclosedCalcs(PgConnection& connection, const TMonthScope& scope)
{
    return ReadUnclosed(connection, scope, PlaceOf(connection, scope));
}

TMonthMoveResult CarryToNextMonth(PgConnection& connection, const TMonthScope& scope, const TMonthCarryCodes& codes,
                                  QList<TUnclosedCalc>* unclosed, TDateTime* placeMonth)
{
    PgTransaction transaction(connection);
    int place = 0;
    if (!LockScope(connection, scope, place, placeMonth))
        return TMonthMoveResult::PlaceMoved;
    // Read under the place's lock, so it also finds what was opened after the caller's own
    // reading.
    QList<TUnclosedCalc> open = ReadUnclosed(connection, scope, place);
    if (!open.isEmpty()) {
        if (unclosed)
            *unclosed = open;
        return TMonthMoveResult::Unclosed;
    }
    const TDateTime n = NextMonthStart(scope.Month);
    FillEmployees(connection, EmployeesWhere(scope, place));
    CarryAccumulators(connection, n, scope.Month, codes);
    CarryLongTerm(connection, n, scope.Month);
    QString sql = WriteCarried(n, place, scope.UserCode, scope.UserName, true);
    sql += QStringLiteral("DELETE FROM ZpClcEmp c USING mtEmpl e WHERE c.EmpCode=e.Code AND c.CalcMY=") + Day(n)
           + QStringLiteral(" AND COALESCE(c.VedCode,0)=0;");
    if (scope.EmpKey <= 0)
        sql += QStringLiteral("UPDATE ZpPlace SET CalcMY=") + Day(n) + QStringLiteral(" WHERE KeyPlc=") + SqlInt(place)
               + u';';
    connection.Exec(sql);
    transaction.Commit();
    // Changed only after the commit; for one employee it keeps the month LockScope read.
    if (placeMonth && scope.EmpKey <= 0)
        *placeMonth = n;
    return TMonthMoveResult::Done;
}

TMonthMoveResult ReturnToPriorMonth(PgConnection& connection, const TMonthScope& scope, TDateTime closedMonth,
                                    TDateTime* placeMonth)
{
    const TDateTime p = PriorMonthStart(scope.Month);
    // From March 2024 p is 1 February 2024: a closed month of February or later refuses, January
    // lets the move go on. The check needs no database, so it comes before the transaction.
    if (closedMonth.Value() > 0 && closedMonth.Value() >= p.Value())
        return TMonthMoveResult::ClosedPeriod;
    PgTransaction transaction(connection);
    int place = 0;
    if (!LockScope(connection, scope, place, placeMonth))
        return TMonthMoveResult::PlaceMoved;
    // N is the month after the one being left, the excluded upper bound of the transfer dates, not
    // the month returned to.
    const QString M = Day(scope.Month), N = Day(NextMonthStart(scope.Month));
    const QString empCond = EmployeesWhere(scope, place, QStringLiteral("e."));
    if (connection
            .Exec(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp c JOIN ZpEmp e ON e.KeyEmp=c.EmpCode WHERE c.CalcMY=")
                  + M + QStringLiteral(" AND c.VedCode<>0 AND ") + empCond)
            .TextAt(0, 0)
            .toInt()
        != 0)
        return TMonthMoveResult::HasSheets;
    // A transfer counts when the card's place differs from the one in ZpEmpMove and either of them
    // is this place.
    QString moves = QStringLiteral("SELECT COUNT(*) FROM ZpEmpMove m JOIN ZpEmp e ON e.KeyEmp=m.KeyEmp"
                                   " WHERE m.DateMove>=")
                    + M + QStringLiteral(" AND m.DateMove<") + N + QStringLiteral(" AND e.Place<>m.Place AND (e.Place=")
                    + SqlInt(place) + QStringLiteral(" OR m.Place=") + SqlInt(place) + u')';
    if (scope.EmpKey > 0)
        moves += QStringLiteral(" AND e.KeyEmp=") + SqlInt(scope.EmpKey);
    if (connection.Exec(moves).TextAt(0, 0).toInt() != 0)
        return TMonthMoveResult::HasTransfers;
    FillEmployees(connection, EmployeesWhere(scope, place));
    // The task conditions mirror the deletes of WriteCarried, so tasks entered in the month
    // itself, with GrpZdn 0 and neither bit, stay and also survive a new move forward. Results and
    // ZpClcEmp rows of the month go without exception.
    QString sql =
        QStringLiteral("DELETE FROM ZpZdn z USING mtEmpl e WHERE z.EmpCode=e.Code AND z.CalcMY=") + M
        + QStringLiteral(" AND ((COALESCE(z.ZdPrz,0) & 8)<>0 OR COALESCE(z.GrpZdn,0)<>0"
                         " OR z.NuCode IN (SELECT Code FROM ZpNu WHERE (Prz & 4)<>0));"
                         "DELETE FROM ZpClcEmp c USING mtEmpl e WHERE c.EmpCode=e.Code AND c.CalcMY=")
        + M
        // The month's results are new to the statistics, which take
        // them for a row: joined with the employees, the server may
        // meet each of them with every employee. Named by their
        // employees, they are found by the employee-and-month index
        // whatever the statistics say.
        + QStringLiteral(";DELETE FROM ZpRez r WHERE r.EmpCode=ANY(ARRAY(SELECT Code FROM mtEmpl)) AND r.CalcMY=") + M
        + u';';
    if (scope.EmpKey <= 0)
        sql += QStringLiteral("UPDATE ZpPlace SET CalcMY=") + Day(p) + QStringLiteral(" WHERE KeyPlc=") + SqlInt(place)
               + u';';
    connection.Exec(sql);
    transaction.Commit();
    if (placeMonth && scope.EmpKey <= 0)
        *placeMonth = p;
    return TMonthMoveResult::Done;
}

void RecalcAccumulators(PgConnection& connection, const QList<int>& employees, TDateTime month, int placeCode,
                        const TMonthCarryCodes& codes, int userCode, const QString& userName)
{
    if (employees.isEmpty())
        return;
    PgTransaction transaction(connection);
    // Two users recarrying the same employees at once: the second waits and
    // then replaces the first's accumulators instead of adding to them.
    connection.Exec(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE KeyEmp IN (") + IntList(employees)
                    + QStringLiteral(") ORDER BY KeyEmp FOR UPDATE"));
    FillEmployees(connection, QStringLiteral("KeyEmp IN (") + IntList(employees) + u')');
    const TDateTime n = NextMonthStart(month);
    CarryAccumulators(connection, n, month, codes);
    // CarryAccumulators also brought in the transfers. They must go, since with allCarried false
    // the transfers already in the next month stay there and would be doubled. GrpZdn is set here
    // because CarryLongTerm, which does it in a full move, is not called.
    connection.Exec(QStringLiteral("DELETE FROM mtNewZdn d USING ZpNu n WHERE n.Code=d.NuCode AND (n.Prz & 4)=0;"
                                   "UPDATE mtNewZdn SET GrpZdn=KeyZdn WHERE COALESCE(GrpZdn,0)=0;")
                    + WriteCarried(n, placeCode, userCode, userName, false));
    transaction.Commit();
}
