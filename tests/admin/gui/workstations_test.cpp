/*
 * Drives the administrator program's windows with key presses and mouse clicks, then reads the
 * tables by SQL to check what was stored. The fixture seeds modules, installations, users and
 * settings sections, and each test opens a window from the menu or directly and works its cards. A
 * card or dialog is handled by steps registered before the key or click that opens it, so that
 * order has to be kept in new tests. Database state is the main proof; window texts, recorded
 * messages and row counts back it up. A second connection under another role plays a concurrent
 * administrator.
 */
#include "admin/admawp.h"
#include "admin/gui/formlinkini.h"
#include "admin/gui/gridcmp.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/data/dataset.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/reflist.h"
#include "libmain/sqlexec/gui/formsqlexec.h"
#include "libmain/sqlmon/gui/sqledit.h"
#include "libmain/util/sqltext.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// Holds a quote, a backslash, a semicolon and a comment mark, which would break or cut short an
// SQL text built by pasting it in. Tests type it and expect to read back exactly the same
// characters.
const QString kHostile = QStringLiteral("O'Нил \\ ; -- «т»");

// Returns the first visible widget of the type, or null. The order of allWidgets() is not defined,
// so the answer is certain only while a single window of that type is shown.
template <class T>
T* VisibleWidget()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

// Types into a card's editor as a user does, replacing its text.
void TypeInto(QLineEdit* edit, const QString& text)
{
    // Delete goes as its own key click after the selection, so the old value is gone before
    // TypeText starts and cannot mix with the new one.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

// F2 saves a card opened by Insert or Ctrl+Return and confirms the removal in one opened by
// Delete.
void PressOk(QWidget* card)
{
    QTest::keyClick(card, Qt::Key_F2);
}

// The administrator's program on a database with the module "Wagebook"
// (installations "БУХ" and "КАДРЫ"), the module "Davoruz" (installation
// "БУХ"), the users ivanov and petrov (petrov in "БУХ" of Wagebook), the
// section "Печать" with two values used by Wagebook and the section
// "Сеть" used by none.
class WorkstationWindows : public AdmStartTest {
protected:
    // The base class has to set up first, since the script runs on its db_. Backslashes are
    // doubled for C++ only: a module is stored with the path '\' and the mark '*', an installation
    // of Wagebook with '\Wagebook\' and a space. Keys are given by hand so that tests can name
    // them, for example CmpKey 2 for Wagebook's "БУХ" and 5 for Davoruz's.
    void SetUp() override
    {
        AdmStartTest::SetUp();
        // OVERRIDING SYSTEM VALUE lets the fixed keys into the identity column without moving its
        // sequence. The setval to 10 does that, so the first entry added by a test gets 11 and
        // does not collide with 1 to 5.
        db_.Connection().Exec(
            QStringLiteral("INSERT INTO DefCmp (CmpKey, Name, Descr, Path, IsGrp) OVERRIDING SYSTEM VALUE VALUES"
                           " (1, 'Wagebook', 'Зарплата', '\\', '*'), (2, 'БУХ', 'Бухгалтерия', '\\Wagebook\\', ' '),"
                           " (3, 'КАДРЫ', 'Кадры', '\\Wagebook\\', ' '), (4, 'Davoruz', 'Доходы', '\\', '*'),"
                           " (5, 'БУХ', 'Бухгалтерия доходов', '\\Davoruz\\', ' ');"
                           "SELECT setval(pg_get_serial_sequence('defcmp','cmpkey'), 10);"
                           "INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del) VALUES"
                           " (701, 'Иванов Иван', 'ivanov', 0, 0), (702, 'Петров Пётр', 'petrov', 0, 0);"
                           "INSERT INTO UsrSet (UsrName, AtrCode, SprCode, UsrCode) VALUES ('petrov', 2, 100, 702);"
                           "INSERT INTO DefIni (Name, LongName, Descr, DefVal, Path, IsGrp) VALUES"
                           " ('Печать', 'Настройки печати', 'Принтер и поля', NULL, '\\', '*'),"
                           " ('Сеть', 'Сетевые настройки', 'Адреса', NULL, '\\', '*'),"
                           " ('Принтер', 'Имя принтера', 'Куда печатать', 'HP', '\\Печать\\', ' '),"
                           " ('Поля', 'Поля страницы', 'В миллиметрах', '10', '\\Печать\\', ' ');"
                           "INSERT INTO CmpIni (FlgApp, AwpName, SctName) VALUES (1, 'Wagebook', 'Печать')"));
    }
    // Opens the program, picks the menu item by its object name and finds the list that appeared.
    // The grid takes the focus because the tests send their keys to it.
    TGridSpr& OpenBook(const char* item)
    {
        Open();
        Choose(item);
        TGridSpr* list = VisibleWidget<TGridSpr>();
        EXPECT_NE(list, nullptr);
        list->Grid()->setFocus();
        return *list;
    }
    // Looks through the rows of the level now shown and returns the first whose trimmed Name fits,
    // or -1. Installations are found only after Enter on their module: inside Wagebook "БУХ" is
    // key 2, inside Davoruz it is key 5.
    static int RowOf(TGridSpr& list, const QString& name)
    {
        const TLwDataSet* data = list.GetDataSet();
        const int column = data->FieldIndex(QStringLiteral("Name"));
        for (int row = 0; row < data->RowCount(); ++row)
            if (data->RowValue(row, column).toString().trimmed() == name)
                return row;
        return -1;
    }
    // Plain Return on a module goes down to its installations; Ctrl+Return, used elsewhere, opens
    // the card of the row instead. Pending events are processed so that the new level is there
    // when the next RowOf reads the data.
    static void Enter(TGridSpr& list, const QString& module)
    {
        ClickListRow(list, RowOf(list, module));
        QTest::keyClick(list.Grid(), Qt::Key_Return);
        QApplication::processEvents();
    }
    QString Text(const QString& sql) { return db_.Connection().Exec(sql).TextAt(0, 0); }
    // Insert on the list: the card of that object name is filled by fill,
    // then saved with F2.
    static void AddInCard(TGridSpr& list, const char* cardName, const std::function<void(QWidget*)>& fill)
    {
        // The step is registered and started before Insert is sent, and Done() is read straight
        // after the key click: 1 means the card with this object name came up and was handled. An
        // ASSERT inside fill leaves only fill, so F2 is still pressed and the card is not left
        // waiting.
        ModalSteps user;
        user.Then(QString::fromLatin1(cardName), [fill](QWidget* w) {
            fill(w);
            PressOk(w);
        });
        user.Start();
        QTest::keyClick(list.Grid(), Qt::Key_Insert);
        EXPECT_EQ(user.Done(), 1);
    }
    // A connection of another administrator of the server.
    std::unique_ptr<PgConnection> SecondAdmin()
    {
        // Kept in a member, so the role outlives the connection handed to the test: the test's
        // local goes first, the fixture afterwards.
        other_ = std::make_unique<TestRole>(db_.Connection(), QStringLiteral("adm2"));
        db_.Connection().Exec(QStringLiteral("GRANT lw_admins TO ") + other_->Name());
        // The users' book gets a row under the role's name, with the next free code: after 701 and
        // 702 that is 703, if no higher one exists. Comm holds the name the lock message is
        // expected to show.
        db_.Connection().ExecParams(
            QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, Comm) "
                           "SELECT COALESCE(MAX(UsrCode), 0) + 1, $1, 'Петров П.' FROM UsrList"),
            {other_->Name()});
        // Copies the test database's parameters and swaps only the user, so both connections work
        // on the same database and see each other's committed changes.
        PgParams params = db_.Params();
        params[QStringLiteral("user")] = other_->Name();
        auto second = std::make_unique<PgConnection>();
        second->Open(params);
        return second;
    }
    std::unique_ptr<TestRole> other_;
    // The users of the entry as "short name" in order.
    QString Members(int key)
    {
        // SprCode=100 picks out the installation memberships, where AtrCode is the CmpKey; UsrSet
        // can hold the same AtrCode under another SprCode. COALESCE is there because string_agg
        // over no rows gives NULL. After the seeds, Members(2) is "petrov".
        return Text(QStringLiteral("SELECT COALESCE(string_agg(UsrName, ',' ORDER BY UsrName), '') FROM UsrSet "
                                   "WHERE SprCode=100 AND AtrCode=%1")
                        .arg(key));
    }
    // Finds the user by "( ivanov )" with brackets and spaces, so a short name that is part of a
    // longer one does not match. If nobody matches, nothing is checked and no error is raised; the
    // later look at Members shows it.
    static void Check(QTreeWidget* users, const QString& shortName, bool on)
    {
        for (int i = 0; i < users->topLevelItemCount(); ++i)
            if (users->topLevelItem(i)->text(0).contains(QStringLiteral("( ") + shortName + QStringLiteral(" )")))
                users->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Text of the latest dialog recorded by dialogs_, or a null string before the first one, so it
    // can be read without a check.
    QString LastMessage() const { return dialogs_.Calls().isEmpty() ? QString() : dialogs_.Calls().last().text; }
};

