/*
 * Checks the menu that lists the windows of a group and gives them commands. Windows are opened
 * through the shared form list with an owner, and the chain of owners decides which group a window
 * belongs to. A test either fills a menu once with BuildWindowMenu or ties it to a window with
 * AttachWindowMenu, then compares its texts or picks an entry by keys. An attached menu is
 * refreshed when it pops up, so tests show and hide it before they read it again.
 */
#include "libmain/forms/windowmenu.h"

#include "libmain/forms/gridwindows.h"
#include "libmain/forms/lwformlist.h"
#include "tests/libmain/forms/testwindows.h"
#include "tests/support/casenames.h"
#include "tests/support/modalrunnerfor.h"

#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using testwindows::TCardForm;
using testwindows::TListForm;
using testwindows::TOtherForm;

namespace {

class WindowMenu : public testwindows::WindowListTest {
protected:
    // Writes a separator as "-", so that its place counts in the comparison. Accelerator marks
    // stay in the text, as in "&1 Карточка".
    QStringList Texts(const QMenu& menu) const
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }
    // Commands are told from the rest by class and by a positive tag. The cast gives null for an
    // action of another class, which is tested before Tag() is called. Window entries do not pass:
    // the menu with three of them still yields just the five commands.
    QStringList EnabledCommands(const QMenu& menu) const
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            if (auto* item = qobject_cast<TLwFormMenuItem*>(action); item && item->Tag() > 0 && item->isEnabled())
                texts << item->text();
        return texts;
    }
    // Opens the menu as the user does and picks the entry by keys: the
    // entry's accelerator digit, or arrows down to the nth entry and Enter.
    void Pick(QMenu& menu, char digit)
    {
        // popup returns at once, unlike exec, so the key can be sent in the next line.
        menu.popup(QPoint(0, 0));
        QTest::keyClick(&menu, digit);
        // A menu still on screen means that the digit matched no entry.
        EXPECT_FALSE(menu.isVisible());
    }
    // n counts from 1, as the first Down selects the first entry. Callers pass the command's own
    // constant as n, which holds as long as the commands stand first in the menu in the order of
    // their constants.
    void PickNth(QMenu& menu, int n)
    {
        menu.popup(QPoint(0, 0));
        for (int i = 0; i < n; ++i)
            QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
        EXPECT_FALSE(menu.isVisible());
    }
};

// Five commands and then the separator at index 5. Other checks build on these counts: first(5)
// drops the separator and mid(6) leaves only the window entries.
const QStringList kCommandTexts = {QStringLiteral("Свернуть"),       QStringLiteral("Восстановить"),
                                   QStringLiteral("Развернуть"),     QStringLiteral("Закрыть"),
                                   QStringLiteral("Список окон..."), QStringLiteral("-")};

TEST_F(WindowMenu, a_window_alone_in_its_group_offers_only_the_window_list)
{
    QMenu menu;
    BuildWindowMenu(&menu, mainForm.get());
    EXPECT_EQ(Texts(menu), kCommandTexts);
    EXPECT_EQ(EnabledCommands(menu), QStringList(QStringLiteral("Список окон...")));
    EXPECT_EQ(menu.actions()[4]->shortcut(), QKeySequence(Qt::ALT | Qt::Key_0));
}

TEST_F(WindowMenu, lists_the_shown_windows_of_the_group_newest_first_and_the_main_window_last)
{
    // The menu is built for this window, which is therefore not listed itself. Also left out are
    // the window that was not shown, the one without an owner, the modal one and the one opened
    // from the modal one. Three entries remain.
    TListForm* a = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    Show<TListForm>(mainForm.get(), QStringLiteral("Кадры & зарплата"));
    Open<TOtherForm>(mainForm.get())->setWindowTitle(QStringLiteral("Скрытое"));
    Show<TCardForm>(a, QStringLiteral("Карточка"));
    Show<TOtherForm>(nullptr, QStringLiteral("Чужая группа"));
    TCardForm* modal = Open<TCardForm>(mainForm.get(), 0, true);
    modal->setWindowModality(Qt::ApplicationModal);
    modal->show();
    Show<TOtherForm>(modal, QStringLiteral("Из модальной"));

    QMenu menu;
    BuildWindowMenu(&menu, a);
    // An ampersand in a caption is doubled; a single one would make Qt treat the next character as
    // the accelerator.
    const QStringList entries = {QStringLiteral("&1 Карточка"), QStringLiteral("&2 Кадры && зарплата"),
                                 QStringLiteral("&3 Главное окно")};
    EXPECT_EQ(Texts(menu), kCommandTexts + entries);
    EXPECT_EQ(EnabledCommands(menu), kCommandTexts.first(5));
    modal->hide();
}

TEST_F(WindowMenu, a_rebuild_replaces_its_own_entries_and_keeps_the_items_of_the_window)
{
    Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    QMenu menu;
    // Stands for an item the window itself put into the menu. A refresh may neither drop it nor
    // add it again.
    menu.addAction(QStringLiteral("Своё"));
    AttachWindowMenu(&menu, mainForm.get());
    menu.popup(QPoint(0, 0));
    menu.hide();
    // The newest window takes digit 1 and pushes the older one to 2. Once it is deleted, the older
    // one is back at 1.
    TListForm* second = Show<TListForm>(mainForm.get(), QStringLiteral("Подразделения"));
    menu.popup(QPoint(0, 0));
    menu.hide();
    const QStringList own = {QStringLiteral("Своё")};
    const QStringList both = {QStringLiteral("&1 Подразделения"), QStringLiteral("&2 Картотека")};
    EXPECT_EQ(Texts(menu), own + kCommandTexts + both);
    delete second;
    menu.popup(QPoint(0, 0));
    menu.hide();
    EXPECT_EQ(Texts(menu),
              QStringList{QStringLiteral("Своё")} + kCommandTexts + QStringList{QStringLiteral("&1 Картотека")});
}

