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
    // His login, which no refusal shows the others.
    QString Login() const { return login_.Name(); }
    // His program, registered at the workstation, takes the record as it
    // does when he opens its card for a change (whatever name it gives, the
    // server records the one it knows him by): true when it took it.
    bool OpensForChange(const QString& table, const QString& key, const QString& workstation)
    {
        connection_.ExecParams(QStringLiteral("SELECT LwRegisterSession('1', localtimestamp, $1)"), {workstation});
        return connection_
                   .ExecParams(QStringLiteral("SELECT IsLock FROM LwLockDoc($1, $2, '', 1, 'clerk', 'x')"),
                               {table, key})
                   .TextAt(0, 0)
                   .toInt()
               == 0;
    }

private:
    TestRole login_;
    PgConnection connection_;
};
