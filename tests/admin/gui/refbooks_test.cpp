/*
 * Drives the administration windows for reference books, their dependencies and saved queries by
 * keys, clicks and menu actions, then compares messages, grid contents and database rows with
 * expected values. The base fixture fills a few small tables before a test, and a derived one adds
 * saved queries. Modal windows are handled by steps registered in ModalSteps and started before
 * the action that opens them; answers for file and message dialogs are queued in dialogs_ the same
 * way. The expected numbers come straight from the fixture rows, so changing one of those rows
 * shifts the results of several tests.
 */
#include "admin/gui/formsqlref.h"
#include "admin/gui/griddepend.h"
#include "admin/gui/gridreflist.h"
#include "admin/gui/gridrefreg.h"
#include "admin/gui/refscommands.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalsteps.h"
#include "tests/support/ownedtables.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Holds a quote, a backslash, a semicolon, an SQL comment mark and non-ASCII letters, so a name
// that is not escaped or encoded properly on its way to the database fails the comparison after it
// is read back.
const QString kHostile = QStringLiteral("O'Нил \\ ; -- «т»");

// Searches all widgets of the application, not the children of one window, and returns the first
// visible one of the type. Null means that none is shown, which one test uses to prove that a
// report did not appear.
template <class T>
T* VisibleWidget()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Clears the field first, so a value the card has already proposed is replaced and not extended.
// The text goes in as key events, which lets the field's own input handling run as it would for a
// user.
void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

// Chooses the item of the list by keys, as a user picks it: the list gets
// the focus and the text is typed.
void ChooseItem(QComboBox* box, const QString& text)
{
    box->setFocus();
    const int index = box->findText(text, Qt::MatchFixedString);
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with the old choice. The match ignores letter case.
    ASSERT_GE(index, 0) << text.toStdString();
    ASSERT_TRUE(box->isEnabled()) << box->objectName().toStdString();
    // Moves one item per key press towards the index. The step count is bounded by the number of
    // items, so a list that does not react to the keys ends in the failed assertion below and not
    // in an endless loop.
    for (int step = box->count(); step > 0 && box->currentIndex() != index; --step)
        QTest::keyClick(box, box->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->currentIndex(), index) << text.toStdString();
}

// A book of cities (tcity) registered as "Города", used by orders through
// "city" and by addresses of kind 1 through "town"; the regions book has no
// dependency; the registration of a dropped table "tgone".
class RefBookWindows : public AdmStartTest {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        // Only the table definitions and their first rows pass through the ownership helper; the
        // registry and dependency rows are appended after it. City 2 is used by orders 1 and 2 and
        // by address 1. City 4 appears in address 2, but its kind is 0 and the dependency demands
        // kind=1, so it counts as unused. City 3 has del set to 1 and no references.
        db_.Connection().Exec(
            TablesOwnedAsSchemaFileTables(
                QStringLiteral("CREATE TABLE tcity (code int PRIMARY KEY, name varchar(40), del smallint DEFAULT 0);"
                               "INSERT INTO tcity VALUES (1,'Москва',0),(2,'Тверь',0),(3,'Псков',1),(4,'Омск',0),"
                               "(5,'Томск',0);"
                               "CREATE TABLE torder (id int, city int);"
                               "CREATE TABLE taddr (id int, town int, kind int);"
                               "CREATE TABLE tregion (rcode int, name varchar(40));"
                               "INSERT INTO tregion VALUES (1,'Север'),(2,'Юг')"))
            + QStringLiteral("INSERT INTO LwDepend (SrcTbl,SrcCol,DstTbl,DstCol,DstWhere) VALUES"
                             " ('tcity','code','torder','city',NULL), ('tcity','code','taddr','town','kind=1');"
                             "INSERT INTO RegRef (RefKey,RefCaption,TblName,RefKind) VALUES"
                             " (1,'Города','tcity',0),(2,'Регионы','tregion',0),(5,'','tgone',0);"
                             "INSERT INTO torder VALUES (1,2),(2,2); INSERT INTO taddr VALUES (1,2,1),(2,4,0)"));
    }
    // Gives the first column of the first row, so the queries passed in fold several columns or
    // rows into one string with concat_ws or string_agg.
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    // With no messages yet the index is -1, and value() then gives an empty string where
    // operator[] would be out of range.
    QString LastMessage() const { return dialogs_.MessageTexts().value(dialogs_.MessageTexts().size() - 1); }

    // Opens the main window, picks the browser from the menu and selects a book by the caption
    // shown in its tree. The grid has the focus on return, so the tests can send keys to it at
    // once.
    TGridRefList& OpenBrowser(const QString& book)
    {
        Open();
        Choose("nRegRef");
        auto* list = Child<TGridRefList>();
        EXPECT_NE(list, nullptr);
        QTreeWidget* tree = list->RefTree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == book) {
                // The item rectangle is in viewport coordinates, so the click has to go to the
                // viewport and not to the tree itself.
                const QRect rect = tree->visualItemRect(tree->topLevelItem(i));
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
            }
        // Lets events posted by the click be handled before a test reads the rows of the chosen
        // book.
        QApplication::processEvents();
        list->Grid()->setFocus();
        return *list;
    }
    // Finds the row from the code in column 0, the first column of tcity, because grid rows count
    // from zero and shift after a deletion: code 2 starts in row 1 and code 5 in row 4. Gives -1
    // if the code is absent.
    static int RowOfCode(TGridRefList& list, int code)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, 0).toInt() == code)
                return row;
        return -1;
    }
    // Keeps the order of the rows, so comparing the result with a list checks the sorting of the
    // grid as well as its contents.
    static QList<int> Codes(TGridRefList& list)
    {
        QList<int> codes;
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            codes << data->RowValue(row, 0).toInt();
        return codes;
    }
};

