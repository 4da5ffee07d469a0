#pragma once

#include <QString>
#include <QStringList>

// The lines of a list query followed by its WHERE and ORDER BY clauses,
// those that are not empty.
inline QStringList WithClauses(QStringList lines, const QString& whereClause, const QString& orderClause)
{
    if (!whereClause.isEmpty())
        lines << whereClause;
    if (!orderClause.isEmpty())
        lines << orderClause;
    return lines;
}
