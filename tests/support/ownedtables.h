#pragma once

#include <QString>

// The statements that make a test's own tables, followed by handing every
// object of the schema to its owner: a guard or a code replacement runs as
// that owner and reaches only what it owns, as it reaches the tables a
// schema file made.
inline QString TablesOwnedAsSchemaFileTables(const QString& statements)
{
    return statements + QStringLiteral(";SELECT LwOwnSchemaObjects();");
}