// --- the registry ---

TEST_F(RefBookWindows, a_new_registration_is_proposed_the_next_number_and_refused_without_its_table)
{
    Open();
    Choose("nRef");
    auto* list = VisibleWidget<TGridRefReg>();
    ASSERT_NE(list, nullptr);
    ModalSteps user;
    // The step runs while the card is open, inside the key press that opens it further down. That
    // is why it is registered and started before the press.
    user.Then(QStringLiteral("FormRefReg"), [this](QWidget* w) {
        auto* card = qobject_cast<TFormRefReg*>(w);
        ASSERT_NE(card, nullptr);
        // The registry holds keys 1, 2 and 5, so the proposal is the highest plus one, 6, and the
        // gap at 3 is not filled.
        EXPECT_EQ(card->EShifr()->text(), QStringLiteral("6"));
        TypeInto(card->EName(), kHostile);
        // First attempt to save, with a name but no table. It has to end in the message about a
        // required value and leave the card open, so that the same card can be completed below.
        QTest::keyClick(card, Qt::Key_F2);
        QApplication::processEvents();
        EXPECT_EQ(LastMessage(), QStringLiteral("Обязательное значение!"));
        EXPECT_TRUE(card->isVisible());
        ChooseItem(card->ETblName(), QStringLiteral("tregion"));
        card->ERefKind()->setFocus();
        // One step up from the initial kind gives the 1 expected in the stored row.
        QTest::keyClick(card->ERefKind(), Qt::Key_Up);
        TypeInto(card->ERefName(), QStringLiteral("Области"));
        Shot(*card, "gatehouse-regref-card");
        QTest::keyClick(card, Qt::Key_F2);
    });
    user.Start();
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 1);
    // The joined string checks the five columns at once: key 6, the difficult name unchanged, the
    // table, kind 1 and the second name.
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|',RefKey,RefCaption,TblName,RefKind,RefName) FROM RegRef "
                                  "WHERE RefKey=6")),
              QStringLiteral("6|") + kHostile + QStringLiteral("|tregion|1|Области"));
    list->resize(900, 300);
    Shot(*list, "gatehouse-regref-list");
}

// A round trip through a file: export, delete one registration, import from the same path, then
// look at the table and at the grid.
TEST_F(RefBookWindows, the_registry_exported_and_imported_from_its_menu_comes_back_whole)
{
    Open();
    Choose("nRef");
    auto* list = VisibleWidget<TGridRefReg>();
    ASSERT_NE(list, nullptr);
    const QString path = dir_.filePath(QStringLiteral("registry.xml"));
    // The path is queued before the menu action, since the file dialog asks for it while the
    // action is running. It is queued again for the import, which opens a dialog of its own.
    dialogs_.AnswerFile(path);
    list->NExport()->trigger();
    EXPECT_EQ(LastMessage(), QStringLiteral("Операция завершена успешно"));
    db_.Connection().Exec(QStringLiteral("DELETE FROM RegRef WHERE RefKey=2"));
    dialogs_.AnswerFile(path);
    list->NImport()->trigger();
    // Key 2 is back, and keys 1 and 5, which were still in the table during the import, appear
    // once each and are not doubled.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(RefKey||':'||TblName, ',' ORDER BY RefKey) FROM RegRef")),
              QStringLiteral("1:tcity,2:tregion,5:tgone"));
    // Three rows in the data set show that the open list was reloaded by the import and did not
    // stay at its earlier state.
    EXPECT_EQ(list->GetDataSet()->RowCount(), 3);
}

