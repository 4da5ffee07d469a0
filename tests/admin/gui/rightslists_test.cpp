/*
 * Drives the rights windows of the administration program with mouse and key events, then checks
 * the rows shown, the tables DefRights and UsrRights, or both. The fixture refills the tables
 * before a test, so the tests rely on the keys 901 to 906 and the user codes 10 and 21384. A test
 * opens the catalogue from the main window or builds a user's list itself, finds rows by key with
 * RowOf and presses Return to open the edit card. The card is modal, so a ModalDriver holding its
 * clicks has to exist before that key is sent.
 */
#include "admin/gui/rightscard.h"
#include "admin/gui/rightslists.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>

namespace {

// A catalogue of its own beside the suite's: the group "Тест" with a yes/no
// list, three yes/no rights (one with another list), a one-of right, a set
// right; a group (21384) and a user (10) in it.
class RightsWindows : public AdmStartTest {
protected:
    // The two roles are made before the UsrList rows, because the rows take their names from them.
    void SetUp() override
    {
        AdmStartTest::SetUp();
        PgConnection& c = db_.Connection();
        // OVERRIDING SYSTEM VALUE lets the fixed keys into an identity column. Rights 902 and 903
        // have no list of their own and are shown with the 'Нет;Да' of their group row 901, while
        // 904 carries its own list. That difference is what the test of marked rows turns on.
        c.Exec(QStringLiteral(
            "DELETE FROM UsrRights; DELETE FROM DefRights;"
            "INSERT INTO DefRights (RKey, Name, Path, Kind, VarLst, DefVal, IsGrp) OVERRIDING SYSTEM VALUE VALUES"
            " (901, 'Тест', NULL, 0, 'Нет;Да', NULL, 1),"
            " (902, 'Печать', 'Тест', 1, NULL, 'Нет', 0),"
            " (903, 'Экспорт', 'Тест', 1, NULL, 'Нет', 0),"
            " (904, 'Импорт', 'Тест', 1, 'Нет;Да;Всегда', 'Нет', 0),"
            " (905, 'Уровень', 'Тест', 2, 'Низкий;Средний;Высокий', 'Средний', 0),"
            " (906, 'Формы', 'Тест', 3, 'А;Б;В', 'Б;В', 0)"));
        // NOLOGIN matters to the list of users: its login filter hides this role until a test
        // turns the filter off.
        group_ = std::make_unique<TestRole>(c, QStringLiteral("grp"), QStringLiteral("NOLOGIN"));
        clerk_ = std::make_unique<TestRole>(c, QStringLiteral("clerk"));
        // The membership is what lets a value given to the group apply to the clerk. Role names
        // cannot be bound as parameters in GRANT, so they are quoted as identifiers.
        c.Exec(QStringLiteral("GRANT %1 TO %2").arg(PgQuoteIdent(group_->Name()), PgQuoteIdent(clerk_->Name())));
        c.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Comm) VALUES"
                                    " (21384, $1, 'Бух', 1, 'Бухгалтерия'), (10, $2, 'Иванов', 0, 'Иванов Петр')"),
                     {group_->Name(), clerk_->Name()});
    }
    // The connection of db_ is used after the base TearDown, so the base has to leave it open. The
    // UsrList rows go first, then the member role, then the group role.
    void TearDown() override
    {
        AdmStartTest::TearDown();
        db_.Connection().Exec(QStringLiteral("DELETE FROM UsrList"));
        clerk_.reset();
        group_.reset();
    }
    // An empty user leaves the login to what Open does by default. The list is looked up after the
    // menu choice. EXPECT is used because ASSERT needs a function that returns void.
    TGridDefRight& OpenCatalogue(const QString& user = QString())
    {
        Open(user);
        Choose("NGDefRights");
        TGridDefRight* list = Child<TGridDefRight>();
        EXPECT_NE(list, nullptr);
        return *list;
    }
    // Scans from the top and returns the first row whose field has the same text, or -1 when there
    // is none. Comparing as text lets the number 902 match whatever type the column comes back as.
    // A row number holds for the data as now loaded, so tests ask again after a change or a
    // Reopen.
    template <class List>
    int RowOf(List& list, const QString& field, const QVariant& value)
    {
        const TLwDataSet* data = list.GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, data->FieldIndex(field)).toString() == value.toString())
                return row;
        return -1;
    }
    // The rights of the user 10 ("Доступы пользователя") in the program
    // opened, shown.
    void ShowUserRights(TGridUsrRight& list)
    {
        // Code 10 and the clerk's role name are one UsrList row in SetUp, so the two have to stay
        // paired here.
        list.SetUser(10, clerk_->Name());
        list.IsChild = true;
        list.Execute();
        list.show();
    }
    // Returns the first cell alone; a query about several rows has to fold them into one text, as
    // string_agg does below.
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    // Clicks the action's button on the bar instead of triggering the action, so the action must
    // have a widget there. Pending events are handled before returning, so the caller reads the
    // state after the click.
    void Press(TGridTools& list, QAction* action)
    {
        QTest::mouseClick(list.ButtonBar()->widgetForAction(action), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Marks rows from the current one down, as Shift+Down does.
    void MarkDown(TGridTools& list, int from, int count)
    {
        // With count 5 there are four Shift+Down presses and then Space on the fifth row, so five
        // rows are marked and the last is current. With count 1 the loop is skipped and Space
        // alone acts.
        ClickListRow(list, from);
        for (int i = 1; i < count; ++i)
            QTest::keyClick(list.Grid(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(list.Grid(), Qt::Key_Space);
    }

    // Held by pointer so that TearDown can end the roles at a chosen moment, after their UsrList
    // rows are deleted.
    std::unique_ptr<TestRole> group_;
    std::unique_ptr<TestRole> clerk_;
};

// Rights within the group stand in name order, not key order: Импорт, Печать, Уровень, Формы,
// Экспорт. Hence 904 is expected at group + 1 and 903 at group + 5.
TEST_F(RightsWindows, the_catalogue_shows_group_rows_first_in_bold_with_the_rights_lists)
{
    TGridDefRight& list = OpenCatalogue();
    const QStringList rows = ListRowTexts(list);
    const int group = RowOf(list, QStringLiteral("RKey"), 901);
    ASSERT_GE(group, 0);
    // The columns are group, name, default and list; a group row leaves name and default empty,
    // which gives the three bars in a row.
    EXPECT_EQ(rows.value(group), QStringLiteral("Тест|||Нет;Да"));
    EXPECT_EQ(rows.value(group + 1), QStringLiteral("Тест|Импорт|Нет|Нет;Да;Всегда"));
    EXPECT_EQ(rows.value(group + 5), QStringLiteral("Тест|Экспорт|Нет|Нет;Да"));
    QFont font;
    // The font hook is called directly with a plain font, so the bold is checked without painting
    // the grid.
    list.Grid()->OnRowFont(group, font);
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(list.BtnRightUsr()->isVisible());
    list.resize(900, 300);
    Shot(list, "gatehouse-defrights");
}

TEST_F(RightsWindows, a_default_given_to_marked_rows_reaches_those_of_the_kind_and_list)
{
    TGridDefRight& list = OpenCatalogue();
    // Импорт (another list), Печать, Уровень and Формы (other kinds), and
    // Экспорт, the current one: five marked, two rights changed.
    MarkDown(list, RowOf(list, QStringLiteral("RKey"), 904), 5);
    ASSERT_EQ(list.Grid()->Marks().size(), 5);
    ASSERT_EQ(list.CurrentRow(), RowOf(list, QStringLiteral("RKey"), 903));
    {
        // The driver lives in a block of its own, so its steps serve this one card. The Return
        // below does not come back until the card is closed.
        ModalDriver driver([](QDialog& dialog) {
            auto& card = static_cast<TFormDefRigh&>(dialog);
            // With several rows marked the card shows their number in place of a right's name.
            EXPECT_EQ(card.EName()->text(), QStringLiteral("*** 5 записей ***"));
            EXPECT_TRUE(card.EList()->isVisible());
            EXPECT_FALSE(card.EText()->isVisible());
            Shot(card, "gatehouse-rightcard");
            card.EList()->setFocus();
            // One Down goes from 'Нет' to 'Да' in the list of the current right, Экспорт.
            ModalDriver::Key(Qt::Key_Down);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
        EXPECT_EQ(driver.Runs(), 1);
    }
    // COALESCE keeps 901 in the text: joining a NULL default would give NULL, and string_agg skips
    // NULLs. Of the marked rows, 902 and 903 share kind 1 and the list 'Нет;Да' and change; 904
    // has a third choice, 905 is kind 2 and 906 is kind 3, so they keep their values.
    EXPECT_EQ(Text(QStringLiteral(
                  "SELECT string_agg(RKey || '=' || COALESCE(DefVal, ''), ',' ORDER BY RKey) FROM DefRights")),
              QStringLiteral("901=,902=Да,903=Да,904=Нет,905=Средний,906=Б;В"));
}

TEST_F(RightsWindows, a_login_that_does_not_distribute_rights_sees_the_catalogue_read_only)
{
    TGridDefRight& list = OpenCatalogue(clerk_->Name());
    // The permission is the one every rights list shares.
    const auto* shared = qobject_cast<TGridRightsBase*>(&list);
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->CanManageRights());
    EXPECT_FALSE(list.BtnRightUsr()->isVisible());
    EXPECT_FALSE(list.BtnScript()->isVisible());
    ClickListRow(list, RowOf(list, QStringLiteral("RKey"), 902));
    {
        // The card still opens for such a login, but its list is disabled. It has to be rejected
        // here, or the key click that opened it would not return.
        ModalDriver driver([](QDialog& dialog) {
            auto& card = static_cast<TFormDefRigh&>(dialog);
            EXPECT_FALSE(card.EList()->isEnabled());
            dialog.reject();
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
    }
    EXPECT_EQ(Text(QStringLiteral("SELECT DefVal FROM DefRights WHERE RKey=902")), QStringLiteral("Нет"));
}

// The value that applies is the user's own, else the group's, else the catalogue default. For
// right 905 the test goes from the group's 'Высокий' to an own 'Низкий' and back, with the default
// 'Средний' never applying.
TEST_F(RightsWindows, the_right_by_users_shows_own_group_and_default_values_and_changes_them)
{
    // The clerk gets no row here, so the value shown for user 10 can come from the group alone.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) VALUES (905, 21384, 2, 'Высокий')"));
    TGridDefRight& list = OpenCatalogue();
    ClickListRow(list, RowOf(list, QStringLiteral("RKey"), 901));
    Press(list, list.BtnRightUsr());
    // On a group row the button answers with a message and creates no list, so RightUsr stays
    // null.
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Тест - группа"));
    EXPECT_EQ(list.RightUsr(), nullptr);
    ClickListRow(list, RowOf(list, QStringLiteral("RKey"), 905));
    Press(list, list.BtnRightUsr());
    TGridRightUsr* byUsers = list.RightUsr();
    ASSERT_NE(byUsers, nullptr);
    EXPECT_EQ(byUsers->EName()->text(), QStringLiteral("Уровень"));
    EXPECT_EQ(byUsers->EDefVal()->text(), QStringLiteral("Средний"));
    const int user = RowOf(*byUsers, QStringLiteral("UsrCode"), 10);
    ASSERT_GE(user, 0);
    // Both names go into one arg call, which fills the two places of %1 and the one of %2 in a
    // single pass.
    EXPECT_EQ(ListRowTexts(*byUsers).value(user),
              QStringLiteral("Иванов Петр|Иванов|%1|%1|%2|Высокий").arg(clerk_->Name(), group_->Name()));
    // The group has no login: it shows once the filter is off.
    EXPECT_EQ(RowOf(*byUsers, QStringLiteral("UsrCode"), 21384), -1);
    // Switching the filter off does not reload the rows by itself here; the test calls Reopen
    // before it looks for the group.
    byUsers->LoginFilter()->SetIsOn(false);
    byUsers->Reopen();
    ASSERT_GE(RowOf(*byUsers, QStringLiteral("UsrCode"), 21384), 0);
    byUsers->resize(1000, 320);
    Shot(*byUsers, "gatehouse-rightusr");
    // Its own value.
    ClickListRow(*byUsers, user);
    {
        ModalDriver driver([](QDialog& dialog) {
            auto& card = static_cast<TFormDefRigh&>(dialog);
            EXPECT_EQ(card.EList()->currentText(), QStringLiteral("Высокий"));
            card.EList()->setFocus();
            // The card starts on 'Высокий', the third entry; two Ups pass 'Средний' and stop at
            // 'Низкий'.
            QTest::keyClick(card.EList(), Qt::Key_Up);
            QTest::keyClick(card.EList(), Qt::Key_Up);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        QTest::keyClick(byUsers->Grid(), Qt::Key_Return);
    }
    EXPECT_EQ(Text(QStringLiteral("SELECT Value FROM UsrRights WHERE Usr=10 AND DefCode=905")),
              QStringLiteral("Низкий"));
    // The list must show the new value without a Reopen from the test. The row is looked up again
    // rather than reusing the earlier number.
    EXPECT_EQ(byUsers->GetDataSet()
                  ->RowValue(RowOf(*byUsers, QStringLiteral("UsrCode"), 10),
                             byUsers->GetDataSet()->FieldIndex(QStringLiteral("UrValue")))
                  .toString(),
              QStringLiteral("Низкий"));
    // "По умолчанию": the group's value applies again.
    ClickListRow(*byUsers, RowOf(*byUsers, QStringLiteral("UsrCode"), 10));
    Press(*byUsers, byUsers->BtnDefault());
    // Going back to the default deletes the user's row instead of storing a value, which lets the
    // group's 'Высокий' apply again.
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM UsrRights WHERE Usr=10")), QStringLiteral("0"));
    EXPECT_EQ(byUsers->GetDataSet()
                  ->RowValue(RowOf(*byUsers, QStringLiteral("UsrCode"), 10),
                             byUsers->GetDataSet()->FieldIndex(QStringLiteral("UrValue")))
                  .toString(),
              QStringLiteral("Высокий"));
    byUsers->close();
}

TEST_F(RightsWindows, the_text_button_puts_the_catalogue_script_into_the_console)
{
    TGridDefRight& list = OpenCatalogue();
    QString text;
    // This runner reads the console's text and returns 0 without showing the window. It holds a
    // reference to the local text, so the previous runner has to be put back before the test ends.
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        if (auto* console = qobject_cast<TformSqlExec*>(&d))
            text = console->eSql()->toPlainText();
        return 0;
    });
    Press(list, list.BtnScript());
    SetModalRunner(previous);
    // The arguments run name, group, kind, list, default, as in row 905. The script covers the
    // whole catalogue, so one line is looked for inside it.
    EXPECT_TRUE(text.contains(
        QStringLiteral("SELECT add_rights_def('Уровень','Тест',2 /*rkRGroup*/,'Низкий;Средний;Высокий','Средний',0);")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("PERFORM del_rights_def(k);")));
}

TEST_F(RightsWindows, a_users_rights_list_sets_values_defaults_and_extremes)
{
    Open();
    // The list is a local built after Open, and it is closed before it goes out of scope.
    TGridUsrRight list;
    ShowUserRights(list);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Доступы пользователя: ") + clerk_->Name());
    // A set right given no element: "-".
    ClickListRow(list, RowOf(list, QStringLiteral("RKey"), 906));
    {
        ModalDriver driver([](QDialog& dialog) {
            auto& card = static_cast<TFormDefRigh&>(dialog);
            QListWidget* checks = card.EChecks();
            EXPECT_TRUE(checks->isVisible());
            for (int i = 0; i < checks->count(); ++i) {
                // The click in the middle of the row makes the item current without changing its
                // tick; Space then clears it if ticked. With the default 'Б;В', А is left alone
                // and the other two are cleared.
                QTest::mouseClick(checks->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  checks->visualItemRect(checks->item(i)).center());
                if (checks->item(i)->checkState() == Qt::Checked)
                    QTest::keyClick(checks, Qt::Key_Space);
            }
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
        EXPECT_EQ(driver.Runs(), 1);
    }
    // The '-' records an empty set as a given value. Without a row the default 'Б;В' would apply.
    EXPECT_EQ(Text(QStringLiteral("SELECT Value FROM UsrRights WHERE Usr=10 AND DefCode=906")), QStringLiteral("-"));
    // The greatest values of the yes/no right and the set right.
    MarkDown(list, RowOf(list, QStringLiteral("RKey"), 906), 1);
    ClickListRow(list, RowOf(list, QStringLiteral("RKey"), 902));
    // For the yes/no right 902 the greatest value is 'Да', the last entry of its list.
    list.ItemMax()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Text(QStringLiteral("SELECT Value FROM UsrRights WHERE Usr=10 AND DefCode=902")), QStringLiteral("Да"));
    const int shown = RowOf(list, QStringLiteral("RKey"), 902);
    // The third column is the user's value and the fourth the default, so 'Да|Нет' shows a value
    // that differs from the default. Later columns are left unchecked.
    EXPECT_TRUE(ListRowTexts(list).value(shown).startsWith(QStringLiteral("Тест|Печать|Да|Нет")));
    list.resize(1000, 300);
    Shot(list, "gatehouse-usrright");
    // "По умолчанию": the default shows again.
    ClickListRow(list, shown);
    Press(list, list.BtnDefault());
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM UsrRights WHERE Usr=10 AND DefCode=902")), QStringLiteral("0"));
    EXPECT_TRUE(ListRowTexts(list)
                    .value(RowOf(list, QStringLiteral("RKey"), 902))
                    .startsWith(QStringLiteral("Тест|Печать|Нет|Нет")));
    list.close();
}

// A set right given in the card's check list: the card shows the value that
// applies (here the default) ticked, and what is ticked after the clicks is
// written in the list's order, whatever order it was clicked in; the card
// opened again shows it.
TEST_F(RightsWindows, a_set_right_given_in_the_check_list_writes_the_ticked_values_in_list_order)
{
    Open();
    TGridUsrRight list;
    ShowUserRights(list);
    // Collects the ticked texts from top to bottom, so the result follows the list and not the
    // order of clicks.
    const auto ticked = [](QListWidget* checks) {
        QStringList on;
        for (int i = 0; i < checks->count(); ++i)
            if (checks->item(i)->checkState() == Qt::Checked)
                on << checks->item(i)->text();
        return on;
    };
    const auto click = [](QListWidget* checks, const QString& text) {
        const QList<QListWidgetItem*> found = checks->findItems(text, Qt::MatchExactly);
        // ASSERT leaves just this lambda, not the test; the failure is still recorded.
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(checks->viewport(), Qt::LeftButton, Qt::NoModifier,
                          checks->visualItemRect(found.first()).center());
        QTest::keyClick(checks, Qt::Key_Space);
    };
    QStringList shown;
    ClickListRow(list, RowOf(list, QStringLiteral("RKey"), 906));
    {
        ModalDriver driver([&](QDialog& dialog) {
            auto& card = static_cast<TFormDefRigh&>(dialog);
            // Read before the first click, so it holds what the card showed on opening.
            shown = ticked(card.EChecks());
            // "В" ticked, "Б" cleared, "А" ticked last.
            click(card.EChecks(), QStringLiteral("Б"));
            click(card.EChecks(), QStringLiteral("А"));
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
        EXPECT_EQ(driver.Runs(), 1);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Б"), QStringLiteral("В")}));
    // The kind is stored beside the value, 3 as in DefRights. From 'Б;В', clearing Б and ticking А
    // gives 'А;В', not 'В;А'.
    EXPECT_EQ(Text(QStringLiteral("SELECT Kind || ':' || Value FROM UsrRights WHERE Usr=10 AND DefCode=906")),
              QStringLiteral("3:А;В"));
    const int row = RowOf(list, QStringLiteral("RKey"), 906);
    EXPECT_EQ(list.GetDataSet()->RowValue(row, list.GetDataSet()->FieldIndex(QStringLiteral("Value"))).toString(),
              QStringLiteral("А;В"));
    ClickListRow(list, row);
    {
        // The second card is opened to read the ticks and then rejected, so the stored value must
        // stay 'А;В'.
        ModalDriver driver([&](QDialog& dialog) {
            shown = ticked(static_cast<TFormDefRigh&>(dialog).EChecks());
            dialog.reject();
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("А"), QStringLiteral("В")}));
    EXPECT_EQ(Text(QStringLiteral("SELECT Value FROM UsrRights WHERE Usr=10 AND DefCode=906")), QStringLiteral("А;В"));
    list.close();
}

TEST_F(RightsWindows, a_second_administrator_sees_the_first_ones_change_on_refresh)
{
    TGridDefRight& list = OpenCatalogue();
    // The change bypasses the window, which is open already, so Reopen has to fetch it. The last
    // column stays 'Нет;Да', since the call gives a new default and not a new list.
    db_.Connection().Exec(QStringLiteral("SELECT LwSetDefRights(ARRAY[903], 'Да')"));
    list.Reopen();
    EXPECT_EQ(ListRowTexts(list).value(RowOf(list, QStringLiteral("RKey"), 903)),
              QStringLiteral("Тест|Экспорт|Да|Нет;Да"));
}

} // namespace
