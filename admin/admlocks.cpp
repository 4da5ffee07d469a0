/*
 * Composes the lock list query, decides which rows stand out, and releases chosen locks through a
 * server function, collecting a protocol line for each.
 */
#include "admin/admlocks.h"

#include "admin/admsql.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"

QStringList LocksSelectSql(bool withProcesses, const QString& whereClause, const QString& orderClause)
{
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("Sl.TableName TblID,Sl.DocId DocID,Sl.UsrID,Sl.ArmID,Sl.Descr Comm,Sl.LockDate,"),
                      QStringLiteral("localtimestamp(0) CurDate,"),
                      QStringLiteral("LwLockHours(Sl.LockDate) HourLock,LwLockAgeText(Sl.LockDate) Locked")};
    if (withProcesses)
        lines << QStringLiteral(",sprc.spid,sprc.login_time,sprc.hostname,sprc.loginame,sprc.status");
    lines << QStringLiteral("FROM LwDocLocks Sl");
    // The join compares the session's start time as well as its process number, because the system
    // can give a finished session's number to a new one. The outer join keeps locks whose session
    // has ended.
    if (withProcesses)
        lines << QStringLiteral("LEFT OUTER JOIN LwServerConnections() sprc ON")
              << QStringLiteral("  sprc.spid=Sl.SpId AND sprc.backend_start=Sl.BackendStart");
    return WithClauses(lines, whereClause, orderClause);
}

bool LockRowBold(int hours, bool withProcesses, bool processFound)
{
    // With processes hidden, processFound has no effect: a 3 hour lock is plain then, but bold
    // when processes are shown and none was found.
    return (withProcesses && !processFound) || hours >= 9;
}

QStringList UnlockDocs(TLwQuery& query, const QList<TLockKey>& keys, const std::function<bool()>& stop)
{
    QStringList lines;
    int released = 0;
    for (const TLockKey& key : keys) {
        // Asked before each release, so a stop leaves the current lock untouched; the protocol
        // keeps the lines of those already released and omits the total.
        if (stop && stop()) {
            lines << QStringLiteral("Процесс прерван");
            return lines;
        }
        query.SetSql({QStringLiteral("SELECT LwAdminUnlockDoc(:TblID, :DocID)")});
        query.SetParam(QStringLiteral("TblID"), key.Table);
        query.SetParam(QStringLiteral("DocID"), key.DocId);
        RunQuery(&query, true);
        query.Close();
        // Clears the parameters so that the caller's query does not carry them into its next
        // statement.
        query.Parameters().clear();
        ++released;
        lines << QStringLiteral("Документ №") + key.DocId + QStringLiteral(" таблица ") + key.Table
                     + QStringLiteral(" разблокирован.");
    }
    lines << QStringLiteral("Разблокировка документов завершена. ") + QString::number(released)
                 + QStringLiteral(" успешно разблокировано.");
    return lines;
}
