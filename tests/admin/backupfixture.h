#pragma once

#include "admin/backup.h"

#include "tests/admin/serverdatabases.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// A payroll database of three months, its backups in a temporary folder,
// and the plain text of a whole database as the server's own dump tool
// writes it: two databases with the same text hold the same schema, rows and
// sequence positions.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db_.Connection().ExecBatch(
            QStringLiteral("INSERT INTO ZpEmp (TabNum, Fio, BegDate) VALUES ('1', 'Иванов И.И.', '2024-01-09'),"
                           " ('2', 'O''Brien \\ ; -- Пётр', '2024-01-10'), ('3', 'Сидорова А.А.', '2024-02-01');"
                           "INSERT INTO ZpRez (NuCode, EmpCode, CalcMY, RepMY, Rez, UserName)"
                           " SELECT 1 + n % 5, e.KeyEmp, m, m, 1234567.89 + n, 'бухгалтер'"
                           " FROM ZpEmp e, generate_series(1, 40) n,"
                           " unnest(ARRAY['2024-01-01','2024-02-01','2024-03-01']::date[]) m;"));
        db_.Connection().Close();
        file_ = dir_.filePath(QStringLiteral("Payroll240315.bak"));
    }
    PgConnection& Admin() { return server_.Admin(); }
    static PgParams Server() { return TestDatabase::ServerParams(); }
    QString Dump(const QString& database)
    {
        PgParams params = Server();
        params[QStringLiteral("application_name")] = QString::fromLatin1(kHelperName);
        QProcess dump;
        dump.start(PgToolPath(QStringLiteral("pg_dump")),
                   {QStringLiteral("--dbname=") + ToolConnInfo(params, database)});
        EXPECT_TRUE(dump.waitForFinished(-1));
        AwaitGone(database);
        EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().constData();
        QStringList lines;
        // The header names the tool's version; newer tools add a random key
        // that fences the script: neither is the database's.
        for (const QString& line : QString::fromUtf8(dump.readAllStandardOutput()).split(u'\n'))
            if (!line.startsWith(QLatin1String("\\restrict")) && !line.startsWith(QLatin1String("\\unrestrict"))
                && !line.startsWith(QLatin1String("-- Dumped")))
                lines << line;
        return lines.join(u'\n');
    }
    void Exec(const QString& database, const QString& sql)
    {
        PgParams params = Server();
        params[QStringLiteral("dbname")] = database;
        params[QStringLiteral("application_name")] = QString::fromLatin1(kHelperName);
        PgConnection c;
        c.Open(params);
        c.ExecBatch(sql);
        c.Close();
        AwaitGone(database);
    }
    // The server ends a session's process a moment after its client has
    // gone: a restore that follows the test's own dump or statement must
    // not find it still there. Waits until the test's helper sessions have
    // left the database (at most 10 s, a server that hangs).
    void AwaitGone(const QString& database)
    {
        AwaitSessionsGone(database, QStringLiteral("application_name"), QString::fromLatin1(kHelperName));
    }
    // The same for the sessions of a login.
    void AwaitLoginGone(const QString& database, const QString& login)
    {
        AwaitSessionsGone(database, QStringLiteral("usename"), login);
    }
    // Waits until no session of the database has the value in the column of
    // the server's list of sessions (at most 10 s, a server that hangs).
    void AwaitSessionsGone(const QString& database, const QString& column, const QString& value)
    {
        const QDeadlineTimer deadline(10000);
        while (Admin().ExecParams(QStringLiteral("SELECT count(*)::int FROM pg_stat_activity"
                                                 " WHERE datname = $1 AND %1 = $2")
                                      .arg(column),
                                  {database, value})
                       .ValueAt(0, 0)
                       .toInt()
                   > 0
               && !deadline.hasExpired())
            QThread::msleep(10);
    }
    static constexpr const char* kHelperName = "lw_backup_test_helper";
    QString Scalar(const QString& database, const QString& sql)
    {
        PgParams params = Server();
        params[QStringLiteral("dbname")] = database;
        PgConnection c;
        c.Open(params);
        return c.Exec(sql).TextAt(0, 0);
    }
    // Databases a restore left behind under its working names: those whose
    // restoring session has ended (other test processes restore meanwhile).
    int Leftovers(bool withRunning = false)
    {
        return Admin()
            .Exec(QStringLiteral(
                      "SELECT count(*) FROM pg_database WHERE (datname LIKE 'lw\\_restore\\_%' "
                      "OR datname LIKE 'lw\\_replaced\\_%') AND (%1 OR NOT substring(datname from '[0-9]+$')::int "
                      "IN (SELECT pid FROM pg_stat_activity))")
                      .arg(withRunning ? QStringLiteral("true") : QStringLiteral("false")))
            .ValueAt(0, 0)
            .toInt();
    }
    // A new empty database of this test.
    QString EmptyDatabase(const QString& name)
    {
        server_.Made(name);
        Admin().Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name)));
        return name;
    }
    bool Restore(const QString& database, TRestoreSteps steps = {})
    {
        return RestoreDatabase(Server(), database, file_, false, steps);
    }
    void ChangeEverything()
    {
        Exec(db_.Name(), QStringLiteral("UPDATE ZpRez SET Rez = 0 WHERE CalcMY = '2024-02-01';"
                                        "DELETE FROM ZpEmp WHERE TabNum = '3';"
                                        "INSERT INTO ZpEmp (TabNum, Fio) VALUES ('4', 'Новый');"
                                        "CREATE TABLE Extra (x int)"));
    }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
    QTemporaryDir dir_;
    QString file_;
    ServerDatabases server_;
};

