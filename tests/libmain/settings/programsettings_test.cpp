/*
 * Checks the program's settings file: the list of recent users, where the file lies and how it is
 * first filled, the options kept in it, and its work together with the settings table. The path
 * tests pass their folders in and need no shared state. The fixture tests work on process-wide
 * objects: UseProgramSettingsFile names a file in a temporary folder, FindIniFile opens it, and
 * TearDown releases it again. The last test also opens a database and activates the table over
 * that file.
 */
#include "libmain/settings/programsettings.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/update/versioncheck.h"
#include "platform/inifile.h"
#include "tests/support/testdatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// One login: the stored list, the name entered, the select flag and the list expected afterwards.
// With select false the old names are dropped and only the login stays, so "A,B" and "C" give "C".
struct RecentCase {
    const char* old;
    const char* login;
    bool select;
    const char* expected;
};

TEST(RecentUsers, keep_the_last_user_first_and_at_most_eight_names)
{
    // A name found in the list moves to the front in its new spelling, so "b" turns "A,B" into
    // "b,A". The list is then cut to eight names: X before nine names pushes out 8 and 9, while 8
    // itself leaves its place and is followed by 1 to 7. An empty login changes nothing.
    const RecentCase cases[] = {
        {"A,B", "B", true, "B,A"},
        {"A,B", "b", true, "b,A"},
        {"A,B", "C", true, "C,A,B"},
        {"1,2,3,4,5,6,7,8,9", "X", true, "X,1,2,3,4,5,6,7"},
        {"1,2,3,4,5,6,7,8,9", "8", true, "8,1,2,3,4,5,6,7"},
        {"A,B", "", true, "A,B"},
        {"A,B", "C", false, "C"},
        {"", "C", true, "C"},
    };
    for (const RecentCase& c : cases) {
        EXPECT_EQ(RecentUsersAfterLogin(QString::fromUtf8(c.old), QString::fromUtf8(c.login), c.select),
                  QString::fromUtf8(c.expected))
            << c.old << " / " << c.login;
    }
}

TEST(ProgramSettingsPath, is_in_the_users_config_folder_even_when_the_program_folder_is_writable)
{
    QTemporaryDir exeDir;
    QTemporaryDir config;
    const QString exe = exeDir.filePath(QStringLiteral("wagebook"));
    // The file takes the program's base name and lies in the lwsuite folder under the given config
    // path. The call also creates that folder, as the next check shows.
    EXPECT_EQ(ProgramSettingsPath(exe, config.path()), config.path() + QStringLiteral("/lwsuite/wagebook.ini"));
    EXPECT_TRUE(QFileInfo(config.path() + QStringLiteral("/lwsuite")).isDir());
    EXPECT_EQ(InstallationSettingsPath(exe), exeDir.filePath(QStringLiteral("wagebook.ini")));
}

TEST(ProgramSettingsPath, a_new_users_file_starts_from_the_installation_defaults_which_stay_untouched)
{
    QTemporaryDir exeDir;
    QTemporaryDir config;
    const QString exe = exeDir.filePath(QStringLiteral("wagebook"));
    const QString installation = InstallationSettingsPath(exe);
    // The line ends are written out as bytes because the file is compared byte for byte at the
    // end. Rewriting it with other line ends would already fail.
    const QByteArray defaults = QByteArrayLiteral("[Aliases]\r\nMainDB=Central\r\n");
    {
        // The block closes the file, so its contents are on disk before they are copied.
        QFile f(installation);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(defaults);
    }
    const QString user = ProgramSettingsPath(exe, config.path());
    // True means that the user's file was created from the defaults. The second call below returns
    // false because the file exists by then.
    ASSERT_TRUE(SeedFromInstallation(user, installation));
    {
        TLwIniFile ini(user);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Aliases"), QStringLiteral("MainDB"), QString()),
                  QStringLiteral("Central"));
        // Makes the user's file differ from the defaults. If the second seeding copied again, this
        // value would be lost and the last check would fail.
        ini.WriteString(QStringLiteral("boot"), QStringLiteral("shuser"), QStringLiteral("ivanov"));
    }
    // The user's own file is never replaced again, and the defaults keep their bytes.
    EXPECT_FALSE(SeedFromInstallation(user, installation));
    QFile f(installation);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), defaults);
    // A new object reads the file from disk, so the value does not come from the memory of the one
    // that wrote it.
    EXPECT_EQ(TLwIniFile(user).ReadString(QStringLiteral("boot"), QStringLiteral("shuser"), QString()),
              QStringLiteral("ivanov"));
}

class ProgramSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Drops a settings object that may be left from elsewhere, so that FindIniFile opens path_
        // and does not keep an earlier file.
        FreeProgramSettings();
        UseProgramSettingsFile(path_);
        ASSERT_TRUE(FindIniFile());
    }
    void TearDown() override
    {
        FreeProgramSettings();
        UseProgramSettingsFile(QString());
        FindOptions() = TFindOptions();
        // The find options test hands over the address of a local TLwIniFile, which is gone by the
        // time TearDown runs. The global pointer is cleared before another test can use it.
        SetUserSettings(nullptr);
    }

    QTemporaryDir dir_;
    // Initialised from dir_, so it has to be declared after it.
    QString path_ = dir_.filePath(QStringLiteral("wagebook.ini"));
};

TEST_F(ProgramSettingsTest, find_options_round_trip_and_defaults_leave_no_keys)
{
    TLwIniFile user(dir_.filePath(QStringLiteral("wagebook.usr")));
    SetUserSettings(&user);
    FindOptions() = TFindOptions{3, 2, true, false, true};
    SaveFindOptions();
    // Putting the defaults back between saving and loading makes sure that the values checked
    // below come from the file and not from memory.
    FindOptions() = TFindOptions();
    LoadFindOptions();
    EXPECT_EQ(FindOptions().TypeDir, 3);
    EXPECT_EQ(FindOptions().TypeComp, 2);
    EXPECT_TRUE(FindOptions().CaseSens);
    EXPECT_FALSE(FindOptions().Auto);
    EXPECT_TRUE(FindOptions().Centered);

    FindOptions() = TFindOptions();
    SaveFindOptions();
    // Saving the defaults removes the keys of the earlier save, so the section is left without
    // entries.
    EXPECT_TRUE(user.ReadSection(QStringLiteral("Find")).isEmpty());
}

TEST_F(ProgramSettingsTest, word_options_are_removed_when_false)
{
    GlbOptions().WordHideInfo = true;
    SaveWordOptions();
    // A second object on the same path. It is asked after both saves and must see each change that
    // the program's own settings object made to the file.
    IniFile file(path_);
    EXPECT_EQ(file.ReadString(QStringLiteral("Параметры работы MS Word"), QStringLiteral("СкрыватьОкноИнформации"), {}),
              QStringLiteral("1"));
    GlbOptions().WordHideInfo = false;
    SaveWordOptions();
    EXPECT_FALSE(
        file.ValueExists(QStringLiteral("Параметры работы MS Word"), QStringLiteral("СкрыватьОкноИнформации")));
    // Set to true before loading, so the false afterwards shows that a missing key is read as
    // false and does not leave the old value standing.
    GlbOptions().WordHideInfo = true;
    LoadWordOptions();
    EXPECT_FALSE(GlbOptions().WordHideInfo);
}

TEST_F(ProgramSettingsTest, a_blank_caption_keeps_the_programs_own)
{
    IniFile file(path_);
    // Three blanks count as no caption, so the text passed in by reference stays. The same call
    // also reads CurArmLabel, which is checked next to it.
    file.WriteString(QStringLiteral("boot"), QStringLiteral("MainFormCaption"), QStringLiteral("   "));
    file.WriteString(QStringLiteral("boot"), QStringLiteral("CurArmLabel"), QStringLiteral("Касса"));
    QString caption = QStringLiteral("Зарплата");
    ReadMainFormCaption(caption);
    EXPECT_EQ(caption, QStringLiteral("Зарплата"));
    EXPECT_EQ(CurArmLabel(), QStringLiteral("Касса"));
    // TearDown does not reset this global, so the test does it itself.
    CurArmLabel().clear();
}

