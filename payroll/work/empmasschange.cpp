/*
 * Gives many employee cards the same new values and, for the budget, carries it on to the month's
 * tasks and results. ApplyEmpMassChange first locks the cards, which decides the employees that
 * all later statements work on. It then gathers the writes into one batch text, reading the rows
 * held by open cards on the way, and runs the batch just before the commit. The order inside the
 * batch matters: stamps, history, cards, tasks, results.
 */
#include "payroll/work/empmasschange.h"

#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QStringList>

namespace {

// An absent value adds nothing, so its column is left out of the UPDATE; a present 0 is written
// as, say, Bud=0. The column name goes into the text unquoted and must be a literal from this
// code.
void AddSet(QStringList& sets, const char* column, const std::optional<int>& value)
{
    if (value)
        sets << QString::fromLatin1(column) + u'=' + SqlInt(*value);
}

// Rows of month whose calculation is not closed for their employee; a task
// for every calculation (ClcID 0) is kept when any calculation is closed.
QString NotClosed(const QString& alias)
{
    // The text starts with AND, so it must follow another condition. A NULL ClcID counts as 0, and
    // a NULL VedCode as not closed. The list of held rows and the updates share this test, so both
    // speak of the same open rows.
    return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=") + alias
           + QStringLiteral(".EmpCode AND c.CalcMY=") + alias + QStringLiteral(".CalcMY AND (c.ClcID=") + alias
           + QStringLiteral(".ClcID OR COALESCE(") + alias
           + QStringLiteral(".ClcID,0)=0) AND COALESCE(c.VedCode,0)<>0)");
}

// Rows of the table (alias a) that an open card holds: a live session's
// document lock on the row's key.
QString HeldBy(const QString& table, const QString& alias, const QString& key)
{
    // The backend's start time is matched along with its pid, because the server may reuse a pid:
    // a lock left by an ended session would otherwise seem live. DocId is compared as text, hence
    // the cast of the key.
    return QStringLiteral("SELECT 1 FROM LwDocLocks l JOIN LwLiveProcesses() p ON p.pid=l.SpId AND"
                          " p.backend_start=l.BackendStart WHERE l.TableName='")
           + table + QStringLiteral("' AND l.DocId=") + alias + u'.' + key + QStringLiteral("::text");
}

// The rows of the month that the budget change would touch and a card holds.
void ReadHeld(PgConnection& connection, const QString& table, const QString& key, const QString& emps, TDateTime month,
              QList<TEmpMassHeldRow>& held)
{
    // The columns are read below by position, 0 to 7, so their order here must match the loop.
    // ZpEmp is joined with LEFT JOIN so that a held row is still listed when its employee card is
    // not found, with an empty number and name.
    const PgResult rows = connection.Exec(
        QStringLiteral("SELECT r.") + key
        + QStringLiteral(", r.NuCode, e.TabNum, e.Fio, l.UsrID, l.ArmID, l.LockDate,"
                         " l.SpId=pg_backend_pid() AND l.BackendStart=LwBackendStart()"
                         " FROM ")
        + table + QStringLiteral(" r JOIN LwDocLocks l ON l.TableName='") + table + QStringLiteral("' AND l.DocId=r.")
        + key
        + QStringLiteral("::text JOIN LwLiveProcesses() p ON p.pid=l.SpId AND p.backend_start=l.BackendStart"
                         " LEFT JOIN ZpEmp e ON e.KeyEmp=r.EmpCode WHERE r.CalcMY=")
        + SqlDate(month) + QStringLiteral(" AND r.EmpCode IN (") + emps + u')' + NotClosed(QStringLiteral("r"))
        + QStringLiteral(" ORDER BY e.Fio, r.") + key);
    for (int i = 0; i < rows.RowCount(); ++i) {
        TEmpMassHeldRow row;
        row.Table = table;
        row.Key = rows.TextAt(i, 0).toInt();
        row.NuCode = rows.TextAt(i, 1).toInt();
        row.TabNum = rows.TextAt(i, 2).trimmed();
        row.Fio = rows.TextAt(i, 3).trimmed();
        row.User = rows.TextAt(i, 4).trimmed();
        row.Workstation = rows.TextAt(i, 5).trimmed();
        row.LockDate = rows.ValueAt(i, 6).value<TDateTime>();
        // PostgreSQL writes a true boolean as "t" in text form.
        row.Here = rows.TextAt(i, 7) == QStringLiteral("t");
        held.append(row);
    }
}

// One list serves as both the INSERT target and the SELECT source, so each column must exist under
// the same name in ZpEmpMove and ZpEmp.
const char* const kHistoryColumns = "TabNum, Fio, Podr, Kat, GrpCode, VidOpl, Bud, Clndr, BegDate, EndDate, BirthDay,"
                                    " Sex, Place, PostCode, MainCode, Account";

} // namespace

bool TEmpMassChange::IsEmptyChange() const
{
    // The optionals are tested for holding a value, not for being nonzero: FlgMain set to 0 is a
    // change.
    const bool cards = GrpCode || VidOpl || Clndr || Place || Kat || IsEmpty || FlgMain || (Bud && BudInCards);
    return !cards && !(Bud && (BudInTasks || BudInResults));
}

