/*
 * Checks how reference books handle group paths, counts, duplicates, registration and codes. The
 * path cases call JoinGroupPath and SplitGroupPath on plain strings, while the fixture tests write
 * rows by SQL through admin and then question a book object created on session a. In those paths a
 * row carries the path of the groups above it, and its own shifr is joined on only to address what
 * lies below it. The registration test works on one shared registry, so it takes a count first and
 * unregisters its numbers at the end. The last test inserts from two sessions in two threads at
 * once and checks that no code repeats.
 */
#include "libmain/refs/sprref.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/refnumbers.h"
#include "libmain/refs/refreglist.h"
#include "platform/exception.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/support/casenames.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

// One join: the parent path, the code put under it and the path expected. The texts are plain C
// strings that the test reads as UTF-8.
struct JoinCase {
    const char* parent;
    const char* child;
    const char* joined;
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the same
// namespace as JoinCase. Without it the parameter would be printed as raw bytes.
void PrintTo(const JoinCase& c, std::ostream* os)
{
    *os << CaseText(c.parent) << " + " << CaseText(c.child);
}

class JoinGroupPathCases : public ::testing::TestWithParam<JoinCase> {};

// One path with the two parts it must split into; parent keeps its closing separator, last has
// none.
struct PathSplitCase {
    const char* path;
    const char* parent;
    const char* last;
};

void PrintTo(const PathSplitCase& c, std::ostream* os)
{
    *os << CaseText(c.path);
}

class SplitGroupPathCases : public ::testing::TestWithParam<PathSplitCase> {};

// A grouped book whose shifrs hold the characters that LIKE and SQL
// literals treat specially.
class GroupedBook : public RefsTest {
protected:
    // GoogleTest calls only the most derived SetUp, so the base one must be called here, and
    // first. The table is created before the book that reads it.
    void SetUp() override
    {
        RefsTest::SetUp();
        admin.Exec(GroupBookTable());
        book.reset(CreateRef<TTestGroupBook>(a->RefList, QStringLiteral("Goods"), QStringLiteral("Товары")));
    }
    // Writes the row directly, so no duplicate check of the book gets in the way. The INSERT names
    // no columns: the six values must stay in the order of the table's columns. A group is marked
    // with "*", an ordinary row with one blank. The default del of 0 is an ordinary row.
    void Add(int code, const QString& shifr, const QString& path, bool group, int del = 0)
    {
        admin.ExecParams(QStringLiteral("INSERT INTO grpbook VALUES ($1,$2,$3,$4,$5,$6)"),
                         {code, shifr, shifr + QStringLiteral(" name"), del, path,
                          group ? QStringLiteral("*") : QStringLiteral(" ")});
    }
    // A record as a card would save it.
    std::unique_ptr<TTableRec> Entry(const QString& shifr, const QString& path, bool group)
    {
        // The caller owns the record. The code is left unset, so the entry stands for a new row; a
        // test that means an existing row sets the code itself.
        auto rec = std::unique_ptr<TTableRec>(book->CreateRec());
        rec->FieldByName(QStringLiteral("shifr"))->SetAsString(shifr);
        rec->FieldByName(QStringLiteral("path"))->SetAsString(path);
        rec->FieldByName(QStringLiteral("flggrp"))->SetAsString(group ? QStringLiteral("*") : QStringLiteral(" "));
        return rec;
    }

    // Held as the base type, so a test that needs a method of the group class has to cast.
    std::unique_ptr<TCustomRef> book;
};

} // namespace

TEST_P(JoinGroupPathCases, joins_a_child_code_under_its_parent_path)
{
    const JoinCase& c = GetParam();
    EXPECT_EQ(JoinGroupPath(QStringLiteral("\\"), QString::fromUtf8(c.parent), QString::fromUtf8(c.child)),
              QString::fromUtf8(c.joined));
}