TEST_F(WorkstationWindows, a_new_installation_is_saved_with_the_users_checked_in_its_card)
{
    TGridSpr& list = OpenBook("nDefCmp");
    // The menu item has to give the list class made for this book, since its cards and buttons
    // depend on it. The window title then tells the level: "Модули" at the top, "Установки" after
    // Enter.
    ASSERT_NE(qobject_cast<TGridCmp*>(&list), nullptr);
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Компоненты комплекса (Модули)"));
    Enter(list, QStringLiteral("Wagebook"));
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Компоненты комплекса (Установки)"));
    AddInCard(list, "FormCmp", [](QWidget* w) {
        auto* card = qobject_cast<TFormCmp*>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->LView()->isVisible());
        EXPECT_EQ(card->LUsers()->text(), QStringLiteral("Доступ пользователей"));
        EXPECT_TRUE(card->windowTitle().startsWith(QStringLiteral("Компоненты комплекса (Установки)")));
        TypeInto(card->EShifr(), QStringLiteral("ПЛАН"));
        TypeInto(card->EName(), kHostile);
        Check(card->LView(), QStringLiteral("ivanov"), true);
        Shot(*card, "gatehouse-cmp-card");
    });
    // The key is looked up by the new name, because the sequence gives it and the card does not
    // tell it. The membership below must carry this same key.
    const QString key = Text(QStringLiteral("SELECT CmpKey FROM DefCmp WHERE Name='ПЛАН'"));
    // The last character expected is the space in IsGrp, which marks an installation; a module
    // would have '*' there. Path comes from the level the list stood on, as the test types none.
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|', Descr, Path, IsGrp) FROM DefCmp WHERE CmpKey=") + key),
              kHostile + QStringLiteral("|\\Wagebook\\| "));
    EXPECT_EQ(Members(key.toInt()), QStringLiteral("ivanov"));
    list.resize(700, 300);
    Shot(list, "gatehouse-cmp-list");
}

