/*
 * Exercises the list window of a reference book: which rows it shows and in what order, choosing,
 * walking through groups, the tree beside the grid, the menu and the settings kept per book. The
 * fixtures fill a plain or a grouped table, OpenList shows a window over a book, and keys and
 * clicks drive it. Shown, CurrentShifr and GroupPath tell what the user would see, and direct SQL
 * tells what was stored. Choices run through book->Select, whose modal list is worked by
 * ModalSteps started beforehand. Book options such as zoom, access and tree are set on the book
 * and take effect in its list.
 */
#include "libmain/refs/gui/gridspr.h"

#include "libmain/db/sortorder.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltinilist.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/refs/gui/refgrouptree.h"
#include "libmain/util/variants.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/casenames.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

// The rows cover the reasons for leaving one out: B is marked, C is removed for good, D belongs to
// another type. That leaves A and E in the ordinary view.
class PlainBookList : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Первый"));
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Второй"), 1);
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Удален навсегда"), 2);
        AddRow(4, QStringLiteral("Fee"), QStringLiteral("D"), QStringLiteral("Чужой"));
        AddRow(5, QStringLiteral("Tax"), QStringLiteral("E"), QStringLiteral("Пятый"));
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
    }
    TCustomRef* book = nullptr;
};

// The two-level groups of GroupBookRows.
class GroupedBookList : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        admin.Exec(GroupBookTable());
        admin.Exec(GroupBookRows());
    }
    TCustomRef* Goods(bool zoomed)
    {
        TCustomRef* book = Book<TTestGroupBook>(QStringLiteral("Goods"), QStringLiteral("Товары"));
        // Zoomed, a level lists its direct members; unzoomed, it lists everything below it.
        book->SetZoom(zoomed ? 1 : 0);
        return book;
    }
};

// A list that shows the current group's own row over its members, so the
// user can step back up through it.
class TGridWithGroupRow : public TGridSpr {
public:
    QString GetExtraWhere() override
    {
        // A blank GroupCode, as at the root, adds no condition; inside group A it becomes
        // G.code=1, which brings in the group's own row.
        return VarIsBlank(GroupCode) ? QString() : QStringLiteral("G.code=") + GroupCode.toString();
    }
};

} // namespace

TEST_F(PlainBookList, lists_only_its_own_type_and_never_rows_removed_for_good)
{
    TGridSpr* l = OpenList(book);
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("A"), QStringLiteral("E")}));
    EXPECT_EQ(l->windowTitle(), QStringLiteral("Налоги"));
    EXPECT_FALSE(l->GetFull());
    // the list reads itself again after every change and offers no refresh
    EXPECT_FALSE(l->GetOperations().test(kOpRefresh));
    EXPECT_FALSE(l->Button(QStringLiteral("BtnRefresh"))->isVisible());
}

// Without its index of type and shifr the server reads the book's table in
// the order it keeps the rows, and a row it rewrote (a change of its name)
// comes last: the list's order must not follow it.
TEST_F(PlainBookList, while_no_order_is_chosen_the_rows_come_by_shifr_however_the_server_keeps_them)
{
    admin.Exec(QStringLiteral("DROP INDEX reference_type_shifr"));
    // Row 0 is inserted last and must nevertheless come first, which the order of storage would
    // not give.
    AddRow(6, QStringLiteral("Tax"), QStringLiteral("0"), QStringLiteral("Нулевой"));
    admin.Exec(QStringLiteral("UPDATE reference SET name='Первый, новый' WHERE code=1"));
    TGridSpr* l = OpenList(book);
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("0"), QStringLiteral("A"), QStringLiteral("E")}));
    // Row 0 is now the one rewritten, so in storage it follows A; after Reopen it must still be
    // first.
    admin.Exec(QStringLiteral("UPDATE reference SET name='Нулевой, новый' WHERE code=6"));
    l->Reopen();
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("0"), QStringLiteral("A"), QStringLiteral("E")}));
}