// Exactly one separator ends up between the parts and one at the end, whether or not the inputs
// bring their own: "\A" with "B" and "\A\" with "B\" both give "\A\B\". An empty child leaves the
// parent as it is. An empty parent is not taken for the root, so "B" becomes "B\" with no leading
// separator.
INSTANTIATE_TEST_SUITE_P(GroupPaths, JoinGroupPathCases,
                         ::testing::Values(JoinCase{"\\", "A", "\\A\\"}, JoinCase{"\\A\\", "\\B", "\\A\\B\\"},
                                           JoinCase{"\\A", "B", "\\A\\B\\"}, JoinCase{"", "B", "B\\"},
                                           JoinCase{"\\A\\", "", "\\A\\"}, JoinCase{"\\A\\", "B\\", "\\A\\B\\"},
                                           JoinCase{"\\", "O'_%", "\\O'_%\\"}),
                         PrintedCaseName());

TEST_P(SplitGroupPathCases, splits_a_path_into_its_parent_and_last_code)
{
    const PathSplitCase& c = GetParam();
    // Both are filled by the call; the path itself is passed first and the separator second.
    QString parent, last;
    SplitGroupPath(QString::fromUtf8(c.path), QStringLiteral("\\"), parent, last);
    EXPECT_EQ(parent, QString::fromUtf8(c.parent));
    EXPECT_EQ(last, QString::fromUtf8(c.last));
}

// The closing separator is optional: "\A\B\" and "\A\B" both split into "\A\" and "B". A bare code
// has the root as its parent, so "B" gives "\" and not an empty text.
INSTANTIATE_TEST_SUITE_P(GroupPaths, SplitGroupPathCases,
                         ::testing::Values(PathSplitCase{"\\A\\B\\", "\\A\\", "B"}, PathSplitCase{"\\A\\", "\\", "A"},
                                           PathSplitCase{"B", "\\", "B"}, PathSplitCase{"\\A\\B", "\\A\\", "B"}),
                         PrintedCaseName());

TEST_F(GroupedBook, counting_a_group_takes_its_whole_subtree_and_nothing_that_only_looks_alike)
{
    // "A_" must not match "AB" nor "A%" match "AX": the shifrs are matched
    // as they stand, backslashes, quotes and wildcards included.
    Add(1, QStringLiteral("A_"), QStringLiteral("\\"), true);
    // The path names the groups above the row, so x1 inside A_ carries "\A_\" and the group A_
    // itself carries the root path.
    Add(2, QStringLiteral("x1"), QStringLiteral("\\A_\\"), false);
    Add(3, QStringLiteral("S"), QStringLiteral("\\A_\\"), true);
    Add(4, QStringLiteral("x2"), QStringLiteral("\\A_\\S\\"), false);
    Add(5, QStringLiteral("AB"), QStringLiteral("\\"), true);
    Add(6, QStringLiteral("y1"), QStringLiteral("\\AB\\"), false);
    Add(7, QStringLiteral("A%"), QStringLiteral("\\"), true);
    Add(8, QStringLiteral("z1"), QStringLiteral("\\A%\\"), false);
    Add(9, QStringLiteral("AX"), QStringLiteral("\\"), true);
    Add(10, QStringLiteral("w1"), QStringLiteral("\\AX\\"), false);
    Add(11, QStringLiteral("O'K"), QStringLiteral("\\"), true);
    Add(12, QStringLiteral("q1"), QStringLiteral("\\O'K\\"), false);
    Add(13, QStringLiteral("q2"), QStringLiteral("\\O'K\\"), false, 2); // removed for good
    Add(14, QStringLiteral("q3"), QStringLiteral("\\O'K\\"), false, 1); // only marked

    // The rows are x1, the subgroup S and x2 inside S. The group A_ is not counted in itself.
    EXPECT_EQ(CountInGroup(*book, QStringLiteral("\\A_\\")), 3);
    EXPECT_EQ(CountInGroup(*book, QStringLiteral("\\A%\\")), 1);
    // Of q1, q2 and q3 only q2 drops out: a del of 2 is skipped, a del of 1 still counts.
    EXPECT_EQ(CountInGroup(*book, QStringLiteral("\\O'K\\")), 2);
    EXPECT_EQ(CountInGroup(*book, QStringLiteral("\\A_\\S\\")), 1);
    // All 14 rows lie under the root, top groups included; less the one with del 2 that makes 13.
    EXPECT_EQ(CountInGroup(*book, QStringLiteral("\\")), 13);
    EXPECT_EQ(CountInGroup(*book, QStringLiteral("\\NONE\\")), 0);
    EXPECT_EQ(GroupFullPath(*book, QStringLiteral("\\A_\\"), QStringLiteral("S")), QStringLiteral("\\A_\\S\\"));
}

