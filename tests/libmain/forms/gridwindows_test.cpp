/*
 * Checks the window that manages the program's open windows: which windows it lists, and what
 * going to, minimizing, restoring, maximizing and closing do to them. SetUp opens a small family
 * of windows, and Run() shows the manager for one of them while a callback presses keys and
 * buttons in the user's place. Rows are listed from the newest window to the oldest with the main
 * window last, so the key presses in the tests rely on the order in which the windows were opened.
 * A callback ends with Enter or Escape when its test needs the modal result or a closed window.
 */
#include "libmain/forms/gridwindows.h"

#include "libmain/forms/lwformlist.h"
#include "tests/libmain/forms/testwindows.h"
#include "tests/support/casenames.h"
#include "tests/support/modalrunnerfor.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <stdexcept>

using testwindows::TCardForm;
using testwindows::TListForm;
using testwindows::TOtherForm;

namespace {

// The main window with two list windows opened from it, a card opened from
// the first, a hidden window and a window of another group.
class GridWindows : public testwindows::WindowListTest {
protected:
    TListForm* staff = nullptr;
    TListForm* units = nullptr;
    TCardForm* card = nullptr;
    TOtherForm* stranger = nullptr;
    // Holds the runner that a test replaces by itself; Run() keeps its own copy and does not use
    // this one.
    TModalRunner previous;

