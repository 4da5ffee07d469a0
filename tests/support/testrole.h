#pragma once

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QString>

// A server role for one test: roles are server-wide, so each gets a unique
// name (prefix, process id, counter) and is dropped when the object goes.
class TestRole {
public:
    TestRole(PgConnection& admin, const QString& prefix, const QString& options = QStringLiteral("LOGIN"))
        : admin_(admin),
          name_(QStringLiteral("%1_%2_%3")
                    .arg(prefix)
                    .arg(QCoreApplication::applicationPid())
                    .arg(Counter().fetchAndAddOrdered(1)))
    {
        admin_.Exec(QStringLiteral("CREATE ROLE %1 %2").arg(PgQuoteIdent(name_), options));
        if (options.contains(QStringLiteral("LOGIN")) && !options.contains(QStringLiteral("NOLOGIN")))
            GrantSuiteUsers(admin_, name_);
    }
    // A login gets the tables through the suite's users' role, as LwAddUser
    // gives it; on a server without the schema yet there is none to give.
    static void GrantSuiteUsers(PgConnection& admin, const QString& role)
    {
        admin.Exec(QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'lw_users') THEN "
                                  "EXECUTE format('GRANT lw_users TO %I', %1); END IF; END $$")
                       .arg(PgQuoteLiteral(role)));
    }
    ~TestRole()
    {
        try {
            admin_.Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(PgQuoteIdent(name_)));
        } catch (...) {
        }
    }
    TestRole(const TestRole&) = delete;
    TestRole& operator=(const TestRole&) = delete;

    const QString& Name() const { return name_; }

private:
    static QAtomicInt& Counter()
    {
        static QAtomicInt counter;
        return counter;
    }

    PgConnection& admin_;
    QString name_;
};