TEST_F(WorkstationWindows, a_new_module_gets_the_group_mark_and_no_users_panel)
{
    TGridSpr& list = OpenBook("nDefCmp");
    AddInCard(list, "FormCmp", [](QWidget* w) {
        auto* card = qobject_cast<TFormCmp*>(w);
        ASSERT_NE(card, nullptr);
        // Users are assigned to installations, so the panel stays hidden at the module level. The
        // group mark is hidden too, yet the row is saved with '*' and the path '\', both taken
        // from the level.
        EXPECT_FALSE(card->LView()->isVisible());
        EXPECT_FALSE(card->EFlgGrp()->isVisible());
        TypeInto(card->EShifr(), QStringLiteral("Gatehouse"));
        TypeInto(card->EName(), QStringLiteral("Администратор"));
    });
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|', Path, IsGrp) FROM DefCmp WHERE Name='Gatehouse'")),
              QStringLiteral("\\|*"));
}

TEST_F(WorkstationWindows, an_installation_may_not_take_the_name_of_another_of_its_module)
{
    TGridSpr& list = OpenBook("nDefCmp");
    Enter(list, QStringLiteral("Wagebook"));
    ModalSteps user;
    // One step makes two attempts in the same card. "бух" differs from the seeded "БУХ" in case
    // only and must still count as a duplicate; "ПЛАН" is then accepted and closes the card.
    user.Then(QStringLiteral("FormCmp"), [this](QWidget* w) {
        auto* card = qobject_cast<TFormCmp*>(w);
        ASSERT_NE(card, nullptr);
        TypeInto(card->EShifr(), QStringLiteral("бух"));
        PressOk(card);
        // Lets the refusal finish before the message and the card's state are read.
        QApplication::processEvents();
        EXPECT_EQ(LastMessage(), QStringLiteral("Дублирование поля \"Название\"!"));
        EXPECT_TRUE(card->isVisible());
        // Under its own name it is saved; the name of Davoruz's installation
        // was never in the way.
        TypeInto(card->EShifr(), QStringLiteral("ПЛАН"));
        PressOk(card);
    });
    user.Start();
    ClickListRow(list, RowOf(list, QStringLiteral("КАДРЫ")));
    // Ctrl+Return opens the card of the chosen row for editing.
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT Name FROM DefCmp WHERE CmpKey=3")), QStringLiteral("ПЛАН"));
    // Davoruz's "БУХ" renamed is refused nowhere else.
    db_.Connection().Exec(QStringLiteral("UPDATE DefCmp SET Name='ПЛАН2' WHERE CmpKey=5"));
    // With Davoruz's entry renamed, the one "БУХ" left is key 2, so the refused save did not touch
    // the installation whose name was asked for.
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM DefCmp WHERE Name='БУХ'")), QStringLiteral("1"));
}

