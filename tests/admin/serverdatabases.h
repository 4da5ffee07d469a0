#pragma once

#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QStringList>

#include <memory>

// The test server's maintenance connection, opened on first use, and the
// databases a test made on it besides its own, dropped when it goes.
class ServerDatabases {
public:
    ~ServerDatabases()
    {
        for (const QString& name : made_)
            try {
                Admin().Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(name)));
            } catch (...) {
            }
    }
    PgConnection& Admin()
    {
        if (!admin_) {
            admin_ = std::make_unique<PgConnection>();
            admin_->Open(TestDatabase::ServerParams());
        }
        return *admin_;
    }
    // Takes the name to drop at the end; answers it.
    const QString& Made(const QString& name) { return made_.append(name), made_.last(); }
    bool Exists(const QString& name)
    {
        return Admin()
                   .ExecParams(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = $1"), {name})
                   .ValueAt(0, 0)
                   .toInt()
               == 1;
    }

private:
    QStringList made_;
    std::unique_ptr<PgConnection> admin_;
};
