/*
 * Creates a database when the object is made and drops it when the object goes, both through one
 * administrator's session that stays open in between.
 */
#pragma once

#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>

// A database with no schema at all, as an administrator creates it on a
// central server; dropped afterwards.
class EmptyDatabase {
public:
    // The process id keeps test programs running side by side apart, the counter the objects
    // within one: lwempty_4711_0, then lwempty_4711_1.
    EmptyDatabase() : name_(QStringLiteral("lwempty_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter_++))
    {
        admin_.Open(TestDatabase::ServerParams());
        admin_.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name_)));
    }
    ~EmptyDatabase()
    {
        // FORCE ends sessions still connected, which would otherwise block the drop; no exception
        // may leave a destructor.
        try {
            admin_.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(name_)));
        } catch (...) {
        }
    }
    PgParams Params(const QString& user = QString()) const
    {
        PgParams p = TestDatabase::ServerParams(name_);
        if (!user.isEmpty())
            p[QStringLiteral("user")] = user;
        return p;
    }
    PgConnection& Admin() { return admin_; }

private:
    static inline int counter_ = 0;
    QString name_;
    PgConnection admin_;
};
