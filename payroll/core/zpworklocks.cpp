#include "payroll/core/zpworklocks.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

QString IniSectionLockKind(const QString& section)
{
    return QStringLiteral("ZpIniFile.") + section;
}

void TakeWorkLock(PgConnection& connection, const QString& kind, qint64 key)
{
    connection.ExecParams(QStringLiteral("SELECT LwWorkLock($1, $2::bigint)"), {kind, key});
}

void TakeWorkLockOfText(PgConnection& connection, const QString& kind, const QString& text)
{
    connection.ExecParams(QStringLiteral("SELECT LwWorkLock($1, hashtext($2))"), {kind, text});
}

QString TryTakeWorkLock(PgConnection& connection, const QString& kind, qint64 key)
{
    const PgResult r = connection.ExecParams(QStringLiteral("SELECT LwWorkLock($1, $2::bigint, true)"), {kind, key});
    return r.IsNullAt(0, 0) ? QString() : r.TextAt(0, 0);
}
