#pragma once

#include "platform/pg/pgconnection.h"
#include "platform/schemaupdater.h"
#include "tests/support/testpaths.h"

#include <gtest/gtest.h>

// A database made by an older version, brought up to date: the schema file
// (its name) runs again on the test's database as an upgrade runs it.
inline void UpgradeFrom(PgConnection& db, const QString& file)
{
    db.ExecParams(QStringLiteral("DELETE FROM LwSchemaVersion WHERE FileName = $1"), {file});
    EXPECT_EQ(SchemaUpdater(TestSchemaSourceDir()).Apply(db), 1);
}
