/*
 * Drives the windows for server logins, database users and UsrList rows by mouse and keyboard,
 * then checks both what the list shows and what PostgreSQL holds. Apart from the last test, a test
 * opens its list through the main menu, selects a row and presses a button. Whatever the press
 * will ask must be prepared before it: a ModalDriver alive in scope works the card, while dialogs_
 * holds queued answers and collects the message texts in order. Roles belong to the server and not
 * to the test database, so their names come from Name(), which records them for TearDown to drop.
 */
#include "admin/gui/rightslists.h"
#include "admin/gui/userslists.h"
#include "admin/users.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {

// The users' windows as the administrator (the database's owner) drives
// them. The logins a test makes live on the whole server: each gets a name
// of its own and is dropped after the test.
class UsersWindows : public AdmStartTest {
protected:
    void TearDown() override
    {
        AdmStartTest::TearDown();
        for (const QString& name : std::as_const(made_))
            db_.Connection().Exec(
                QStringLiteral("DO $$ BEGIN IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %1) THEN "
                               "EXECUTE format('REVOKE ALL ON DATABASE %I FROM %I', current_database(), %1); "
                               "EXECUTE format('DROP ROLE %I', %1); END IF; END $$")
                    .arg(PgQuoteLiteral(name)));
    }
    // Builds the base, the process id and the count of names handed out so far: in process 4321
    // the first two calls with "bulk" give bulk_4321_0 and bulk_4321_1. The process id keeps test
    // programs running side by side apart. The name is recorded before any role exists, so a test
    // that stops halfway is still tidied up.
    QString Name(const QString& base)
    {
        const QString name = base + QStringLiteral("_%1_%2").arg(QCoreApplication::applicationPid()).arg(made_.size());
        made_ << name;
        return name;
    }
    // Creates a login without a password, and with user set also makes it a user of the test
    // database. It adds no row to UsrList by a statement of its own; tests that need one insert it
    // with UsrName equal to the login.
    void MakeLogin(const QString& login, bool user)
    {
        PgConnection& c = db_.Connection();
        c.Exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(PgQuoteIdent(login)));
        if (user)
            c.ExecParams(QStringLiteral("SELECT LwAdmAddDbUser($1)"), {login});
    }
    // Looks in pg_roles, which covers the whole server, so the answer does not depend on whether
    // the login is a user of this database.
    bool RoleExists(const QString& name)
    {
        return db_.Connection()
                   .ExecParams(QStringLiteral("SELECT count(*)::int FROM pg_roles WHERE rolname=$1"), {name})
                   .ValueAt(0, 0)
                   .toInt()
               > 0;
    }
    // Gives -1 when no row shows the value, which the tests use to prove absence. The number holds
    // only until the list is read again, so look it up afresh after a change.
    template <class List>
    int RowOf(List& list, const QString& field, const QString& value)
    {
        return ListRowOf(list, field, value);
    }
    // Clicks the action's own widget on the button bar instead of triggering the action. A modal
    // card runs inside this click, so the call returns only after the card has closed. The ASSERT
    // leaves just this helper; the calling test goes on.
    void Press(TGridTools& list, QAction* action)
    {
        ASSERT_NE(action, nullptr);
        QTest::mouseClick(list.ButtonBar()->widgetForAction(action), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Switches "Есть вх.идентификатор" off: rows without a login show too.
    void ShowAll(TGridUsrList& list)
    {
        list.LoginFilter()->SetIsOn(false);
        list.Reopen();
    }
    // Goes through the main window and its menu, so the list is the one the program itself
    // creates. T has to be the class that the menu item opens. Rows seeded before this call are
    // there at the first reading; later ones need Reopen().
    template <class T>
    T& OpenList(const char* item)
    {
        Open();
        Choose(item);
        T* list = Child<T>();
        EXPECT_NE(list, nullptr);
        return *list;
    }

    // Names to drop in TearDown; its size is also the running number in Name(), so entries must
    // not be removed during a test.
    QStringList made_;
};

TEST_F(UsersWindows, a_login_is_added_with_its_password_and_an_empty_one_is_refused)
{
    auto& list = OpenList<TGridSysLogins>("ngSysLogins");
    const QString login = Name(QStringLiteral("Логин'1"));
    {
        // All three presses of OK fall in one run of the card, since a refusal leaves it open:
        // first both fields are empty, then only the password is missing, then both are filled.
        ModalDriver driver([&](QDialog& dialog) {
            auto& card = static_cast<TFormSysLogins&>(dialog);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
            EXPECT_TRUE(card.isVisible());
            ModalDriver::Retype(card.EName(), login);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
            EXPECT_TRUE(card.isVisible());
            // The apostrophes in the login and the password would break any SQL text that put them
            // in unquoted.
            ModalDriver::Retype(card.EPassword(), QStringLiteral("П'ароль"));
            Shot(card, "gatehouse-syslogin-card");
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        Press(list, list.Button(QStringLiteral("BtnAdd")));
        EXPECT_EQ(driver.Runs(), 1);
    }
    // One message for each refused press, in the order of the presses; the third press adds none.
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Введите Login!"), QStringLiteral("Введите пароль!")}));
    EXPECT_TRUE(RoleExists(login));
    // Opening a connection with the typed name and password shows that the role can really enter,
    // not merely that it exists.
    PgConnection clerk;
    EXPECT_NO_THROW(clerk.Open(db_.NetworkParams(login, QStringLiteral("П'ароль"))));
    EXPECT_GE(RowOf(list, QStringLiteral("Name"), login), 0);
    list.resize(700, 300);
    Shot(list, "gatehouse-syslogins");
}

// The login is made a user first, so the delete button must answer with a message naming the login
// and the database, and leave the role in place.
TEST_F(UsersWindows, a_login_that_is_a_user_of_the_database_is_not_dropped)
{
    const QString login = Name(QStringLiteral("keep"));
    MakeLogin(login, true);
    auto& list = OpenList<TGridSysLogins>("ngSysLogins");
    ClickListRow(list, RowOf(list, QStringLiteral("Name"), login));
    Press(list, list.Button(QStringLiteral("BtnDelete")));
    EXPECT_EQ(dialogs_.MessageTexts().value(0),
              QStringLiteral("Есть пользователь ") + login + QStringLiteral(" на базе ") + db_.Name());
    EXPECT_TRUE(RoleExists(login));
}

TEST_F(UsersWindows, marked_logins_become_users_and_rows_except_those_that_are_users_already)
{
    QStringList logins;
    for (int i = 0; i < 3; ++i) {
        logins << Name(QStringLiteral("bulk"));
        // Only the middle login (i == 1) is a user of the database beforehand.
        MakeLogin(logins.last(), i == 1);
    }
    auto& list = OpenList<TGridSysLogins>("ngSysLogins");
    for (const QString& login : logins) {
        ClickListRow(list, RowOf(list, QStringLiteral("Name"), login));
        // Space marks the current row, so each login is clicked before the key is sent.
        QTest::keyClick(list.Grid(), Qt::Key_Space);
    }
    ASSERT_EQ(list.Grid()->Marks().size(), 3);
    // The answer is queued before the command runs, because the input box is asked for inside
    // trigger().
    dialogs_.AnswerInput(QStringLiteral("SysUsers+Пользователь"));
    list.ItemAddUsers()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Операция завершена"));
    // Three logins are marked and one was a user already, so 3 - 1 = 2 rows are added. Rows added
    // by the program take codes from 5000 up, which keeps them apart from other rows.
    EXPECT_EQ(db_.Connection()
                  .Exec(QStringLiteral("SELECT count(*)::int FROM UsrList WHERE UsrCode>=5000"))
                  .ValueAt(0, 0)
                  .toInt(),
              2);
    // The count is 1 for all three logins, including the one that was skipped. Rows are looked up
    // by name each time, as their order is not assumed.
    for (const QString& login : logins)
        EXPECT_EQ(list.GetDataSet()
                      ->RowValue(RowOf(list, QStringLiteral("Name"), login),
                                 list.GetDataSet()->FieldIndex(QStringLiteral("UsrCnt")))
                      .toInt(),
                  1);
    // All of them users now: nothing to add.
    for (const QString& login : logins) {
        ClickListRow(list, RowOf(list, QStringLiteral("Name"), login));
        QTest::keyClick(list.Grid(), Qt::Key_Space);
    }
    list.ItemAddUsers()->trigger();
    // Index 1, because the message of the first pass is still at index 0.
    EXPECT_EQ(dialogs_.MessageTexts().value(1), QStringLiteral("Нечего добавлять"));
}

// One press of OK has to produce three things: the role, its membership in the database and the
// UsrList row. The checks below take the row from the table first and then from the list.
TEST_F(UsersWindows, a_new_user_gets_a_login_a_database_user_and_a_row_with_the_short_name)
{
    auto& list = OpenList<TGridUsrList>("NUsers");
    const QString name = Name(QStringLiteral("Иванов Петр"));
    {
        ModalDriver driver([&](QDialog& dialog) {
            auto& card = static_cast<TFormUsrGen&>(dialog);
            ModalDriver::Retype(card.EUsrName(), name);
            ModalDriver::Retype(card.EPassword(), QStringLiteral("секрет"));
            ModalDriver::Retype(card.EComm(), QStringLiteral("Иванов Петр Сергеевич"));
            Shot(card, "gatehouse-usrgen");
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        Press(list, list.BtnNew());
        EXPECT_EQ(driver.Runs(), 1);
    }
    PgResult row = db_.Connection().ExecParams(
        QStringLiteral("SELECT UsrCode, ShrName, Comm FROM UsrList WHERE UsrName=$1"), {name});
    ASSERT_EQ(row.RowCount(), 1);
    // 5000 is the first code given out, as no earlier row of this database lies in that range.
    EXPECT_EQ(row.ValueAt(0, 0).toInt(), 5000);
    // Nobody typed the short name: it is the first word, which the user name and the full name
    // share here.
    EXPECT_EQ(row.TextAt(0, 1), QStringLiteral("Иванов"));
    EXPECT_EQ(row.TextAt(0, 2), QStringLiteral("Иванов Петр Сергеевич"));
    EXPECT_TRUE(db_.Connection().ExecParams(QStringLiteral("SELECT LwIsDbUser($1)"), {name}).ValueAt(0, 0).toBool());
    // The row is found without ShowAll(), since the new user has a login and so passes the filter
    // that is on at first.
    const int shown = RowOf(list, QStringLiteral("UsrName"), name);
    ASSERT_GE(shown, 0);
    // The name stands twice, for the row's user name and for its login.
    EXPECT_EQ(ListRowTexts(list).value(shown), QStringLiteral("Иванов|%1|%1|Иванов Петр Сергеевич").arg(name));
    list.resize(900, 300);
    Shot(list, "gatehouse-users");
}

// The clash arises while the card is open, so a check made only on opening the card would miss it.
// The save itself has to notice the name.
TEST_F(UsersWindows, a_name_taken_meanwhile_by_another_administrator_keeps_the_card_open)
{
    auto& list = OpenList<TGridUsrList>("NUsers");
    const QString name = Name(QStringLiteral("Петров"));
    {
        ModalDriver driver([&](QDialog& dialog) {
            auto& card = static_cast<TFormUsrGen&>(dialog);
            ModalDriver::Retype(card.EUsrName(), name);
            ModalDriver::Retype(card.EPassword(), QStringLiteral("x"));
            // The second administrator saves the same name first.
            TLwQuery other(&*arm_->GetDatabase());
            // A separate connection plays the second administrator, and its row is saved before OK
            // is pressed in the first one's card.
            PgConnection b;
            b.Open(db_.Params());
            b.ExecParams(QStringLiteral("SELECT LwAdmCreateUser($1, $2, '', '', 0, 0)"),
                         {name, EncryptLoginPassword(other, name, QStringLiteral("y"))});
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
            EXPECT_TRUE(card.isVisible());
            // The refused card stays open, so it has to be closed here; otherwise its modal run,
            // and with it Press(), would not end.
            dialog.reject();
        });
        Press(list, list.BtnNew());
    }
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Пользователь уже есть!"));
    // Exactly one row remains, the one the second administrator saved.
    EXPECT_EQ(db_.Connection()
                  .ExecParams(QStringLiteral("SELECT count(*)::int FROM UsrList WHERE UsrName=$1"), {name})
                  .ValueAt(0, 0)
                  .toInt(),
              1);
}

TEST_F(UsersWindows, a_login_for_a_row_that_has_one_is_refused)
{
    const QString name = Name(QStringLiteral("sys"));
    // The role and the row below share one name, and that is what gives the row its login.
    MakeLogin(name, true);
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (40, $1, 'sys')"), {name});
    auto& list = OpenList<TGridUsrList>("NUsers");
    ClickListRow(list, RowOf(list, QStringLiteral("UsrName"), name));
    // This driver has no steps; it is there to count, and zero runs show that the refusal came
    // before any card opened.
    ModalDriver driver;
    Press(list, list.BtnNewSys());
    EXPECT_EQ(driver.Runs(), 0);
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Login уже есть!"));
}

TEST_F(UsersWindows, deleting_a_row_deletes_its_rights_and_keeps_its_login)
{
    const QString name = Name(QStringLiteral("gone"));
    MakeLogin(name, true);
    PgConnection& c = db_.Connection();
    c.ExecParams(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (41, $1, 'gone')"), {name});
    // Gives user 41 up to two rights, copied from entries of DefRights that are not groups.
    c.Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 41, Kind, 'Да' FROM DefRights"
                          " WHERE Path='Вагебук' AND IsGrp=0 LIMIT 2"));
    auto& list = OpenList<TGridUsrList>("NUsers");
    ClickListRow(list, RowOf(list, QStringLiteral("UsrName"), name));
    // Queued ahead of the press, as the deletion asks for confirmation.
    dialogs_.AnswerMessage(mrYes);
    Press(list, list.Button(QStringLiteral("BtnDelete")));
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*)::int FROM UsrRights WHERE Usr=41")).ValueAt(0, 0).toInt(), 0);
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*)::int FROM UsrList WHERE UsrCode=41")).ValueAt(0, 0).toInt(), 0);
    // Deleting the row touches UsrRights and UsrList only; the login remains on the server until
    // TearDown.
    EXPECT_TRUE(RoleExists(name));
    EXPECT_EQ(RowOf(list, QStringLiteral("UsrName"), name), -1);
}

// Runs the copy twice from the same group: first with every member unticked, then with the ticks
// as the card sets them.
TEST_F(UsersWindows, copying_from_a_tree_group_lists_its_members_and_nothing_ticked_writes_nothing)
{
    PgConnection& c = db_.Connection();
    QStringList logins;
    for (int i = 0; i < 3; ++i) {
        logins << Name(QStringLiteral("m"));
        MakeLogin(logins.last(), true);
    }
    // A member's path is the group's own path plus its short name: '\' and 'Отд' give '\Отд\'. So
    // m1 and m2 belong to the group, while m3 at the root does not. OVERRIDING SYSTEM VALUE lets
    // the test set UslKey itself and find the group by 700.
    c.ExecParams(
        QStringLiteral(
            "INSERT INTO UsrList (UslKey, UsrCode, UsrName, ShrName, path, flggrp) OVERRIDING SYSTEM VALUE VALUES"
            " (700, 50, 'Отдел', 'Отд', '\\', '*'),"
            " (701, 51, $1, 'm1', '\\Отд\\', NULL), (702, 52, $2, 'm2', '\\Отд\\', NULL),"
            " (703, 53, $3, 'm3', '\\', NULL)"),
        {logins[0], logins[1], logins[2]});
    c.Exec(QStringLiteral("INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 50, Kind, 'Да' FROM DefRights"
                          " WHERE Path='Вагебук' AND IsGrp=0 LIMIT 3"));
    auto& list = OpenList<TGridUsrList>("NUsers");
    // The group has no login, so its row appears only with the filter off.
    ShowAll(list);
    ClickListRow(list, RowOf(list, QStringLiteral("UslKey"), QStringLiteral("700")));
    QStringList listed;
    {
        ModalDriver driver([&](QDialog& dialog) {
            auto& card = static_cast<TFormCopyRights&>(dialog);
            // An item's text begins with the short name; the part up to the first space is kept
            // for the comparison.
            for (int i = 0; i < card.EUsers()->count(); ++i)
                listed << card.EUsers()->item(i)->text().section(u' ', 0, 0);
            Shot(card, "gatehouse-copyrights");
            QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("BtnCheckNone")), Qt::LeftButton);
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        Press(list, list.BtnCopyRights());
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("m1"), QStringLiteral("m2")}));
    // Only the group's own rights (Usr 50) are in the table, so confirming with no ticks wrote
    // nothing.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*)::int FROM UsrRights WHERE Usr<>50")).ValueAt(0, 0).toInt(), 0);
    // Ticked (all are, for a tree group) they take the group's rights.
    {
        ModalDriver driver(
            [&](QDialog& dialog) { QTest::mouseClick(static_cast<TFormCopyRights&>(dialog).BtnOk(), Qt::LeftButton); });
        Press(list, list.BtnCopyRights());
    }
    // Three rights for each of two members make 3 * 2 = 6.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*)::int FROM UsrRights WHERE Usr IN (51,52)")).ValueAt(0, 0).toInt(),
              6);
}