TEST_F(PlainBookList, rows_the_chosen_order_leaves_equal_come_by_their_codes)
{
    admin.Exec(QStringLiteral("DROP INDEX reference_type_shifr"));
    AddRow(6, QStringLiteral("Tax"), QStringLiteral("G"), QStringLiteral("Пятый"));
    AddRow(7, QStringLiteral("Tax"), QStringLiteral("F"), QStringLiteral("Пятый"));
    // The value does not change, but the UPDATE writes a new version of the row, so E is now
    // stored behind G and F. Without a rule for ties it could then come last.
    admin.Exec(QStringLiteral("UPDATE reference SET del=0 WHERE code=5"));
    TGridSpr* l = OpenList(book);
    TSetOrder& order = l->Order();
    for (int i = 0; i < order.Count(); ++i) {
        // Among all the offered columns just the name is switched on; the others are switched off
        // in the same pass.
        order.GetItem(i)->Used = order.GetItem(i)->Caption == book->GetColumnCaption(QStringLiteral("name"));
        order.GetItem(i)->Desc = true;
    }
    l->Reopen();
    // Descending by name puts the three Пятый before Первый. Among the equals the codes 5, 6, 7
    // give E, G, F, while the shifr would give E, F, G; the codes ascend although the name
    // descends.
    EXPECT_EQ(Shown(l),
              (QStringList{QStringLiteral("E"), QStringLiteral("G"), QStringLiteral("F"), QStringLiteral("A")}));
}

TEST_F(PlainBookList, the_full_view_adds_the_marked_rows_in_italics)
{
    TGridSpr* l = OpenList(book);
    l->SetFull(true);
    l->Reopen();
    // B has del 1 and joins the list; C has del 2 and stays out even of the full view.
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("E")}));
    QFont font;
    l->Grid()->OnRowFont(RowOf(l, QStringLiteral("B")), font);
    EXPECT_TRUE(font.italic());
    // A second, untouched font, since the hook changes the one it is given and the italics of B
    // would remain in it.
    QFont plain;
    l->Grid()->OnRowFont(RowOf(l, QStringLiteral("A")), plain);
    EXPECT_FALSE(plain.italic());
    EXPECT_FALSE(plain.bold());
}

TEST_F(PlainBookList, choosing_opens_on_the_incoming_code_and_answers_the_chosen_row)
{
    ModalSteps user;
    QString startedOn;
    user.Then(QStringLiteral("GridSpr"), [&](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        // Read before the click, so it tells where the list placed the cursor by itself.
        startedOn = CurrentShifr(l);
        ClickRow(l, QStringLiteral("A"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    // These go in as the current choice and come back as the new one: 5 and E become 1 and A.
    QVariant code = 5;
    QString shifr = QStringLiteral("E"), name;
    ASSERT_TRUE(book->Select(code, shifr, nullptr, 0, false, true, name));
    EXPECT_EQ(startedOn, QStringLiteral("E"));
    EXPECT_EQ(code.toInt(), 1);
    EXPECT_EQ(shifr, QStringLiteral("A"));
    EXPECT_EQ(name, QStringLiteral("Первый"));
}

TEST_F(PlainBookList, a_choice_closed_with_escape_chooses_nothing)
{
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"),
              [](QWidget* w) { QTest::keyClick(static_cast<TGridSpr*>(w)->Grid(), Qt::Key_Escape); });
    user.Start();
    QVariant code = 1;
    QString shifr = QStringLiteral("A"), name;
    // Refused, Select leaves the incoming code as it was, so the caller's earlier choice survives.
    EXPECT_FALSE(book->Select(code, shifr, nullptr, 0, false, true, name));
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(code.toInt(), 1);
}

TEST_F(PlainBookList, a_row_added_in_the_list_gets_the_books_type_and_the_next_code)
{
    TGridSpr* l = OpenList(book);
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Налоги (Добавление)"));
        Type(card->EShifr(), QStringLiteral("НДС"));
        Type(card->EName(), QStringLiteral("Налог на добавленную стоимость"));
        QTest::keyClick(card, Qt::Key_F2);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    const PgResult r = admin.Exec(QStringLiteral("SELECT code, type, name, del FROM reference WHERE shifr='НДС'"));
    ASSERT_EQ(r.RowCount(), 1);
    // Codes are counted over the whole table, with the row of the other type and the removed one
    // included: 1 to 5 are taken, so the new row gets 6.
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 6);
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("Tax"));
    EXPECT_EQ(r.ValueAt(0, 2).toString(), QStringLiteral("Налог на добавленную стоимость"));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("A"), QStringLiteral("E"), QStringLiteral("НДС")}));
    // After the save the list has read itself again and the cursor stands on the added row.
    EXPECT_EQ(CurrentShifr(l), QStringLiteral("НДС"));
}

