/*
 * Tests reference books: what access levels and rights permit, how a session makes and caches its
 * books, the SQL they build and the settings they keep. The access tests run on a book without a
 * session or a record. The RefBooks tests register two book numbers in a shared registry, let
 * sessions A and B create books from it, and must undo the registration and the settings swap
 * afterwards. Rights come from the session and settings from a file in a temporary directory.
 */
#include "libmain/refs/customref.h"

#include "libmain/records/fldrec.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/support/casenames.h"

#include <QTemporaryDir>
#include <ostream>

namespace {

TActionSet Set(std::initializer_list<int> codes)
{
    TActionSet s;
    for (int c : codes)
        s.set(size_t(c));
    return s;
}

// A book without a record: the access rules need none.
struct AccessCase {
    // For the four modes, 0 means refused with a message, and another number is the mode the book
    // opens in instead. At level 1 a change (2) and a removal (3) both become 4, while adding and
    // copying are refused.
    int access;
    TActionSet actions;
    int add, change, remove, copy; // the modes 1, 2, 3, 8 become
};

// The case as CTest lists it.
void PrintTo(const AccessCase& c, std::ostream* os)
{
    *os << "access " << c.access;
}

class RefAccess : public ::testing::TestWithParam<AccessCase> {};

} // namespace

// AllowedMode takes the mode by reference and may lower it, so both the answer and the changed
// variable are checked.
TEST_P(RefAccess, each_access_level_gives_its_modes_and_actions)
{
    const AccessCase& c = GetParam();
    RecordingDialogs dialogs;
    // The dialogs object is local, so the previous one must be put back before the function ends.
    // The checks in between are EXPECTs, which do not return early.
    IDialogs* previous = SetDialogs(&dialogs);
    TCustomRef book(nullptr);
    book.Access = c.access;
    TActionSet actions;
    book.GetAllowedActions(actions);
    EXPECT_EQ(actions, c.actions);
    const int in[] = {1, 2, 3, 8};
    const int want[] = {c.add, c.change, c.remove, c.copy};
    for (int i = 0; i < 4; ++i) {
        int mode = in[i];
        EXPECT_EQ(book.AllowedMode(mode), want[i] != 0) << in[i];
        EXPECT_EQ(mode, want[i]) << in[i];
    }
    int view = 4;
    EXPECT_EQ(book.AllowedMode(view), c.access != 0);
    // One message is expected for each refused mode, the view mode included. Level 0 refuses five
    // times, level 1 twice (add and copy), and the higher levels not at all, which is why first()
    // is guarded below.
    const int refusals = (c.add == 0) + (c.change == 0) + (c.remove == 0) + (c.copy == 0) + (c.access == 0);
    EXPECT_EQ(dialogs.MessageTexts().size(), refusals);
    if (refusals) {
        EXPECT_EQ(dialogs.MessageTexts().first(), QStringLiteral("Нет доступа!"));
    }
    SetDialogs(previous);
}

// Each level up to 4 extends the one before: 1 adds action 4, 2 adds actions 1 and 8, 3 adds 2 and
// 4 adds 3. Level 5 gives the same as 4.
INSTANTIATE_TEST_SUITE_P(Levels, RefAccess,
                         ::testing::Values(AccessCase{0, Set({5, 6, 9, 10, 13, 14}), 0, 0, 0, 0},
                                           AccessCase{1, Set({4, 5, 6, 9, 10, 13, 14}), 0, 4, 4, 0},
                                           AccessCase{2, Set({1, 4, 5, 6, 8, 9, 10, 13, 14}), 1, 4, 4, 8},
                                           AccessCase{3, Set({1, 2, 4, 5, 6, 8, 9, 10, 13, 14}), 1, 2, 4, 8},
                                           AccessCase{4, Set({1, 2, 3, 4, 5, 6, 8, 9, 10, 13, 14}), 1, 2, 3, 8},
                                           AccessCase{5, Set({1, 2, 3, 4, 5, 6, 8, 9, 10, 13, 14}), 1, 2, 3, 8}),
                         PrintedCaseName());

TEST(RefRights, a_set_right_gives_its_actions_without_the_unsupported_import)
{
    TUsrRights rights;
    TUsrRight* group = rights.AddRight();
    group->IsGrp = true;
    group->Name = QStringLiteral("Справочники");
    TUsrRight* right = AddRightOfKind(group->Rights(), 3);
    // The right is matched to the book through this name, which equals the Caption set further
    // down; the purge right carries the same name with a suffix in brackets.
    right->Name = QStringLiteral("Города");
    right->SetVarLst(QStringLiteral("Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт;Печать").split(u';'));
    right->SetAsString(QStringLiteral("Просмотр;Импорт"));
    TUsrRight* purge = AddRightOfKind(group->Rights(), 1);
    purge->Name = QStringLiteral("Города(Уничтожать)");
    purge->SetAsBoolean(true);

    TCustomRef book(nullptr);
    book.Caption = QStringLiteral("Города");
    book.ReadRights(rights);
    // A right that is a set of options gives Access 255 instead of one of the levels tested above.
    EXPECT_EQ(book.Access, 255);
    EXPECT_TRUE(book.MayPurge);
    TActionSet actions;
    book.GetAllowedActions(actions);
    // Two options were granted, but the import one yields no action, so action 4 for viewing is
    // the whole set.
    EXPECT_EQ(actions, Set({4}));
    int mode = 3;
    EXPECT_TRUE(book.AllowedMode(mode));
    EXPECT_EQ(mode, 3);
}