TEST_F(WorkstationWindows, the_same_name_under_another_module_is_accepted)
{
    TGridSpr& list = OpenBook("nDefCmp");
    Enter(list, QStringLiteral("Davoruz"));
    AddInCard(list, "FormCmp", [](QWidget* w) {
        auto* card = qobject_cast<TFormCmp*>(w);
        TypeInto(card->EShifr(), QStringLiteral("КАДРЫ"));
        TypeInto(card->EName(), QStringLiteral("Кадры доходов"));
    });
    // Two rows: key 3 under Wagebook and the new one under Davoruz. Names have to be unique within
    // a module's path, not over the whole table.
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM DefCmp WHERE Name='КАДРЫ'")), QStringLiteral("2"));
}

TEST_F(WorkstationWindows, deleting_an_installation_removes_its_users)
{
    // Adds a second member to installation 2 and a row with the same AtrCode under SprCode 229.
    // Deleting the installation must take petrov and ivanov out of 100 and leave the 229 row,
    // which a delete by AtrCode alone would lose.
    db_.Connection().Exec(QStringLiteral("INSERT INTO UsrSet (UsrName, AtrCode, SprCode) VALUES ('ivanov', 2, 100),"
                                         " ('ivanov', 2, 229)"));
    TGridSpr& list = OpenBook("nDefCmp");
    Enter(list, QStringLiteral("Wagebook"));
    ModalSteps user;
    // Delete brings up the same card as editing does, and the entry goes only once F2 is pressed
    // in it.
    user.Then(QStringLiteral("FormCmp"), [](QWidget* w) { PressOk(w); });
    user.Start();
    ClickListRow(list, RowOf(list, QStringLiteral("БУХ")));
    QTest::keyClick(list.Grid(), Qt::Key_Delete);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM DefCmp WHERE CmpKey=2")), QStringLiteral("0"));
    EXPECT_EQ(Members(2), QString());
    EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM UsrSet WHERE SprCode=229")), QStringLiteral("1"));
}

