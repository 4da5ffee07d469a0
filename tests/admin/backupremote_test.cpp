/*
 * Tests the backup that is made in a folder on the server and then packed or copied into a local
 * folder. The first tests check pure functions: the default file name, path joining, the
 * parameters line and the check for blank settings. The fixture's tests then run real backups of a
 * test database between two subfolders of one temporary folder, which stand for the server's side
 * and the local side. They judge the outcome by the files left in both folders, by the status
 * lines collected through callbacks, and by what python3, md5sum and pg_restore say of the files,
 * so those tools must be installed.
 */
#include "admin/admcmdline.h"
#include "admin/backupremote.h"

#include "tests/support/freeport.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(RemoteBackupNames, the_default_name_is_the_database_and_the_day_as_yymmdd)
{
    // Year, month and day take two digits each, zero-padded: 15 March 2010 gives 100315 and 1
    // December 2024 gives 241201.
    EXPECT_EQ(DefaultBackupName(QStringLiteral("Payroll"), QDate(2010, 3, 15)), QStringLiteral("Payroll100315.bak"));
    EXPECT_EQ(DefaultBackupName(QStringLiteral("Зарплата"), QDate(2024, 12, 1)), QStringLiteral("Зарплата241201.bak"));
}

TEST(RemoteBackupNames, a_folder_and_a_name_are_joined_with_one_separator)
{
    // A separator is added only where the folder has none at its end, so /srv/backup with and
    // without the slash give the same path. A trailing backslash counts as a separator too,
    // otherwise the share's path would end up with both kinds.
    const struct {
        const char* folder;
        const char* joined;
    } cases[] = {{"/srv/backup", "/srv/backup/x.bak"},
                 {"/srv/backup/", "/srv/backup/x.bak"},
                 {"\\\\srv\\share\\", "\\\\srv\\share\\x.bak"}};
    for (const auto& c : cases)
        EXPECT_EQ(JoinBackupPath(QString::fromUtf8(c.folder), QStringLiteral("x.bak")), QString::fromUtf8(c.joined))
            << c.folder;
    // The archive stays in the folder of the path given; only the extension changes.
    EXPECT_EQ(ZipPathOf(QStringLiteral("/a/Payroll100315.bak")), QStringLiteral("/a/Payroll100315.zip"));
}

TEST(RemoteBackupNames, the_parameters_line_repeats_the_settings_without_the_password)
{
    TRemoteBackup b;
    b.SqlFolder = QStringLiteral("/srv/pg backup");
    b.SrcFolder = QStringLiteral("/mnt/backup");
    b.DstFolder = QStringLiteral("/home/buh/копии \"новые\"");
    b.FileName = QStringLiteral("Payroll100315.bak");
    b.Password = QStringLiteral("секрет");
    const QString line = BackupParamsLine(b, QStringLiteral("Payroll100315.bak"));
    // Quotes inside a value are doubled. BackFileName stays empty because the name equals the
    // default passed as the second argument, and the two switches, on by default, end the line as
    // bare words.
    EXPECT_EQ(line, QStringLiteral("BackUp BackSqlFolder=\"/srv/pg backup\" BackSrcFolder=\"/mnt/backup\" "
                                   "BackDstFolder=\"/home/buh/копии \"\"новые\"\"\" BackFileName= BackPassword= "
                                   "BackDel BackPack"));
    // A name that differs from the default is written out in quotes, and switches that are off are
    // left out, so the line ends right after the empty password.
    b.FileName = QStringLiteral("mine.bak");
    b.DelBackup = false;
    b.Packing = false;
    EXPECT_TRUE(BackupParamsLine(b, QStringLiteral("Payroll100315.bak"))
                    .endsWith(QStringLiteral("\" BackFileName=\"mine.bak\" BackPassword=")));
    // The line runs as it stands: its empty password is no password given.
    b.DstFolder = QStringLiteral("/home/buh/копии");
    // Round trip: the line is split as a command line and parsed back. The server folder has a
    // space in it, so it comes back whole only if its quotes hold it together as one argument.
    const TAdmBackupSwitches s = ParseBackupSwitches(QProcess::splitCommand(BackupParamsLine(b, QString())));
    EXPECT_TRUE(s.BackUp);
    EXPECT_FALSE(s.PasswordRefused);
    EXPECT_EQ(s.SqlFolder, b.SqlFolder);
    EXPECT_EQ(s.DstFolder, b.DstFolder);
    EXPECT_EQ(s.FileName, QStringLiteral("mine.bak"));
}