namespace {

// Registers its numbers and swaps the user settings for a temporary file. Both are shared beyond
// one test, so TearDown has to restore them.
class RefBooks : public RefsTest {
protected:
    static constexpr int kCities = 9101;
    static constexpr int kStreets = 9102;
    void SetUp() override
    {
        RefsTest::SetUp();
        RefRegList().Register(kCities, QStringLiteral("Cities"), QStringLiteral("Города"));
        RefRegList().Register(kStreets, QStringLiteral("Streets"), QStringLiteral("Улицы"));
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        previousSettings = UserSettings();
        SetUserSettings(settings.get());
    }
    void TearDown() override
    {
        // The sessions' books are freed first, while their registration and the settings file are
        // still in place; the base class ends the sessions last.
        a->RefList->Clear();
        b->RefList->Clear();
        SetUserSettings(previousSettings);
        RefRegList().Unregister(kCities);
        RefRegList().Unregister(kStreets);
        RefsTest::TearDown();
    }
    // Declared before settings, so the directory is removed after the settings object is gone.
    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    TLwIniFile* previousSettings = nullptr;
};

} // namespace

TEST_F(RefBooks, a_book_is_made_once_per_session_from_a_class_attached_later)
{
    // A registered number without a class gives null, and that result is not remembered: once the
    // class is attached, the same call makes the book.
    EXPECT_EQ(a->RefList->RefByNumber(kCities), nullptr); // no class yet
    RefRegList().SetRefClass(RefClassOf<TTestSprRef>(), kCities);
    TCustomRef* book = a->RefList->RefByNumber(kCities);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Number, kCities);
    EXPECT_EQ(book->Name, QStringLiteral("Cities"));
    EXPECT_EQ(book->GetCaption(), QStringLiteral("Города"));
    EXPECT_EQ(book->GetListFormClass(), QStringLiteral("TGridSpr"));
    // The lookup by name ignores case, and it finds the existing book instead of making a second
    // one.
    EXPECT_EQ(a->RefList->RefByName(QStringLiteral("CITIES")), book);
    EXPECT_EQ(a->RefList->FindByNumber(kCities), book);
    EXPECT_EQ(a->RefList->RefByNumber(424242), nullptr);
    // Session B gets an object of its own for the same number, bound to its own database name.
    TCustomRef* other = b->RefList->RefByNumber(kCities);
    EXPECT_NE(other, book);
    EXPECT_EQ(other->GetDatabaseName(), QStringLiteral("B"));

    // The variable holds B's book while A's list is asked, so CachedRef must notice the foreign
    // session and replace it.
    TCustomRef* cached = other;
    CachedRef(a->RefList, cached, kCities);
    EXPECT_EQ(cached, book);
    // The books of a session go with it: a variable still holding one is
    // refilled from the list, never read.
    a->RefList->Clear();
    CachedRef(a->RefList, cached, kCities);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached, a->RefList->FindByNumber(kCities));
    EXPECT_EQ(cached->GetDatabaseName(), QStringLiteral("A"));
    // Clear destroyed the object book pointed to, so it takes the new one.
    book = cached;
    QString name, caption;
    // No class is attached to the streets here, so the name and caption come from the registration
    // without a book being made.
    EXPECT_TRUE(GetRefNameCaption(a->RefList, kStreets, name, caption));
    EXPECT_EQ(caption, QStringLiteral("Улицы"));
    EXPECT_FALSE(GetRefNameCaption(a->RefList, 424242, name, caption));
}

