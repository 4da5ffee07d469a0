/*
 * Runs the file search over a small real folder tree, made afresh for each test and removed with
 * the fixture. The tests set the finder's public fields and callbacks, call Execute, and read the
 * results back from its list and counters. Together they fix the order of the results, the effect
 * of the attributes, and when the callbacks run.
 */
#include "libmain/util/findfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FindFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name :
             {"b.xml", "A.XML", "note.txt", ".hidden.xml", "sub1/c.xml", "sub1/deep/d.xml", "sub2/e.xml", "sub2/f.txt"})
            Touch(QString::fromLatin1(name));
    }
    // Creates the parent folders first, since opening a file for writing does not create them. The
    // five bytes written are the size that the tree search checks.
    void Touch(const QString& name)
    {
        const QString path = dir_.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    // Cuts off the temporary folder's path and the slash after it, so results compare as relative
    // names.
    QStringList Found(const TFindFile& finder) const
    {
        QStringList names;
        for (int i = 0; i < finder.Files.Count(); ++i)
            names << finder.Files.GetItem(i).FileName.mid(dir_.path().size() + 1);
        return names;
    }

    QTemporaryDir dir_;
};

// Names sort without regard to case, and the mask matches A.XML as well. Both first-level folders
// come before sub1/deep, which a depth-first walk would visit ahead of sub2.
TEST_F(FindFileTest, a_tree_search_lists_the_roots_files_first_then_level_by_level)
{
    TFindFile finder;
    finder.Path = dir_.path();
    finder.Mask = QStringLiteral("*.xml");
    finder.Recursive = true;
    QStringList folders;
    finder.OnFolder = [&](TFindFile&, const QString& folder, bool&) { folders << folder; };
    finder.Execute();
    EXPECT_EQ(Found(finder), (QStringList{QStringLiteral(".hidden.xml"), QStringLiteral("A.XML"),
                                          QStringLiteral("b.xml"), QStringLiteral("sub1/c.xml"),
                                          QStringLiteral("sub2/e.xml"), QStringLiteral("sub1/deep/d.xml")}));
    EXPECT_EQ(finder.FileCount, 6);
    // The root is reported too: root, sub1, sub2 and sub1/deep.
    EXPECT_EQ(folders.size(), 4);
    EXPECT_TRUE(folders[0].endsWith(u'/'));
    EXPECT_EQ(finder.Files.GetItem(2).Size, 5);
    EXPECT_GT(finder.Files.GetItem(2).LastWriteTime.Value(), 0);
}

TEST_F(FindFileTest, folders_and_hidden_entries_only_when_the_attributes_ask)
{
    TFindFile finder;
    finder.Path = dir_.path();
    finder.Attributes = faArchive | faDirectory;
    finder.Execute();
    EXPECT_EQ(Found(finder),
              (QStringList{QStringLiteral("A.XML"), QStringLiteral("b.xml"), QStringLiteral("note.txt")}));
    EXPECT_EQ(finder.DirCount, 2);
    // The second search on the same finder must start its counts afresh, or FileCount would reach
    // 6.
    finder.Attributes = faArchive;
    finder.Execute();
    EXPECT_EQ(finder.DirCount, 0);
    EXPECT_EQ(finder.FileCount, 3);
}

// The callback runs for the root before its files are listed, so stopping there leaves the list
// empty.
TEST_F(FindFileTest, stop_at_the_first_folder_ends_the_search_without_files)
{
    TFindFile finder;
    finder.Path = dir_.path();
    finder.Recursive = true;
    int calls = 0;
    finder.OnFolder = [&](TFindFile&, const QString&, bool& stop) {
        ++calls;
        stop = true;
    };
    finder.Execute();
    EXPECT_EQ(finder.Files.Count(), 0);
    EXPECT_EQ(calls, 1);
}

// OnBegin and OnEnd stay paired even when there is nothing to search.
TEST_F(FindFileTest, a_missing_folder_finds_nothing)
{
    TFindFile finder;
    finder.Path = dir_.filePath(QStringLiteral("none"));
    finder.Recursive = true;
    bool began = false, ended = false;
    finder.OnBegin = [&](TFindFile&) { began = true; };
    finder.OnEnd = [&](TFindFile&) { ended = true; };
    finder.Execute();
    EXPECT_TRUE(began && ended);
    EXPECT_EQ(finder.Files.Count(), 0);
}

TEST(FileTimeToDateTimeLocal, converts_ticks_since_1601)
{
    // The function gives local time, so the zone is fixed to UTC; tzset makes the C library read
    // the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    // 1 January 2000 00:00 UTC.
    const TDateTime t = FileTimeToDateTimeLocal(125911584000000000ULL);
    EXPECT_DOUBLE_EQ(t.Value(), TDateTime::FromDate(2000, 1, 1).Value());
    qunsetenv("TZ");
    tzset();
}

} // namespace