TEST_F(WorkstationWindows, a_failure_writing_the_users_leaves_the_installation_as_it_was)
{
    // The trigger makes any insert into UsrSet fail from here on. It is created after the seeds,
    // so petrov's membership of installation 2 already stands and can be compared afterwards.
    db_.Connection().Exec(QStringLiteral(
        "CREATE FUNCTION test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'отказ'; END $$;"
        "CREATE TRIGGER test_refuse BEFORE INSERT ON UsrSet FOR EACH ROW EXECUTE FUNCTION test_refuse()"));
    TGridSpr& list = OpenBook("nDefCmp");
    Enter(list, QStringLiteral("Wagebook"));
    ModalSteps user;
    user.Then(QStringLiteral("FormCmp"), [](QWidget* w) {
        auto* card = qobject_cast<TFormCmp*>(w);
        // Changes both parts of the entry in one save, the description in DefCmp and a user in
        // UsrSet, so that the failure of the second part can be seen in the first.
        TypeInto(card->EName(), QStringLiteral("Новое описание"));
        Check(card->LView(), QStringLiteral("ivanov"), true);
        PressOk(card);
        QApplication::processEvents();
        // The card stays open with what was typed; Cancel leaves it.
        EXPECT_TRUE(card->isVisible());
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    ClickListRow(list, RowOf(list, QStringLiteral("БУХ")));
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    // Neither part may be kept alone: the old description is still there, and petrov is still a
    // member, even though the save had begun.
    EXPECT_EQ(Text(QStringLiteral("SELECT Descr FROM DefCmp WHERE CmpKey=2")), QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(Members(2), QStringLiteral("petrov"));
}

TEST_F(WorkstationWindows, a_second_administrator_sees_who_holds_an_installation_and_may_only_view_it)
{
    const std::unique_ptr<PgConnection> second = SecondAdmin();
    // Whatever name his tools write, the others see the one the users' book gives him.
    second->Exec(QStringLiteral("SELECT * FROM LwLockDoc('DefCmp', '2', '', 1, 'Главный бухгалтер', 'Gatehouse')"));
    TGridSpr& list = OpenBook("nDefCmp");
    Enter(list, QStringLiteral("Wagebook"));
    ModalSteps user;
    user.Then(QStringLiteral("FormCmp"), [](QWidget* w) {
        auto* card = qobject_cast<TFormCmp*>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->windowTitle().contains(QStringLiteral("(Просмотр)"))) << card->windowTitle().toStdString();
        // Tries to change the text in the viewing card and leaves with F10; the description read
        // at the end must be the seeded one.
        TypeInto(card->EName(), QStringLiteral("Чужое"));
        QTest::keyClick(card, Qt::Key_F10);
    });
    user.Start();
    ClickListRow(list, RowOf(list, QStringLiteral("БУХ")));
    QTest::keyClick(list.Grid(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_TRUE(LastMessage().contains(QStringLiteral("Петров П."))) << LastMessage().toStdString();
    EXPECT_EQ(Text(QStringLiteral("SELECT Descr FROM DefCmp WHERE CmpKey=2")), QStringLiteral("Бухгалтерия"));
}

TEST_F(WorkstationWindows, the_script_button_of_a_module_puts_its_script_into_the_console)
{
    TGridSpr& list = OpenBook("nDefCmp");
    auto& cmp = static_cast<TGridCmp&>(list);
    ClickListRow(list, RowOf(list, QStringLiteral("Wagebook")));
    EXPECT_EQ(cmp.BtnExtSet()->text(), QStringLiteral("Скрипт"));
    ASSERT_TRUE(cmp.BtnExtSet()->isEnabled());
    QString text;
    // Replaces the runner of modal dialogs for a single click. The console is not shown: its text
    // is copied while the dialog object still exists, and 0 is returned as the result. The earlier
    // runner has to be put back, as the replacement refers to locals of this test.
    const TModalRunner previous = SetModalRunner([&](QDialog& d) {
        if (auto* console = qobject_cast<TformSqlExec*>(&d))
            text = console->eSql()->toPlainText();
        return 0;
    });
    // BtnExtSet is an action, so the bar is asked for the button that stands for it, and that gets
    // the mouse click.
    QTest::mouseClick(cmp.ButtonBar()->widgetForAction(cmp.BtnExtSet()), Qt::LeftButton);
    SetModalRunner(previous);
    EXPECT_TRUE(text.startsWith(QStringLiteral("/* Скрипт AWP создан программой Gatehouse"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("/* Метки настройки комплекса */")));
    Enter(list, QStringLiteral("Wagebook"));
    ClickListRow(list, RowOf(list, QStringLiteral("БУХ")));
    // The same action serves both levels: on a module it offers the script, on an installation it
    // reads "Настройка" and is disabled here.
    EXPECT_EQ(cmp.BtnExtSet()->text(), QStringLiteral("Настройка"));
    EXPECT_FALSE(cmp.BtnExtSet()->isEnabled());
}

TEST_F(WorkstationWindows, a_section_and_its_value_are_added_with_their_cards)
{
    TGridSpr& list = OpenBook("nDefIni");
    ASSERT_NE(qobject_cast<TGridDefIni*>(&list), nullptr);
    AddInCard(list, "FormAWPSect", [this](QWidget* w) {
        auto* card = qobject_cast<TFormAWPSect*>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->LShifr()->text(), QStringLiteral("Секция"));
        TypeInto(card->EShifr(), QStringLiteral("Отчёты"));
        TypeInto(card->EName(), QStringLiteral("Настройки отчётов"));
        // The description is required.
        PressOk(card);
        QApplication::processEvents();
        EXPECT_TRUE(card->isVisible());
        TypeInto(card->EDescr(), kHostile);
        Shot(*card, "gatehouse-ini-section");
    });
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|', LongName, Descr, Path, IsGrp) FROM DefIni WHERE "
                                  "Name='Отчёты'")),
              QStringLiteral("Настройки отчётов|") + kHostile + QStringLiteral("|\\|*"));
    // Reads the list again so that RowOf finds the section just added; Enter needs its row.
    list.Reopen();
    Enter(list, QStringLiteral("Отчёты"));
    AddInCard(list, "FormAWPDef", [](QWidget* w) {
        auto* card = qobject_cast<TFormAWPDef*>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->LShifr()->text(), QStringLiteral("Константа"));
        TypeInto(card->EShifr(), QStringLiteral("Папка"));
        TypeInto(card->EName(), QStringLiteral("Папка отчётов"));
        TypeInto(card->EDescr(), QStringLiteral("Куда сохранять"));
        TypeInto(card->EDefVal(), QStringLiteral("C:\\Отчёты"));
    });
    // The value belongs to its section through the path '\Отчёты\', as an installation does to its
    // module. The backslash in the default 'C:\Отчёты' must come back single, neither dropped nor
    // doubled.
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|', DefVal, Path, IsGrp) FROM DefIni WHERE Name='Папка'")),
              QStringLiteral("C:\\Отчёты|\\Отчёты\\| "));
    list.resize(800, 300);
    Shot(list, "gatehouse-ini-list");
}

