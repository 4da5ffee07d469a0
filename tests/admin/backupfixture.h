#pragma once

#include "admin/backup.h"

#include "tests/admin/serverdatabases.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QProcess>
#include <QTemporaryDir>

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
        QProcess dump;
        dump.start(PgToolPath(QStringLiteral("pg_dump")),
                   {QStringLiteral("--dbname=") + ToolConnInfo(Server(), database)});
        EXPECT_TRUE(dump.waitForFinished(-1));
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
        PgConnection c;
        c.Open(params);
        c.ExecBatch(sql);
    }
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
