#pragma once

#include "platform/pg/pgconnection.h"

#include <QString>
#include <QStringList>

// Creates or upgrades a database from the ordered SQL files of a folder
// (names "NNN_<subsystem>_<what>.sql", applied in name order). Each file runs
// in one transaction together with its row in LwSchemaVersion, so a file is
// either applied and recorded or not applied at all; files already recorded
// are skipped, and running it on an up-to-date database changes nothing.
// Two programs upgrading at once wait for each other.
class SchemaUpdater {
public:
    // folder: a directory or a resource path such as ":/schema".
    explicit SchemaUpdater(QString folder);

    QStringList Files() const;
    QStringList Pending(PgConnection& db) const;
    // Applies the pending files; returns how many were applied. Throws
    // EPgError (with the file name in the statement) when a file fails.
    int Apply(PgConnection& db) const;
    // The name of the last file recorded, empty for a database without schema.
    QString Version(PgConnection& db) const;

private:
    void EnsureVersionTable(PgConnection& db) const;
    QString folder_;
};