TEST_F(WindowMenu, the_digit_of_a_window_brings_it_forward_and_restores_it)
{
    TListForm* a = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    TListForm* b = Show<TListForm>(mainForm.get(), QStringLiteral("Подразделения"));
    b->setWindowState(Qt::WindowMinimized);
    QMenu menu;
    AttachWindowMenu(&menu, a);
    // The menu belongs to a, so 1 is b, the only other list window; the main window comes after
    // it.
    Pick(menu, '1');
    EXPECT_FALSE(b->isMinimized());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(mainForm->isMinimized());
}

// A command picked from the menu of a card opened from a list window: the
// states it leaves on the list windows, the root (the main window) untouched.
struct CommandCase {
    // Also becomes the last part of the gtest name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    // Used as the place in the menu too: PickNth takes it as the number of Down presses.
    int tag;
    Qt::WindowState state;
};

// The case as CTest lists it.
void PrintTo(const CommandCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// WindowMenu is a plain fixture; the parameter interface is added here so that the other tests
// need no parameter.
class WindowMenuCommand : public WindowMenu, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(WindowMenuCommand, sets_the_state_of_every_window_of_the_menu_but_the_root)
{
    const CommandCase& p = GetParam();
    TListForm* a = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    TListForm* b = Show<TListForm>(mainForm.get(), QStringLiteral("Подразделения"));
    // The two list windows start in different states, one normal and one maximized, so each
    // command has to change at least one of them.
    b->setWindowState(Qt::WindowMaximized);
    TCardForm* card = Show<TCardForm>(a, QStringLiteral("Карточка"));
    QMenu menu;
    AttachWindowMenu(&menu, card);
    PickNth(menu, p.tag);
    EXPECT_EQ(a->windowState(), p.state);
    EXPECT_EQ(b->windowState(), p.state);
    EXPECT_EQ(mainForm->windowState(), Qt::WindowNoState);
    // The menu's own window is not among its entries, so the command passes it by.
    EXPECT_EQ(card->windowState(), Qt::WindowNoState);
    EXPECT_TRUE(card->isVisible());
}

INSTANTIATE_TEST_SUITE_P(WindowMenu, WindowMenuCommand,
                         ::testing::Values(CommandCase{"minimize", wmcMinimize, Qt::WindowMinimized},
                                           CommandCase{"restore", wmcRestore, Qt::WindowNoState},
                                           CommandCase{"maximize", wmcMaximize, Qt::WindowMaximized}),
                         [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

TEST_F(WindowMenu, close_asks_each_window_of_the_menu_and_leaves_one_that_refuses)
{
    TListForm* a = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    TCardForm* refusing = Show<TCardForm>(mainForm.get(), QStringLiteral("Несохранённая карточка"));
    refusing->Refuse = true;
    QMenu menu;
    AttachWindowMenu(&menu, mainForm.get());
    PickNth(menu, wmcClose);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(refusing->isVisible());
    EXPECT_EQ(refusing->CloseAsked, 1);
    // The menu belongs to the main window, the root of the group, and closing leaves it open.
    EXPECT_TRUE(mainForm->isVisible());
    menu.popup(QPoint(0, 0));
    menu.hide();
    EXPECT_EQ(Texts(menu), kCommandTexts + QStringList(QStringLiteral("&1 Несохранённая карточка")));
    refusing->Refuse = false;
}

TEST_F(WindowMenu, the_window_list_command_opens_the_management_window_over_the_menus_group)
{
    TListForm* a = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    QWidget* root = nullptr;
    TGridWindows* open = nullptr;
    // Takes the place of the modal run of the management window: it shows the window, reads its
    // root and ends it with Escape.
    TModalRunner previous = SetModalRunnerFor<TGridWindows>([&](TGridWindows& w) {
        w.show();
        root = w.RootForm();
        // Asked while the window is up, this gives a pointer; the same call after the window has
        // ended gives null, as the last check shows.
        open = OpenWindowList();
        QTest::keyClick(w.Grid(), Qt::Key_Escape);
        return w.result();
    });
    QMenu menu;
    AttachWindowMenu(&menu, a);
    PickNth(menu, wmcWindowList);
    // The runner refers to locals of this test, so it must be replaced before they go out of
    // scope.
    SetModalRunner(previous);
    EXPECT_EQ(root, mainForm.get());
    EXPECT_NE(open, nullptr);
    EXPECT_EQ(OpenWindowList(), nullptr);
}

TEST_F(WindowMenu, windows_of_a_destroyed_owner_leave_the_menus_of_its_former_group)
{
    TListForm* a = Show<TListForm>(mainForm.get(), QStringLiteral("Картотека"));
    Show<TCardForm>(a, QStringLiteral("Карточка"));
    QMenu menu;
    BuildWindowMenu(&menu, mainForm.get());
    EXPECT_EQ(Texts(menu).mid(6), (QStringList{QStringLiteral("&1 Карточка"), QStringLiteral("&2 Картотека")}));
    // The card is owned by the holder and outlives a, yet its link to the main window ran through
    // a. Both entries vanish, not just the one of the deleted window.
    delete a;
    BuildWindowMenu(&menu, mainForm.get());
    EXPECT_EQ(Texts(menu), kCommandTexts);
}

} // namespace
