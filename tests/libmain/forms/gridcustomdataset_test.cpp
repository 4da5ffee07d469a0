/*
 * Tests the grid list window's keys, mouse choices, column menu and deletion of marked rows
 * against live database tables. GridList records every operation code it is asked to run and
 * passes only select and refresh to the base class, so a test can compare codes without any card
 * opening. The fixture creates the tables and a settings file, and Open builds the window, lets
 * the test adjust it, and then executes it. Rows are sorted by key, which lets tests name them by
 * position: in doc, row 3 is id 4.
 */
#include "libmain/forms/gridcustomdataset.h"

#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/settings/lwinifile.h"
#include "platform/exception.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/support/casenames.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLayout>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace {

// A grid list window over table doc of session A; the operations it is
// asked to run are recorded instead of opening cards.
class GridList : public TGridCustomDataSet {
public:
    explicit GridList(const QString& table, const QString& key)
    {
        setObjectName(QStringLiteral("GridList"));
        setWindowTitle(QStringLiteral("Документы"));
        resize(600, 400);
        qSelect()->SetDatabaseName(QStringLiteral("A"));
        TableName = table;
        SetKeyFieldName(key);
        // The panel is the Qt parent and deletes the grid; the member is only a plain pointer for
        // the tests.
        grid = new TLwDBGrid(PanelGrid());
        grid->SetMultiSelected(true);
        PanelGrid()->layout()->addWidget(grid);
        AttachGrid(grid);
        IsChild = true;
        table_ = table;
    }
    void PrepareQuery() override
    {
        // The text must be in place before the base method works on the query. ORDER BY 1 sorts by
        // the key column and so fixes which record each row number means.
        qSelect()->SetSqlText(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table_));
        TGridCustomDataSet::PrepareQuery();
    }
    void GetColumnDefs(QStringList& lines) override
    {
        // Each string starts with the caption and the field. Their order gives the column numbers
        // used by the tests: 1 is name, 2 is summa.
        lines = {QStringLiteral("Код;D.%1;6").arg(GetKeyFieldName()), QStringLiteral("Название;name;20"),
                 QStringLiteral("Сумма;summa;10")};
    }
    bool DoAction(int code) override
    {
        // Recorded before refuse gets its turn, so an action that throws is still in the list.
        actions << code;
        if (refuse)
            refuse();
        // Select and refresh keep their real effect, which the double-click and select button
        // tests depend on; other codes end here and report false.
        if (code == kOpSelect || code == kOpRefresh)
            return TGridCustomDataSet::DoAction(code);
        return false;
    }

    TLwDBGrid* grid;
    QList<int> actions;
    // Thrown by an action, as a card that refuses to open does.
    std::function<void()> refuse;

private:
    QString table_;
};

class GridListWindow : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The settings must be in force before a window opens. SetUserSettings gets a plain
        // pointer, so the fixture keeps the object alive.
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        admin.Exec(QStringLiteral("CREATE TABLE doc (id integer PRIMARY KEY, name varchar(30), summa numeric(19,4))"));
        admin.Exec(QStringLiteral("INSERT INTO doc VALUES (1, 'Приказ', 10.5), (2, 'Счёт', 2), (3, 'Акт', 0.25), "
                                  "(4, 'Накладная', 100), (5, 'Договор', 7)"));
        admin.Exec(QStringLiteral("CREATE TABLE person (code varchar(10) PRIMARY KEY, name varchar(30), "
                                  "summa numeric(19,4))"));
        // One key holds a quote and another a space, so deletion by text key has to quote its
        // values properly. Sorted, the rows are A1, B 2, C3, O'Neil.
        admin.Exec(QStringLiteral("INSERT INTO person VALUES ('A1', 'Иванов', 1), ('O''Neil', 'Нил', 2), "
                                  "('B 2', 'Петров', 3), ('C3', 'Сидоров', 4)"));
    }
    void TearDown() override
    {
        // The window goes while the settings are still in force; only then are they withdrawn,
        // ahead of their own destruction with the fixture.
        list.reset();
        SetUserSettings(nullptr);
        TwoConnections::TearDown();
    }

    GridList* Open(const QString& table = QStringLiteral("doc"), const QString& key = QStringLiteral("id"),
                   const std::function<void(GridList&)>& setup = nullptr)
    {
        // On a second call the new window is constructed before the assignment destroys the
        // previous one.
        list = std::make_unique<GridList>(table, key);
        // Runs between construction and Execute, so operations, rights and key type are already
        // set when the window opens.
        if (setup)
            setup(*list);
        list->Execute();
        QApplication::processEvents();
        list->grid->setFocus();
        return list.get();
    }
    // Clicks the check box of a row in the indicator column.
    void ClickMark(int row)
    {
        QHeaderView* indicator = list->grid->verticalHeader();
        // Aims at the middle of the row: a section at 40 with height 20 gives y = 50. The fixed x
        // of 5 falls on the check box at the left edge.
        const int y = indicator->sectionViewportPosition(row) + indicator->sectionSize(row) / 2;
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, y));
    }
    int Count(const QString& table)
    {
        return admin.Exec(QStringLiteral("SELECT count(*) FROM ") + table).ValueAt(0, 0).toInt();
    }
    QStringList Keys(const QString& table, const QString& key)
    {
        // Keys come back as text whatever the column type, so integer and text tables share one
        // kind of expected list.
        QStringList keys;
        const PgResult r = admin.Exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(key, table));
        for (int i = 0; i < r.RowCount(); ++i)
            keys << r.ValueAt(i, 0).toString();
        return keys;
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<GridList> list;
};

