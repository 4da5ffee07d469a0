/*
 * Checks how an executable is replaced by a master copy and how versions are read, compared and
 * formatted. Fake executables are written with a version marker and a distinct ending, so a test
 * can tell which file ended up where. The copier reports through overridable methods, and the
 * tests record these calls instead of showing them.
 */
#include "libmain/update/copyexe.h"
#include "libmain/update/versioninfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void WriteExe(const QString& path, const QByteArray& version, const QByteArray& body = "binary")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x') + "\x01LWVER:" + version + "\x01" + body);
}

// A file that cannot be opened reads as empty, so the endsWith checks on it fail.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the copier's reports in order, prefixed E, W or D for error, warning and done, so one
// list shows both the kind and the text.
class RecordingCopy : public TCopyExe {
public:
    QStringList messages;

protected:
    void Error(const QString& t) override { messages << QStringLiteral("E:") + t; }
    void Warning(const QString& t) override { messages << QStringLiteral("W:") + t; }
    void Done(const QString& t) override { messages << QStringLiteral("D:") + t; }
};

class CopyExeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The paths are built from dir, which must therefore stay declared above them. Neither file is
    // created here; each test writes only those it needs.
    QString master = dir.filePath(QStringLiteral("master/wagebook"));
    QString exe = dir.filePath(QStringLiteral("wagebook"));
    RecordingCopy copy;
    void SetUp() override
    {
        QDir().mkpath(dir.filePath(QStringLiteral("master")));
        copy.Source = master;
        copy.Target = exe;
    }
};

TEST_F(CopyExeTest, replaces_an_older_executable_and_keeps_it_as_old)
{
    WriteExe(exe, "3.1.0.362", "old");
    WriteExe(master, "3.1.0.400", "new");
    EXPECT_TRUE(copy.Execute());
    EXPECT_TRUE(Read(exe).endsWith("new"));
    EXPECT_TRUE(Read(exe + QStringLiteral(".old")).endsWith("old"));
    // The .new name must not remain after a successful replacement, while the previous executable
    // stays under .old.
    EXPECT_FALSE(QFile::exists(exe + QStringLiteral(".new")));
    EXPECT_EQ(copy.messages.last(), QStringLiteral("D:Скопировали \"%1\" на \"%2\"").arg(master, exe));
}

TEST_F(CopyExeTest, does_not_copy_the_same_version)
{
    WriteExe(exe, "3.1.0.400", "old");
    // Same version but a different body, so the ending "old" proves that the target was left
    // alone.
    WriteExe(master, "3.1.0.400", "new");
    EXPECT_FALSE(copy.Execute());
    EXPECT_EQ(copy.messages, QStringList{QStringLiteral("W:Уже последняя версия")});
    EXPECT_TRUE(Read(exe).endsWith("old"));
}

TEST_F(CopyExeTest, reports_a_missing_master_copy)
{
    EXPECT_FALSE(copy.Execute());
    EXPECT_EQ(copy.messages, QStringList{QStringLiteral("E:Нет файла: ") + master});
}

TEST_F(CopyExeTest, takes_the_first_old_name_that_can_be_freed)
{
    WriteExe(exe, "1.0.0.0", "old");
    WriteExe(master, "2.0.0.0", "new");
    // Names that cannot be removed stand for executables still running.
    for (const char* ext : {".old", ".old1", ".old2", ".old3", ".old4"}) {
        // A folder with something in it cannot be removed like a file, so .old to .old4 stay taken
        // and the copier has to go on to .old5.
        QDir().mkpath(exe + QLatin1String(ext) + QStringLiteral("/busy"));
    }
    EXPECT_TRUE(copy.Execute());
    EXPECT_TRUE(Read(exe + QStringLiteral(".old5")).endsWith("old"));
}

TEST_F(CopyExeTest, moves_the_source_when_asked)
{
    // No target is written, so this also covers a first installation, where there is no older file
    // to compare or keep.
    WriteExe(master, "2.0.0.0", "new");
    copy.MoveSource = true;
    EXPECT_TRUE(copy.Execute());
    EXPECT_FALSE(QFile::exists(master));
    EXPECT_TRUE(copy.messages.last().startsWith(QStringLiteral("D:Переместили")));
}

// The expected value is the sign of comparing a with b: -1, 0 or 1.
struct VersionCase {
    TVersionNumbers a, b;
    int expected;
};

TEST(Versions, compare_major_then_minor_then_release_then_build)
{
    const VersionCase cases[] = {
        {{3, 1, 0, 362}, {3, 1, 0, 400}, -1}, {{3, 1, 0, 362}, {3, 0, 9, 999}, 1}, {{3, 1, 0, 362}, {3, 1, 0, 362}, 0},
        {{2, 9, 9, 9}, {3, 0, 0, 0}, -1},     {{3, 1, 1, 0}, {3, 1, 0, 999}, 1},
    };
    for (const VersionCase& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected);
        EXPECT_EQ(VersionAtLeast(c.a, c.b), c.expected >= 0);
    }
    EXPECT_EQ(FormatVersion(3, 1, 0, 362), QStringLiteral("3.1 (Сборка 0.362)"));
}

TEST(Versions, are_read_from_an_executable_file)
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("prog"));
    WriteExe(path, "4.2.7.19");
    TVersionNumbers v = ReadFileVersion(path);
    EXPECT_EQ(CompareVersions(v, TVersionNumbers{4, 2, 7, 19}), 0);
    // A missing file gives all zeros instead of an error.
    EXPECT_EQ(CompareVersions(ReadFileVersion(dir.filePath(QStringLiteral("none"))), TVersionNumbers{}), 0);
    // The running test program carries the build's marker.
    EXPECT_EQ(CompareVersions(ReadExeVersion(QCoreApplication::applicationFilePath()), RunningVersion()), 0);
    EXPECT_TRUE(GetVersionText(false).startsWith(QStringLiteral("Версия ")));
}

} // namespace