TEST_F(GroupedBookList, opened_on_a_key_it_shows_the_level_of_that_rows_group)
{
    // Key 3 is X1, which lies in group B inside A, so the list opens two levels down.
    TGridSpr* l = OpenList(Goods(true), [](TGridSpr& s) { s.SetKeyValue(3); });
    EXPECT_EQ(l->GroupPath(), QStringLiteral("\\A\\B\\"));
    EXPECT_EQ(l->EGrpCaption()->text(), QStringLiteral("Группа B"));
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("X1")});
    EXPECT_TRUE(l->BtnZoomOut()->isEnabled());
}

TEST_F(GroupedBookList, opened_without_a_key_it_starts_at_the_root_showing_groups_in_bold)
{
    TGridSpr* l = OpenList(Goods(true));
    EXPECT_EQ(l->GroupPath(), QStringLiteral("\\"));
    EXPECT_EQ(l->EGrpCaption()->text(), QStringLiteral("Товары"));
    // Zoomed at the root, the list shows groups A and C and the ungrouped X9, but nothing from
    // inside the groups.
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("X9")}));
    EXPECT_FALSE(l->BtnZoomOut()->isEnabled());
    QFont font;
    l->Grid()->OnRowFont(RowOf(l, QStringLiteral("A")), font);
    EXPECT_TRUE(font.bold());
}

TEST_F(GroupedBookList, unzoomed_a_level_lists_its_whole_subtree)
{
    // Key 4 is X2 in group A. Unzoomed, the level also shows X1, which lies one level deeper in B.
    TGridSpr* l = OpenList(Goods(false), [](TGridSpr& s) { s.SetKeyValue(4); });
    EXPECT_EQ(l->GroupPath(), QStringLiteral("\\A\\"));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("B"), QStringLiteral("X1"), QStringLiteral("X2")}));
}

TEST_F(GroupedBookList, enter_on_a_group_row_goes_into_it_and_ctrl_page_up_comes_back)
{
    TGridSpr* l = OpenList(Goods(true));
    ClickRow(l, QStringLiteral("A"));
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    EXPECT_EQ(l->GroupPath(), QStringLiteral("\\A\\"));
    EXPECT_EQ(l->EGrpCaption()->text(), QStringLiteral("Группа A"));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("B"), QStringLiteral("X2")}));
    ClickRow(l, QStringLiteral("B"));
    // Ctrl+PageDown enters the group under the cursor, as Enter did above.
    QTest::keyClick(l->Grid(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Shown(l), QStringList{QStringLiteral("X1")});
    QTest::keyClick(l->Grid(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(l->GroupPath(), QStringLiteral("\\A\\"));
    EXPECT_EQ(CurrentShifr(l), QStringLiteral("B")); // back on the group we came from
    // Enter on an ordinary row is no group change
    EXPECT_EQ(dialogs.MessageTexts(), QStringList());
}

TEST_F(GroupedBookList, enter_on_the_row_of_the_current_group_goes_one_level_up)
{
    // The list class is replaced for this test, as TGridWithGroupRow adds the current group's own
    // row.
    TGridSpr* l = OpenList(
        Goods(true), [](TGridSpr& s) { s.SetKeyValue(4); }, std::make_unique<TGridWithGroupRow>());
    ASSERT_EQ(l->GroupPath(), QStringLiteral("\\A\\"));
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("X2")}));
    ClickRow(l, QStringLiteral("A"));
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    EXPECT_EQ(l->GroupPath(), QStringLiteral("\\"));
    EXPECT_EQ(CurrentShifr(l), QStringLiteral("A"));
}

