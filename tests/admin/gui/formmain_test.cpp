/*
 * Opens the administrator's main window under different logins and checks what it offers: the
 * status line, the menu items shown or hidden, the tips of disabled items and the list of child
 * windows. What the menu shows depends on the login and on what exists in the database, so the
 * tests set up roles, tables and functions before the Open that is to notice them. The window
 * tests work the frame itself and wait for closed children to leave the list.
 */
#include "admin/gui/gridsessions.h"
#include "admin/gui/mdiwindowlist.h"
#include "tests/admin/gui/admstart.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Adds nothing to the common start of the program; it only gives these tests a group of their own.
class FormMainTest : public AdmStartTest {};

TEST_F(FormMainTest, an_administrator_gets_the_caption_the_status_and_the_servers_tools)
{
    TFormMain& form = Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Администратор"));
    TLwDatabase* db = CurDatabase();
    ASSERT_NE(db, nullptr);
    // Built from the connection the program itself holds, so the test does not depend on where the
    // server runs. An empty server name has to show as "Не определен".
    EXPECT_EQ(form.StatusPanel()->text(),
              QStringLiteral("Alias: ") + db->AliasName() + QStringLiteral(",Server: ")
                  + (db->ServerName.isEmpty() ? QStringLiteral("Не определен") : db->ServerName)
                  + QStringLiteral(",Database: ") + db->DbName);
    // Compares with the test's own database name, which catches a program connected to some other
    // database; the check above would agree with itself there.
    EXPECT_TRUE(form.StatusPanel()->text().endsWith(db_.Name()));
    for (const char* name : {"ngSysLogins", "ngSysUsers", "NDatabases", "NMFRef", "NBaseSave", "NBaseLoad", "NBaseMove",
                             "NTransfer", "nLock", "NGSysObj", "NProcesses", "ngrunprograms"})
        EXPECT_TRUE(Shown(name)) << name;
    // The start is logged under the program's id.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*)::int FROM LwProgramLog WHERE ProgID='Gatehouse'")), 1);
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    Shot(form, "gatehouse-main");
}

TEST_F(FormMainTest, a_login_outside_the_user_list_and_the_administrators_connects_and_sees_no_servers_tools)
{
    TestRole clerk(db_.Connection(), QStringLiteral("clerk"));
    // Makes sure of the starting point: with an entry in UsrList this would be a test of an
    // ordinary user.
    ASSERT_EQ(Scalar(QStringLiteral("SELECT count(*)::int FROM UsrList WHERE UsrName='%1'").arg(clerk.Name())), 0);
    Open(clerk.Name());
    // The login goes through without one dialog, so the missing rights show only in the menu.
    EXPECT_TRUE(dialogs_.Calls().isEmpty()) << dialogs_.MessageTexts().join(u'\n').toStdString();
    for (const char* name : {"ngSysLogins", "ngSysUsers", "NDatabases", "NMFRef", "NBaseSave", "nbasebackup",
                             "NBaseLoad", "NBaseMove", "NTransfer", "nLock", "NGSysObj", "nSqlRef"})
        EXPECT_FALSE(Shown(name)) << name;
    // These do not depend on the administrator's rights and stay for the clerk too.
    for (const char* name : {"nAliases", "nSqlExec", "NProcesses", "ngrunprograms"})
        EXPECT_TRUE(Shown(name)) << name;
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*)::int FROM LwProgramLog WHERE ProgID='Gatehouse'")), 1);
    // The role is local to the test and goes before TearDown runs, so the program working under it
    // is closed first.
    Close();
}

TEST_F(FormMainTest, the_structure_menu_shows_whenever_its_table_exists_also_to_a_clerk)
{
    TestRole clerk(db_.Connection(), QStringLiteral("clerk"));
    Open(clerk.Name());
    EXPECT_FALSE(Shown("nStrBD"));
    db_.Connection().Exec(QStringLiteral("CREATE TABLE StructDBIn (Id int); GRANT SELECT ON StructDBIn TO PUBLIC"));
    // Opened anew now that the table exists, with the same login as before, so the table and its
    // grant are all that has changed.
    Open(clerk.Name());
    EXPECT_TRUE(Shown("nStrBD"));
    Close();
}

