/*
 * Checks how connection aliases are stored in an INI file, found again and turned into PostgreSQL
 * parameters. Each fixture test points the alias functions at its own temporary Aliases.ini with
 * UseAliasFile, writes through WriteAlias or raw bytes, and reads back through the lookup
 * functions or the file itself. The file in use, the local server source and the customer modes
 * are state shared by the whole process, so a test that changes one puts it back. Further tests
 * cover the search order for the file, the first run and the matching of customer modes.
 */
#include "libmain/settings/aliasfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test an empty directory. Calling UseAliasFile again on the same path stands in for a
// restart of the program, since what was held from the file is then read anew.
class AliasFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini")));
    }
    // Runs before dir_ is destroyed, so the shared alias state does not keep pointing into a
    // deleted directory for the next test.
    void TearDown() override { UseAliasFile(QString()); }

    QTemporaryDir dir_;
};

TEST_F(AliasFileTest, an_alias_is_read_back_with_its_parameters_and_time_outs)
{
    QStringList params{QStringLiteral("host=db.example.org"), QStringLiteral("port=5433"),
                       QStringLiteral("dbname=Зарплата"), QStringLiteral("user=ivanov"), QStringLiteral("sslmode=")};
    // The time-outs are entries in the same list as the connection parameters, so they must be set
    // before WriteAlias for the file to hold them.
    SetCommandTimeout(120, params);
    SetConnectionTimeout(15, params);
    WriteAlias(QStringLiteral("Бухгалтерия"), params);

    UseAliasFile(dir_.filePath(QStringLiteral("Aliases.ini"))); // a fresh program
    // The alias is written in mixed case, looked up in capitals and resolved in small letters, so
    // matching must fold Cyrillic as well as Latin letters.
    EXPECT_TRUE(AliasExists(QStringLiteral("БУХГАЛТЕРИЯ")));
    int commandTimeout = 0;
    int connectionTimeout = 0;
    // The time-outs come back through the two reference arguments and stay out of the map. Both
    // start at 0, so 120 and 15 can only have come from the file.
    const PgParams pg = ResolveAlias(QStringLiteral("бухгалтерия"), commandTimeout, connectionTimeout);
    EXPECT_EQ(commandTimeout, 120);
    EXPECT_EQ(connectionTimeout, 15);
    EXPECT_EQ(pg, (PgParams{{QStringLiteral("host"), QStringLiteral("db.example.org")},
                            {QStringLiteral("port"), QStringLiteral("5433")},
                            {QStringLiteral("dbname"), QStringLiteral("Зарплата")},
                            {QStringLiteral("user"), QStringLiteral("ivanov")}}));
    // ReadAlias, unlike ResolveAlias, keeps the time-outs in the list: five parameters plus two
    // time-outs make 7, less the empty one gives 6.
    QStringList read;
    ReadAlias(QStringLiteral("Бухгалтерия"), read);
    EXPECT_EQ(read.size(), 6); // the empty sslmode was not written
}

TEST_F(AliasFileTest, an_alias_file_is_readable_by_its_owner_alone_whether_new_or_older)
{
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const QString name = dir_.filePath(QStringLiteral("Aliases.ini"));
    // The first write creates the file, which covers the new-file half of the test; the later
    // write covers a file that already exists with wider permissions.
    WriteAlias(QStringLiteral("Main"), {QStringLiteral("host=db"), QStringLiteral("password=секрет")});
    EXPECT_EQ(QFile::permissions(name) & others, 0);
    // a file that a careless copy left readable is closed at the next write
    ASSERT_TRUE(QFile::setPermissions(name, QFile::permissions(name) | QFileDevice::ReadOther));
    // Another alias is written here, so closing the file cannot depend on touching the section
    // that holds the password.
    WriteAlias(QStringLiteral("Second"), {QStringLiteral("host=db2")});
    EXPECT_EQ(QFile::permissions(name) & others, 0);
}

TEST_F(AliasFileTest, a_missing_alias_raises_its_message)
{
    QStringList params;
    try {
        ReadAlias(QStringLiteral("Нет"), params);
        // Reached only if ReadAlias returns normally; without it a missing exception would let the
        // test pass unnoticed.
        FAIL() << "no error";
    } catch (const EAliasError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Алиас \"Нет\" не найден"));
    }
    // An empty name is not an error, unlike an unknown one: nothing is raised and the list stays
    // empty.
    ReadAlias(QString(), params);
    EXPECT_TRUE(params.isEmpty());
    EXPECT_FALSE(AliasExists(QString()));
}