// The administrator of the organisation's server: a member of lw_admins and
// of the schema owner's role who may create databases, and no superuser.
// The database he backs up was laid out by the schema's owner and holds rows
// of every kind the guards hide from clerks: places of three branches, other
// users' messages.
class AdministratorBackupTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        Admin().Exec(QStringLiteral("GRANT lw_admins, lw_owner TO %1").arg(PgQuoteIdent(adminLogin_.Name())));
        Exec(db_.Name(), QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES"
                                        " (1, '01', 'Центр', 1), (5, '05', 'Дзержинка', 5), (101, '101', 'Бар', 101);"
                                        "INSERT INTO LwMessages (Sender, UserID, Subject, Message) VALUES"
                                        " (7001, 7002, 'Отпуск', 'Подпишите заявление');"
                                        "INSERT INTO PlMessages (SrcUsrCode, DstUsrCode) VALUES (7001, 7002)"));
    }
    PgParams AsAdministrator(const TestRole& login) const
    {
        PgParams params = Server();
        params[QStringLiteral("user")] = login.Name();
        return params;
    }
    // His backup of the source into file_; answers the file's bytes.
    QByteArray HisBackup()
    {
        EXPECT_TRUE(BackupDatabase(AsAdministrator(adminLogin_), db_.Name(), file_, false));
        QFile archive(file_);
        EXPECT_TRUE(archive.open(QIODevice::ReadOnly));
        return archive.readAll();
    }
    // A database the administrator makes himself, as "Базы данных" →
    // "Добавить" does.
    QString HisDatabase(const TestRole& login, const QString& name)
    {
        PgParams params = AsAdministrator(login);
        params[QStringLiteral("dbname")] = QStringLiteral("postgres");
        PgConnection his;
        his.Open(params);
        his.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(adminMade_.Made(name))));
        return name;
    }
    // Every table of the database, by name, with its rows as the server
    // reads them (in one order): two databases with the same map hold the
    // same rows. Read as the superuser, whom no guard hides a row from.
    QMap<QString, QString> Rows(const QString& database)
    {
        PgParams params = Server();
        params[QStringLiteral("dbname")] = database;
        PgConnection c;
        c.Open(params);
        const PgResult tables = c.Exec(QStringLiteral(
            "SELECT quote_ident(tablename) FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename"));
        QMap<QString, QString> rows;
        for (int t = 0; t < tables.RowCount(); ++t) {
            const QString table = tables.TextAt(t, 0);
            const PgResult r = c.Exec(QStringLiteral("SELECT count(*), md5(COALESCE(string_agg(x::text, '|' ORDER BY "
                                                     "x::text COLLATE \"C\"), '')) FROM %1 x")
                                          .arg(table));
            rows[table] = r.TextAt(0, 0) + u' ' + r.TextAt(0, 1);
        }
        return rows;
    }
    // The tables of the database an administrator other than the one who
    // restored it could not read.
    QString UnreadableByAdministrators(const QString& database)
    {
        return Scalar(database, QStringLiteral("SELECT COALESCE(string_agg(tablename, ','), '') FROM pg_tables "
                                               "WHERE schemaname = 'public' AND NOT has_table_privilege("
                                               "'lw_admins', format('%I.%I', schemaname, tablename), 'SELECT')"));
    }

    TestRole adminLogin_{Admin(), QStringLiteral("lwt_bkadm"), QStringLiteral("LOGIN CREATEDB")};
    // Dropped before the logins that own them.
    ServerDatabases adminMade_;
};