TEST_F(FormMainTest, without_messages_the_message_items_and_their_separator_are_absent)
{
    // A database without the server's message functions offers neither kind.
    db_.Connection().Exec(QStringLiteral("DROP FUNCTION LwReadMessage(int, int)"));
    TFormMain& form = Open();
    for (const char* name : {"NMesSep", "NMesSystem", "NMessages"})
        EXPECT_FALSE(Shown(name)) << name;
    // The utilities read: running programs, then straight the separator before the packets.
    QStringList shown;
    // Only visible entries are collected, with "-" for a separator, so the list reads as the user
    // sees the menu.
    for (QAction* a : form.Menu(QStringLiteral("nUtil"))->actions()) {
        if (a->isVisible())
            shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    const qsizetype at = shown.indexOf(QStringLiteral("Запущенные программы"));
    // A text that is not found gives -1, and the comparison below would then start from the top of
    // the menu.
    ASSERT_GE(at, 0);
    // Compares the whole rest of the menu. Had the separator of the messages stayed behind, two
    // "-" would follow each other here.
    EXPECT_EQ(shown.mid(at + 1), (QStringList{QStringLiteral("-"), QStringLiteral("Загрузка пакетов Сервисов")}));
}

TEST_F(FormMainTest, every_item_either_works_or_says_in_its_tip_why_not)
{
    TFormMain& form = Open();
    for (const TAdmMenuEntry& entry : AdmMenuTable()) {
        QAction* item = form.Item(entry.Name);
        ASSERT_NE(item, nullptr) << entry.Name.toStdString();
        if (entry.Menu.isEmpty() || item->isSeparator())
            continue;
        // An item may be switched off, but then its tip has to hold some text.
        if (!item->isEnabled()) {
            EXPECT_FALSE(item->toolTip().isEmpty()) << entry.Name.toStdString();
        }
    }
    EXPECT_TRUE(form.Item(QStringLiteral("nLock"))->isEnabled());
    EXPECT_TRUE(form.Item(QStringLiteral("NBaseSave"))->isEnabled());
    for (const char* built : {"NBaseMove", "NTransfer", "NDbf"})
        EXPECT_TRUE(form.Item(QLatin1String(built))->isEnabled()) << built;
}

TEST_F(FormMainTest, a_list_chosen_twice_opens_two_child_windows_of_the_frame)
{
    TFormMain& form = Open();
    Choose("ngrunprograms");
    Choose("ngrunprograms");
    int lists = 0;
    // Counts by the object name of the widget inside; a subwindow may have none. Two are expected
    // because the second choice opens a new list and does not bring the first one forward.
    for (QMdiSubWindow* sub : form.MdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == QLatin1String("GridRunPrograms"))
            ++lists;
    EXPECT_EQ(lists, 2);
}

TEST_F(FormMainTest, the_list_under_the_frame_names_the_open_windows_and_a_click_brings_one_forward)
{
    TFormMain& form = Open();
    form.resize(1000, 700);
    form.show();
    QApplication::processEvents();
    TMdiWindowList* list = form.WindowList();
    ASSERT_NE(qobject_cast<TMdiWindowList*>(list), nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 0);
    Choose("ngrunprograms");
    Choose("NProcesses");
    QApplication::processEvents();
    // Creation order stays the same when another window is activated, so windows.at(i) can be
    // matched with tab i throughout the test.
    const QList<QMdiSubWindow*> windows = form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    ASSERT_EQ(list->count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list->tabText(i), windows.at(i)->windowTitle()) << i;
    // The last opened is in front and its tab is the selected one.
    EXPECT_EQ(form.MdiArea()->activeSubWindow(), windows.at(1));
    EXPECT_EQ(list->currentIndex(), 1);
    Shot(form, "gatehouse-windowlist");

    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, list->tabRect(0).center());
    QApplication::processEvents();
    EXPECT_EQ(form.MdiArea()->activeSubWindow(), windows.at(0));
    EXPECT_EQ(list->currentIndex(), 0);

    // A window closed leaves the list; the other stays named.
    const QString kept = windows.at(1)->windowTitle();
    windows.at(0)->close();
    // The tab may go a little after the close, so the test waits up to ten seconds. It stops on
    // failure, as tab 0 could still be the closed window's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 10000));
    EXPECT_EQ(list->tabText(0), kept);
    // So does one closed with its own "Закрыть".
    auto* connections = qobject_cast<TProcessListGrid*>(windows.at(1)->widget());
    ASSERT_NE(connections, nullptr);
    // The frame may be deleted while the list empties. QPointer turns null in that case, where the
    // plain pointer in the list would be left dangling.
    const QPointer<QMdiSubWindow> frame(windows.at(1));
    PressListButton(*connections, "BtnExit");
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->count() == 0; }, 10000));
    // Its frame goes with it: no empty frame is left on the screen.
    EXPECT_TRUE(!frame || frame->isHidden());
}

} // namespace