TEST_F(GroupedBookList, a_row_added_inside_a_group_lands_in_that_group)
{
    // Key 6 is X3, so the list opens in group C, and that is the group the new row must take over
    // without the user naming it.
    TGridSpr* l = OpenList(Goods(true), [](TGridSpr& s) { s.SetKeyValue(6); });
    ASSERT_EQ(l->GroupPath(), QStringLiteral("\\C\\"));
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        Type(card->EShifr(), QStringLiteral("X4"));
        Type(card->EName(), QStringLiteral("Изделие четыре"));
        QTest::keyClick(card, Qt::Key_F2);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT path FROM grpbook WHERE shifr='X4'")).toString(), QStringLiteral("\\C\\"));
    // 7 was the highest code of the filled table, so the added row gets 8.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT code FROM grpbook WHERE shifr='X4'")).toInt(), 8);
    EXPECT_EQ(Shown(l), (QStringList{QStringLiteral("X3"), QStringLiteral("X4")}));
}

TEST_F(PlainBookList, a_choice_for_a_filter_field_lists_only_what_was_typed)
{
    // The option makes Select narrow the list by the typed name; it is what sets this choice apart
    // from the ordinary one.
    book->SingleMatch = true;
    QStringList shown;
    bool filterSaves = true;
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"), [&](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        shown = Shown(l);
        // During such a choice the filter must not be saveable, or the typed text would end up
        // among the user's own filters.
        filterSaves = l->GetFilter()->CanSave();
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    QVariant code;
    // Typed in lower case and incomplete, it still finds Пятый, so the list holds E alone and
    // Enter takes it.
    QString shifr, name = QStringLiteral("пят");
    ASSERT_TRUE(book->Select(code, shifr, nullptr, 0, false, true, name));
    EXPECT_EQ(shown, QStringList{QStringLiteral("E")});
    EXPECT_FALSE(filterSaves);
    EXPECT_EQ(code.toInt(), 5);
    EXPECT_TRUE(book->FltCanSave); // the book's own options come back
}

TEST_F(PlainBookList, browsing_from_a_main_window_opens_one_free_list_per_book)
{
    QWidget mainForm;
    // Browsing answers false, as nothing is chosen: the list it opens is not modal and outlives
    // the call.
    EXPECT_FALSE(book->EditCurrent(&mainForm, 0));
    auto* first = GetFormList()->FindForm<TGridSpr>(&mainForm, book->Number);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    EXPECT_EQ(Shown(first), (QStringList{QStringLiteral("A"), QStringLiteral("E")}));
    // The main form is lent to the book for the call and must not stay behind in it, where it
    // could outlive the window.
    EXPECT_EQ(book->MainForm, nullptr);
    book->EditCurrent(&mainForm, 0);
    // The second call finds the open list by main form and book number and reuses it, so the
    // pointer is the same.
    EXPECT_EQ(GetFormList()->FindForm<TGridSpr>(&mainForm, book->Number), first);
    // EditCurrent made this window, not OpenList, so the test deletes it itself, before mainForm
    // goes out of scope.
    delete first;
}

TEST_F(GroupedBookList, the_saved_base_group_is_where_a_list_without_a_key_opens)
{
    TCustomRef* book = Goods(true);
    // The key serves to get into group C; what is saved below is the group, not the key.
    TGridSpr* l = OpenList(book, [](TGridSpr& s) { s.SetKeyValue(6); });
    ASSERT_EQ(l->GroupPath(), QStringLiteral("\\C\\"));
    ASSERT_TRUE(l->NSavPath()->isVisible());
    l->NSavPath()->trigger();
    // The first list is destroyed, so the second can learn the group only from what was saved. It
    // is opened without a key, because a key would decide the level by itself.
    list.reset();
    TGridSpr* again = OpenList(book);
    EXPECT_EQ(again->GroupPath(), QStringLiteral("\\C\\"));
    EXPECT_EQ(Shown(again), QStringList{QStringLiteral("X3")});
}

TEST_F(GroupedBookList, a_group_made_in_the_card_is_marked_as_a_group)
{
    TGridSpr* l = OpenList(Goods(true));
    ModalSteps user;
    user.Then(QStringLiteral("FormRef"), [](QWidget* w) {
        auto* card = static_cast<TFormRef*>(w);
        EXPECT_TRUE(card->EFlgGrp()->isVisible());
        Type(card->EName(), QStringLiteral("Новая группа"));
        Type(card->EShifr(), QStringLiteral("N"));
        // A check box answers clicks on its mark and text, not on the empty space to the right, so
        // the click goes 5 pixels from the left edge instead of to the centre.
        QTest::mouseClick(card->EFlgGrp(), Qt::LeftButton, Qt::NoModifier, QPoint(5, card->EFlgGrp()->height() / 2));
        QTest::keyClick(card, Qt::Key_F2);
    });
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_Insert);
    ASSERT_EQ(user.Done(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT flggrp FROM grpbook WHERE shifr='N'")).toString(), QStringLiteral("*"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT path FROM grpbook WHERE shifr='N'")).toString(), QStringLiteral("\\"));
}