// Settings that pass the check as they are, so that a refusal in the test below can come only from
// the one field it blanks.
TRemoteBackup Complete()
{
    TRemoteBackup b;
    b.SqlFolder = QStringLiteral("/a");
    b.SrcFolder = QStringLiteral("/b");
    b.DstFolder = QStringLiteral("/c");
    b.FileName = QStringLiteral("x.bak");
    return b;
}

TEST(RemoteBackupNames, a_missing_folder_or_name_is_refused_with_its_field)
{
    // The number is an index into the array of field pointers in the loop, so the two must keep
    // the same order.
    const struct {
        int blank;
        const char16_t* text;
        TRemoteField field;
    } cases[] = {{0, u"Папка резервной копии на сервере - не определена", TRemoteField::SqlFolder},
                 {1, u"Папка файла на сервере - не определена", TRemoteField::SrcFolder},
                 {2, u"Папка локального файла - не определена", TRemoteField::DstFolder},
                 {3, u"Определите имя файла", TRemoteField::FileName}};
    for (const auto& c : cases) {
        TRemoteBackup b = Complete();
        // The pointers lead into this pass's own copy, so a field blanked for one case is filled
        // again for the next. Two spaces are used because a value of spaces alone must count as
        // missing.
        QString* fields[] = {&b.SqlFolder, &b.SrcFolder, &b.DstFolder, &b.FileName};
        *fields[c.blank] = QStringLiteral("  ");
        const TRemoteRefusal r = CheckRemoteBackup(b);
        EXPECT_EQ(r.Text, QString::fromUtf16(c.text));
        EXPECT_EQ(r.Field, c.field);
    }
    // The counter-check: with nothing blank no field is named, so the refusals above are not given
    // to just any settings.
    EXPECT_EQ(CheckRemoteBackup(Complete()).Field, TRemoteField::None);
}

// The archives are read by Python's zip module, which this project did
// not write: its names, whether the entry is encrypted (and by which
// method), and the bytes of an entry without a password.
class RemoteBackupTest : public ::testing::Test {
protected:
    // The server's folder and the source folder are one directory, written once without and once
    // with a trailing slash. The file that the backup writes is therefore the one that packing and
    // copying pick up, as if the server's disk were mounted locally. The fixed date keeps the file
    // name independent of the day the test runs.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("srv")));
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("local")));
        backup_.SqlFolder = dir_.filePath(QStringLiteral("srv"));
        backup_.SrcFolder = backup_.SqlFolder + u'/';
        backup_.DstFolder = dir_.filePath(QStringLiteral("local"));
        backup_.FileName = DefaultBackupName(db_.Name(), QDate(2010, 3, 15));
    }
    // name list | flag bits and method of the first entry | md5 of its bytes (none when encrypted)
    QString ReadZip(const QString& archive)
    {
        // The archive's path reaches the script as sys.argv[1]. An encrypted entry is not read,
        // since that would need the password, and gives "-" in place of its hash. A plain archive
        // of x.bak answers "x.bak|0 8|" and the md5.
        QProcess python;
        python.start(QStringLiteral("python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral(
                          "import sys, zipfile, hashlib\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "i = z.infolist()[0]\n"
                          "enc = i.flag_bits & 1\n"
                          "body = '-' if enc else hashlib.md5(z.read(i)).hexdigest()\n"
                          "print(','.join(z.namelist()) + '|' + str(enc) + ' ' + str(i.compress_type) + '|' + body)\n"),
                      archive});
        EXPECT_TRUE(python.waitForFinished(-1));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }
    static QString Md5(const QString& path)
    {
        QProcess md5;
        md5.start(QStringLiteral("md5sum"), {path});
        md5.waitForFinished(-1);
        // md5sum prints the hash, then spaces and the path; the part before the first space is the
        // hash alone.
        return QString::fromUtf8(md5.readAllStandardOutput()).section(u' ', 0, 0);
    }
    QString Local(const QString& name) const { return JoinBackupPath(backup_.DstFolder, name); }
    QString Server(const QString& name) const { return JoinBackupPath(backup_.SqlFolder, name); }

    TestDatabase db_;
    RecordingDialogs dialogs_;
    // Declared after dialogs_, which it refers to: members are destroyed in reverse order, so it
    // is gone before the recorder is.
    ScopedDialogs scoped_{dialogs_};
    QTemporaryDir dir_;
    TRemoteBackup backup_;
    QStringList status_;
};