// --- the dependencies ---

TEST_F(RefBookWindows, a_dependency_is_entered_by_choosing_tables_and_columns_in_its_card)
{
    Open();
    Choose("nDepend");
    auto* list = Child<TGridDepend>();
    ASSERT_NE(list, nullptr);
    ModalSteps user;
    user.Then(QStringLiteral("FormDepend"), [this](QWidget* w) {
        auto* card = qobject_cast<TFormDepend*>(w);
        ASSERT_NE(card, nullptr);
        // Saving the untouched card must be refused first. The message is read before the fields
        // are filled, so it cannot come from the later, successful save.
        QTest::keyClick(card, Qt::Key_F2);
        QApplication::processEvents();
        EXPECT_EQ(LastMessage(), QStringLiteral("Обязательное значение!"));
        // On both sides the table is chosen before its column. ChooseItem fails if the column box
        // is disabled or does not offer the column, so these calls also check that the lists are
        // filled.
        ChooseItem(card->ESrcTbl(), QStringLiteral("tregion"));
        ChooseItem(card->ESrcCol(), QStringLiteral("rcode"));
        ChooseItem(card->EDstTbl(), QStringLiteral("taddr"));
        ChooseItem(card->EDstCol(), QStringLiteral("town"));
        TypeInto(card->EDstWhere(), QStringLiteral("kind=2"));
        Shot(*card, "gatehouse-depend-card");
        QTest::keyClick(card, Qt::Key_F2);
    });
    user.Start();
    PressListButton(*list, "BtnAdd");
    EXPECT_EQ(user.Done(), 1) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|',SrcTbl,SrcCol,DstTbl,DstCol,DstWhere) FROM LwDepend "
                                  "WHERE SrcTbl='tregion'")),
              QStringLiteral("tregion|rcode|taddr|town|kind=2"));
    list->resize(900, 300);
    Shot(*list, "gatehouse-depend-list");
}

// Marks the two fixture dependencies in a known order and checks that the generated calls stand in
// the console text in that same order.
TEST_F(RefBookWindows, the_script_of_two_marked_dependencies_goes_to_the_console_in_marking_order)
{
    Open();
    Choose("nDepend");
    auto* list = Child<TGridDepend>();
    ASSERT_NE(list, nullptr);
    const TLwDataSet* data = list->GetDataSet();
    // Exactly two rows are needed: the row of the address is 0 or 1, and 1 - addr is then the
    // other one.
    ASSERT_EQ(data->RowCount(), 2);
    // The address's dependency first, then the order's.
    const int addr = data->RowText(0, data->FieldIndex(QStringLiteral("DstTbl"))) == QLatin1String("taddr") ? 0 : 1;
    list->Grid()->ToggleRowMark(addr);
    list->Grid()->ToggleRowMark(1 - addr);
    QString script;
    ModalSteps user;
    user.Then(QStringLiteral("formSqlExec"), [&script](QWidget* w) {
        auto* console = qobject_cast<TformSqlExec*>(w);
        ASSERT_NE(console, nullptr);
        // The text is copied out while the console is open; the checks run after it has closed.
        script = console->eSql()->toPlainText();
        console->reject();
    });
    user.Start();
    list->NScript()->trigger();
    EXPECT_EQ(user.Done(), 1);
    const qsizetype first =
        script.indexOf(QStringLiteral("SELECT ref_add_depend('tcity','code','taddr','town','kind=1');"));
    // The order's dependency has NULL as its condition, and the script writes it as an empty
    // string argument.
    const qsizetype second =
        script.indexOf(QStringLiteral("SELECT ref_add_depend('tcity','code','torder','city','');"));
    // A missing call gives -1. Without this check, a lost first call would still satisfy the
    // comparison below, because any found position is greater than -1.
    EXPECT_GE(first, 0) << script.toStdString();
    EXPECT_GT(second, first) << script.toStdString();
}

// --- the browser ---

