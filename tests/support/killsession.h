#pragma once

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <gtest/gtest.h>

// Ends the server process pid from admin's session, as a killed program or
// a dropped network would, and waits (up to five seconds) until it is gone.
// The kill must land: a kill that found no process tests nothing, so the
// test fails here. True when it landed.
inline bool KillSession(PgConnection& admin, int pid)
{
    const PgResult r = admin.ExecParams(QStringLiteral("SELECT pg_terminate_backend($1, 5000)"), {pid});
    const bool landed = r.RowCount() == 1 && r.TextAt(0, 0) == QLatin1String("t");
    EXPECT_TRUE(landed) << "the kill of server process " << pid << " did not land";
    return landed;
}
