#pragma once

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"

#include <QString>

#include <optional>

// Runs the statement in a transaction of its own and takes back what it
// did: the server's refusal as "SQLSTATE: message", or none when it ran.
inline std::optional<QString> RefusalOf(PgConnection& c, const QString& sql)
{
    c.Exec(QStringLiteral("BEGIN"));
    std::optional<QString> refused;
    try {
        c.Exec(sql);
    } catch (const EPgError& e) {
        refused = e.SqlState() + QStringLiteral(": ") + e.Primary();
    }
    c.Exec(QStringLiteral("ROLLBACK"));
    return refused;
}