TEST_F(GroupedBook, a_book_without_a_path_column_counts_nothing)
{
    std::unique_ptr<TCustomRef> plain(
        CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    // The answer is 0 and not a database error, so callers may ask about a book of either sort.
    EXPECT_EQ(CountInGroup(*plain, QStringLiteral("\\")), 0);
    EXPECT_FALSE(plain->HasGroups());
}

TEST_F(GroupedBook, maps_the_group_columns_and_has_the_root_path)
{
    EXPECT_TRUE(book->HasGroups());
    EXPECT_EQ(book->GetRootPath(), QStringLiteral("\\"));
    EXPECT_EQ(book->ColumnName(QStringLiteral("flggrp")), QStringLiteral("flggrp"));
    // The cast is unchecked and relies on SetUp having created a TTestGroupBook.
    EXPECT_TRUE(static_cast<TGrpRefClass*>(book.get())->IsGroupValue(QStringLiteral("*")));
    EXPECT_FALSE(static_cast<TGrpRefClass*>(book.get())->IsGroupValue(QStringLiteral(" ")));
}

TEST_F(GroupedBook, with_duplicates_allowed_only_a_second_group_of_a_level_is_refused)
{
    Add(1, QStringLiteral("G1"), QStringLiteral("\\"), true);
    Add(2, QStringLiteral("x1"), QStringLiteral("\\G1\\"), false);
    book->SetAllowDuplicates(true);
    // The shifr and level equal those of row 2, but the entry is not a group, so the repeat is
    // allowed.
    EXPECT_FALSE(book->ValueExists(Entry(QStringLiteral("x1"), QStringLiteral("\\G1\\"), false).get()));
    // "g1" meets the group "G1" at the root: case is ignored in the comparison.
    EXPECT_TRUE(book->ValueExists(Entry(QStringLiteral("g1"), QStringLiteral("\\"), true).get()));
    // The same shifr again, but one level lower, where no group of that name exists yet.
    EXPECT_FALSE(book->ValueExists(Entry(QStringLiteral("G1"), QStringLiteral("\\G1\\"), true).get()));
}

TEST_F(GroupedBook, without_duplicates_a_shifr_is_unique_within_its_level_only)
{
    Add(1, QStringLiteral("G1"), QStringLiteral("\\"), true);
    Add(2, QStringLiteral("x'1"), QStringLiteral("\\G1\\"), false);
    book->SetAllowDuplicates(false);
    // Found despite the other case and with the quote in the shifr. The temporary record lives
    // until the end of the whole expression, so the bare pointer stays valid during the call.
    EXPECT_TRUE(book->ValueExists(Entry(QStringLiteral("X'1"), QStringLiteral("\\G1\\"), false).get()));
    EXPECT_FALSE(book->ValueExists(Entry(QStringLiteral("x'1"), QStringLiteral("\\"), false).get()));
    // the row itself is no duplicate of itself
    auto self = Entry(QStringLiteral("x'1"), QStringLiteral("\\G1\\"), false);
    // The code is what tells the record from other rows: with 2 it is row 2 itself, which the
    // check must leave out.
    self->FieldByName(QStringLiteral("code"))->SetAsInteger(2);
    EXPECT_FALSE(book->ValueExists(self.get()));
}

TEST_F(RefsTest, a_plain_book_lives_in_the_shared_table_under_its_alias)
{
    std::unique_ptr<TCustomRef> book(CreateRef<TSprRef>(a->RefList, QStringLiteral("Tax"), QStringLiteral("Налоги")));
    EXPECT_EQ(book->GetTableName(), QStringLiteral("reference"));
    EXPECT_EQ(book->Alias, QStringLiteral("Ref"));
    for (const char* role : {"shifr", "name", "del", "type"})
        EXPECT_EQ(book->ColumnName(QString::fromLatin1(role)), QString::fromLatin1(role));
    EXPECT_TRUE(book->MultiSelect);
    EXPECT_EQ(book->GetListFormClass(), QStringLiteral("TGridSpr"));
    EXPECT_EQ(book->GetCardFormClass(), QStringLiteral("TFormRef"));
}

TEST(CommonRefs, are_registered_once_in_their_order_and_a_second_start_fails)
{
    const QList<int> numbers = CommonRefNumbers();
    // The numbers must be free beforehand, or the registration below would fail and the count
    // would be off.
    for (int number : numbers)
        ASSERT_EQ(RefRegList().FindByNumber(number), nullptr) << number;
    // Entries that are already there are allowed for: the common books are expected directly after
    // them, from this index on.
    const int before = RefRegList().Count();
    RegisterCommonRefs();
    // An assertion that ends the test, because the loop below reads entries by index and the
    // lookups after it dereference their results.
    ASSERT_EQ(RefRegList().Count(), before + 31);
    EXPECT_EQ(numbers.first(), 5);
    EXPECT_EQ(numbers.last(), 708);
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(RefRegList().GetItem(before + i)->Number, numbers[i]);
    EXPECT_EQ(RefRegList().FindByNumber(103)->Name, QStringLiteral("улицы"));
    EXPECT_EQ(RefRegList().FindByNumber(43)->Caption,
              QStringLiteral("Приказ №273. Номенклатура товаров/работ/услуг для нужд заказчиков"));
    EXPECT_EQ(RefRegList().FindByName(QStringLiteral("nds"))->Number, 20);
    EXPECT_THROW(RegisterCommonRefs(), Exception);
    // The registry outlives this test, so the numbers are taken out again for whatever runs next
    // in the process.
    for (int number : numbers)
        RefRegList().Unregister(number);
}

TEST_F(RefsTest, two_sessions_adding_to_one_book_at_once_never_get_the_same_code)
{
    std::unique_ptr<TCustomRef> bookA(CreateRef<TSprRef>(a->RefList, QStringLiteral("Tax"), QStringLiteral("Налоги")));
    // The second book sits on its own session. A PostgreSQL connection must not be used by two
    // threads at once, so each thread keeps to its own book.
    std::unique_ptr<TCustomRef> bookB(CreateRef<TSprRef>(b->RefList, QStringLiteral("Tax"), QStringLiteral("Налоги")));
    // A row of another book in the same table, so the new codes have to avoid it too.
    AddRow(7, QStringLiteral("Fee"), QStringLiteral("F"), QStringLiteral("другой справочник"));
    constexpr int kRows = 30;
    std::atomic<int> failures{0};
    // Runs in both threads, so it only counts failures and leaves the checks to the main thread.
    // No code is set here: Insert has to supply it, and that is where the two sessions compete.
    auto work = [&](TCustomRef* book, const QString& tag) {
        std::unique_ptr<TTableRec> rec(book->CreateRec());
        for (int i = 0; i < kRows; ++i) {
            // One record is reused for all rows, so the values of the previous row are cleared
            // first.
            rec->Clear();
            rec->FieldByName(QStringLiteral("type"))->SetAsString(book->Name);
            rec->FieldByName(QStringLiteral("shifr"))->SetAsString(QStringLiteral("%1%2").arg(tag).arg(i));
            if (!rec->Insert())
                ++failures;
        }
    };
    std::thread other([&] { work(bookB.get(), QStringLiteral("b")); });
    work(bookA.get(), QStringLiteral("a"));
    // Both threads must be done before the counter and the table are read.
    other.join();
    EXPECT_EQ(failures.load(), 0) << dialogs.MessageTexts().join(u'\n').toStdString();
    const PgResult r = admin.Exec(QStringLiteral("SELECT count(*), count(DISTINCT code), min(code) FROM reference"));
    // Two threads of 30 rows and the Fee row make 61. The distinct count being 61 as well means
    // that no code was given twice.
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 2 * kRows + 1);
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 2 * kRows + 1);
}
