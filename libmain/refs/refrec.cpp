/*
 * Fixes the table and key column, leaving callers only the database.
 */
#include "libmain/refs/refrec.h"

TRefRec::TRefRec(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("reference"), QStringLiteral("code"), QStringLiteral("code"))
{}
