#pragma once

#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QString>
#include <QStringList>

// Creates or upgrades a database from the ordered SQL files of a folder
// (names "NNN_<subsystem>_<what>.sql", applied in name order). Each file runs
// in one transaction together with its row in LwSchemaVersion, so a file is
// either applied and recorded or not applied at all; files already recorded
// are skipped, and running it on an up-to-date database changes nothing.
// Two programs upgrading at once wait for each other. A file waits for the
// tables it changes a bounded time (LockWait): a session that holds one of
// them in an open transaction, were it only after a read, would otherwise
// hold the upgrade, and every other reader of the table would queue behind
// the upgrade. Past that time the file is rolled back, the database stays
// as it was and ESchemaBusy names the sessions in the way.
class SchemaUpdater {
public:
    // folder: a directory or a resource path such as ":/schema".
    explicit SchemaUpdater(QString folder);

    QStringList Files() const;
    QStringList Pending(PgConnection& db) const;
    // Applies the pending files; returns how many were applied. Throws
    // EPgError (with the file name in the statement) when a file fails, and
    // ESchemaBusy when a file waited for other sessions past LockWait.
    int Apply(PgConnection& db) const;
    // How long one file's statements wait for a lock others hold, in
    // milliseconds (10 seconds unless set).
    int LockWait() const { return lockWaitMs_; }
    void SetLockWait(int milliseconds) { lockWaitMs_ = milliseconds; }
    // Statements run after each file, in its transaction (empty: none).
    void SetAfterEachFile(QString sql) { afterEachFile_ = std::move(sql); }
    // The name of the last file recorded, empty for a database without schema.
    QString Version(PgConnection& db) const;

private:
    void EnsureVersionTable(PgConnection& db) const;
    QString folder_;
    QString afterEachFile_;
    int lockWaitMs_ = 10000;
};

// An upgrade that other sessions kept waiting: nothing of it was applied.
// Sessions lists each of them as "<login> (<workstation>)".
class ESchemaBusy : public Exception {
public:
    ESchemaBusy(const QString& file, const QStringList& sessions);
    const QStringList& Sessions() const { return sessions_; }

private:
    QStringList sessions_;
};
