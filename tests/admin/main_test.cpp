/*
 * Installs the built program into a temporary folder, takes the backup command out of the
 * documentation and runs it through the shell, then checks the exit status, the log and the
 * archive. The fixture prepares the installation, the alias file and the folders, and its helpers
 * turn the documented line into one that writes inside the temporary folder. One test follows a
 * good run to an archive that can be read back, the other a run whose backup folder does not
 * exist. Changes to the documented line, the log wording or the install rule therefore show up
 * here.
 */
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The nightly backup as the administrator sets it up from docs/gatehouse.md:
// the program installed by the build's install rule, the alias in the
// account's settings, and the documented cron line run as cron runs it,
// through the shell with HOME and PATH alone in the environment (no
// display, no Qt variable, no PGUSER).
class NightlyBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each ASSERT here is fatal, and gtest skips the test body after a fatal failure in SetUp,
        // so no command runs on a half-made installation.
        ASSERT_TRUE(dir_.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("cmake"),
                      {QStringLiteral("--install"), TestBuildDir(), QStringLiteral("--component"),
                       QStringLiteral("gatehouse"), QStringLiteral("--prefix"), Prefix()});
        // -1 waits without a limit; false then means that cmake could not be started. With the
        // channels merged, readAll() below also carries its error output.
        ASSERT_TRUE(install.waitForFinished(-1));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().constData();
        ASSERT_TRUE(QFileInfo(Prefix() + QStringLiteral("/bin/gatehouse")).isExecutable());

        const QString settings = Home() + QStringLiteral("/.config/lwsuite");
        ASSERT_TRUE(QDir().mkpath(settings));
        QFile aliases(settings + QStringLiteral("/Aliases.ini"));
        ASSERT_TRUE(aliases.open(QIODevice::WriteOnly));
        QByteArray section = "[Default]\n";
        const PgParams params = db_.Params();
        // Copies the connection parameters as key=value lines under [Default], leaving out the
        // password. The run has to log in with what this file and the two environment variables
        // give it.
        for (auto it = params.begin(); it != params.end(); ++it)
            if (it.key() != QLatin1String("password"))
                section += (it.key() + u'=' + it.value() + u'\n').toUtf8();
        aliases.write(section);
        aliases.close();
        // The folders must be there before the command runs: the program ends with an error when
        // its backup folder is missing, as the second test shows.
        for (const char* folder : {"srv", "archive", "log"})
            ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromLatin1(folder)));
    }
    QString Prefix() const { return dir_.filePath(QStringLiteral("usr")); }
    QString Home() const { return dir_.filePath(QStringLiteral("home")); }
    QString Folder(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString Log() const { return Folder("log") + QStringLiteral("/gatehouse-backup.log"); }

    // The command of the cron line the document gives, its folders and log
    // moved into the test's own.
    QString DocumentedCommand()
    {
        QFile doc(TestSourceDir() + QStringLiteral("/docs/gatehouse.md"));
        EXPECT_TRUE(doc.open(QIODevice::ReadOnly));
        // Looks for a line indented by four spaces with a numeric minute and hour and three stars,
        // and captures from "gatehouse" to the end of the line. From "    5 1 * * * gatehouse x"
        // it takes "gatehouse x". MultilineOption lets ^ and $ match at each line; without it they
        // would hold only for the whole document. The first such line is used.
        static const QRegularExpression cronLine(QStringLiteral("^    [0-9]+ [0-9]+ \\* \\* \\* (gatehouse .*)$"),
                                                 QRegularExpression::MultilineOption);
        const QRegularExpressionMatch line = cronLine.match(QString::fromUtf8(doc.readAll()));
        EXPECT_TRUE(line.hasMatch()) << "docs/gatehouse.md names no cron line";
        QString command = line.captured(1);
        const struct {
            const char* documented;
            QString here;
        } moves[] = {{"/srv/backup", Folder("srv")},
                     {"/mnt/archive", Folder("archive")},
                     {"/var/log/gatehouse-backup.log", Log()}};
        for (const auto& move : moves) {
            // Checks that the documented path occurs before it is replaced, so a folder changed in
            // the document is reported and does not slip through unmoved.
            EXPECT_TRUE(command.contains(QString::fromLatin1(move.documented))) << command.toStdString();
            command.replace(QString::fromLatin1(move.documented), move.here);
        }
        return command;
    }
    // Runs the command as cron does; answers its exit status.
    int RunAsCron(const QString& command)
    {
        QProcess cron;
        // Starts empty, and once set it replaces the test's own environment entirely. The
        // installed bin folder comes first in PATH, so the bare name "gatehouse" resolves to the
        // program installed by SetUp.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), Home());
        env.insert(QStringLiteral("PATH"), Prefix() + QStringLiteral("/bin:/usr/bin:/bin"));
        cron.setProcessEnvironment(env);
        cron.setWorkingDirectory(Home());
        cron.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        EXPECT_TRUE(cron.waitForFinished(-1));
        EXPECT_EQ(cron.exitStatus(), QProcess::NormalExit);
        return cron.exitCode();
    }
    // The log's lines without their time, each checked to carry one.
    QStringList LogSteps()
    {
        QFile log(Log());
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        // The stamp is a date of two, two and four digits, a space and eight characters of time;
        // group 1 is the text after it. A line without a stamp fails the check but is kept whole,
        // so it still appears in the comparison.
        static const QRegularExpression stamped(QStringLiteral("^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4} [0-9:]{8} (.+)$"));
        QStringList steps;
        for (const QString& line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = stamped.match(line);
            EXPECT_TRUE(m.hasMatch()) << "not a step: " << line.toStdString();
            steps << (m.hasMatch() ? m.captured(1) : line);
        }
        return steps;
    }

    // gtest builds a new fixture for each test, so both start with an empty log and archive. The
    // checks rely on that, as they compare the whole log and count all archived files.
    TestDatabase db_;
    QTemporaryDir dir_;
};

