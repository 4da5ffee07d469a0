#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TLwQuery;

// The document locks the programs hold (LwDocLocks), as the administrator
// sees and releases them.

// The list query: table, document, holder, workstation, note, lock date, the
// current time and the lock's age (HourLock: whole hours, days counted as 24
// hours; Locked: its text as "26ч 5м 3с", parts of zero left out). With
// processes the holder's connection joins (spid, login_time, hostname,
// loginame, status: empty when the holder's session has ended).
QStringList LocksSelectSql(bool withProcesses, const QString& whereClause, const QString& orderClause);

// A lock is drawn in bold when it is held 9 hours or more, or when the
// processes are shown and its holder's session has ended.
bool LockRowBold(int hours, bool withProcesses, bool processFound);

struct TLockKey {
    QString Table;
    QString DocId;
};

// Releases the locks one by one, whoever holds them (administrators only; a
// release is complete on its own, so locks released before a stop or an
// error stay released). Before each one, stop() may end the loop. Answers
// the protocol: a line "Документ №<DocID> таблица <TblID> разблокирован." per
// lock released, then "Разблокировка документов завершена. <n> успешно
// разблокировано." (or "Процесс прерван" when stopped). Query errors throw.
QStringList UnlockDocs(TLwQuery& query, const QList<TLockKey>& keys, const std::function<bool()>& stop = {});
