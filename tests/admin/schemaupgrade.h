#pragma once

#include "platform/pg/pgconnection.h"
#include "platform/schemaupdater.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

// A database made by an older version, brought up to date: the schema file
// (its name) runs again on the test's database as an upgrade runs it, and
// so does the later file that an older database lacks as well and whose
// functions the older file would otherwise leave in their old form: the
// schema's owner and the role maker's part (1000_).
inline void UpgradeFrom(PgConnection& db, const QString& file)
{
    const QString owner = QStringLiteral("1000_security_schemaowner.sql");
    db.ExecParams(QStringLiteral("DELETE FROM LwSchemaVersion WHERE FileName IN ($1, $2)"), {file, owner});
    EXPECT_EQ(SchemaUpdater(TestSchemaSourceDir()).Apply(db), file == owner ? 1 : 2);
}