TEST_F(NightlyBackup, the_documented_cron_line_packs_the_days_copy_with_no_display_and_logs_each_step_once)
{
    const QString command = DocumentedCommand();
    ASSERT_EQ(RunAsCron(command), 0) << LogSteps().join(u'\n').toStdString();

    // The copy is named after the database and the day of the run.
    const QStringList archived = QDir(Folder("archive")).entryList(QDir::Files);
    ASSERT_EQ(archived.size(), 1);
    // The database name is escaped because it goes into a pattern; six digits must follow it
    // before ".zip".
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^%1[0-9]{6}\\.zip$").arg(QRegularExpression::escape(db_.Name())))
                    .match(archived.first())
                    .hasMatch())
        << archived.first().toStdString();
    // completeBaseName() cuts at the last dot only, so a dot in the database name would survive.
    const QString name = QFileInfo(archived.first()).completeBaseName();
    const QString bak = Folder("srv") + u'/' + name + QStringLiteral(".bak");
    const QString zip = Folder("archive") + u'/' + name + QStringLiteral(".zip");
    // Compares the whole list, so a missing, repeated or misplaced step fails. The order matters:
    // the .bak is deleted only after it has been packed.
    EXPECT_EQ(LogSteps(),
              (QStringList{QStringLiteral("Сохраняем %1 на %2").arg(db_.Name(), bak),
                           QStringLiteral("Сохранили %1 на %2").arg(db_.Name(), bak),
                           QStringLiteral("Пакуем %1 в %2").arg(bak, zip),
                           QStringLiteral("Запаковали %1 в %2").arg(bak, zip), QStringLiteral("Удаляем %1").arg(bak),
                           QStringLiteral("Удалили %1").arg(bak), QStringLiteral("Сохранение успешно закончено")}));
    EXPECT_TRUE(QDir(Folder("srv")).entryList(QDir::Files).isEmpty());
    // Masks out the owner's bits; nothing may be left, so the group and others can neither read
    // nor write the archive.
    EXPECT_EQ(QFile(zip).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // Python's zip module lists the one copy; the server's restore tool
    // reads it.
    QProcess unpack;
    // Unpacks into the folder the program has just emptied, so this has to come after the check
    // above. It puts the .bak back at the path held in bak, where pg_restore then reads it.
    unpack.start(QStringLiteral("python3"), {QStringLiteral("-c"),
                                             QStringLiteral("import sys, zipfile\n"
                                                            "z = zipfile.ZipFile(sys.argv[1])\n"
                                                            "print(','.join(z.namelist()))\n"
                                                            "z.extractall(sys.argv[2])\n"),
                                             zip, Folder("srv")});
    ASSERT_TRUE(unpack.waitForFinished(-1));
    ASSERT_EQ(unpack.exitCode(), 0) << unpack.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(unpack.readAllStandardOutput()).trimmed(), name + QStringLiteral(".bak"));
    QProcess list;
    // --list prints the table of contents from the file alone, without a database. An entry for
    // the data of zpemp shows that the copy holds rows and not only table definitions.
    list.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), bak});
    ASSERT_TRUE(list.waitForFinished(-1));
    EXPECT_EQ(list.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(QStringLiteral("TABLE DATA public zpemp")));
}

TEST_F(NightlyBackup, a_cron_run_that_cannot_back_up_ends_with_one_and_says_why_in_the_logs_last_line)
{
    const QString missing = Folder("srv") + QStringLiteral("/нет такой");
    QString command = DocumentedCommand();
    // Replaces the folder already moved by DocumentedCommand, so the order of these two lines
    // matters. The new name has a space, and the message expected below must show the path whole.
    command.replace(Folder("srv"), missing);
    EXPECT_EQ(RunAsCron(command), 1);
    const QStringList steps = LogSteps();
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), QStringLiteral("Папки %1 - не существует!").arg(missing))
        << steps.join(u'\n').toStdString();
    // A failed run must leave no archive that could pass for a copy.
    EXPECT_TRUE(QDir(Folder("archive")).entryList(QDir::Files).isEmpty());
}

} // namespace
