#pragma once

#include "platform/pg/pgconnection.h"
#include "tests/support/testrole.h"

// Another clerk on the server: a login of his own, known to the users' book
// (UsrList) under a short name and his name, with a session of his own on
// the test's database.
class OtherClerk {
public:
    OtherClerk(PgConnection& admin, const PgParams& params, int usrCode, const QString& shortName, const QString& name)
        : login_(admin, QStringLiteral("clerk"))
    {
        admin.ExecParams(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, Comm) VALUES ($1, $2, $3, $4)"),
            {usrCode, login_.Name(), shortName, name});
        PgParams own = params;
        own[QStringLiteral("user")] = login_.Name();
        connection_.Open(own);
    }
    ~OtherClerk() { connection_.Close(); }
    OtherClerk(const OtherClerk&) = delete;
    OtherClerk& operator=(const OtherClerk&) = delete;

    PgConnection& Connection() { return connection_; }

private:
    TestRole login_;
    PgConnection connection_;
};
