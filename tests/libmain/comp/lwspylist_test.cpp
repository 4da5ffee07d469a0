/*
 * Checks the list that turns Alt with a key into a popup menu of items collected from its
 * registered entries. A key typed into the edit passes the list's hook first; the matching entries
 * fill one menu, which either opens or, for a single item, may run at once. The fixture records
 * each run as text and counts the keys that still reach the edit, so a test can tell a key that
 * was taken from one that was passed on. Install must come before the keys are sent, and Uninstall
 * ends the hook after each test.
 */
#include "libmain/comp/lwspylist.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the key presses that reach a widget (the modifier keys that the
// test presses around them aside).
class KeyCounter : public QObject {
public:
    int presses = 0;

protected:
    // Application event filters run before those of the object, so a key the list takes is not
    // counted here. Returning false lets the edit handle the event as usual.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt
            && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Control)
            ++presses;
        return false;
    }
};

// Alt+I and Alt+0 typed into a window with an edit; the list's hook is the
// application's event filter for the time of a test.
class SpyKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("Edit"));
        layout->addWidget(edit);
        edit->installEventFilter(&keys);
        window.show();
        window.activateWindow();
        // A widget gets the keyboard focus only in an active window, so the wait comes before
        // setFocus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        list.Install();
    }
    void TearDown() override
    {
        list.Uninstall();
        // Several tests leave the menu open, and an open popup would take the keyboard from the
        // next window.
        if (QMenu* menu = list.PopupMenu())
            menu->hide();
    }

    // Registers an entry for one key, with each caption serving as both the text and the data of
    // an item. A run is noted as name and data, so Query of the entry Info gives "Info:Query". No
    // captions make an entry that matches the key but offers nothing.
    TLwSpy* Entry(const QString& name, int key, QStringList captions, bool autoShow = true)
    {
        return list.AddSpy(
            name, {key},
            [captions](TLwSpy&, int, QList<TSpyItem>& items) {
                for (const QString& caption : captions)
                    items.append({caption, caption});
            },
            [this](TLwSpy& spy, const QVariant& data) { runs << spy.objectName() + u':' + data.toString(); }, autoShow);
    }
    // Hidden actions are left out, because the menu may still hold a separator that the user does
    // not see.
    QStringList MenuLayout()
    {
        QStringList layout;
        for (QAction* action : list.PopupMenu()->actions())
            if (action->isVisible())
                layout << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return layout;
    }

    TLwSpyList list;
    QWidget window;
    QLineEdit* edit = nullptr;
    KeyCounter keys;
    QStringList runs;
};

TEST_F(SpyKeys, a_single_item_of_an_auto_show_entry_runs_at_once_and_the_key_goes_no_further)
{
    Entry(QStringLiteral("Info"), Qt::Key_I, {QStringLiteral("Query")});
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(runs, QStringList{QStringLiteral("Info:Query")});
    EXPECT_FALSE(list.PopupMenu()->isVisible());
    EXPECT_EQ(keys.presses, 0);
}

TEST_F(SpyKeys, a_key_nobody_offers_anything_for_reaches_the_window)
{
    Entry(QStringLiteral("Info"), Qt::Key_I, {});
    QTest::keyClick(edit, Qt::Key_U, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_I);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(keys.presses, 3);
}

// The action and the entry both claim Alt+I; the entry must win, and the action must not run as
// well.
TEST_F(SpyKeys, the_spies_are_asked_before_the_short_cuts_of_the_window)
{
    int shortcutRuns = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++shortcutRuns; });
    Entry(QStringLiteral("Info"), Qt::Key_I, {QStringLiteral("Query")});
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_EQ(shortcutRuns, 0);
}

// Cards offers two items and so is followed by a separator; Grid offers one and gets none.
// Counting the separator, Query stands at index 3 of the menu's actions.
TEST_F(SpyKeys, items_of_several_entries_share_one_menu_with_a_separator_after_each_group_of_several)
{
    Entry(QStringLiteral("Cards"), Qt::Key_I, {QStringLiteral("TableRec (a)"), QStringLiteral("TableRec (b)")});
    Entry(QStringLiteral("Grid"), Qt::Key_I, {QStringLiteral("Query")});
    Entry(QStringLiteral("Filter"), Qt::Key_I, {QStringLiteral("Filter")});
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(list.PopupMenu()->isVisible());
    EXPECT_EQ(MenuLayout(), (QStringList{"TableRec (a)", "TableRec (b)", "-", "Query", "Filter"}));

    list.PopupMenu()->actions().at(3)->trigger();
    EXPECT_EQ(runs, QStringList{QStringLiteral("Grid:Query")});
}

