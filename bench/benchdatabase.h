#pragma once

// The program's view of a benchmark's test database: a session under name,
// opened over the database's connection parameters and made current.

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "tests/support/testdatabase.h"

#include <QString>

#include <memory>

inline std::unique_ptr<TLwDatabase> OpenBenchDatabase(TestDatabase& db, const QString& name)
{
    auto database = std::make_unique<TLwDatabase>();
    database->SetDatabaseName(name);
    database->ErrOnNoUsr = false;
    database->SetConnectParams(db.Params());
    database->Open();
    SetCurDatabase(database.get());
    return database;
}