TEST_F(ProgramSettingsTest, an_unwritable_settings_file_is_reported)
{
    // SetUp has already opened a settings object on path_. It has to go first, or the null check
    // at the end would meet that object.
    FreeProgramSettings();
    QTemporaryDir ro;
    const QString folder = ro.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(folder));
    chmod(QFile::encodeName(folder).constData(), 0555);
    UseProgramSettingsFile(folder + QStringLiteral("/wagebook.ini"));
    // A superuser can write in spite of the folder's mode, and then FindIniFile would have nothing
    // to report. The call is made only where the mode really takes effect.
    if (!QFileInfo(folder).isWritable()) {
        EXPECT_FALSE(FindIniFile());
    }
    EXPECT_EQ(ProgramSettings(), nullptr);
    chmod(QFile::encodeName(folder).constData(), 0755);
}

// A database user can write the settings table; the self-update source must
// come from the local file all the same.
TEST_F(ProgramSettingsTest, the_self_update_source_never_comes_from_the_settings_table)
{
    TestDatabase db;
    // The keys are in the file before the first activation, the moment when a new station's file
    // is copied into the table. That copy has to leave out the two names counted below.
    IniFile local(path_);
    local.WriteString(QStringLiteral("boot"), QStringLiteral("UpdateFromFile"), QStringLiteral("/srv/good/wagebook"));
    local.WriteString(QStringLiteral("boot"), QStringLiteral("FtpPassword"), QStringLiteral("ftp-secret"));
    local.WriteString(QStringLiteral("boot"), QStringLiteral("place"), QStringLiteral("01"));
    SetFtpUpdateSettingsSource(ReadSelfUpdateSettings);

    TLwDatabase database;
    database.SetDatabaseName(QStringLiteral("Settings"));
    database.UsrExist = false;
    database.SetConnectParams(db.Params());
    database.Open();
    TLwSqlIniFile* settings = ProgramSettings();
    // Makes boot a shared section, the widest reach a planted row can have: shared rows are read
    // by every station.
    settings->CommonSections << QStringLiteral("boot");
    settings->SetDatabaseName(QStringLiteral("Settings"));
    settings->SetActive(true);
    ASSERT_TRUE(settings->Active());
    PgConnection& admin = db.Connection();
    EXPECT_EQ(admin
                  .Exec(QStringLiteral(
                      "SELECT count(*)::int FROM LwSqlIniFile WHERE Ident IN ('FtpPassword', 'UpdateFromFile')"))
                  .ValueAt(0, 0)
                  .toInt(),
              0);

    // Planted by someone with a login: as a shared value and as this workstation's.
    for (int fileId : {0, settings->FileId()}) {
        // The loop runs once with FileId 0, the shared rows, and once with the id of this station,
        // so both places a value can come from hold a foreign one.
        admin.ExecParams(
            QStringLiteral(
                "INSERT INTO LwSqlIniFile (Kind, FileId, Section, Ident, Value) VALUES (2, $1, 'boot', $2, $3)"),
            {fileId, QStringLiteral("UpdateFromFile"), QStringLiteral("/tmp/evil")});
        admin.ExecParams(
            QStringLiteral(
                "INSERT INTO LwSqlIniFile (Kind, FileId, Section, Ident, Value) VALUES (2, $1, 'boot', $2, $3)"),
            {fileId, QStringLiteral("FtpHost"), QStringLiteral("evil.example")});
    }
    // The next start copies the table into the file.
    settings->SetActive(false);
    // Only activation loads the table into the file, so switching off and on again stands for a
    // new program start.
    settings->SetActive(true);
    ASSERT_TRUE(settings->Active());

    const TFtpUpdateSettings s = ReadSelfUpdateSettings();
    EXPECT_EQ(s.UpdateFromFile, QStringLiteral("/srv/good/wagebook"));
    // The local file never had an FtpHost, so an empty text shows that the planted host was not
    // taken over either.
    EXPECT_TRUE(s.FtpHost.isEmpty());
    // The value is checked in the file itself and, after this, through the active settings object,
    // since the table could reach the program by either way.
    EXPECT_EQ(local.ReadString(QStringLiteral("boot"), QStringLiteral("UpdateFromFile"), {}),
              QStringLiteral("/srv/good/wagebook"));
    EXPECT_EQ(settings->ReadString(QStringLiteral("boot"), QStringLiteral("UpdateFromFile"), {}),
              QStringLiteral("/srv/good/wagebook"));
    EXPECT_FALSE(IsFtpUpdateSet());
    SetFtpUpdateSettingsSource(nullptr);
    // The settings object works through this database by name, so it is switched off before the
    // connection closes.
    settings->SetActive(false);
    database.Close();
}

} // namespace