TEST_F(WorkstationWindows, sections_are_linked_and_unlinked_with_the_two_buttons)
{
    Open();
    // Set inside the driver's function and checked after Choose returns. Without it the test could
    // pass the form's checks by not running them at all.
    bool driven = false;
    ModalDriver driver([&](QDialog& d) {
        auto* form = qobject_cast<TFormLinkIni*>(&d);
        ASSERT_NE(form, nullptr);
        driven = true;
        // Davoruz is shown first and has no sections linked. Choosing Wagebook fills both grids:
        // "Печать" among the used, "Сеть" among the others.
        EXPECT_EQ(form->CBItem()->currentText(), QStringLiteral("Davoruz"));
        form->CBItem()->setCurrentIndex(form->CBItem()->findText(QStringLiteral("Wagebook")));
        ASSERT_EQ(form->GridUsed()->rowCount(), 1);
        EXPECT_EQ(form->GridUsed()->item(0, 0)->text(), QStringLiteral("Печать"));
        ASSERT_EQ(form->GridOther()->rowCount(), 1);
        Shot(*form, "gatehouse-linkini");
        // Item views take mouse events on their viewport, so the click goes there, to the centre
        // of the cell.
        QTest::mouseClick(form->GridOther()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          form->GridOther()->visualItemRect(form->GridOther()->item(0, 0)).center());
        QTest::mouseClick(form->BtnAdd(), Qt::LeftButton);
        EXPECT_EQ(form->GridUsed()->rowCount(), 2);
        EXPECT_EQ(form->GridOther()->rowCount(), 0);
        // With the last free section moved over there is nothing left to add, and the button goes
        // off.
        EXPECT_FALSE(form->BtnAdd()->isEnabled());
        // Read while the form is still open: the link is written by the button itself, not on
        // closing. That is why the reject() at the end undoes nothing.
        EXPECT_EQ(Text(QStringLiteral("SELECT count(*) FROM CmpIni WHERE FlgApp=1 AND AwpName='Wagebook'")),
                  QStringLiteral("2"));
        // Row 0 of the used sections is "Печать", as the final query confirms: after the removal
        // only "Сеть" is left.
        form->GridUsed()->setCurrentCell(0, 0);
        QTest::mouseClick(form->BtnDel(), Qt::LeftButton);
        EXPECT_EQ(form->GridUsed()->rowCount(), 1);
        // By sections: the modules that use "Сеть".
        form->CbAnalyse()->setCurrentIndex(1);
        form->CBItem()->setCurrentIndex(form->CBItem()->findText(QStringLiteral("Сеть")));
        EXPECT_EQ(form->GridUsed()->rowCount(), 1);
        EXPECT_EQ(form->GridUsed()->horizontalHeaderItem(0)->text(), QStringLiteral("Модуль"));
        d.reject();
    });
    Choose("nLinkIni");
    EXPECT_TRUE(driven);
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(SctName, ',' ORDER BY SctName) FROM CmpIni WHERE FlgApp=1")),
              QStringLiteral("Сеть"));
}

