/*
 * Builds the SQL that the result windows read payroll results with, and carries out the changes
 * that need several statements together. The query builders and the two mark builders run nothing:
 * each returns the pieces of one statement or clause in order, to be joined with white space by
 * whoever executes them. MoveResults and ToggleCalcClosed do execute, each in its own transaction,
 * taking the employee work lock before they read or write marks. What ties the two halves together
 * is the mark in ZpClcEmp, one per employee, month and calculation: VedCode 0 is open, any other
 * value closed, and a closed one stops a move.
 */
#include "payroll/work/resstore.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zprights.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/refs/payrollsql.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <algorithm>
#include <set>

namespace {

// Keys 4 and 7 give "4,7", ready for an IN list. An empty list gives empty text, and "IN ()" is a
// syntax error in PostgreSQL, so callers must turn empty lists away first.
QString KeyListOf(const QList<int>& keys)
{
    QStringList out;
    for (int key : keys)
        out.append(QString::number(key));
    return out.join(u',');
}

// The parameter sum a task shows: a transfer shows its fixed sum.
const QString kTaskSum = QStringLiteral("CASE nu.NuType WHEN 3 THEN Zdn.FixSum ELSE Zdn.pSum END");

// The names of the accounting attributes, joined on the columns of alias t.
QStringList AttributeJoins()
{
    // Outer joins keep a row whose attribute is unset or unknown; its name is then null. The query
    // behind t must put out Podr, ClcID, Kat, Bud, GrpCode and VidOpl under exactly these names.
    // RefWithC serves three attributes, hence its three aliases.
    return {QStringLiteral("LEFT OUTER JOIN subdivision Sbd ON Sbd.keysbd=t.Podr"),
            QStringLiteral("LEFT OUTER JOIN ZpCalcs zc ON zc.ID=t.ClcID"),
            QStringLiteral("LEFT OUTER JOIN RefWithC rKat ON rKat.Code=t.Kat"),
            QStringLiteral("LEFT OUTER JOIN BuhSrcFin rBud ON rBud.Id=t.Bud"),
            QStringLiteral("LEFT OUTER JOIN RefWithC rGrp ON rGrp.Code=t.GrpCode"),
            QStringLiteral("LEFT OUTER JOIN RefWithC rVo ON rVo.Code=t.VidOpl")};
}

// Usable only together with AttributeJoins, whose aliases it reads. The leading "s" keeps a name
// apart from the code t already puts out: Podr is the code, sPodr its shifr.
const QString kAttributeNames = QStringLiteral(
    "Sbd.Shifr sPodr, zc.Name sClcID, rKat.Shifr sKat, rBud.shifr sBud, rGrp.Shifr sGrp, rVo.Shifr sVidOpl");

} // namespace

QStringList ResListSource()
{
    // Every join is an outer one, so a result without a task, place or mark still counts. Reg must
    // follow Plc because its condition reads Plc.Reg. Clc is the calculation mark here (it
    // supplies VedCode), whereas in EmpResRowsSql Clc is ZpCalcs, so a condition on Clc cannot be
    // carried from one query to the other.
    return {QStringLiteral("FROM ZpRez res"),
            QStringLiteral("LEFT OUTER JOIN ZpEmp emp ON emp.KeyEmp=res.EmpCode"),
            QStringLiteral("LEFT OUTER JOIN ZpNu nu ON nu.Code=res.NuCode"),
            QStringLiteral("LEFT OUTER JOIN ZpZdn Zdn ON Zdn.KeyZdn=res.ZdCode"),
            MakeClcEmpJoinByAlias(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("res"), QStringLiteral("Clc"),
                                  QString()),
            QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=res.Place"),
            QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg"),
            QStringLiteral("LEFT OUTER JOIN ZpShz Shz ON Shz.ID=res.ShzCode")};
}