namespace {

// A tree that only counts how often it is asked to build itself.
class TCountingTree : public TRefGroupTree {
public:
    using TRefGroupTree::TRefGroupTree;
    // Does not call the base, so the tree stays empty and needs no data; the tests compare the
    // counter before and after an action.
    void Rebuild() override { ++rebuilds; }
    // Narrower than the panel is allowed to be, which lets a test check the panel's least width.
    QSize sizeHint() const override { return {60, 200}; }
    int rebuilds = 0;
};

class GroupTreeList : public GroupedBookList {
protected:
    void SetUp() override
    {
        GroupedBookList::SetUp();
        // The book names its tree by a string, so the class has to be registered under that name
        // before a list is opened.
        RegisterRefTreeClass(QStringLiteral("TCountingTree"),
                             [](QWidget* owner) -> TRefGroupTree* { return new TCountingTree(owner); });
        book = Goods(true);
        book->TreeFormClass = QStringLiteral("TCountingTree");
        book->ShowTree = true;
        // One step above kAccessDelete, because dragging rows is refused at kAccessDelete itself.
        book->Access = TCustomRef::kAccessDelete + 1;
    }
    // The cast holds because SetUp made TCountingTree the tree class of this book; with the tree
    // switched off the result is null.
    TCountingTree* Tree(TGridSpr* l) { return static_cast<TCountingTree*>(l->GroupTree()); }
    TCustomRef* book = nullptr;
};

// A mouse button with its modifier keys and whether pressing it on a row may begin a drag.
struct DragCase {
    const char* what;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    bool starts;
};

void PrintTo(const DragCase& c, std::ostream* os)
{
    *os << c.what;
}

// Derives from GroupTreeList so that the tree is shown and access is full; then the button and
// modifiers alone decide the outcome.
class RowDrag : public GroupTreeList, public ::testing::WithParamInterface<DragCase> {};

} // namespace

TEST_F(GroupTreeList, the_tree_stands_beside_the_grid_on_the_current_group_and_can_be_switched_off)
{
    TGridSpr* l = OpenList(book, [](TGridSpr& s) { s.SetKeyValue(4); });
    ASSERT_NE(l->GroupTree(), nullptr);
    EXPECT_EQ(l->TreePanel()->objectName(), QStringLiteral("TreePanel"));
    // The tree itself asks for a width of 60, so 100 or more comes from the panel.
    EXPECT_GE(l->TreePanel()->width(), 100);
    EXPECT_EQ(l->GroupTree()->OwnerList(), l);
    EXPECT_EQ(l->GroupTree()->Book(), book);
    EXPECT_EQ(l->GroupTree()->SelectedGroup().toInt(), 1); // group A holds X2
    EXPECT_TRUE(l->NRefShowTree()->isVisible());
    EXPECT_TRUE(l->NRefShowTree()->isChecked());
    ClickRow(l, QStringLiteral("B"));
    QTest::keyClick(l->Grid(), Qt::Key_Return);
    // Entering B from the grid moves the tree's selection along, to B's code 2.
    EXPECT_EQ(l->GroupTree()->SelectedGroup().toInt(), 2);

    l->NRefShowTree()->trigger();
    EXPECT_EQ(l->GroupTree(), nullptr);
    // The panel must be gone as well, not just the tree, and the next check shows that the book
    // remembers the choice.
    EXPECT_EQ(l->findChild<QWidget*>(QStringLiteral("TreePanel")), nullptr);
    EXPECT_FALSE(book->ShowTree);
}

