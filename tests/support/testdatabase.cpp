#include "tests/support/testdatabase.h"
#include "tests/support/testpaths.h"

#include "platform/exception.h"
#include "platform/pg/pgerror.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <mutex>

namespace {

QAtomicInt g_counter;
// The server's SQLSTATE of a database that exists already.
const char* const kDuplicateDatabase = "42P04";

QSettings& Info()
{
    static QSettings* info = [] {
        QString path = QString::fromLocal8Bit(qgetenv("LW_TEST_SERVER_INFO"));
        if (path.isEmpty())
            path = TestServerInfoFile();
        if (path.isEmpty() || !QFileInfo::exists(path))
            throw Exception(QStringLiteral("The test database server is not running (LW_TEST_SERVER_INFO='%1'); "
                                           "run the tests through ctest")
                                .arg(path));
        return new QSettings(path, QSettings::IniFormat);
    }();
    return *info;
}

// Runs a statement on the server's maintenance database over the process's
// one connection to it. A process runs many database tests one after
// another; a connection of their own to create and to drop each database
// would start two server processes more per test, which on this kind of
// machine cost more processor time than the copy of the database itself.
void Administer(const QString& sql)
{
    static std::mutex mutex;
    static PgConnection* admin = new PgConnection; // lives as long as the process
    const std::lock_guard lock(mutex);
    if (!admin->IsOpen() || admin->IsBroken()) {
        admin->Close();
        admin->Open(TestDatabase::ServerParams());
    }
    try {
        admin->Exec(sql);
    } catch (const Exception&) {
        // A test that ended the server's other sessions ended this one too:
        // it is known only once a statement fails on it.
        if (!admin->IsBroken())
            throw;
        admin->Close();
        admin->Open(TestDatabase::ServerParams());
        admin->Exec(sql);
    }
}

} // namespace

PgParams TestDatabase::ServerParams(const QString& database)
{
    QSettings& s = Info();
    return PgParams{{QStringLiteral("host"), s.value(QStringLiteral("host")).toString()},
                    {QStringLiteral("port"), s.value(QStringLiteral("port")).toString()},
                    {QStringLiteral("user"), s.value(QStringLiteral("user")).toString()},
                    {QStringLiteral("dbname"), database},
                    {QStringLiteral("connect_timeout"), QStringLiteral("10")}};
}

TestDatabase::TestDatabase(const QString& joined)
{
    if (!joined.isEmpty()) {
        name_ = joined;
        owned_ = false;
        return;
    }
    name_ = QStringLiteral("lwt_%1_%2").arg(QCoreApplication::applicationPid()).arg(g_counter.fetchAndAddOrdered(1));
    // The template's files are copied as they are: the server's default
    // copies them page by page through its write-ahead log, some 11 MB of
    // log for every test, and takes twice to three times as long.
    // It belongs to the schema's owner (lw_owner), as every database of the
    // suite.
    const QString create =
        QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER lw_owner STRATEGY FILE_COPY")
            .arg(PgQuoteIdent(name_), PgQuoteIdent(Info().value(QStringLiteral("template")).toString()));
    try {
        Administer(create);
    } catch (const EPgError& e) {
        // A database of this name is left only by a process of the same
        // number that ended before it dropped its own.
        if (e.SqlState() != QLatin1String(kDuplicateDatabase))
            throw;
        Administer(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(PgQuoteIdent(name_)));
        Administer(create);
    }
}

TestDatabase::~TestDatabase()
{
    connection_.reset();
    if (!owned_)
        return;
    try {
        // The server refuses to drop a database while a session is still in
        // it, and even WITH (FORCE) it then looks again only after a tenth of
        // a second: the sessions a test has just closed are still ending
        // then, and one drop in three paid that pause. So the sessions left
        // are ended here and their end awaited in steps of a millisecond
        // (at most five seconds); the drop then finds the database empty.
        Administer(QStringLiteral("DO $$ DECLARE deadline timestamptz := clock_timestamp() + interval '5 s'; BEGIN"
                                  " PERFORM pg_terminate_backend(pid) FROM pg_stat_activity"
                                  " WHERE datname = %1 AND pid <> pg_backend_pid();"
                                  " LOOP PERFORM pg_stat_clear_snapshot();"
                                  " EXIT WHEN NOT EXISTS (SELECT FROM pg_stat_activity WHERE datname = %1)"
                                  " OR clock_timestamp() > deadline;"
                                  " PERFORM pg_sleep(0.001); END LOOP; END $$")
                       .arg(PgQuoteLiteral(name_)));
        Administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(name_)));
    } catch (...) {
        // The server is stopped after the run anyway, and its folder removed.
    }
}

PgParams TestDatabase::Params() const
{
    return ServerParams(name_);
}

PgParams TestDatabase::NetworkParams(const QString& user, const QString& password) const
{
    QSettings& s = Info();
    return PgParams{{QStringLiteral("host"), s.value(QStringLiteral("networkhost")).toString()},
                    {QStringLiteral("port"), s.value(QStringLiteral("port")).toString()},
                    {QStringLiteral("user"), user},
                    {QStringLiteral("password"), password},
                    {QStringLiteral("dbname"), name_},
                    {QStringLiteral("connect_timeout"), QStringLiteral("10")}};
}

PgConnection& TestDatabase::Connection()
{
    if (!connection_) {
        connection_ = std::make_unique<PgConnection>();
        connection_->Open(Params());
    }
    return *connection_;
}