TEST_F(SpyKeys, a_trailing_group_of_several_leaves_no_visible_separator)
{
    Entry(QStringLiteral("Grid"), Qt::Key_I, {QStringLiteral("Query")});
    Entry(QStringLiteral("Cards"), Qt::Key_I, {QStringLiteral("TableRec (a)"), QStringLiteral("TableRec (b)")});
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(MenuLayout(), (QStringList{"Query", "TableRec (a)", "TableRec (b)"}));
}

// With auto show off, even a lone item waits in the menu until it is chosen.
TEST_F(SpyKeys, a_single_item_of_an_entry_without_auto_show_is_offered_in_the_menu)
{
    Entry(QStringLiteral("Memory"), Qt::Key_A, {QStringLiteral("AllocMemSize")}, false);
    QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(runs.isEmpty());
    ASSERT_TRUE(list.PopupMenu()->isVisible());
    list.PopupMenu()->actions().first()->trigger();
    EXPECT_EQ(runs, QStringList{QStringLiteral("Memory:AllocMemSize")});
}

// The menu's action outlives the entry it came from, so triggering it must not touch the deleted
// object. Deleting the last entry for a key also clears its bit in Keys.
TEST_F(SpyKeys, an_item_whose_entry_is_gone_does_nothing)
{
    TLwSpy* memory = Entry(QStringLiteral("Memory"), Qt::Key_A, {QStringLiteral("AllocMemSize")}, false);
    QTest::keyClick(edit, Qt::Key_A, Qt::AltModifier);
    QAction* item = list.PopupMenu()->actions().first();
    delete memory;
    item->trigger();
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_FALSE(list.Keys.test(Qt::Key_A));
}

TEST_F(SpyKeys, an_entry_applies_only_while_the_focus_is_of_its_control_class)
{
    TLwSpy* spy = Entry(QStringLiteral("Grid"), Qt::Key_I, {QStringLiteral("Query")});
    spy->ControlClass = &QLineEdit::staticMetaObject;
    // This key goes to the window itself, which is no QLineEdit; the next one goes to the edit and
    // matches.
    QTest::keyClick(&window, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(runs.isEmpty());
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(runs.size(), 1);
    EXPECT_EQ(list.ActiveControl(), edit);
    EXPECT_EQ(list.ActiveForm(), &window);
}

TEST_F(SpyKeys, an_invisible_entry_or_a_key_without_alt_offers_nothing)
{
    TLwSpy* spy = Entry(QStringLiteral("Info"), Qt::Key_I, {QStringLiteral("Query")});
    // Alt together with Ctrl does not count as Alt, although the entry is still visible here.
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier | Qt::ControlModifier);
    spy->Visible = false;
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(SpyKeys, an_item_the_program_adds_as_the_only_one_runs_at_once)
{
    Entry(QStringLiteral("Info"), Qt::Key_I, {});
    int own = 0;
    // The handler adds to the same menu as the entries. Info gives no item, so Own is the only
    // action and is triggered without the menu being shown.
    list.OnPopup = [&](QMenu* menu, int key) {
        if (key == Qt::Key_I)
            QObject::connect(menu->addAction(QStringLiteral("Own")), &QAction::triggered, [&] { ++own; });
    };
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(own, 1);
}

// Had both entries stayed, two items would share the menu and neither would run at once.
TEST_F(SpyKeys, an_entry_registered_again_under_its_name_replaces_the_old_one)
{
    Entry(QStringLiteral("Info"), Qt::Key_I, {QStringLiteral("Old")});
    Entry(QStringLiteral("Info"), Qt::Key_I, {QStringLiteral("New")});
    EXPECT_EQ(list.Spies().size(), 1);
    QTest::keyClick(edit, Qt::Key_I, Qt::AltModifier);
    EXPECT_EQ(runs, QStringList{QStringLiteral("Info:New")});
}

} // namespace