TEST_F(UsersWindows, the_rights_of_the_row_open_on_a_double_click)
{
    auto& list = OpenList<TGridUsrList>("NUsers");
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (42, 'Сидоров', 'Сид')"));
    // A row without a login shows once the filter is off.
    list.Reopen();
    // The list has just been read again, so the row is missing because of the filter and not
    // because the list is stale.
    EXPECT_EQ(RowOf(list, QStringLiteral("UsrCode"), QStringLiteral("42")), -1);
    ShowAll(list);
    // The last argument makes it a double click, which opens the rights window.
    ClickListRow(list, RowOf(list, QStringLiteral("UsrCode"), QStringLiteral("42")), true);
    ASSERT_NE(list.Rights(), nullptr);
    EXPECT_EQ(list.Rights()->windowTitle(), QStringLiteral("Доступы пользователя: Сидоров"));
    EXPECT_EQ(list.Rights()->UserCode(), 42);
    list.Rights()->close();
}

// Saves the card once undisturbed and once over a row changed meanwhile; the second save must
// leave the other administrator's values alone.
TEST_F(UsersWindows, the_user_card_saves_the_permissions_and_refuses_a_row_changed_meanwhile)
{
    PgConnection& c = db_.Connection();
    c.Exec(QStringLiteral("INSERT INTO UsrList (UslKey, UsrCode, UsrName, ShrName) OVERRIDING SYSTEM VALUE VALUES "
                          "(810, 43, 'Кассир', 'Касс')"));
    auto& list = OpenList<TGridUsrList>("NUsers");
    ShowAll(list);
    ClickListRow(list, RowOf(list, QStringLiteral("UslKey"), QStringLiteral("810")));
    {
        ModalDriver driver([](QDialog& dialog) {
            auto& card = static_cast<TFormUsrList&>(dialog);
            EXPECT_FALSE(card.EGroup()->isEnabled()); // no login, no membership
            ModalDriver::Retype(card.EComm(), QStringLiteral("Кассир О'Нил"));
            // Space toggles the check box, which is stored as 1.
            QTest::keyClick(card.EManageRights(), Qt::Key_Space);
            Shot(card, "gatehouse-usrcard");
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
        EXPECT_EQ(driver.Runs(), 1);
    }
    // In SQL || gives NULL if either side is NULL, so this text also proves that both columns were
    // filled.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT Comm || '/' || ManageRights FROM UsrList WHERE UslKey=810")).TextAt(0, 0),
              QStringLiteral("Кассир О'Нил/1"));
    // A second administrator changes the row while the card is open.
    ClickListRow(list, RowOf(list, QStringLiteral("UslKey"), QStringLiteral("810")));
    {
        ModalDriver driver([&](QDialog& dialog) {
            auto& card = static_cast<TFormUsrList&>(dialog);
            // Changes a column that this card's user does not edit; the save is refused all the
            // same, so the check covers more than the edited field.
            c.Exec(QStringLiteral("UPDATE UsrList SET ShrName='Другой' WHERE UslKey=810"));
            ModalDriver::Retype(card.EComm(), QStringLiteral("Моё"));
            QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
            EXPECT_TRUE(card.isVisible());
            dialog.reject();
        });
        QTest::keyClick(list.Grid(), Qt::Key_Return);
    }
    // At index 0, so the first save raised no message.
    EXPECT_TRUE(
        dialogs_.MessageTexts().value(0).startsWith(QStringLiteral("Пользователь изменен другим администратором")));
    // The short name is the second administrator's and the comment is from the first save; "Моё"
    // never reached the table.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT ShrName || '/' || Comm FROM UsrList WHERE UslKey=810")).TextAt(0, 0),
              QStringLiteral("Другой/Кассир О'Нил"));
}

