#pragma once

#include "platform/pg/pgconnection.h"
#include "tests/support/testrole.h"

#include <QVariant>

// Another user holding documents: a login of his own, known to the users'
// book under the name the others are shown, who sees every branch, with a
// session of his own on the test's database. The server records his locks
// under that name, whatever any caller writes.
class DocHolder {
public:
    DocHolder(PgConnection& admin, const PgParams& params, const QString& name)
        : login_(admin, QStringLiteral("holder"))
    {
        const int code = admin
                             .ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, Comm) "
                                                        "SELECT GREATEST(9000, COALESCE(MAX(UsrCode), 0) + 1), $1, $2 "
                                                        "FROM UsrList RETURNING UsrCode"),
                                         {login_.Name(), name})
                             .TextAt(0, 0)
                             .toInt();
        admin.ExecParams(QStringLiteral("INSERT INTO CouHdrRights (UsrCode, Kind) VALUES ($1, 2)"), {code});
        PgParams own = params;
        own[QStringLiteral("user")] = login_.Name();
        connection_.Open(own);
    }
    ~DocHolder() { connection_.Close(); }
    DocHolder(const DocHolder&) = delete;
    DocHolder& operator=(const DocHolder&) = delete;

    PgConnection& Connection() { return connection_; }
    const QString& Login() const { return login_.Name(); }
    // He administers the database: he locks what no clerk's guard lets him
    // see (rows of another database, the rights' cards).
    void BecomeAdministrator(PgConnection& admin)
    {
        admin.Exec(QStringLiteral("GRANT lw_admins TO ") + PgQuoteIdent(login_.Name()));
    }
    // He quits his program: his locks go with his session.
    void Close() { connection_.Close(); }

    // Takes (lock 1) or only asks after (lock 0) the document from his
    // workstation: the row LwLockDoc answers (IsLock, UsrID, ArmID,
    // LockDate).
    PgResult Lock(const QString& table, const QString& key, const QString& workstation,
                  const QString& description = QString(), int lock = 1)
    {
        return connection_.ExecParams(
            QStringLiteral("SELECT IsLock, UsrID, ArmID, LockDate FROM LwLockDoc($1, $2, $3, $4, '', $5)"),
            {table, key, description, lock, workstation});
    }

private:
    TestRole login_;
    PgConnection connection_;
};