TEST_F(WorkstationWindows, without_the_add_level_of_the_sections_book_both_buttons_stay_disabled)
{
    Open();
    TCustomRef* book = RefByNumber(kIniRefNumber);
    ASSERT_NE(book, nullptr);
    // Lowered before the form opens, so that the form is built with view access only.
    book->Access = TCustomRef::kAccessView;
    ModalDriver driver([&](QDialog& d) {
        auto* form = qobject_cast<TFormLinkIni*>(&d);
        ASSERT_NE(form, nullptr);
        form->CBItem()->setCurrentIndex(form->CBItem()->findText(QStringLiteral("Wagebook")));
        // Both grids must have rows, since an empty one could disable its button by itself. Only
        // then do the disabled buttons speak for the access level.
        EXPECT_GT(form->GridUsed()->rowCount(), 0);
        EXPECT_GT(form->GridOther()->rowCount(), 0);
        EXPECT_FALSE(form->BtnAdd()->isEnabled());
        EXPECT_FALSE(form->BtnDel()->isEnabled());
        d.reject();
    });
    ShowLinkIni(form_.get());
    EXPECT_EQ(driver.Runs(), 1);
}

TEST_F(WorkstationWindows, a_value_is_set_for_an_installation_through_the_value_dialog)
{
    Open();
    Choose("nValIni");
    TFormGValIni* list = form_->IniValuesWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(qobject_cast<TFormGValIni*>(list), nullptr);
    // The box names an installation with its module, which tells the two "БУХ" apart;
    // Installation() gives back the last part alone.
    list->SpCmp()->setCurrentIndex(list->SpCmp()->findText(QStringLiteral("Wagebook\\БУХ")));
    QApplication::processEvents();
    EXPECT_EQ(list->Installation(), QStringLiteral("БУХ"));
    QStringList rows = ListRowTexts(*list);
    ASSERT_EQ(rows.size(), 2);
    // Without an override the default stands in both columns.
    EXPECT_TRUE(rows.at(0).contains(QStringLiteral("Настройки печати|Поля страницы|10|10|В миллиметрах")))
        << rows.join(u'\n').toStdString();
    list->resize(1000, 300);
    Shot(*list, "gatehouse-valini");
    {
        ModalDriver driver([&](QDialog& d) {
            auto* card = qobject_cast<TFormValIni*>(&d);
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->BtnOk()->text(), QStringLiteral("Выполнить"));
            Shot(*card, "gatehouse-valini-card");
            // Two spaces are typed on either side of the text, and the query below expects it
            // without them: the ends are trimmed, the inside is kept as typed.
            ModalDriver::Retype(card->EValue(), QStringLiteral("  ") + kHostile + QStringLiteral("  "));
            QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        });
        ClickListRow(*list, 1);
        QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(driver.Runs(), 1);
    }
    // FlgApp=2 marks the rows that hold values; those with 1 link sections to modules. Here
    // AwpName is the installation, not the module.
    EXPECT_EQ(Text(QStringLiteral("SELECT concat_ws('|', AwpName, SctName, ValName, Value) FROM CmpIni WHERE "
                                  "FlgApp=2")),
              QStringLiteral("БУХ|Печать|Принтер|") + kHostile);
    // The list stands on the same variable, showing the new value.
    EXPECT_EQ(list->GetDataSet()->CurrentRow(), 1);
    EXPECT_TRUE(ListRowTexts(*list).at(1).contains(QStringLiteral("|HP|") + kHostile));
    // "По умолчанию" and "Выполнить": the default is stored all the same.
    {
        ModalDriver driver([&](QDialog& d) {
            auto* card = qobject_cast<TFormValIni*>(&d);
            QTest::mouseClick(card->BtnDefault(), Qt::LeftButton);
            EXPECT_EQ(card->EValue()->text(), QStringLiteral("HP"));
            QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        });
        // No row is clicked first: the list kept its place on row 1 after the save, so Ctrl+Return
        // opens "Принтер" again.
        QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(driver.Runs(), 1);
    }
    // string_agg joins whatever rows there are, so a plain "HP" also shows that the earlier value
    // was replaced. A second row would make it two values with a comma.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(Value, ',') FROM CmpIni WHERE FlgApp=2")), QStringLiteral("HP"));
}