// Both forms put out the same column names, so a reader of the list need not know which one it
// got. A column added to the common part must also go into the group list or be aggregated, as
// Calced is; otherwise the summed form loses it.
QStringList ResListSql(const TResListQuery& q)
{
    // The rows are gathered first (conditions on the source aliases), then
    // summed or not, then named and ordered by the output columns.
    const QString common = QStringLiteral(
        "Clc.VedCode, res.NuCode, nu.Name, nu.ZdFmt, nu.NuType, res.EmpCode, emp.TabNum, emp.Fio, res.CalcMY,"
        " res.RepMY, nu.Prz, res.Podr, res.ClcID, res.Kat, res.Bud, res.GrpCode, COALESCE(res.VidOpl,0) VidOpl,"
        " res.Place, res.Calced, Plc.Name PlcName, Plc.Reg, Reg.Name RegName, Shz.Name ShzName");
    // Text is appended to this first piece through last(), so the cast and the extra columns have
    // to be added before the FROM pieces follow. The summed form leaves Rez uncast here: it is
    // added up in the column's own type and the total is converted once, outside.
    QStringList inner{QStringLiteral("SELECT ") + common + QStringLiteral(", res.Rez")};
    if (!q.Summed)
        inner.last() += QStringLiteral("::float8");
    if (!q.Summed)
        inner.last() += QStringLiteral(", res.KeyRez, res.ZdCode, Zdn.pPrc, Zdn.pDays, ") + kTaskSum
                        + QStringLiteral(" pSum, Zdn.PrcPost, Zdn.Pac_ID");
    inner << ResListSource();
    QStringList where;
    if (!q.Where.isEmpty())
        where.append(q.Where);
    // COALESCE makes a result without a task or pack count as pack 0. With Pack 5 inverted, such a
    // result tests 0<>5 and stays; a bare comparison with null would drop it. The summed form
    // skips the condition, as it puts out no task columns.
    if (!q.Summed && q.Pack > 0)
        where.append(QStringLiteral("COALESCE(Zdn.Pac_ID,0)")
                     + (q.PackInverted ? QStringLiteral("<>") : QStringLiteral("=")) + SqlInt(q.Pack));
    if (!where.isEmpty())
        inner.append(QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")));

    QStringList sql;
    const QString groups = QStringLiteral(
        "VedCode, NuCode, Name, ZdFmt, NuType, EmpCode, TabNum, Fio, CalcMY, RepMY, Prz, Podr, ClcID, Kat, Bud,"
        " GrpCode, VidOpl, Place, PlcName, Reg, RegName, ShzName");
    if (q.Summed) {
        // MAX(Calced) marks a total with "*" as soon as one of its results has Calced 1: values 0
        // and 1 give 1. Calced must stay out of the group list, or those two results would come as
        // two rows. The typed nulls stand in for the task columns a total has no single value for.
        sql << QStringLiteral("SELECT t.*, CASE WHEN t.Calced=1 THEN '*' ELSE ' ' END ClcName, ") + kAttributeNames
            << QStringLiteral("FROM (SELECT ") + groups
                   + QStringLiteral(", MAX(Calced) Calced, SUM(Rez)::float8 Rez, NULL::int KeyRez,")
                   + QStringLiteral(" NULL::int ZdCode, NULL::float8 pPrc, NULL::float8 pDays, NULL::float8 pSum,")
                   + QStringLiteral(" NULL::float8 PrcPost, NULL::int Pac_ID")
            << QStringLiteral("FROM (") << inner << QStringLiteral(") r GROUP BY ") + groups + QStringLiteral(") t");
    } else {
        sql << QStringLiteral("SELECT t.*, CASE WHEN t.Calced=1 THEN '*' ELSE ' ' END ClcName, ") + kAttributeNames
            << QStringLiteral("FROM (") << inner << QStringLiteral(") t");
    }
    sql << AttributeJoins();
    // The outer SELECT turns the attribute names into plain columns, so OrderBy may use them, even
    // inside expressions, without table aliases.
    sql.prepend(QStringLiteral("SELECT * FROM ("));
    sql << QStringLiteral(") x");
    // Rows the chosen order leaves equal come in one order every time: a
    // result by its key (the order it was written in), a sum by what it
    // sums. Left to the server, they come as its plan reads them, and the
    // list reopened after every change would shuffle them.
    const QString rowOrder = q.Summed ? groups : QStringLiteral("KeyRez");
    // OrderBy "Fio" becomes "ORDER BY Fio, KeyRez"; an empty one leaves KeyRez alone, or the whole
    // group list when summed.
    sql << QStringLiteral("ORDER BY ") + (q.OrderBy.isEmpty() ? rowOrder : q.OrderBy + QStringLiteral(", ") + rowOrder);
    return sql;
}

// The two arguments work at different levels: where goes inside and sees the table aliases,
// orderBy goes outside and sees output names such as ZdName or CalcName. With an empty orderBy the
// row order is up to the server.
QStringList EmpResRowsSql(const QString& where, const QString& orderBy)
{
    QStringList sql{
        QStringLiteral(
            "SELECT * FROM (SELECT Res.KeyRez, Res.EmpCode, Res.NuCode, Res.CalcMY, Res.RepMY, Res.ClcID,"
            " Res.Podr, Res.Kat, Res.GrpCode, Res.VidOpl, Res.Bud, Res.Calced, Res.Rez::float8 Rez, Res.Place,"
            " Res.ZdCode, CASE WHEN Res.Calced=1 THEN '*' ELSE ' ' END ClcName,"),
        QStringLiteral(" Zdn.PayRec, Zdn.BegDate, Zdn.EndDate, Zdn.GrpZdn, Zdn.OrdCode, Zdn.pPrc, Zdn.pDays, ")
            + QString(kTaskSum).replace(QStringLiteral("nu."), QStringLiteral("NU."))
            + QStringLiteral(" pSum, Zdn.cSum, Zdn.PrcPost, Zdn.Pac_ID, Zdn.PacItem,"),
        QStringLiteral(" NU.NuType, NU.ZdFmt, NU.Prz, NU.Name ZdName, Clc.Name CalcName, Shz.Name ShzName"),
        QStringLiteral("FROM ZpRez Res"),
        QStringLiteral("LEFT OUTER JOIN ZpZdn Zdn ON Zdn.KeyZdn=Res.ZdCode"),
        QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Res.NuCode"),
        QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON Clc.ID=Res.ClcID"),
        QStringLiteral("LEFT OUTER JOIN ZpShz Shz ON Shz.ID=Res.ShzCode"),
    };
    if (!where.isEmpty())
        sql << QStringLiteral("WHERE ") + where;
    sql << QStringLiteral(") t");
    if (!orderBy.isEmpty())
        sql << QStringLiteral("ORDER BY ") + orderBy;
    return sql;
}

// The DISTINCT subquery keeps the calculations that have results in the month, once each however
// many results they hold. The mark is joined loosely, so a calculation without one is still
// listed, with VedCode 0, the same as an open one.
QStringList EmpResCalcsSql(int keyEmp, TDateTime month)
{
    const QString emp = SqlInt(keyEmp);
    const QString my = SqlDate(month);
    return {QStringLiteral("SELECT Clc.ID, Clc.Name, MAX(COALESCE(Emp.VedCode,0)) VedCode"),
            QStringLiteral("FROM ZpCalcs Clc"),
            QStringLiteral("JOIN (SELECT DISTINCT ClcID FROM ZpRez WHERE EmpCode=") + emp
                + QStringLiteral(" AND CalcMY=") + my + QStringLiteral(") Res ON Res.ClcID=Clc.ID"),
            MakeClcEmpJoin(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("Emp"), emp, my, QStringLiteral("Clc.ID"),
                           QString()),
            QStringLiteral("GROUP BY Clc.Name, Clc.ID"),
            QStringLiteral("ORDER BY Clc.Name")};
}

namespace {

// Column names carry no alias, so the text fits both ZpClcEmp and ZpRez, which share these three
// columns. It starts with WHERE; further conditions are appended with AND.
QString MarkWhere(int keyEmp, TDateTime month, int clcID)
{
    return QStringLiteral("WHERE EmpCode=") + SqlInt(keyEmp) + QStringLiteral(" AND CalcMY=") + SqlDate(month)
           + QStringLiteral(" AND ClcID=") + SqlInt(clcID);
}

} // namespace

// ON CONFLICT leaves an existing mark untouched, so one that is open (VedCode 0) stays open.
QStringList HandResultMarkSql(int keyEmp, TDateTime month, int clcID, int userCode)
{
    return {QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode,UsrCode,ChgDate)"),
            QStringLiteral("SELECT ") + SqlInt(keyEmp) + u',' + SqlDate(month) + u',' + SqlInt(clcID)
                + QStringLiteral(",1,") + SqlInt(userCode) + QStringLiteral(",LOCALTIMESTAMP"),
            QStringLiteral("ON CONFLICT DO NOTHING")};
}