struct GridKeyCase {
    const char* name;
    // Kept as a plain int and cast back to Qt::Key when the key is sent.
    int key;
    Qt::KeyboardModifiers modifiers;
    int hiddenOperation; // taken out of the window's operations; 0: none
    bool editableGrid;
    int expected; // 0: nothing runs
};

// The case as CTest lists it.
void PrintTo(const GridKeyCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class GridListKeys : public GridListWindow, public ::testing::WithParamInterface<GridKeyCase> {};

TEST_P(GridListKeys, a_key_on_the_grid_runs_its_operation)
{
    const GridKeyCase& c = GetParam();
    Open(QStringLiteral("doc"), QStringLiteral("id"), [&](GridList& l) {
        l.grid->SetAllowEdit(c.editableGrid);
        if (c.hiddenOperation) {
            TActionSet ops = l.GetOperations();
            ops.reset(c.hiddenOperation);
            l.SetOperations(ops);
        }
    });
    // Cleared after opening, so the comparison covers what the key press alone caused.
    list->actions.clear();
    QTest::keyClick(list->grid, static_cast<Qt::Key>(c.key), c.modifiers);
    if (c.expected == 0)
        EXPECT_TRUE(list->actions.isEmpty());
    else
        EXPECT_EQ(list->actions, QList<int>{c.expected});
}

// Several pairs show a fallback. Enter selects, but changes once select is taken out. Shift+F2
// filters and Ctrl+F2 sorts, and each takes the other's operation when its own is missing.
// Ctrl+Insert copies only while the grid is read-only.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridListKeys,
    ::testing::Values(
        GridKeyCase{"enter_selects", Qt::Key_Return, Qt::NoModifier, 0, false, kOpSelect},
        GridKeyCase{"enter_changes_without_select", Qt::Key_Return, Qt::NoModifier, kOpSelect, false, kOpChange},
        GridKeyCase{"keypad_enter_changes_without_select", Qt::Key_Enter, Qt::KeypadModifier, kOpSelect, false,
                    kOpChange},
        GridKeyCase{"insert_adds", Qt::Key_Insert, Qt::NoModifier, 0, false, kOpAdd},
        GridKeyCase{"delete_deletes", Qt::Key_Delete, Qt::NoModifier, 0, false, kOpDelete},
        GridKeyCase{"ctrl_enter_changes", Qt::Key_Return, Qt::ControlModifier, 0, false, kOpChange},
        GridKeyCase{"ctrl_insert_copies_in_read_only_grid", Qt::Key_Insert, Qt::ControlModifier, 0, false, kOpCopy},
        GridKeyCase{"ctrl_insert_does_nothing_in_editable_grid", Qt::Key_Insert, Qt::ControlModifier, 0, true, 0},
        GridKeyCase{"shift_f2_filters", Qt::Key_F2, Qt::ShiftModifier, 0, false, kOpFilter},
        GridKeyCase{"shift_f2_sorts_without_filter", Qt::Key_F2, Qt::ShiftModifier, kOpFilter, false, kOpSort},
        GridKeyCase{"ctrl_f2_sorts", Qt::Key_F2, Qt::ControlModifier, 0, false, kOpSort},
        GridKeyCase{"ctrl_f2_filters_without_sort", Qt::Key_F2, Qt::ControlModifier, kOpSort, false, kOpFilter},
        GridKeyCase{"ctrl_f3_views", Qt::Key_F3, Qt::ControlModifier, 0, false, kOpView},
        GridKeyCase{"alt_enter_does_nothing", Qt::Key_Return, Qt::AltModifier, 0, false, 0}),
    [](const ::testing::TestParamInfo<GridKeyCase>& info) { return std::string(info.param.name); });