TEST_F(RemoteBackupTest, packing_with_a_blank_password_gives_a_plain_zip_of_the_one_file_under_its_bare_name)
{
    // The first file must outlive the run, because its md5 is compared below with that of the
    // packed entry.
    backup_.DelBackup = false;
    backup_.Password = QStringLiteral("  ");
    // An archive of that name is replaced.
    QFile old(Local(ZipPathOf(backup_.FileName)));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QStringList packing;
    ASSERT_TRUE(RunRemoteBackup(
        db_.Params(), db_.Name(), backup_, true, [this](const QString& s) { status_ << s; }, {},
        [&packing](const QString& s) { packing << s; }));
    const QString bak = Server(backup_.FileName);
    // 0 means not encrypted and 8 is the zip format's deflate method. The entry's name has no
    // folder in it although the file was packed from a full path.
    EXPECT_EQ(ReadZip(Local(ZipPathOf(backup_.FileName))), backup_.FileName + QStringLiteral("|0 8|") + Md5(bak));
    EXPECT_EQ(status_.first(), QStringLiteral("Сохраняем %1 на %2").arg(db_.Name(), bak));
    // The steps are told once each; the percentage goes to the window only.
    EXPECT_EQ(status_.size(), 4) << status_.join(u'\n').toStdString();
    EXPECT_EQ(packing.last(), QStringLiteral("Сохраняем"));
    EXPECT_EQ(status_.last(),
              QStringLiteral("Запаковали %1 в %2")
                  .arg(JoinBackupPath(backup_.SrcFolder, backup_.FileName), Local(ZipPathOf(backup_.FileName))));
    EXPECT_TRUE(QFile::exists(bak));
}

TEST_F(RemoteBackupTest, packing_with_a_password_encrypts_the_one_entry_and_deletes_the_first_file)
{
    backup_.Password = QStringLiteral("пароль 'x'");
    ASSERT_TRUE(RunRemoteBackup(db_.Params(), db_.Name(), backup_, true, {}));
    // 99: the zip format's AES method.
    EXPECT_EQ(ReadZip(Local(ZipPathOf(backup_.FileName))), backup_.FileName + QStringLiteral("|1 99|-"));
    // The mask keeps only the read bits of group and others, and both must be clear: the archive
    // is readable by its owner alone.
    EXPECT_EQ(QFile(Local(ZipPathOf(backup_.FileName))).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    EXPECT_FALSE(QFile::exists(Server(backup_.FileName)));
}

TEST_F(RemoteBackupTest, copying_overwrites_the_local_file_and_the_copy_restores)
{
    backup_.Packing = false;
    QFile old(Local(backup_.FileName));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    ASSERT_TRUE(RunRemoteBackup(db_.Params(), db_.Name(), backup_, false, {}));
    EXPECT_FALSE(QFile::exists(Server(backup_.FileName)));
    QProcess list;
    // With --list pg_restore reads the archive's table of contents and needs no database. Exit
    // code 0 thus shows that the three old bytes gave way to a readable archive.
    list.start(PgToolPath(QStringLiteral("pg_restore")), {QStringLiteral("--list"), Local(backup_.FileName)});
    ASSERT_TRUE(list.waitForFinished(-1));
    EXPECT_EQ(list.exitCode(), 0);
}

TEST_F(RemoteBackupTest, a_backup_already_in_the_local_folder_is_left_there_even_with_delete_on)
{
    // Source and destination are now the same file. Deleting the source after the copy, as the
    // default settings ask, would destroy the only backup.
    backup_.DstFolder = backup_.SrcFolder;
    ASSERT_TRUE(RunRemoteBackup(db_.Params(), db_.Name(), backup_, false, {}));
    EXPECT_TRUE(QFile::exists(Server(backup_.FileName)));
    // Packing is still on in the settings, yet the false passed to RunRemoteBackup leads to a copy
    // and no zip appears beside the backup.
    EXPECT_EQ(QDir(backup_.SqlFolder).entryList(QDir::Files), QStringList{backup_.FileName});
}

TEST_F(RemoteBackupTest, an_unattended_run_writes_its_archive_and_log_and_ends_with_zero)
{
    QStringList log;
    EXPECT_EQ(RunUnattendedBackup(db_.Params(), db_.Name(), backup_, [&log](const QString& s) { log << s; }), 0);
    EXPECT_TRUE(QFile::exists(Local(ZipPathOf(backup_.FileName))));
    // One line a step, none a percent of the packing.
    const QString bak = Server(backup_.FileName);
    const QString source = JoinBackupPath(backup_.SrcFolder, backup_.FileName);
    const QString zip = Local(ZipPathOf(backup_.FileName));
    // The order matters as much as the texts: the first file is deleted only after packing has
    // ended, so a complete copy exists at every moment.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Сохраняем %1 на %2").arg(db_.Name(), bak),
                                QStringLiteral("Сохранили %1 на %2").arg(db_.Name(), bak),
                                QStringLiteral("Пакуем %1 в %2").arg(source, zip),
                                QStringLiteral("Запаковали %1 в %2").arg(source, zip),
                                QStringLiteral("Удаляем %1").arg(source), QStringLiteral("Удалили %1").arg(source),
                                QStringLiteral("Сохранение успешно закончено")}));
    // Nobody sits at an unattended run, so a dialog would leave it waiting for an answer.
    EXPECT_TRUE(dialogs_.Calls().isEmpty());
}