TEST_F(AliasFileTest, time_outs_default_when_absent_or_not_numbers)
{
    const QStringList params{QStringLiteral("host=x"), QStringLiteral("LwCommandTimeout=abc")};
    // The command time-out is present but is not a number, while the connection time-out is
    // absent; both cases fall back, to 300 and 60.
    EXPECT_EQ(GetCommandTimeout(params), 300);
    EXPECT_EQ(GetConnectionTimeout(params), 60);
}

TEST_F(AliasFileTest, the_connection_string_leaves_out_the_time_outs_and_masks_the_password_for_showing)
{
    QStringList params{QStringLiteral("host=h"), QStringLiteral("password=секрет")};
    SetCommandTimeout(1, params);
    SetConnectionTimeout(2, params);
    EXPECT_EQ(BuildConnectionString(params), QStringLiteral("host=h;password=секрет"));
    EXPECT_EQ(ConnectionDisplayText(params), QStringLiteral("host=h;password=***"));
    EXPECT_TRUE(HasPassword(params));
    // With only time-outs in the list nothing remains to join, so the result is empty and has no
    // stray semicolon.
    EXPECT_EQ(BuildConnectionString({QStringLiteral("LwCommandTimeout=1"), QStringLiteral("LwConnectionTimeout=2")}),
              QString());
}

TEST_F(AliasFileTest, writing_erases_the_old_entries_and_delete_removes_the_section)
{
    WriteAlias(QStringLiteral("A"), {QStringLiteral("host=h"), QStringLiteral("user=u")});
    WriteAlias(QStringLiteral("B"), {QStringLiteral("host=b")});
    // "a" names the same section as "A". The write replaces that section instead of merging into
    // it, so user=u must be gone afterwards.
    WriteAlias(QStringLiteral("a"), {QStringLiteral("host=h2")});
    QStringList read;
    ReadAlias(QStringLiteral("A"), read);
    EXPECT_EQ(read, QStringList{QStringLiteral("host=h2")});
    EXPECT_EQ(AliasIndex(QStringLiteral("b")), 0); // A was erased and written anew after B
    EXPECT_EQ(AliasIndex(QStringLiteral("a")), 1);
    DeleteAlias(QStringLiteral("A"));
    EXPECT_EQ(AliasIndex(QStringLiteral("A")), -1);
    QStringList names;
    ReadAliasNames(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("B")});
}

// A file that cannot be opened gives an empty array, so the caller's comparison fails instead of
// the helper.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening with WriteOnly truncates, so old contents never remain behind the new bytes. The file is
// closed on return, before a caller reads it. The ASSERT needs a void function and leaves only
// this helper, not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(AliasFileTest, a_hand_written_utf8_file_shows_its_cyrillic_names_and_stays_utf8)
{
    // The two passes differ only in the byte order mark, and the second overwrites the file left
    // by the first.
    for (const QByteArray& bom : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        const QString path = dir_.filePath(QStringLiteral("Aliases.ini"));
        WriteFile(path, bom
                            + QStringLiteral("[Default]\nServer=local\n\n[Бухгалтерия]\nhost=сервер-1\n"
                                             "dbname=Зарплата\n")
                                  .toUtf8());
        // The bytes were written past the alias functions, so the file has to be taken up afresh;
        // otherwise the second pass could see the aliases of the first.
        UseAliasFile(path);
        QStringList names;
        ReadAliasNames(names);
        EXPECT_EQ(names, (QStringList{QStringLiteral("Default"), QStringLiteral("Бухгалтерия")}));
        QStringList params;
        ReadAlias(QStringLiteral("бухгалтерия"), params);
        EXPECT_EQ(params, (QStringList{QStringLiteral("host=сервер-1"), QStringLiteral("dbname=Зарплата")}));

        WriteAlias(QStringLiteral("Кадры"), {QStringLiteral("host=кадры")});
        const QByteArray bytes = ReadFile(path);
        // A mark that was there is kept and one that was not there is not added. The following
        // checks would fail if the save had switched the file to code page 1251.
        EXPECT_TRUE(bytes.startsWith(bom + "[Default]"));
        EXPECT_TRUE(bytes.endsWith(QStringLiteral("[Кадры]\r\nhost=кадры\r\n").toUtf8()));
        EXPECT_TRUE(bytes.contains(QStringLiteral("[Бухгалтерия]").toUtf8()));
    }
}