// Must run after the result has been deleted, since a row still present keeps the mark. Inside the
// subquery the same condition text refers to ZpRez. A closed mark goes too, unlike in MoveResults,
// which removes open ones.
QStringList LastResultMarkSql(int keyEmp, TDateTime month, int clcID)
{
    const QString where = MarkWhere(keyEmp, month, clcID);
    return {QStringLiteral("DELETE FROM ZpClcEmp ") + where,
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZpRez ") + where + u')'};
}

// Everything that depends on the old owners is read before the UPDATE changes EmpCode. Each
// refusal returns ahead of Commit with Moved still 0.
TMoveResults MoveResults(const QList<int>& keys, int newEmp)
{
    TMoveResults out;
    // Nothing to do is not a refusal: the caller gets Moved 0 with an empty Refusal.
    if (keys.isEmpty() || newEmp <= 0)
        return out;
    TLwDatabase* database = CurDatabase();
    PgConnection& connection = database->Connection();
    const QString list = KeyListOf(keys);
    const QString emp = SqlInt(newEmp);
    PgTransaction transaction(connection);
    const PgResult owners = connection.Exec(QStringLiteral("SELECT DISTINCT EmpCode FROM ZpRez WHERE KeyRez IN (")
                                            + list + QStringLiteral(") ORDER BY EmpCode"));
    // The set drops duplicates, so a new employee who already owns some of the results is locked
    // once, and it yields the keys in ascending order, so overlapping moves ask for their locks in
    // the same sequence.
    std::set<int> employees{newEmp};
    for (int i = 0; i < owners.RowCount(); ++i)
        employees.insert(owners.TextAt(i, 0).toInt());
    // A run of either employee writes under this lock: the move waits for
    // none and is refused while one runs.
    for (int key : employees) {
        if (!TryTakeWorkLock(connection, kCalcEmpLock, key).isEmpty()) {
            out.Refusal = QStringLiteral("Работник рассчитывается другим пользователем. Повторите позже.");
            return out;
        }
    }
    // FOR UPDATE holds the rows until the transaction ends. The count must match the request:
    // three keys with two rows found means one result is gone. Keys must be distinct, because IN
    // finds a repeated key once and the counts would then differ.
    const PgResult rows = connection.Exec(QStringLiteral("SELECT KeyRez FROM ZpRez WHERE KeyRez IN (") + list
                                          + QStringLiteral(") FOR UPDATE"));
    if (rows.RowCount() != keys.size()) {
        out.Refusal = QStringLiteral("Не могу прочитать запись");
        return out;
    }
    // This is query text, evaluated anew in each statement that contains it. After the UPDATE it
    // would name the new employee instead of the old ones, so it may be used only before that
    // point.
    const QString moved = QStringLiteral("(SELECT DISTINCT EmpCode, CalcMY, ClcID FROM ZpRez WHERE KeyRez IN (") + list
                          + QStringLiteral("))");
    // Looks at the marks of both sides: the old owner's and the new employee's for the same month
    // and calculation. Once it finds none closed, the marks copied below can be written with
    // VedCode 0 without losing a closed state.
    const PgResult closed = connection.Exec(
        QStringLiteral("SELECT e.TabNum, c.Name FROM ZpClcEmp m JOIN ") + moved
        + QStringLiteral(" r ON r.CalcMY=m.CalcMY AND r.ClcID=m.ClcID AND m.EmpCode IN (r.EmpCode,") + emp
        + QStringLiteral(") LEFT OUTER JOIN ZpEmp e ON e.KeyEmp=m.EmpCode LEFT OUTER JOIN ZpCalcs c ON c.ID=m.ClcID"
                         " WHERE COALESCE(m.VedCode,0)<>0 ORDER BY e.TabNum LIMIT 1"));
    if (closed.RowCount() > 0) {
        // The placeholders run opposite to the columns: %1 is the calculation name (column 1), %2
        // the personnel number (column 0).
        out.Refusal = QStringLiteral("Расчет \"%1\" работника с таб.№ %2 закрыт. Перенос результатов невозможен.")
                          .arg(closed.TextAt(0, 1).trimmed(), closed.TextAt(0, 0).trimmed());
        return out;
    }
    // The calculations the results leave, read before they move.
    const PgResult left = connection.Exec(QStringLiteral("SELECT * FROM ") + moved + QStringLiteral(" r"));
    // Remembers employee, month and calculation for the final DELETE. The row check above
    // guarantees at least one triple, so its VALUES list is never empty. The DATE prefix is needed
    // because a bare quoted literal in VALUES would become text, which does not compare with a
    // date column.
    QStringList triples;
    for (int i = 0; i < left.RowCount(); ++i)
        triples << QStringLiteral("(%1,DATE '%2',%3)").arg(left.TextAt(i, 0), left.TextAt(i, 1), left.TextAt(i, 2));
    // The marks of the moved calculations go with the results.
    connection.Exec(QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode,UsrCode,ChgDate)"
                                   " SELECT DISTINCT ")
                    + emp + QStringLiteral(", m.CalcMY, m.ClcID, 0, ") + SqlInt(database->UserCode())
                    + QStringLiteral(", LOCALTIMESTAMP FROM ZpClcEmp m JOIN ") + moved
                    + QStringLiteral(" r ON r.EmpCode=m.EmpCode AND r.CalcMY=m.CalcMY AND r.ClcID=m.ClcID"
                                     " ON CONFLICT DO NOTHING"));
    // The accounting attributes come from the new employee's ZpEmp row, while columns not set
    // here, such as NuCode, CalcMY and Rez, keep their values.
    const PgResult updated = connection.Exec(
        QStringLiteral(
            "UPDATE ZpRez r SET EmpCode=e.KeyEmp, Podr=e.Podr, Kat=e.Kat, GrpCode=e.GrpCode, VidOpl=e.VidOpl,"
            " Bud=e.Bud, UsrCode=")
        + SqlInt(database->UserCode()) + QStringLiteral(", ChgDate=LOCALTIMESTAMP FROM ZpEmp e WHERE e.KeyEmp=") + emp
        + QStringLiteral(" AND r.KeyRez IN (") + list + u')');
    // Without a ZpEmp row for newEmp the join matches nothing and 0 rows change. The mark inserted
    // just before is then not committed either.
    if (updated.RowsAffected() != keys.size()) {
        out.Refusal = QStringLiteral("Работник не найден");
        return out;
    }
    // A calculation left without results loses its mark; other marks of
    // the employees stay.
    connection.Exec(QStringLiteral("DELETE FROM ZpClcEmp m USING (VALUES ") + triples.join(u',')
                    + QStringLiteral(") AS t(EmpCode, CalcMY, ClcID) WHERE m.EmpCode=t.EmpCode AND m.CalcMY=t.CalcMY"
                                     " AND m.ClcID=t.ClcID AND m.EmpCode<>")
                    + emp
                    + QStringLiteral(" AND COALESCE(m.VedCode,0)=0 AND NOT EXISTS (SELECT 1 FROM ZpRez r WHERE"
                                     " r.EmpCode=m.EmpCode AND r.CalcMY=m.CalcMY AND r.ClcID=m.ClcID)"));
    // If an employee had three results in a calculation and two moved, the third keeps the old
    // mark alive through NOT EXISTS; had all three moved, the mark would be gone by now.
    transaction.Commit();
    out.Moved = keys.size();
    return out;
}

