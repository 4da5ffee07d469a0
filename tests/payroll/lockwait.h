#pragma once

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QThread>

// Waits (ten seconds at most, so that a statement that never waits fails the
// test instead of hanging it) until the server process waits for a lock.
inline void WaitUntilBlocked(PgConnection& watcher, int pid)
{
    for (int i = 0; i < 1000
                    && watcher.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted"
                                                   " AND pid=%1")
                                        .arg(pid))
                               .TextAt(0, 0)
                           == QStringLiteral("0");
         ++i)
        QThread::msleep(10);
}