    void SetUp() override
    {
        WindowListTest::SetUp();
        staff = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
        units = Show<TListForm>(mainForm.get(), QStringLiteral("Подразделения"));
        // Opened but never shown, so it belongs to the group and still must not appear in the
        // list.
        Open<TOtherForm>(mainForm.get())->setWindowTitle(QStringLiteral("Скрытое"));
        card = Show<TCardForm>(staff, QStringLiteral("Карточка"));
        // Has no owner, so it starts a group of its own, apart from the main window's.
        stranger = Show<TOtherForm>(nullptr, QStringLiteral("Чужая группа"));
    }
    void TearDown() override
    {
        // Done here and not in the test, so the runner is put back even when a fatal check ends
        // the test early.
        SetModalRunner(previous);
        WindowListTest::TearDown();
    }
    // Runs the window-management window over the group of `from` with the
    // user's part played by `user`; answers the modal result.
    int Run(QWidget* from, const std::function<void(TGridWindows&)>& user)
    {
        TModalRunner old = SetModalRunnerFor<TGridWindows>([&](TGridWindows& w) {
            w.show();
            // Runs in place of a modal loop: whatever the callback leaves as the window's result
            // is what Execute() returns.
            user(w);
            return w.result();
        });
        TGridWindows w(mainForm.get());
        // The manager's parent is the main window in each run; the start window alone decides
        // whose group is listed.
        w.SetStartForm(from);
        const int result = w.Execute();
        SetModalRunner(old);
        return result;
    }
    // Reads the model and not the view, so the number column is included although the grid hides
    // it.
    static QList<QPair<int, QString>> Rows(const TGridWindows& w)
    {
        QList<QPair<int, QString>> rows;
        for (int r = 0; r < w.Table()->rowCount(); ++r)
            rows << qMakePair(w.Table()->index(r, TGridWindows::colSid).data().toInt(),
                              w.Table()->index(r, TGridWindows::colCaption).data().toString());
        return rows;
    }
    // The number a row should carry: the window's place in the form list. The main window's row
    // carries -1 instead.
    int Sid(QWidget* form) const { return list.IndexOfForm(form); }
    // Presses the real tool button with the mouse, so a disabled or hidden button would not act. A
    // fatal check may only leave a function that returns nothing, hence void.
    static void Click(TGridWindows& w, const char* button)
    {
        auto* action = w.findChild<QAction*>(QString::fromLatin1(button));
        ASSERT_NE(action, nullptr) << button;
        QTest::mouseClick(w.findChild<QToolBar*>(QStringLiteral("ToolBar"))->widgetForAction(action), Qt::LeftButton);
    }
};

// Opens the manager from the card and then from the ownerless window. The first list climbs to the
// whole group with the main window, without the hidden one; the second holds the stranger alone.
TEST_F(GridWindows, lists_the_shown_windows_of_the_group_it_was_opened_from)
{
    QList<QPair<int, QString>> rows, strangerRows;
    Run(card, [&](TGridWindows& w) {
        // Watches the model for broken rules, such as wrong parents or row counts, for as long as
        // the callback runs.
        QAbstractItemModelTester tester(w.Table());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Управление окнами"));
        EXPECT_EQ(w.Table()->headerData(TGridWindows::colSid, Qt::Horizontal).toString(),
                  QStringLiteral("Системный номер"));
        EXPECT_EQ(w.Grid()->currentIndex().row(), 0);
        EXPECT_TRUE(w.Grid()->isColumnHidden(TGridWindows::colSid)) << "the clerk sees captions, not indexes";
        EXPECT_FALSE(w.Grid()->horizontalHeader()->isVisible());
        rows = Rows(w);
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(rows, (QList<QPair<int, QString>>{{Sid(card), QStringLiteral("Карточка")},
                                                {Sid(units), QStringLiteral("Подразделения")},
                                                {Sid(staff), QStringLiteral("Картотека")},
                                                {-1, QStringLiteral("Главное окно")}}));
    Run(stranger, [&](TGridWindows& w) {
        strangerRows = Rows(w);
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(strangerRows, (QList<QPair<int, QString>>{{Sid(stranger), QStringLiteral("Чужая группа")}}));
}

// Down moves from the card in row 0 to units in row 1, and Enter picks it. The manager has to
// close with Accepted, and the chosen window has to come back from its minimized state.
TEST_F(GridWindows, enter_goes_to_the_chosen_window_and_restores_it)
{
    units->setWindowState(Qt::WindowMinimized);
    const int result = Run(card, [](TGridWindows& w) {
        QTest::keyClick(w.Grid(), Qt::Key_Down);
        QTest::keyClick(w.Grid(), Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_FALSE(units->isMinimized());
}

// The same move as with Enter, but given up: the minimized window under the cursor must stay
// minimized.
TEST_F(GridWindows, escape_leaves_every_window_as_it_was)
{
    units->setWindowState(Qt::WindowMinimized);
    const int result = Run(card, [](TGridWindows& w) {
        QTest::keyClick(w.Grid(), Qt::Key_Down);
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(units->isMinimized());
}

// A state button pressed with every row marked, the main window's included.
struct StateCase {
    const char* name;
    // Object name of the tool button's action, as Click() looks it up.
    const char* button;
    Qt::WindowState state;
};

// The case as CTest lists it.
void PrintTo(const StateCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// Adds the button and the expected state as a parameter to the family of windows from GridWindows.
class GridWindowsState : public GridWindows, public ::testing::WithParamInterface<StateCase> {};

TEST_P(GridWindowsState, sets_the_marked_windows_but_never_the_main_window)
{
    const StateCase& p = GetParam();
    // One window starts maximized, so the restore case has something to undo and the others start
    // from mixed states.
    units->setWindowState(Qt::WindowMaximized);
    Run(card, [&](TGridWindows& w) {
        // Row 0 is marked from the start, and three Shift+Down carry the marks over the other
        // three rows, four in all.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.Grid(), Qt::Key_Down, Qt::ShiftModifier);
        ASSERT_EQ(w.GetMarkedForms().size(), 4);
        Click(w, p.button);
        // A state button leaves the manager open with its rows in place, and the cursor returns
        // from the last row to the first.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Table()->rowCount(), 4);
        EXPECT_EQ(w.Grid()->currentIndex().row(), 0);
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    for (QWidget* form : {static_cast<QWidget*>(staff), static_cast<QWidget*>(units), static_cast<QWidget*>(card)})
        EXPECT_EQ(form->windowState(), p.state) << form->windowTitle().toStdString();
    // Its row was marked too, so an unchanged state shows that the main window is passed over; the
    // stranger was never listed.
    EXPECT_EQ(mainForm->windowState(), Qt::WindowNoState);
    EXPECT_EQ(stranger->windowState(), Qt::WindowNoState);
}

INSTANTIATE_TEST_SUITE_P(GridWindows, GridWindowsState,
                         ::testing::Values(StateCase{"minimize", "BtnMinimize", Qt::WindowMinimized},
                                           StateCase{"restore", "BtnNormal", Qt::WindowNoState},
                                           StateCase{"maximize", "BtnMaximize", Qt::WindowMaximized}),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return info.param.name; });

// A Down without Shift takes the mark along from row 0 to row 1, so only units is minimized and
// the card, marked at first, is not.
TEST_F(GridWindows, only_the_current_row_is_acted_on_when_it_alone_is_marked)
{
    Run(card, [&](TGridWindows& w) {
        QTest::keyClick(w.Grid(), Qt::Key_Down);
        Click(w, "BtnMinimize");
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    EXPECT_TRUE(units->isMinimized());
    EXPECT_FALSE(staff->isMinimized());
    EXPECT_FALSE(card->isMinimized());
}

TEST_F(GridWindows, a_modal_window_heading_the_group_is_left_alone)
{
    // Owned by the main window, yet the list made from a window above it stops at this one: the
    // main window is missing from the rows expected below.
    auto* modal = Open<TCardForm>(mainForm.get(), 0, true);
    modal->setWindowTitle(QStringLiteral("Модальная карточка"));
    modal->setWindowModality(Qt::ApplicationModal);
    modal->show();
    TOtherForm* fromModal = Show<TOtherForm>(modal, QStringLiteral("Из модальной"));
    QList<QPair<int, QString>> rows;
    Run(fromModal, [&](TGridWindows& w) {
        rows = Rows(w);
        // Marks both rows, so the modal window is among those the button is asked to maximize.
        QTest::keyClick(w.Grid(), Qt::Key_Down, Qt::ShiftModifier);
        Click(w, "BtnMaximize");
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    EXPECT_EQ(rows, (QList<QPair<int, QString>>{{Sid(fromModal), QStringLiteral("Из модальной")},
                                                {Sid(modal), QStringLiteral("Модальная карточка")}}));
    EXPECT_TRUE(fromModal->isMaximized());
    EXPECT_FALSE(modal->isMaximized());
    // Hidden so that it no longer blocks the other windows while the fixture is taken down.
    modal->hide();
}

// Marks rows 0 and 2 and closes them. The window that refuses stays open and listed, the other
// marked one goes, and the windows without a mark are not even asked.
TEST_F(GridWindows, close_asks_the_marked_windows_and_keeps_one_that_refuses)
{
    // The newest window, so it takes row 0 and pushes the card to row 1 and units to row 2.
    TCardForm* unsaved = Show<TCardForm>(mainForm.get(), QStringLiteral("Несохранённая карточка"));
    unsaved->Refuse = true;
    QList<QPair<int, QString>> after;
    Run(card, [&](TGridWindows& w) {
        // The first row is marked; Ctrl moves on without marking, Ctrl+Space
        // marks "Подразделения" too.
        QTest::keyClick(w.Grid(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(w.Grid(), Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(w.Grid(), Qt::Key_Space, Qt::ControlModifier);
        ASSERT_EQ(w.GetMarkedForms(), (QList<QWidget*>{unsaved, units}));
        Click(w, "BtnFree");
        after = Rows(w);
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
    });
    // Exactly once: a refusal must not be followed by another attempt.
    EXPECT_EQ(unsaved->CloseAsked, 1);
    EXPECT_TRUE(unsaved->isVisible());
    EXPECT_FALSE(units->isVisible());
    EXPECT_EQ(card->CloseAsked, 0);
    EXPECT_TRUE(staff->isVisible());
    EXPECT_EQ(after, (QList<QPair<int, QString>>{{Sid(unsaved), QStringLiteral("Несохранённая карточка")},
                                                 {Sid(card), QStringLiteral("Карточка")},
                                                 {Sid(staff), QStringLiteral("Картотека")},
                                                 {-1, QStringLiteral("Главное окно")}}));
    // Lets the window close when the fixture is taken down.
    unsaved->Refuse = false;
}

TEST_F(GridWindows, show_window_list_records_the_open_window_only_while_it_runs)
{
    TGridWindows* open = nullptr;
    QWidget* parent = nullptr;
    // Notes what OpenWindowList() answers while the manager is running. The pointer is later
    // compared with null only, as the window is gone by then.
    previous = SetModalRunnerFor<TGridWindows>([&](TGridWindows& w) {
        open = OpenWindowList();
        parent = w.parentWidget();
        return int(QDialog::Rejected);
    });
    ShowWindowList(staff);
    EXPECT_NE(open, nullptr);
    EXPECT_EQ(parent, mainForm.get());
    EXPECT_EQ(OpenWindowList(), nullptr);

    // The runner returned here is dropped on purpose: previous already holds the original one, and
    // storing this would make TearDown put the first lambda back.
    SetModalRunnerFor<TGridWindows>([](TGridWindows&) -> int { throw std::runtime_error("сбой"); });
    EXPECT_THROW(ShowWindowList(staff), std::runtime_error);
    // The record has to be cleared when the run ends in an exception too, or it would point to a
    // destroyed window.
    EXPECT_EQ(OpenWindowList(), nullptr);
}

} // namespace