TEST_F(RefBookWindows, the_browser_shows_the_chosen_books_rows_with_removed_ones_in_italics)
{
    // The chosen book has one row with del set to 1, code 3. It has to remain in the list among
    // the others, and the picture taken at the end records how it is drawn.
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    EXPECT_EQ(list.RefTree()->topLevelItemCount(), 3);
    // This registration has an empty caption, so the tree shows the table name instead. The table
    // itself does not exist, and the entry is still listed.
    EXPECT_EQ(list.RefTree()->topLevelItem(2)->text(0), QStringLiteral("tgone"));
    EXPECT_EQ(list.LbSelectedRef()->text(), QStringLiteral("Города"));
    EXPECT_TRUE(list.BtnDepend()->isEnabled());
    EXPECT_EQ(Codes(list), (QList<int>{1, 2, 3, 4, 5}));
    list.resize(900, 360);
    Shot(list, "gatehouse-reflist");
}

TEST_F(RefBookWindows, the_usage_check_of_a_used_entry_shows_its_report_and_saves_it_to_a_file)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    // Code 2 is referenced through both dependencies, so the report has something to say about
    // each of them.
    ClickListRow(list, RowOfCode(list, 2));
    const QString path = dir_.filePath(QStringLiteral("usage.txt"));
    QString report;
    ModalSteps user;
    user.Then(QStringLiteral("FormSprCheck"), [&](QWidget* w) {
        auto* window = qobject_cast<TFormSprCheck*>(w);
        ASSERT_NE(window, nullptr);
        report = window->Report()->toPlainText();
        Shot(*window, "gatehouse-sprcheck");
        // Queued just before the click on BtnOk, which asks for the file name. Saving leaves the
        // window open, and BtnCancel is what ends the step.
        dialogs_.AnswerFile(path);
        QTest::mouseClick(window->BtnOk(), Qt::LeftButton);
        EXPECT_TRUE(window->isVisible());
        QTest::mouseClick(window->BtnCancel(), Qt::LeftButton);
    });
    user.Start();
    list.BtnCheck()->trigger();
    EXPECT_EQ(user.Done(), 1);
    // One heading for the one book and two lines with references, one for the orders and one for
    // the address of kind 1.
    EXPECT_EQ(report.count(QStringLiteral("*** Справочник")), 1) << report.toStdString();
    EXPECT_EQ(report.count(QStringLiteral("ссылок")), 2) << report.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both sides are trimmed, so line ends at the edges of the text do not matter, while a
    // difference inside it does.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).trimmed(), report.trimmed());
    EXPECT_EQ(LastMessage(), QStringLiteral("Позиция из справочника 'Города' используется"));
}

// Code 5 occurs in no order and no address. The check then ends with a message alone, and no
// report window may be visible.
TEST_F(RefBookWindows, an_unused_entry_shows_no_report_and_is_said_unused)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    ClickListRow(list, RowOfCode(list, 5));
    list.BtnCheck()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(VisibleWidget<TFormSprCheck>(), nullptr);
    EXPECT_EQ(LastMessage(), QStringLiteral("Позиция из справочника 'Города' не используется"));
}