TEST_F(WorkstationWindows, a_second_administrator_sees_the_value_the_first_one_set)
{
    Open();
    Choose("nValIni");
    TFormGValIni* list = form_->IniValuesWindow();
    ASSERT_NE(list, nullptr);
    list->SpCmp()->setCurrentIndex(list->SpCmp()->findText(QStringLiteral("Wagebook\\БУХ")));
    // The other administrator writes the same variable meanwhile.
    const std::unique_ptr<PgConnection> second = SecondAdmin();
    // Stores 25 after the installation was chosen in the list. Saving 30 must therefore replace a
    // row written in between; an added one would make the query below give two values.
    second->Exec(QStringLiteral("SELECT pIniWrite('Wagebook', 'БУХ', 'Печать', 'Поля', '25')"));
    {
        ModalDriver driver([&](QDialog& d) {
            auto* card = qobject_cast<TFormValIni*>(&d);
            ModalDriver::Retype(card->EValue(), QStringLiteral("30"));
            QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        });
        ClickListRow(*list, 0);
        QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    }
    // One row, the later value; the second sees it at once.
    EXPECT_EQ(Text(QStringLiteral("SELECT string_agg(Value, ',') FROM CmpIni WHERE FlgApp=2")), QStringLiteral("30"));
    EXPECT_EQ(second->Exec(QStringLiteral("SELECT Value FROM CmpIni WHERE FlgApp=2")).TextAt(0, 0),
              QStringLiteral("30"));
    // The default 10 stays in its column and only the value in force changes to 30.
    EXPECT_TRUE(ListRowTexts(*list).at(0).contains(QStringLiteral("|10|30|")));
}

} // namespace