TEST_F(RefBooks, column_roles_captions_and_sql_fragments)
{
    std::unique_ptr<TCustomRef> book(
        CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    // A role resolves, whatever its letter case, to a column name, or to an empty string when the
    // role is unmapped or the record lacks the column.
    EXPECT_EQ(book->ColumnName(QStringLiteral("CODE")), QStringLiteral("code"));
    EXPECT_EQ(book->ColumnName(QStringLiteral("path")), QString());
    EXPECT_EQ(book->GetColumnCaption(QStringLiteral("name")), QStringLiteral("Наименование"));
    book->MapColumn(QStringLiteral("name"), QString());
    EXPECT_EQ(book->ColumnName(QStringLiteral("name")), QString()); // the record has it, the role is unmapped
    book->MapColumn(QStringLiteral("name"), QStringLiteral("name"));
    // The role is mapped, but to a column the record does not have, so it still resolves to
    // nothing.
    book->MapColumn(QStringLiteral("flggrp"), QStringLiteral("nosuchcolumn"));
    EXPECT_EQ(book->ColumnName(QStringLiteral("flggrp")), QString());
    EXPECT_TRUE(book->EmptyCode() == QVariant(0));

    QString text;
    book->GetJoinSql(QStringLiteral("C"), QStringLiteral("Src.City"), text);
    EXPECT_EQ(text, QStringLiteral("LEFT OUTER JOIN reference C ON Src.City=C.code"));
    book->InnerJoinSql(QStringLiteral("C"), QStringLiteral("Src.City"), text);
    EXPECT_EQ(text, QStringLiteral("JOIN reference C ON Src.City=C.code"));
    book->NameSelectItem(QStringLiteral("C"), text);
    EXPECT_EQ(text, QStringLiteral("C.name CName"));
    // With MayPurge set, the base condition gains the test for del 0 or 1, joined to FixedWhere by
    // AND. COALESCE makes a null del count as 0.
    book->MayPurge = true;
    book->FixedWhere = QStringLiteral("Ref.code>0");
    book->GetBaseWhere(text);
    EXPECT_EQ(text, QStringLiteral("Ref.code>0 AND COALESCE(Ref.del,0) IN (0,1)"));
    book->ActiveCond(text);
    EXPECT_EQ(text, QStringLiteral("COALESCE(Ref.del,0)<>2"));
    // The comma splits the text into alternatives joined by OR: "A" becomes an equality, while the
    // leading star in "*B" becomes ILIKE '%B'. The base and active conditions follow, joined by
    // AND.
    book->SearchCond(true, QStringLiteral("A,*B"), false, false, text);
    EXPECT_EQ(text, QStringLiteral("COALESCE(Ref.del,0)=0 AND (Ref.type='Cities') AND (((Ref.shifr='A')) OR "
                                   "((Ref.shifr::text COLLATE \"C.utf8\" ILIKE '%B' ESCAPE '!'))) AND Ref.code>0 AND "
                                   "COALESCE(Ref.del,0) IN (0,1) AND COALESCE(Ref.del,0)<>2"));
}

TEST_F(RefBooks, list_settings_live_in_the_user_file_and_defaults_leave_no_keys)
{
    admin.Exec(QStringLiteral("CREATE TABLE grpbook (code int PRIMARY KEY, shifr varchar(20) COLLATE ci,"
                              " name varchar(60) COLLATE ci, del smallint, path varchar(100) COLLATE ci,"
                              " flggrp char(1) COLLATE ci)"));
    // Written before the book is created, because the book loads its settings while being made,
    // from the section that bears its name.
    settings->WriteString(QStringLiteral("Goods"), QStringLiteral("path"), QStringLiteral("\\A\\B\\"));
    settings->WriteString(QStringLiteral("Goods"), QStringLiteral("Filtered"), QStringLiteral("1"));
    std::unique_ptr<TCustomRef> book(
        CreateRef<TTestGrpRef>(a->RefList, QStringLiteral("Goods"), QStringLiteral("Товары")));
    EXPECT_EQ(book->BasePath, QStringLiteral("\\A\\B\\"));
    EXPECT_TRUE(book->Filtered);
    // Both values go back to their defaults, and saving then deletes the keys instead of writing
    // the defaults out.
    book->Filtered = false;
    book->BasePath = QStringLiteral("\\");
    book->SaveSettings();
    EXPECT_TRUE(settings->ReadSection(QStringLiteral("Goods")).isEmpty());

    // A path that does not begin with a backslash is not taken over; BasePath is still the root
    // after loading.
    settings->WriteString(QStringLiteral("Goods"), QStringLiteral("path"), QStringLiteral("A\\B\\"));
    book->LoadSettings();
    EXPECT_EQ(book->BasePath, QStringLiteral("\\"));
}

TEST_F(RefBooks, rights_of_the_session_reach_the_book_and_its_handler_leaves_with_it)
{
    const int before = a->Rights->Notifiers().Count();
    std::unique_ptr<TCustomRef> book(
        CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    EXPECT_EQ(a->Rights->Notifiers().Count(), before + 1);
    EXPECT_EQ(book->Access, 4);
    EXPECT_FALSE(book->MayPurge);
    // The book must leave the notifier list when it is destroyed, or the session's rights would go
    // on calling a freed object.
    book.reset();
    EXPECT_EQ(a->Rights->Notifiers().Count(), before);
}