// Two deletions in one list: code 5 is free and goes after a yes, code 2 is in use and must
// survive.
TEST_F(RefBookWindows, deleting_an_unused_entry_asks_first_and_a_used_one_is_kept)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    ClickListRow(list, RowOfCode(list, 5));
    // The answer has to be waiting before the key is pressed, because the question is asked while
    // the key is being handled.
    dialogs_.AnswerMessage(mrYes);
    QTest::keyClick(list.Grid(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_TRUE(
        dialogs_.MessageTexts().contains(QStringLiteral("Позиция справочника не используется \r\nУдалить запись?")));
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM tcity WHERE code=5")), QStringLiteral("0"));
    // The row must be gone from the grid too, not just from the table.
    EXPECT_FALSE(Codes(list).contains(5));

    ModalSteps user;
    // For a used entry the report window opens where the question would have been. The step closes
    // it, and Done() being 1 below proves that it came up.
    user.Then(QStringLiteral("FormSprCheck"), [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    user.Start();
    ClickListRow(list, RowOfCode(list, 2));
    QTest::keyClick(list.Grid(), Qt::Key_Delete);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM tcity WHERE code=2")), QStringLiteral("1"));
}

// Follows the marks through three menu commands and then deletes, with one entry becoming used
// between the marking and the deletion.
TEST_F(RefBookWindows, marking_the_unused_and_deleting_the_marked_removes_only_the_unused)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    list.NMarkUnused()->trigger();
    QApplication::processEvents();
    // 2 is used by the orders and an address; 4 only by an address of
    // another kind.
    QList<int> marked;
    // Marks are bookmarks, not row numbers. They are turned into rows and then into codes, and
    // sorted, because the order of marking does not matter here.
    for (int mark : list.Grid()->Marks())
        marked << list.GetDataSet()->RowValue(list.GetDataSet()->BookmarkRow(mark), 0).toInt();
    std::sort(marked.begin(), marked.end());
    EXPECT_EQ(marked, (QList<int>{1, 3, 4, 5}));
    // "Снять отметку с неудаленных" keeps only 3, the one marked removed.
    list.NUnmarkKept()->trigger();
    EXPECT_EQ(list.Grid()->Marks().size(), 1);
    // Meanwhile another user writes an order of city 3: it stays.
    db_.Connection().Exec(QStringLiteral("INSERT INTO torder VALUES (9,3)"));
    list.NMarkUnused()->trigger();
    // Marking again has replaced the old marks with 1, 4 and 5, since 3 is now used. The toggle
    // adds 3 by hand, which makes the 4 named in the question; had the mark on 3 been kept, the
    // toggle would have removed it and left three.
    list.Grid()->ToggleRowMark(RowOfCode(list, 3));
    dialogs_.AnswerMessage(mrYes);
    list.NDeleteMarked()->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Удалить 4 записей?")));
    // Of the four marked entries 1, 4 and 5 are deleted. Code 3 is left because usage is examined
    // again at deletion, and 2 was not marked.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(code::text, ',' ORDER BY code) FROM tcity")),
              QStringLiteral("2,3"));
    EXPECT_EQ(Codes(list), (QList<int>{2, 3}));
}

// The regions table is the source of no dependency row, so there is no key by which usage could be
// examined.
TEST_F(RefBookWindows, deleting_marked_entries_of_a_book_without_dependencies_is_refused_by_name)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Регионы"));
    // A yes is queued so that a confirmation, if asked, would let the deletion go on; both regions
    // must still be there afterwards.
    dialogs_.AnswerMessage(mrYes);
    list.NDeleteMarked()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(LastMessage(), QStringLiteral("У справочника нет уникальных полей"));
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM tregion")), QStringLiteral("2"));
}

// Replaces city 2 by city 4 through the window opened with Ctrl+Enter, then reads the orders and
// addresses to see which rows followed.
TEST_F(RefBookWindows, a_code_replaced_in_its_window_changes_every_dependent_row)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    ClickListRow(list, RowOfCode(list, 2));
    ModalSteps user;
    user.Then(QStringLiteral("GridChgCode_"), [](QWidget* w) {
        auto* window = qobject_cast<TGridChgCode_*>(w);
        ASSERT_NE(window, nullptr);
        QTableWidget* table = window->Table();
        // One row per key field of the book: column 0 holds its name, column 1 the present value
        // and column 2 the new one.
        ASSERT_EQ(table->rowCount(), 1);
        EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("code"));
        EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2"));
        table->setFocus();
        table->setCurrentCell(0, 2);
        QTest::keyClick(table, Qt::Key_F2);
        // The cell editor is created by F2 and is reachable through the focus. Return commits the
        // text to the cell before BtnOk is pressed.
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            editor->selectAll();
            TypeText(editor, QStringLiteral("4"));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        Shot(*window, "gatehouse-chgcode");
        QTest::mouseClick(window->BtnOk(), Qt::LeftButton);
    });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(id||':'||city, ',' ORDER BY id) FROM torder")),
              QStringLiteral("1:4,2:4"));
    // Address 1 changes from 2 to 4 because its kind is 1. Address 2 held 4 from the start, so it
    // reads the same without having been touched.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(id||':'||town, ',' ORDER BY id) FROM taddr")),
              QStringLiteral("1:4,2:4"));
}