// Follows one login there and back: absent from the list, added by name through an input box, then
// removed after a confirmation. Membership changes each time, while the role itself survives.
TEST_F(UsersWindows, a_login_becomes_a_user_of_the_database_and_stops_being_one)
{
    const QString login = Name(QStringLiteral("dbu"));
    MakeLogin(login, false);
    auto& list = OpenList<TGridSysUsers>("ngSysUsers");
    EXPECT_EQ(RowOf(list, QStringLiteral("Name"), login), -1);
    dialogs_.AnswerInput(login);
    Press(list, list.Button(QStringLiteral("BtnAdd")));
    const int row = RowOf(list, QStringLiteral("Name"), login);
    ASSERT_GE(row, 0);
    // The third column is empty for a login that has just been added.
    EXPECT_EQ(ListRowTexts(list).value(row), QStringLiteral("%1|%1|").arg(login));
    EXPECT_TRUE(db_.Connection().ExecParams(QStringLiteral("SELECT LwIsDbUser($1)"), {login}).ValueAt(0, 0).toBool());
    list.resize(600, 300);
    Shot(list, "gatehouse-sysusers");
    ClickListRow(list, row);
    dialogs_.AnswerMessage(mrYes);
    Press(list, list.Button(QStringLiteral("BtnDelete")));
    EXPECT_FALSE(db_.Connection().ExecParams(QStringLiteral("SELECT LwIsDbUser($1)"), {login}).ValueAt(0, 0).toBool());
    EXPECT_EQ(RowOf(list, QStringLiteral("Name"), login), -1);
    EXPECT_TRUE(RoleExists(login));
}

// For a login outside the administrators the buttons are not created at all, so their accessors
// return null and callers have to check before using them. The list is built directly here, not
// through the menu.
TEST_F(UsersWindows, a_login_outside_the_administrators_gets_no_user_buttons)
{
    TestRole clerk(db_.Connection(), QStringLiteral("clerk"));
    Open(clerk.Name());
    TGridUsrList list;
    EXPECT_EQ(list.BtnNew(), nullptr);
    EXPECT_EQ(list.BtnNewSys(), nullptr);
    EXPECT_EQ(list.BtnRights(), nullptr);
    EXPECT_EQ(list.BtnCopyRights(), nullptr);
    Close();
}

} // namespace
