#pragma once

#include "platform/pg/pgconnection.h"

#include <QString>

// The suite's schema, carried inside the program.
QString SchemaFolder();
// Creates or upgrades the database on the connection to the current schema;
// returns how many schema files were applied.
int PrepareDatabase(PgConnection& db);

// The name of the database on the private local server of a user.
inline constexpr const char* kDefaultDatabaseName = "lwsuite";
// Makes sure the private local server runs and holds an up-to-date database;
// returns the parameters to connect to it.
PgParams EnsureDefaultDatabase();
