/*
 * Gives the registry file tests one known registry in a fresh database, a temporary folder to
 * write into, and readers for what a save leaves behind: the bytes of the file, the save count and
 * the log entries. RunTool starts an outside program, so that a file can be checked by a parser
 * other than the project's own.
 */
#pragma once

#include "tests/payroll/paydatabase.h"
#include "tests/support/testpaths.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// Runs a reader we did not write; its standard output (and errors).
inline QString RunTool(const QString& program, const QStringList& args)
{
    QProcess process;
    // waitForFinished returns false for a program that could not be started as well as for one
    // still running after 60 seconds, so both give the same marker text.
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(process.readAllStandardOutput()) + QString::fromUtf8(process.readAllStandardError());
}

// One small registry, number 7 of 05.03.2012, closed: Иванов (account
// 4081781000000001, 1500), Петров (no account, 300), Сидоров (account
// 4081781000000002, 250.5); the one bank of the database, with its
// salary agreement; a folder for the files.
class RegistryFixture : public PayrollDatabaseTest {
protected:
    static constexpr int kRegistry = 7;

    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // SavesCount is left NULL, as for a registry never saved. The second bank is marked
        // deleted.
        Exec(QStringLiteral(
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Account, Podr, MainSpr, MainCode) VALUES"
            " (1, '12', 'Иванов Иван Иванович', '4081781000000001', 10, 2, 501),"
            " (2, '3', 'Петров Петр Петрович', NULL, 11, 2, 502),"
            " (3, '31', 'Сидоров Сидор Сидорович', '4081781000000002', 10, 2, 503);"
            "INSERT INTO ZpBank (ID, Shifr, Name, RegNum, RegDate, Del) VALUES"
            " (1, '044525225', 'Банк', 'Д-15', '2011-01-20', 0), (2, '1', 'Закрытый', '', NULL, 1);"
            "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, PPNum, PPDate, IsClosed, SavesCount) VALUES"
            " (7, '7', '2012-03-05', '118', '2012-03-06', 1, NULL);"
            "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES"
            " (7, 1, 1500), (7, 2, 300), (7, 3, 250.5)"));
    }

    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    static QByteArray ReadBytes(const QString& path)
    {
        // A file that cannot be opened reads as empty, the same as a file with nothing in it.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Golden(const QString& name)
    {
        // Found from the source folder, so the working directory of the test run does not matter.
        return ReadBytes(TestSourceDir() + QStringLiteral("/tests/payroll/sheets/registryfiles/golden/") + name);
    }
    int SavesCount()
    {
        // COALESCE turns the NULL of a registry never saved into 0.
        return Scalar(QStringLiteral("SELECT COALESCE(SavesCount,0) FROM ZpBankExportHdr WHERE Id=7")).toInt();
    }
    int LogRows()
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM LwEventLog WHERE LogID='Сохранение реестра'")).toInt();
    }

    QTemporaryDir dir_;
};