TEST_F(RemoteBackupTest, an_unattended_run_that_cannot_work_says_why_in_its_log_and_ends_with_a_failure)
{
    QStringList log;
    // The log is emptied before each run, so the checks below see the lines of the latest run
    // only.
    const auto run = [&](const PgParams& server, const TRemoteBackup& b) {
        log.clear();
        return RunUnattendedBackup(server, db_.Name(), b, [&log](const QString& s) { log << s; });
    };
    // A copy is blanked, because the second run needs backup_ complete to get past the check of
    // the settings.
    TRemoteBackup noFolder = backup_;
    noFolder.SqlFolder.clear();
    EXPECT_NE(run(db_.Params(), noFolder), 0);
    // The refusal is the only line: the settings are checked before any step is announced.
    EXPECT_EQ(log, QStringList{QStringLiteral("Папка резервной копии на сервере - не определена")});
    PgParams down = db_.Params();
    down[QStringLiteral("host")] = QStringLiteral("127.0.0.1");
    down[QStringLiteral("port")] = QString::number(FreeLoopbackPort());
    EXPECT_NE(run(down, backup_), 0);
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Не удалось сохранить базу %1").arg(db_.Name())))
        << log.last().toStdString();
    // The port appears in the line only if the reason for the failed connection is passed on with
    // the general message.
    EXPECT_TRUE(log.last().contains(down.value(QStringLiteral("port")))) << log.last().toStdString();
    EXPECT_TRUE(dialogs_.Calls().isEmpty());
    // Neither failed run may leave a file in the local folder that could be taken for a backup.
    EXPECT_TRUE(QDir(backup_.DstFolder).entryList(QDir::Files).isEmpty());
}

TEST_F(RemoteBackupTest, the_settings_of_a_command_line_take_the_days_name_and_the_backup_folder_as_the_source)
{
    // One folder is given in quotes and one without; the quotes are not part of the value. The
    // source folder, the file name and BackDel are left out on purpose, to show what takes their
    // place.
    const TAdmBackupSwitches s =
        ParseBackupSwitches({QStringLiteral("BackUp"), QStringLiteral("BackSqlFolder=\"/srv/b\""),
                             QStringLiteral("BackDstFolder=/c"), QStringLiteral("BackPack")});
    const TRemoteBackup b = RemoteBackupOf(s, QStringLiteral("Payroll"), QDate(2010, 3, 15));
    EXPECT_EQ(b.SrcFolder, QStringLiteral("/srv/b"));
    EXPECT_EQ(b.FileName, QStringLiteral("Payroll100315.bak"));
    EXPECT_TRUE(b.Packing);
    // A switch missing from the command line means off, although a TRemoteBackup made directly has
    // deletion on.
    EXPECT_FALSE(b.DelBackup);
}

} // namespace
