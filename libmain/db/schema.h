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

// On the private local server the user is the server's superuser, and nobody
// else could register him: when UsrList has no row for the login (deleted or
// not), it is added as an administrator with user code 1 (the next free code
// when 1 is taken). When he is the database's first user, the schema's
// first-start steps (LwFirstStart) make what a new database holds for him,
// as of the program's Today() (the payroll's first month is its month);
// the other users of a central server are set up by its administrator. True
// when a row was added. His short name, which the programs show and grant
// places by, is shortName (cut to 8 characters), or the login's first 8
// characters when none is given.
bool RegisterFirstUser(PgConnection& db, const QString& login, const QString& shortName = QString());

class TLwDatabase;
// Brings the connected database up to the program's schema. Nothing to do:
// true. Files pending and the login an administrator: they are applied (on a
// database that had no schema yet, the login becomes its first user) and the
// connection is opened again, so that its identity and rights see the new
// tables. Files pending for any other login: the message says so, false.
// A failing file throws (EPgError).
bool UpgradeDatabase(TLwDatabase& db);