// For keys 5, 7 and 9, where 7 belongs to another place, Changed becomes 2 and Skipped holds 7.
// The month matters only to the tasks and results.
TEmpMassChangeResult ApplyEmpMassChange(PgConnection& connection, const std::vector<int>& keys,
                                        const TEmpMassChange& change, int place, TDateTime month)
{
    TEmpMassChangeResult result;
    // An empty key list would also give "IN ()", which is not valid SQL.
    if (keys.empty() || change.IsEmptyChange())
        return result;
    QStringList sets;
    AddSet(sets, "GrpCode", change.GrpCode);
    AddSet(sets, "VidOpl", change.VidOpl);
    AddSet(sets, "Clndr", change.Clndr);
    AddSet(sets, "Place", change.Place);
    AddSet(sets, "Kat", change.Kat);
    AddSet(sets, "IsEmpty", change.IsEmpty);
    AddSet(sets, "FlgMain", change.FlgMain);
    if (change.BudInCards)
        AddSet(sets, "Bud", change.Bud);

    QStringList asked;
    for (int key : keys)
        asked << QString::number(key);

    PgTransaction transaction(connection);
    // Locking in key order keeps two mass changes over the same cards from each waiting for the
    // other.
    const PgResult locked = connection.Exec(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE KeyEmp IN (")
                                            + asked.join(u',') + QStringLiteral(") AND Place=") + SqlInt(place)
                                            + QStringLiteral(" ORDER BY KeyEmp FOR UPDATE"));
    QStringList mine;
    for (int i = 0; i < locked.RowCount(); ++i)
        mine << locked.TextAt(i, 0);
    // Keys are compared as text, in the form the server returned them. Whatever was not locked is
    // reported as skipped.
    for (int key : keys)
        if (!mine.contains(QString::number(key)))
            result.Skipped << key;
    if (mine.isEmpty())
        return result;
    const QString emps = mine.join(u',');
    // The employees' calculation stamps before their tasks and results: a
    // run that read them before this commit cannot write them afterwards.
    QString batch = QStringLiteral("SELECT zpEmpStampBump(ARRAY[") + emps + QStringLiteral("]::int[]);");
    // This INSERT must stand before the card UPDATE in the batch, since it reads the old values
    // straight from ZpEmp.
    if (change.DateMove.Value() > 0)
        batch += QStringLiteral("INSERT INTO ZpEmpMove (KeyEmp, DateMove, OrdCode, ") + kHistoryColumns
                 + QStringLiteral(") SELECT KeyEmp, ") + SqlDate(change.DateMove) + QStringLiteral(", 0, ")
                 + kHistoryColumns + QStringLiteral(" FROM ZpEmp WHERE KeyEmp IN (") + emps
                 + QStringLiteral(") ORDER BY KeyEmp;");
    // The list is empty when the budget goes only to tasks or results, and an UPDATE without
    // columns would fail the whole batch.
    if (!sets.isEmpty())
        batch += QStringLiteral("UPDATE ZpEmp SET ") + sets.join(u',') + QStringLiteral(" WHERE KeyEmp IN (") + emps
                 + QStringLiteral(");");
    if (change.Bud && change.BudInTasks) {
        // The held rows are read now, while the update waits for the batch. The update tests the
        // locks itself instead of excluding the listed keys, so a row opened between the two is
        // spared as well.
        ReadHeld(connection, QStringLiteral("ZpZdn"), QStringLiteral("KeyZdn"), emps, month, result.Held);
        batch += QStringLiteral("UPDATE ZpZdn z SET Bud=") + SqlInt(*change.Bud) + QStringLiteral(" WHERE z.CalcMY=")
                 + SqlDate(month) + QStringLiteral(" AND z.EmpCode IN (") + emps + u')' + NotClosed(QStringLiteral("z"))
                 + QStringLiteral(" AND NOT EXISTS (")
                 + HeldBy(QStringLiteral("ZpZdn"), QStringLiteral("z"), QStringLiteral("KeyZdn"))
                 + QStringLiteral(");");
    }
    if (change.Bud && change.BudInResults) {
        // The held results are appended after the held tasks in the same list; Table tells them
        // apart.
        ReadHeld(connection, QStringLiteral("ZpRez"), QStringLiteral("KeyRez"), emps, month, result.Held);
        batch += QStringLiteral("UPDATE ZpRez r SET Bud=") + SqlInt(*change.Bud) + QStringLiteral(" WHERE r.CalcMY=")
                 + SqlDate(month) + QStringLiteral(" AND r.EmpCode IN (") + emps + u')' + NotClosed(QStringLiteral("r"))
                 + QStringLiteral(" AND NOT EXISTS (")
                 + HeldBy(QStringLiteral("ZpRez"), QStringLiteral("r"), QStringLiteral("KeyRez"))
                 + QStringLiteral(");");
    }
    connection.Exec(batch);
    transaction.Commit();
    // Counts the locked cards, not the tasks or results updated with them.
    result.Changed = int(mine.size());
    return result;
}
