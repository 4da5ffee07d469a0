#pragma once

#include "platform/pg/pgconnection.h"

#include <QString>

// A fresh database for one test, cloned from the template that the test run's
// server built from the schema; dropped when the object goes. Throws
// Exception when the test run started no server: database tests never skip.
class TestDatabase {
public:
    // joined: the name of a database another process of the test run made
    // and owns; it is used as it is and left in place.
    explicit TestDatabase(const QString& joined = QString());
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& Name() const { return name_; }
    PgParams Params() const;
    // The database as a user of a central server reaches it: over TCP on
    // the server's network address, with a login and its password.
    PgParams NetworkParams(const QString& user, const QString& password) const;
    // A connection opened on the database, owned by this object.
    PgConnection& Connection();

    // Parameters of the test server's maintenance database.
    static PgParams ServerParams(const QString& database = QStringLiteral("postgres"));

private:
    QString name_;
    bool owned_ = true;
    std::unique_ptr<PgConnection> connection_;
};