// Here the new code is picked from the book's own rows, so two modal windows are nested: the pick
// list opens while the step of the first window is still running.
TEST_F(RefBookWindows, the_new_code_picked_from_the_books_rows_replaces_the_entry_in_every_dependent_row)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    ClickListRow(list, RowOfCode(list, 2));
    QList<int> offered;
    int positionedOn = 0;
    QString pickCaption;
    QString chosenShown;
    ModalSteps user;
    user.Then(QStringLiteral("GridChgCode_"),
              [&](QWidget* w) {
                  auto* window = qobject_cast<TGridChgCode_*>(w);
                  ASSERT_NE(window, nullptr);
                  QTableWidget* table = window->Table();
                  table->setFocus();
                  table->setCurrentCell(0, 2);
                  // A value typed first is where the pick list stands.
                  QTest::keyClick(table, Qt::Key_F2);
                  if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
                      editor->selectAll();
                      TypeText(editor, QStringLiteral("3"));
                      QTest::keyClick(editor, Qt::Key_Return);
                  }
                  // The click returns after the pick list has closed, so the cell read on the next
                  // line already holds the choice.
                  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnPick")), Qt::LeftButton);
                  chosenShown = table->item(0, 2)->text();
                  Shot(*window, "gatehouse-chgcode-picked");
                  QTest::mouseClick(window->BtnOk(), Qt::LeftButton);
              })
        .Then(QStringLiteral("GridSelCode_"), [&](QWidget* w) {
            auto* pick = qobject_cast<TGridSelCode_*>(w);
            ASSERT_NE(pick, nullptr);
            pickCaption = pick->windowTitle();
            offered = ListKeys(*pick, QStringLiteral("code"));
            const TLwDataSet* rows = pick->GetDataSet();
            // The current row is read before the click moves it. It must be the row of code 3, the
            // value typed into the cell beforehand.
            positionedOn = rows->RowValue(rows->CurrentRow(), rows->FieldIndex(QStringLiteral("code"))).toInt();
            pick->resize(640, 300);
            Shot(*pick, "gatehouse-selcode");
            // The position of 5 in the offered keys serves as its row: with the codes 1 to 5
            // listed in order, that is row 4.
            ClickListRow(*pick, int(offered.indexOf(5)));
            QTest::keyClick(pick->Grid(), Qt::Key_Return);
        });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 2);
    EXPECT_EQ(pickCaption, QStringLiteral("Выберите новое значение"));
    EXPECT_EQ(offered, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(positionedOn, 3);
    EXPECT_EQ(chosenShown, QStringLiteral("5"));
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(id||':'||city, ',' ORDER BY id) FROM torder")),
              QStringLiteral("1:5,2:5"));
    // Only the addresses of kind 1 depend on the cities.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(id||':'||town, ',' ORDER BY id) FROM taddr")),
              QStringLiteral("1:5,2:4"));
}

// The same replacement as with the button, but the pick list is opened by a double click on the
// cell for the new value.
TEST_F(RefBookWindows, a_double_click_on_the_new_value_opens_the_pick_list_and_takes_its_choice)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    ClickListRow(list, RowOfCode(list, 2));
    QString chosenShown;
    // Starts as true, so the final check fails if the step is not reached, and does not pass by
    // default.
    bool editorOpen = true;
    ModalSteps user;
    user.Then(QStringLiteral("GridChgCode_"),
              [&](QWidget* w) {
                  auto* window = qobject_cast<TGridChgCode_*>(w);
                  ASSERT_NE(window, nullptr);
                  QTableWidget* table = window->Table();
                  const QPoint cell = table->visualRect(table->model()->index(0, 2)).center();
                  // The rectangle of a cell is relative to the viewport, which therefore receives
                  // the double click. The call returns once the pick list is closed.
                  QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
                  chosenShown = table->item(0, 2)->text();
                  // The choice is the value: no editor is left open over it.
                  editorOpen = table->isPersistentEditorOpen(table->item(0, 2))
                               || qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
                  QTest::mouseClick(window->BtnOk(), Qt::LeftButton);
              })
        .Then(QStringLiteral("GridSelCode_"), [&](QWidget* w) {
            auto* pick = qobject_cast<TGridSelCode_*>(w);
            ASSERT_NE(pick, nullptr);
            const QList<int> offered = ListKeys(*pick, QStringLiteral("code"));
            ClickListRow(*pick, int(offered.indexOf(4)));
            QTest::keyClick(pick->Grid(), Qt::Key_Return);
        });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 2);
    EXPECT_EQ(chosenShown, QStringLiteral("4"));
    EXPECT_FALSE(editorOpen);
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(id||':'||city, ',' ORDER BY id) FROM torder")),
              QStringLiteral("1:4,2:4"));
}