TEST_F(GridListWindow, enter_without_the_change_right_opens_the_row_for_viewing)
{
    Open(QStringLiteral("doc"), QStringLiteral("id"), [](GridList& l) {
        TActionSet ops = l.GetOperations();
        // Without select, Enter moves on to change, which is where the missing right comes into
        // play.
        ops.reset(kOpSelect);
        l.SetOperations(ops);
        TActionSet rights;
        // All rights are granted first and one is taken away, so only change is missing.
        rights.set();
        rights.reset(kOpChange);
        l.SetRights(rights);
    });
    QTest::keyClick(list->grid, Qt::Key_Return);
    EXPECT_EQ(list->actions, QList<int>{kOpView});

    list->actions.clear();
    TActionSet rights = list->Rights();
    // With neither change nor view allowed, Enter has nothing left to run. The new rights count
    // from the next key press, without reopening the window.
    rights.reset(kOpView);
    list->SetRights(rights);
    QTest::keyClick(list->grid, Qt::Key_Return);
    EXPECT_TRUE(list->actions.isEmpty());
}

TEST_F(GridListWindow, escape_closes_the_window)
{
    Open();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClick(list->grid, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
}

TEST_F(GridListWindow, double_click_in_a_choice_list_chooses_only_the_clicked_row)
{
    Open();
    // Two other rows are marked first to show that the double click discards them: one mark
    // remains and the key is 4, from row 3.
    ClickMark(0);
    ClickMark(1);
    const QRect cell = list->grid->visualRect(list->grid->model()->index(3, 1));
    QTest::mouseDClick(list->grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(list->actions, QList<int>{kOpSelect});
    ASSERT_EQ(list->grid->Marks().size(), 1);
    EXPECT_EQ(list->GetKeyValue().toInt(), 4);
    EXPECT_EQ(list->result(), QDialog::Accepted);
}

TEST_F(GridListWindow, a_refusal_thrown_by_an_action_ends_where_the_key_started_it)
{
    Open();
    list->refuse = [] { throw EAbort(); };
    QStringList handled;
    // The handler holds a reference to the local list, so it is removed again below before that
    // list goes out of scope.
    TLwApplication::SetExceptionHandler([&](const std::exception& e) { handled << QString::fromUtf8(e.what()); });
    // Ctrl+Enter asks for change, and DoAction then throws. EAbort must neither escape the key
    // press nor reach the handler.
    EXPECT_NO_THROW(QTest::keyClick(list->grid, Qt::Key_Return, Qt::ControlModifier));
    EXPECT_TRUE(handled.isEmpty()) << "a refusal has already said its word";
    // An ordinary exception also stops at the key press, but its text is handed to the handler,
    // and the window stays open.
    list->refuse = [] { throw Exception(QStringLiteral("Карточка не открыта")); };
    EXPECT_NO_THROW(QTest::keyClick(list->grid, Qt::Key_Return, Qt::ControlModifier));
    TLwApplication::SetExceptionHandler(nullptr);
    EXPECT_EQ(handled, QStringList{QStringLiteral("Карточка не открыта")});
    EXPECT_TRUE(list->isVisible());
}

TEST_F(GridListWindow, the_select_button_tells_the_caller_once)
{
    Open();
    int told = 0;
    list->OnSelected = [&told](TFormDataSet*) { ++told; };
    list->GetDataSet()->SetCurrentRow(2);
    QAction* select = list->Button(QStringLiteral("BtnSelect"));
    ASSERT_TRUE(select);
    // The click goes to the button's own widget, so the whole path from mouse to OnSelected is
    // covered; a second route to the callback would make told 2.
    QWidget* button = list->ButtonBar()->widgetForAction(select);
    ASSERT_TRUE(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(list->GetKeyValue().toInt(), 3);
}

TEST_F(GridListWindow, shows_the_columns_of_its_strings_and_keeps_a_hidden_one)
{
    Open();
    ILwDBGrid* grid = list->GetGrid();
    ASSERT_EQ(grid->GetColumnCount(), 3);
    EXPECT_EQ(grid->GetColumnCaption(grid->GetColumn(1)), QStringLiteral("Название"));
    EXPECT_EQ(list->grid->model()->data(list->grid->model()->index(1, 1)).toString(), QStringLiteral("Счёт"));
    // The menu command hides the current column, so the current cell is put in summa first.
    list->grid->setCurrentIndex(list->grid->model()->index(0, 2));
    list->PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol"))->trigger();
    EXPECT_TRUE(list->grid->isColumnHidden(2));
    // The first window is closed and a fresh one built, so the hidden column can only come from
    // what was stored. Column 1 is checked as well, to show that nothing else was hidden.
    list->close();

    Open();
    EXPECT_TRUE(list->grid->isColumnHidden(2));
    EXPECT_FALSE(list->grid->isColumnHidden(1));
}

// One deletion: which rows get marked, which keys must survive and which number the question must
// show. The marked rows are listed in click order, which need not be row order.
struct DeleteCase {
    const char* name;
    const char* table;
    const char* key;
    bool textKey;
    QList<int> marked; // rows clicked
    QStringList left;
    const char* count;
};

// The case as CTest lists it.
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class GridListDeleteMarked : public GridListWindow, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridListDeleteMarked, deletes_exactly_the_marked_rows)
{
    const DeleteCase& c = GetParam();
    Open(QString::fromLatin1(c.table), QString::fromLatin1(c.key), [&](GridList& l) { l.SetNonIntegerKey(c.textKey); });
    for (int row : c.marked)
        ClickMark(row);
    // The answer is queued beforehand because DeleteMarked asks its question before it returns.
    dialogs.AnswerMessage(mrYes);
    EXPECT_TRUE(list->DeleteMarked(qa.get()));
    // One question covers the whole set, however many rows are marked.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].text,
              QStringLiteral("Отмечено записей: ") + QLatin1String(c.count) + QStringLiteral(".\rУдалить их все?"));
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Удаление отмеченных"));
    EXPECT_EQ(Keys(QString::fromLatin1(c.table), QString::fromLatin1(c.key)), c.left);
}

// Row numbers count from 0 in key order: marking 4, 0 and 2 in doc removes ids 5, 1 and 3 and
// leaves 2 and 4. In person, row 3 is the key with the quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridListDeleteMarked,
    ::testing::Values(DeleteCase{"one_integer_key", "doc", "id", false, {2}, {"1", "2", "4", "5"}, "1"},
                      DeleteCase{"three_integer_keys", "doc", "id", false, {4, 0, 2}, {"2", "4"}, "3"},
                      DeleteCase{"one_text_key_with_a_quote", "person", "code", true, {3}, {"A1", "B 2", "C3"}, "1"},
                      DeleteCase{"three_text_keys", "person", "code", true, {0, 3, 1}, {"C3"}, "3"}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

TEST_F(GridListWindow, delete_marked_without_marks_deletes_nothing_and_asks_nothing)
{
    Open();
    // The false result comes without any question, so a caller can't tell it from a declined one
    // by the return value.
    EXPECT_FALSE(list->DeleteMarked(qa.get()));
    EXPECT_TRUE(dialogs.Calls().isEmpty());
    EXPECT_EQ(Count(QStringLiteral("doc")), 5);
}

TEST_F(GridListWindow, delete_marked_declined_keeps_the_rows)
{
    Open();
    ClickMark(1);
    dialogs.AnswerMessage(mrNo);
    EXPECT_FALSE(list->DeleteMarked(qa.get()));
    EXPECT_EQ(Count(QStringLiteral("doc")), 5);
}

TEST_F(GridListWindow, column_sum_of_marked_money_cells_goes_to_clipboard_and_message)
{
    Open();
    // The current column decides what is summed, the marks decide which rows: 10.5 from row 0 and
    // 100 from row 3 give 110.5, written with a decimal comma.
    list->grid->setCurrentIndex(list->grid->model()->index(0, 2));
    ClickMark(0);
    ClickMark(3);
    list->PopupMenu()->findChild<QAction*>(QStringLiteral("NSumColSelected"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("110,5"));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("110,5")});
}

} // namespace