TEST_F(GroupTreeList, a_group_changed_in_its_card_rebuilds_the_tree_and_an_ordinary_row_does_not)
{
    TGridSpr* l = OpenList(book, [](TGridSpr& s) { s.SetKeyValue(4); });
    ASSERT_NE(Tree(l), nullptr);
    // Renames the entry through its card as the user would. The name is captured by value in the
    // inner step; the outer lambda takes the list by reference.
    auto rename = [&](const QString& shifr, const QString& name) {
        ClickRow(l, shifr);
        ModalSteps user;
        user.Then(QStringLiteral("FormRef"), [name](QWidget* w) {
            auto* card = static_cast<TFormRef*>(w);
            Type(card->EName(), name);
            QTest::keyClick(card, Qt::Key_F2);
        });
        user.Start();
        QTest::keyClick(l->Grid(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(user.Done(), 1);
    };
    // The count is taken after opening, as building the list may already have rebuilt the tree.
    const int before = Tree(l)->rebuilds;
    rename(QStringLiteral("X2"), QStringLiteral("Изделие 2"));
    // X2 is not a group, so its new name changes nothing that the tree shows; B below is one and
    // costs exactly one rebuild.
    EXPECT_EQ(Tree(l)->rebuilds, before);
    rename(QStringLiteral("B"), QStringLiteral("Группа Б"));
    EXPECT_EQ(Tree(l)->rebuilds, before + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM grpbook WHERE code=2")).toString(), QStringLiteral("Группа Б"));
}

TEST_P(RowDrag, a_press_on_a_row_starts_dragging_only_as_the_case_says)
{
    const DragCase& c = GetParam();
    TGridSpr* l = OpenList(book);
    // The middle of a cell in the first row, so that the press certainly falls on a row and not on
    // empty space.
    const QRect cell = l->Grid()->visualRect(l->Grid()->model()->index(0, 1));
    EXPECT_EQ(l->ShouldStartDrag(c.button, c.modifiers, cell.center()), c.starts);
}

INSTANTIATE_TEST_SUITE_P(GroupTreeList, RowDrag,
                         ::testing::Values(DragCase{"left button alone", Qt::LeftButton, Qt::NoModifier, true},
                                           DragCase{"with Ctrl", Qt::LeftButton, Qt::ControlModifier, false},
                                           DragCase{"with Shift", Qt::LeftButton, Qt::ShiftModifier, false},
                                           DragCase{"right button", Qt::RightButton, Qt::NoModifier, false}),
                         PrintedCaseName());

TEST_F(GroupTreeList, rows_are_not_dragged_without_the_tree_or_without_full_access)
{
    book->ShowTree = false;
    TGridSpr* l = OpenList(book);
    EXPECT_EQ(l->GroupTree(), nullptr);
    EXPECT_FALSE(l->CanDragRows());
    // Showing the tree on the open list is enough to allow dragging; the list need not be opened
    // again.
    l->ShowGroupTree();
    EXPECT_TRUE(l->CanDragRows());
    // The access is changed under the open list, which must notice it: the right is looked up at
    // the call, not kept from the opening.
    book->Access = TCustomRef::kAccessDelete;
    EXPECT_FALSE(l->CanDragRows());
}

namespace {

// A filter dialog answered at once: "Свернутый" off and deleted rows shown.
class TUnzoomingList : public TGridSpr {
public:
    bool ShowSettings(int page) override
    {
        // The prepared answer is for page 3 alone; other pages behave as in the base class.
        if (page != 3)
            return TGridSpr::ShowSettings(page);
        // Changes the field's displayed text, as the user would in the dialog, and leaves it to
        // AskFilter to carry the value over to the book.
        ZoomedField()->SetRowText(0, QStringLiteral("Нет"));
        SetFull(true);
        return true;
    }
};

} // namespace

TEST_F(GroupTreeList, the_filter_dialog_keeps_the_zoom_for_the_book_and_rebuilds_the_tree_on_a_new_deletion_view)
{
    TGridSpr* l = OpenList(book, nullptr, std::make_unique<TUnzoomingList>());
    const int before = Tree(l)->rebuilds;
    ASSERT_TRUE(l->AskFilter());
    // SetUp opened the book zoomed, so 0 here is the dialog's answer kept by the book.
    EXPECT_EQ(book->FlgZoom, 0);
    // The list now shows deleted rows as well, and the tree has to follow; both changes together
    // cost a single rebuild.
    EXPECT_EQ(Tree(l)->rebuilds, before + 1);
    l->Reopen();
    // The list is still at the root, so without zoom it shows all seven rows of the table, the
    // deleted view included.
    EXPECT_EQ(Shown(l).size(), 7); // the whole tree below the root
}

namespace {

// A book whose shifr is its key: the codes are texts.
class TCodeIsShifrBook : public TRefClass {
public:
    using TRefClass::TRefClass;
    TTableRec* CreateRec() override
    {
        return new TTableRec(GetDatabaseName(), QStringLiteral("okdp"), QStringLiteral("code"));
    }
    void SetupColumns() override
    {
        // Both the shifr and the key are the column code, so what Select answers for them must be
        // the same text.
        MapColumn(QStringLiteral("shifr"), QStringLiteral("code"));
        MapColumn(QStringLiteral("name"), QStringLiteral("name"));
        Alias = QStringLiteral("K");
    }
};

} // namespace

TEST_F(RefWindows, a_book_keyed_by_its_shifr_opens_on_the_code_and_answers_the_chosen_text_key)
{
    admin.Exec(
        QStringLiteral("CREATE TABLE okdp (code varchar(10) COLLATE ci PRIMARY KEY, name varchar(40) COLLATE ci)"));
    admin.Exec(QStringLiteral("INSERT INTO okdp VALUES ('A1','Первый'), ('B2','Второй'), ('C3','Третий')"));
    TCustomRef* book = Book<TCodeIsShifrBook>(QStringLiteral("Okdp"), QStringLiteral("ОКДП"));
    QString startedOn;
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"), [&](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        // The grid knows the field by its real name, so the helpers are told to look at code
        // instead of shifr.
        startedOn = CurrentShifr(l, QStringLiteral("code"));
        ClickRow(l, QStringLiteral("C3"), QStringLiteral("code"));
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    // The code and the shifr deliberately name different rows; the list must open on B2, which
    // shows that the code decides.
    QVariant code = QStringLiteral("B2");
    QString shifr = QStringLiteral("A1"), name;
    ASSERT_TRUE(book->Select(code, shifr, nullptr, 0, false, true, name));
    EXPECT_EQ(startedOn, QStringLiteral("B2"));
    EXPECT_EQ(code.toString(), QStringLiteral("C3"));
    EXPECT_EQ(shifr, QStringLiteral("C3"));
    EXPECT_EQ(name, QStringLiteral("Третий"));
}

TEST_F(PlainBookList, the_list_has_the_standard_menu_bar_with_the_books_own_items_in_it)
{
    admin.Exec(QStringLiteral("CREATE TABLE taxdoc (id int, taxcode int);"
                              "INSERT INTO LwDepend VALUES ('reference', 'code', 'taxdoc', 'taxcode', NULL)"));
    book->MayPurge = true;
    TGridSpr* l = OpenList(book);
    QStringList menus;
    // Looks at the bar's items that are visible and have a menu, so hidden ones do not disturb the
    // expected order.
    for (QAction* item : l->MenuBar()->actions())
        if (item->menu() && item->isVisible())
            menus << item->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Файл"), QStringLiteral("Поиск"), QStringLiteral("Выделение"),
                                  QStringLiteral("Окна"), QStringLiteral("Печать"), QStringLiteral("Настройка")}));
    QMenu* select = l->MenuItem(QStringLiteral("nSelect"))->menu();
    // Checks that the book's own items hang in the standard selection menu; whether they are
    // visible or enabled is not asked here.
    for (QAction* item : {l->NMarkUnused(), l->NUsage(), l->NPurge(), l->NReplace()})
        EXPECT_TRUE(select->actions().contains(item)) << item->text().toStdString();
    QMenu* setup = l->MenuItem(QStringLiteral("nSetup"))->menu();
    EXPECT_TRUE(setup->actions().contains(l->NSavPath()));
    EXPECT_TRUE(setup->actions().contains(l->NRefShowTree()));

    // The user opens "Настройка" on the bar and picks the whole-row cursor.
    QMenuBar* bar = l->MenuBar();
    // A real click on the bar: the menu has to be open before its item can be clicked at the place
    // given by its geometry.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                      bar->actionGeometry(l->MenuItem(QStringLiteral("nSetup"))).center());
    ASSERT_TRUE(setup->isVisible());
    QAction* wide = l->MenuItem(QStringLiteral("nWideCursor"));
    QTest::mouseClick(setup, Qt::LeftButton, Qt::NoModifier, setup->actionGeometry(wide).center());
    EXPECT_TRUE(l->GetCursorMode());
    EXPECT_TRUE(wide->isChecked());
    EXPECT_EQ(l->Grid()->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(PlainBookList, several_rows_marked_in_the_choice_window_all_come_back_in_the_selection)
{
    TLwMultiSelect selection;
    ModalSteps user;
    user.Then(QStringLiteral("GridSpr"), [](QWidget* w) {
        auto* l = static_cast<TGridSpr*>(w);
        // B is hidden in the ordinary view, so the row after A is E, and two presses mark exactly
        // these two.
        ClickRow(l, QStringLiteral("A"));
        // Shift+Down marks the row and moves on: A, then E.
        QTest::keyClick(l->Grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(l->Grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(l->Grid(), Qt::Key_Return);
    });
    user.Start();
    // The incoming code 1 is A, the row where the marking starts.
    QVariant code = 1;
    QString shifr, name;
    ASSERT_TRUE(book->Select(code, shifr, &selection, 0, false, true, name));
    EXPECT_EQ(user.Done(), 1);
    QStringList chosen;
    // Looked up once, after Select has filled the selection, and used for every row of the loop.
    const int shifrField = selection.FieldIndex(QStringLiteral("shifr"));
    for (selection.First(); !selection.Eof(); selection.Next())
        chosen << selection.Value(shifrField).toString().trimmed();
    EXPECT_EQ(chosen, (QStringList{QStringLiteral("A"), QStringLiteral("E")}));
}

TEST_F(PlainBookList, each_book_keeps_its_own_window_size_sort_order_and_saved_filters)
{
    // The orders read the user's settings as the program's start wires them.
    TSetOrder::UserSettingsAccessor = [this]() -> IniFile* { return settings.get(); };
    // Puts the static accessor back however the test is left; otherwise later tests would call a
    // lambda holding a pointer to a destroyed fixture.
    struct Unwire {
        ~Unwire() { TSetOrder::UserSettingsAccessor = nullptr; }
    } unwire;
    // The two books get different numbers, 6 here and 7 for the fees, so that they are distinct
    // books to the program.
    book->Number = 6;
    // Яблоко comes after Чужой, so the taxes' descending order by name would list Z before D,
    // while the shifr gives D before Z. A leaked order would therefore show.
    AddRow(6, QStringLiteral("Fee"), QStringLiteral("Z"), QStringLiteral("Яблоко"));
    TCustomRef* fees = Book<TSprRef>(QStringLiteral("Fee"), QStringLiteral("Начисления"));
    fees->Number = 7;

    // The user sorts the taxes by name, descending, and makes the window
    // larger; the order is kept as the sort dialog keeps it.
    TGridSpr* taxes = OpenList(book);
    // Kept as text, since the first list will be gone when the keys are compared.
    const QString taxFilter = FltIniKey(taxes->GetFilter());
    TSetOrder& order = taxes->Order();
    for (int i = 0; i < order.Count(); ++i) {
        order.GetItem(i)->Used = order.GetItem(i)->Caption == book->GetColumnCaption(QStringLiteral("name"));
        order.GetItem(i)->Desc = true;
    }
    order.SaveToIni(*settings);
    taxes->resize(700, 500);
    taxes->close();
    list.reset();

    TGridSpr* f = OpenList(fees);
    // By shifr, as no order is chosen; the taxes' order would put Z first.
    EXPECT_EQ(Shown(f), (QStringList{QStringLiteral("D"), QStringLiteral("Z")}));
    // The larger window belongs to the taxes; the fees must not open in that size.
    EXPECT_NE(f->size(), QSize(700, 500));
    EXPECT_NE(FltIniKey(f->GetFilter()), taxFilter);
    f->close();
    list.reset();

    TGridSpr* again = OpenList(book);
    // Пятый before Первый: the stored descending order by name is back, although this is a newly
    // made list.
    EXPECT_EQ(Shown(again), (QStringList{QStringLiteral("E"), QStringLiteral("A")}));
    EXPECT_EQ(again->size(), QSize(700, 500));
    EXPECT_EQ(FltIniKey(again->GetFilter()), taxFilter);
}