// Escape in the pick list must leave the cell alone, and BtnCancel in the outer window must leave
// the database alone.
TEST_F(RefBookWindows, closing_the_pick_list_without_a_choice_keeps_the_value_entered)
{
    TGridRefList& list = OpenBrowser(QStringLiteral("Города"));
    ClickListRow(list, RowOfCode(list, 2));
    QString shownAfter;
    ModalSteps user;
    user.Then(QStringLiteral("GridChgCode_"),
              [&](QWidget* w) {
                  auto* window = qobject_cast<TGridChgCode_*>(w);
                  ASSERT_NE(window, nullptr);
                  window->Table()->setCurrentCell(0, 2);
                  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnPick")), Qt::LeftButton);
                  shownAfter = window->Table()->item(0, 2)->text();
                  QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
              })
        .Then(QStringLiteral("GridSelCode_"), [](QWidget* w) {
            auto* pick = qobject_cast<TGridSelCode_*>(w);
            ASSERT_NE(pick, nullptr);
            QTest::keyClick(pick, Qt::Key_Escape);
        });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 2);
    // Nothing was typed in this test, so this is the value the cell had before the pick list was
    // opened.
    EXPECT_EQ(shownAfter, QStringLiteral("0"));
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(id||':'||city, ',' ORDER BY id) FROM torder")),
              QStringLiteral("1:2,2:2"));
}

// --- the saved queries ---

class SqlRefWindows : public RefBookWindows {
protected:
    // Adds two themes and two queries on top of the book tables. The query "Пустой" has NULL as
    // its text and "Сотрудники" has a real statement; the tests rely on this difference. The
    // doubled backslash in the literal reaches SQL as a single one.
    void SetUp() override
    {
        RefBookWindows::SetUp();
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO reference (code,type,shifr,name) VALUES (9101,'TopType','1','Зарплата'),"
            " (9102,'TopType','2','Кадры');"
            "INSERT INTO LwSqlRef (Shifr,Name,ThemeCode,SqlText,IsGrp,Path) VALUES"
            " ('1','Пустой',9101,NULL,' ','\\'), ('2','Сотрудники',9102,'SELECT * FROM torder',' ','\\')"));
    }
    // Looks for the list among all visible windows and hands it out as its base type, which is
    // enough for the grid and the data set. The grid gets the focus for the keys that follow.
    TGridSpr& OpenQueries()
    {
        Open();
        Choose("nSqlRef");
        TGridSpr* list = VisibleWidget<TGridSqlRef>();
        EXPECT_NE(list, nullptr);
        list->Grid()->setFocus();
        return *list;
    }
    // Names are trimmed before the comparison, so padding in the stored column does not hide a
    // match. Gives -1 if there is no such query.
    static int RowOfName(TGridSpr& list, const QString& name)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowText(row, data->FieldIndex(QStringLiteral("Name"))).trimmed() == name)
                return row;
        return -1;
    }
};

// The script window is opened from a card for a row that is still being entered. The text saved
// there must end up in the same row as the name and theme typed in the card.
TEST_F(SqlRefWindows, the_text_of_a_new_query_is_saved_with_its_row)
{
    TGridSpr& list = OpenQueries();
    // Doubled quotes, a comment mark, a backslash and a semicolon must be stored as they are, as
    // data and not as part of the saving statement.
    const QString text = QStringLiteral("SELECT 'О''Нил' -- \\ ;");
    ModalSteps user;
    user.Then(QStringLiteral("FormSqlRef"),
              [&](QWidget* w) {
                  auto* card = qobject_cast<TFormSqlRef*>(w);
                  ASSERT_NE(card, nullptr);
                  TypeInto(card->EShifr(), QStringLiteral("3"));
                  TypeInto(card->EName(), kHostile);
                  ChooseItem(card->ETheme(), QStringLiteral("Кадры"));
                  Shot(*card, "gatehouse-sqlref-card");
                  QTest::mouseClick(card->BtnSql(), Qt::LeftButton);
                  // Checked after the script window has closed. Once the text is saved, the card
                  // can no longer be cancelled, and F2 completes it.
                  EXPECT_TRUE(card->TextSaved());
                  EXPECT_FALSE(card->BtnCancel()->isEnabled());
                  QTest::keyClick(card, Qt::Key_F2);
              })
        .Then(QStringLiteral("formSqlEdit"), [&](QWidget* w) {
            auto* script = qobject_cast<TformSqlEdit*>(w);
            ASSERT_NE(script, nullptr);
            // The title carries the name just typed, which shows that the card passes on its
            // current field and not a stored value.
            EXPECT_EQ(script->windowTitle(), QStringLiteral("Скрипт ") + kHostile);
            script->eSql()->setFocus();
            script->eSql()->selectAll();
            TypeText(script->eSql(), text);
            Shot(*script, "gatehouse-sqledit");
            script->NSaveDb()->trigger();
            script->findChild<QAction*>(QStringLiteral("nExit"))->trigger();
        });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Insert);
    EXPECT_EQ(user.Done(), 2);
    // The theme is chosen by its name but stored as its code, 9102 for "Кадры".
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|',Name,ThemeCode,SqlText) FROM LwSqlRef WHERE Shifr='3'")),
              kHostile + QStringLiteral("|9102|") + text)
        << dialogs_.MessageTexts().join(u'\n').toStdString();
}

