#pragma once

#include "platform/pg/pgconnection.h"

#include <QString>

// The roles of the suite on a server and the role maker's functions of its
// databases, which only the server's superuser makes (schema/server/): the
// schema's owner (lw_owner) holds no login, and the role that makes logins
// (lw_rolemaker) is no login's.

// The role that owns the suite's databases and every object of them.
inline constexpr const char* kSchemaOwnerRole = "lw_owner";
// The suite's template database: new and restored databases are made from
// it and so carry the role maker's functions.
inline constexpr const char* kSuiteTemplate = "lw_base";
// The schema of the role maker's functions in each database.
inline constexpr const char* kRoleMakerSchema = "lw_roles";

// Whether the connection's login is the server's superuser.
bool IsServerSuperuser(PgConnection& db);
// Makes or brings in step the suite's roles of the server. Superuser only.
void InstallSuiteRoles(PgConnection& db);
// Makes or brings in step the role maker's functions in the connection's
// database. Superuser only.
void InstallRoleMaker(PgConnection& db);
// Whether the connection's database holds the role maker's functions.
bool HasRoleMaker(PgConnection& db);
// Makes the suite's template database on the server of the superuser's
// connection when it has none, with the role maker's functions, or brings
// those in step.
void EnsureSuiteTemplate(PgConnection& super);