// Successive calls go from no mark to open, then closed, then open again, so a calculation without
// a mark takes two calls to close. When the right is missing, closed is left as the caller passed
// it.
bool ToggleCalcClosed(int keyEmp, TDateTime month, int clcID, bool& closed, QString& refusal)
{
    if (!ZpRights().Value(TZpRights::CalcRun)) {
        refusal = QStringLiteral("Нет права \"%1\"").arg(QString::fromUtf16(TZpRights::kNames[TZpRights::CalcRun]));
        return false;
    }
    PgConnection& connection = CurDatabase()->Connection();
    const QString where = MarkWhere(keyEmp, month, clcID);
    PgTransaction transaction(connection);
    // The same lock as a run of the employee: a run never sees half a switch.
    TakeWorkLock(connection, kCalcEmpLock, keyEmp);
    // Read after the lock is taken, and the row is held until Commit, so the state being turned
    // over cannot change before the UPDATE.
    const PgResult mark = connection.Exec(QStringLiteral("SELECT COALESCE(VedCode,0) FROM ZpClcEmp ") + where
                                          + QStringLiteral(" FOR UPDATE"));
    const QString user = SqlInt(CurDatabase()->UserCode());
    if (mark.RowCount() == 0) {
        connection.Exec(QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode,UsrCode,ChgDate) VALUES (")
                        + SqlInt(keyEmp) + u',' + SqlDate(month) + u',' + SqlInt(clcID) + QStringLiteral(",0,") + user
                        + QStringLiteral(",LOCALTIMESTAMP)"));
        closed = false;
    } else {
        // The new state is the opposite of the stored one: VedCode 0 gives closed = true and
        // writes 1; any other value gives false and writes 0.
        closed = mark.TextAt(0, 0).toInt() == 0;
        connection.Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=")
                        + (closed ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(", UsrCode=") + user
                        + QStringLiteral(", ChgDate=LOCALTIMESTAMP ") + where);
    }
    transaction.Commit();
    return true;
}