// Covers a NULL text and the three-way question on leaving: cancel keeps the window open, no
// closes it without saving.
TEST_F(SqlRefWindows, an_empty_text_opens_as_one_blank_and_closing_with_changes_asks_first)
{
    TGridSpr& list = OpenQueries();
    ClickListRow(list, RowOfName(list, QStringLiteral("Пустой")));
    ModalSteps user;
    user.Then(QStringLiteral("FormSqlRef"),
              [](QWidget* w) {
                  QTest::mouseClick(qobject_cast<TFormSqlRef*>(w)->BtnSql(), Qt::LeftButton);
                  // Reached when the script window is closed, as the click on BtnSql does not
                  // return earlier. Rejecting the card ends the step.
                  qobject_cast<QDialog*>(w)->reject();
              })
        .Then(QStringLiteral("formSqlEdit"), [this](QWidget* w) {
            auto* script = qobject_cast<TformSqlEdit*>(w);
            ASSERT_NE(script, nullptr);
            EXPECT_EQ(script->eSql()->toPlainText(), QStringLiteral(" "));
            script->eSql()->setFocus();
            TypeText(script->eSql(), QStringLiteral("SELECT 1"));
            // Each exit asks anew, so each needs its own queued answer. With mrCancel the window
            // stays visible and the same action can be tried again.
            dialogs_.AnswerMessage(mrCancel);
            script->findChild<QAction*>(QStringLiteral("nExit"))->trigger();
            EXPECT_TRUE(script->isVisible());
            EXPECT_EQ(LastMessage(), QStringLiteral("Сохранить изменения в скрипте?"));
            dialogs_.AnswerMessage(mrNo);
            script->findChild<QAction*>(QStringLiteral("nExit"))->trigger();
        });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 2);
    // COALESCE makes NULL readable and tells it from an empty or blank text, so the blank shown in
    // the editor must not have been written back.
    EXPECT_EQ(Text(QStringLiteral("SELECT COALESCE(SqlText,'<null>') FROM LwSqlRef WHERE Name='Пустой'")),
              QStringLiteral("<null>"));
}

// Ctrl+F3 opens the card for viewing, unlike Ctrl+Enter in the test above, and the script window
// opened from it takes over that mode.
TEST_F(SqlRefWindows, a_query_viewed_cannot_run_and_is_saved_to_a_file)
{
    TGridSpr& list = OpenQueries();
    ClickListRow(list, RowOfName(list, QStringLiteral("Сотрудники")));
    const QString path = dir_.filePath(QStringLiteral("query.sql"));
    ModalSteps user;
    user.Then(QStringLiteral("FormSqlRef"),
              [](QWidget* w) {
                  QTest::mouseClick(qobject_cast<TFormSqlRef*>(w)->BtnSql(), Qt::LeftButton);
                  qobject_cast<QDialog*>(w)->reject();
              })
        .Then(QStringLiteral("formSqlEdit"), [&](QWidget* w) {
            auto* script = qobject_cast<TformSqlEdit*>(w);
            ASSERT_NE(script, nullptr);
            EXPECT_EQ(script->eSql()->toPlainText(), QStringLiteral("SELECT * FROM torder"));
            EXPECT_TRUE(script->eSql()->isReadOnly());
            // Running is possible from an action and from a button, so both have to be disabled.
            EXPECT_FALSE(script->findChild<QAction*>(QStringLiteral("nExec"))->isEnabled());
            EXPECT_FALSE(script->findChild<QToolButton*>(QStringLiteral("BtnExec"))->isEnabled());
            dialogs_.AnswerFile(path);
            // For a viewed query this action asks for a file name, which is why a path is queued
            // before it. In the test of a new query the same action stores the text in the row.
            script->NSaveDb()->trigger();
            script->findChild<QAction*>(QStringLiteral("nExit"))->trigger();
        });
    user.Start();
    QTest::keyClick(list.Grid(), Qt::Key_F3, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 2);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looks for the statement inside the file and does not compare the whole content, so extra
    // text around it is accepted.
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("SELECT * FROM torder")));
}

} // namespace