TEST_F(AliasFileTest, a_file_written_by_the_programs_round_trips_byte_for_byte)
{
    const QString path = dir_.filePath(QStringLiteral("Aliases.ini"));
    WriteAlias(QStringLiteral("Бухгалтерия"), {QStringLiteral("host=сервер"), QStringLiteral("user=Иванов")});
    WriteAlias(QStringLiteral("Default"), FirstRunAliasParams());
    WriteAlias(QStringLiteral("Кадры"), {QStringLiteral("dbname=кадры")});
    const QByteArray written = ReadFile(path);
    // The programs write code page 1251, as the system's other programs read it.
    EXPECT_TRUE(written.startsWith("[" + QByteArray("\xc1\xf3\xf5\xe3\xe0\xeb\xf2\xe5\xf0\xe8\xff") + "]\r\n"));

    UseAliasFile(path); // a fresh program reads every alias and saves it again
    QStringList names;
    ReadAliasNames(names);
    // The names are collected before the loop because each WriteAlias moves its section to the
    // end. Rewriting all three in file order brings the order round again: 1,2,3 becomes 2,3,1,
    // then 3,1,2, then 1,2,3, so the bytes can match.
    for (const QString& name : names) {
        QStringList params;
        ReadAlias(name, params);
        WriteAlias(name, params);
    }
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(AliasFileTest, a_local_server_alias_takes_the_private_server_and_its_overrides)
{
    const TLocalServerSource previous = SetLocalServerSource([] {
        return PgParams{{QStringLiteral("host"), QStringLiteral("/tmp/sock")},
                        {QStringLiteral("dbname"), QStringLiteral("lwsuite")}};
    });
    const PgParams pg = AliasPgParams({QStringLiteral("Server=LOCAL"), QStringLiteral("User=buh")});
    // Restored before the checks, so the stub source does not outlive the one call that needs it.
    SetLocalServerSource(previous);
    // "LOCAL" selects the source whatever its case. The alias then adds its own keys in small
    // letters, and the server entry itself is dropped because it only chose the source.
    EXPECT_EQ(pg.value(QStringLiteral("host")), QStringLiteral("/tmp/sock"));
    EXPECT_EQ(pg.value(QStringLiteral("user")), QStringLiteral("buh"));
    EXPECT_FALSE(pg.contains(QStringLiteral("server")));
}

TEST(AliasFileSearch, local_aliases_beside_the_executable_win_only_in_that_mode)
{
    QTemporaryDir exe;
    QTemporaryDir user;
    QTemporaryDir machine;
    // Creates the parent folders first, as opening a file for writing does not make them. An empty
    // file is enough, since the search is judged by path alone.
    auto touch = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(exe.filePath(QStringLiteral("Aliases.ini")));
    touch(machine.filePath(QStringLiteral("lwsuite/Aliases.ini")));
    const QStringList config{user.path(), machine.path()};
    EXPECT_EQ(FindAliasFile(exe.path(), config, true), exe.filePath(QStringLiteral("Aliases.ini")));
    // The user directory comes first in the list but has no file yet, so the search moves on to
    // the machine directory. Once the user file exists, it wins.
    EXPECT_EQ(FindAliasFile(exe.path(), config, false), machine.filePath(QStringLiteral("lwsuite/Aliases.ini")));
    touch(user.filePath(QStringLiteral("lwsuite/Aliases.ini")));
    EXPECT_EQ(FindAliasFile(exe.path(), config, false), user.filePath(QStringLiteral("lwsuite/Aliases.ini")));
    // The file beside the executable still exists, yet with the mode off it is not a fallback.
    EXPECT_EQ(FindAliasFile(exe.path(), {}, false), QString());
}

TEST(AliasFileSearch, a_first_run_writes_an_alias_of_the_private_server)
{
    QTemporaryDir home;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldDirs = qgetenv("XDG_CONFIG_DIRS");
    // Both variables are set before the alias file is reset and looked up, so the search finds no
    // existing file and has to create one under the temporary home.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
    UseAliasFile(QString());
    IniFile& file = GetAliasFile();
    EXPECT_EQ(file.FileName(), home.filePath(QStringLiteral("lwsuite/Aliases.ini")));
    EXPECT_TRUE(QFile::exists(file.FileName()));
    EXPECT_EQ(QFile::permissions(file.FileName()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    QStringList params;
    ReadAlias(QString::fromLatin1(kFirstRunAlias), params);
    EXPECT_EQ(params, FirstRunAliasParams());
    EXPECT_EQ(BuildConnectionString(params), QStringLiteral("Server=local"));
    UseAliasFile(QString());
    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("XDG_CONFIG_DIRS", oldDirs);
}

TEST(CustomerModes, are_matched_as_tokens_without_case)
{
    SetCustomerModes(QStringLiteral("Demo; localaliases ;X"));
    EXPECT_TRUE(HasCustomerMode(QStringLiteral("LocalAliases")));
    // "Local" is only the beginning of a listed token. Tokens are split at semicolons, trimmed and
    // compared whole, so " localaliases " matches and a prefix does not.
    EXPECT_FALSE(HasCustomerMode(QStringLiteral("Local")));
    SetCustomerModes(QString());
}

} // namespace
