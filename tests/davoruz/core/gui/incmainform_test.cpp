/*
 * Follows the income program's main window from the choice of a place at the start to the menu
 * items a user can open from it. Open runs the start, and the dialogs it or a triggered action
 * brings up are played by drivers or runners set up beforehand, since those calls come back after
 * the dialog has closed. Tests that need particular rights set them before Open. What happened is
 * then read from the window's labels and items, the IncMainParams state, the user's ini file, the
 * recorded messages and the database. Two derived fixtures reuse all this, one for the levels of a
 * right and one for a database with its first user alone.
 */
#include "davoruz/core/gui/incmainform.h"

#include "davoruz/core/gui/armcfgform.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/statusitem.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/schema.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/forms/sqlstreditform.h"
#include "libmain/print/savedreports.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/typeparameter.h"
#include "tests/support/docholder.h"
#include "tests/support/findchild.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

class IncMainFormTest : public IncStartTest {
protected:
    // The name must be the object name of a label inside form_, so the window has to be open by
    // then.
    QString Text(const char* name) { return form_->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // Plays the user of the place choice: moves down to the place's row and
    // presses Enter; the rows the user saw are kept.
    std::unique_ptr<ModalDriver> ChoosePlace(const QString& name)
    {
        // The script runs later, inside Open or an action, so it copies the name and does not
        // refer to the caller's string. The caller keeps the returned driver alive for as long as
        // the choice may appear.
        return std::make_unique<ModalDriver>([this, name](QDialog& dialog) {
            auto& form = static_cast<TIncPlaceForm&>(dialog);
            // Cleared on each run, so a second choice in the same test does not add to the rows of
            // the first.
            seen_.clear();
            QTableWidget* grid = form.Grid();
            // Column 1 carries the place's name, both here and in the search below.
            for (int row = 0; row < grid->rowCount(); ++row)
                seen_.append(grid->item(row, 1)->text());
            Shot(form, "incplaceform");
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Home);
            // The counter merely limits the number of key presses to the number of rows, so an
            // unknown name cannot loop for ever. The comparison looks at the grid's current row:
            // with two rows and the second one wanted, a single Down from the first ends the
            // search.
            for (int row = 0; row < grid->rowCount() && grid->item(grid->currentRow(), 1)->text() != name; ++row)
                QTest::keyClick(grid, Qt::Key_Down);
            QTest::keyClick(&form, Qt::Key_Return);
        });
    }
    // Filled while the choice is open and read by the test after Open has returned.
    QStringList seen_;
};

TEST_F(IncMainFormTest, the_start_offers_the_users_places_and_shows_the_chosen_place_and_period)
{
    auto user = ChoosePlace(QStringLiteral("Главная касса"));
    ASSERT_TRUE(Open());
    EXPECT_EQ(user->Runs(), 1);
    // The place table has a third row, 03 "Чужое место", which the report viewer test lists. It
    // does not belong to this user's choice, so two names are expected.
    EXPECT_EQ(seen_, (QStringList{QStringLiteral("Главная касса"), QStringLiteral("Доходы школ")}));
    EXPECT_EQ(Text("StatusPlace"), QStringLiteral("Расчетное место: Главная касса"));
    EXPECT_EQ(Text("StatusPeriod"), QStringLiteral("Расчетный период: Март 2026"));
    // The status line shows the user's full name, while EShuser further down shows the login buh.
    EXPECT_EQ(Text("StatusUser"), QStringLiteral("Пользователь: Иванова Анна"));
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Главная касса"));
    EXPECT_EQ(Text("ECalcMY"), QStringLiteral("Период: Март 2026"));
    EXPECT_EQ(Text("EShuser"), QStringLiteral("Пользователь: buh"));
    EXPECT_EQ(Text("PMess"), QStringLiteral("Филиал-1 (Центральный)"));
    EXPECT_FALSE(form_->findChild<QToolBar*>(QStringLiteral("ButtonBar"))->isEnabled());
    EXPECT_TRUE(form_->Item(QStringLiteral("nWgbkImport"))->isVisible());
    EXPECT_EQ(IncMainParams().Year, 2026);
    // Months count from 1: the 3 here is the "Март" of the labels.
    EXPECT_EQ(IncMainParams().Month, 3);
    EXPECT_TRUE(IncMainParams().IsZpPlace);
    // The choice is kept by the place's key and not by its name; the next start reads the same
    // entry to preselect the place.
    EXPECT_EQ(ini_->ReadString(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), QString()),
              QStringLiteral("1"));
    form_->resize(1000, 600);
    form_->show();
    // The window has to be laid out and painted before the picture of it is taken.
    QApplication::processEvents();
    EXPECT_FALSE(form_->grab().isNull());
    Shot(*form_, "incmainform");
}

TEST_F(IncMainFormTest, the_remembered_place_is_offered_first_at_the_next_start)
{
    // Written before Open, because the start reads the remembered key. Key 2 is "Доходы школ", the
    // second place in the list, so a choice that simply fell on the first row would be noticed.
    ini_->WriteInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 2);
    int offered = 0;
    ModalDriver user([&](QDialog& dialog) {
        // Taken before any key is pressed, so this is the dialog's own preselection. The Enter
        // that follows accepts it as it stands.
        offered = static_cast<TIncPlaceForm&>(dialog).ChosenPlace();
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    ASSERT_TRUE(Open());
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(Text("StatusPlace"), QStringLiteral("Расчетное место: Доходы школ"));
}

TEST_F(IncMainFormTest, an_income_place_hides_the_payroll_import_and_a_payroll_place_shows_it)
{
    {
        // The block ends the driver of the start before another one is made for the change of
        // place, so the two scripts do not overlap.
        auto user = ChoosePlace(QStringLiteral("Главная касса"));
        ASSERT_TRUE(Open());
    }
    auto user = ChoosePlace(QStringLiteral("Доходы школ"));
    QAction* change = form_->Item(QStringLiteral("nChangePlace"));
    ASSERT_TRUE(change->isEnabled());
    // The choice runs inside trigger, so the labels can be checked straight after it.
    change->trigger();
    EXPECT_EQ(Text("StatusPlace"), QStringLiteral("Расчетное место: Доходы школ"));
    // The period belongs to the place: going from the payroll place to the income place turns
    // March into May 2026.
    EXPECT_EQ(Text("StatusPeriod"), QStringLiteral("Расчетный период: Май 2026"));
    EXPECT_EQ(Text("EPlace"), QStringLiteral("Место: Доходы школ"));
    EXPECT_FALSE(form_->Item(QStringLiteral("nWgbkImport"))->isVisible());
    EXPECT_EQ(ini_->ReadString(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), QString()),
              QStringLiteral("2"));
}

TEST_F(IncMainFormTest, a_cancelled_change_of_place_leaves_place_period_and_bars_as_they_were)
{
    {
        auto user = ChoosePlace(QStringLiteral("Главная касса"));
        ASSERT_TRUE(Open());
    }
    ModalDriver cancel([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    form_->Item(QStringLiteral("nChangePlace"))->trigger();
    // Shows that the choice did appear and was cancelled; without it, an action that did nothing
    // would pass the checks below.
    EXPECT_EQ(cancel.Runs(), 1);
    EXPECT_EQ(Text("StatusPlace"), QStringLiteral("Расчетное место: Главная касса"));
    // The labels alone would not reveal that the shared parameters had already moved to another
    // place, so these are checked too.
    EXPECT_EQ(IncMainParams().Place, 1);
}

TEST_F(IncMainFormTest, a_user_without_places_sees_an_empty_choice_and_cancelling_ends_the_start)
{
    // With UsrSet emptied there is no place left to offer to the user.
    Exec(QStringLiteral("DELETE FROM UsrSet"));
    // Starts at -1, which no table can report, so that 0 at the end proves the choice was shown
    // and was empty.
    int rows = -1;
    ModalDriver user([&](QDialog& dialog) {
        rows = static_cast<TIncPlaceForm&>(dialog).Grid()->rowCount();
        // OK on an empty list chooses nothing; the user then cancels.
        QTest::mouseClick(dialog.findChildren<QPushButton*>().first(), Qt::LeftButton);
        // The result is still 0 while OK has not accepted the dialog. Had it been accepted, Escape
        // would not be sent, Open would go on and the check below would fail.
        if (dialog.result() == 0)
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(Open());
    EXPECT_EQ(rows, 0);
}

TEST_F(IncMainFormTest, without_the_rights_certificates_cards_and_configuration_are_disabled_and_say_why)
{
    // The rights are withdrawn before Open, so the window is built with them already missing.
    SetRight("Справка о доходах", "Нет");
    SetRight("Налоговая карточка", "Нет");
    SetRight("Общая настройка", "Нет");
    auto user = ChoosePlace(QStringLiteral("Главная касса"));
    ASSERT_TRUE(Open());
    QAction* docs = form_->Item(QStringLiteral("nDocs"));
    EXPECT_FALSE(docs->isEnabled());
    // The tip has to name the missing right in quotes, so the user knows what to ask for.
    EXPECT_EQ(docs->toolTip(), QStringLiteral("Нет права \"Справка о доходах\""));
    EXPECT_FALSE(form_->Item(QStringLiteral("nCards"))->isEnabled());
    EXPECT_EQ(form_->Item(QStringLiteral("nCards"))->toolTip(), QStringLiteral("Нет права \"Налоговая карточка\""));
    EXPECT_EQ(form_->Item(QStringLiteral("nARMCfg"))->toolTip(), QStringLiteral("Нет права \"Общая настройка\""));
    // nCurFirmCfg stays enabled although "Общая настройка" is withheld: without that right the
    // parameters still open, but just for reading.
    for (const char* name : {"nRpt", "nUtils", "NMFConfig", "nChangePlace", "nCurFirmCfg"})
        EXPECT_TRUE(form_->Item(QString::fromLatin1(name))->isEnabled()) << name;
}

TEST_F(IncMainFormTest, every_menu_item_works_or_is_disabled_with_the_reason_in_its_tip)
{
    auto user = ChoosePlace(QStringLiteral("Главная касса"));
    ASSERT_TRUE(Open());
    int disabled = 0;
    for (QAction* item : form_->findChildren<QAction*>()) {
        // Actions without a name, separators and the titles of submenus are not commands, so no
        // reason is expected of them.
        if (item->objectName().isEmpty() || item->isSeparator() || item->menu())
            continue;
        if (!item->isEnabled()) {
            ++disabled;
            EXPECT_FALSE(item->toolTip().isEmpty()) << item->objectName().toStdString();
        }
    }
    // Guards against an empty pass: had the loop met no disabled item, no tip would have been
    // checked.
    EXPECT_GT(disabled, 0);
    EXPECT_TRUE(form_->Item(QStringLiteral("nDocs"))->isEnabled());
}

// "Сервис" > "Просмотр отчетов": the clerk picks a report saved earlier
// (here the places as another window saved them) and reads its rows.
TEST_F(IncMainFormTest, the_report_viewer_opens_a_saved_report_from_the_service_menu)
{
    const QString folder = dir_.filePath(QStringLiteral("reports"));
    QDir().mkpath(folder);
    // The report folder is a setting outside the fixture, so it is set here and taken back at the
    // end of the test.
    SetSavedReportsDir(folder);
    auto user = ChoosePlace(QStringLiteral("Главная касса"));
    ASSERT_TRUE(Open());
    // The start is over, so its driver is dropped before the dialogs of saving and picking a
    // report get scripts of their own.
    user.reset();
    {
        TLwQuery places;
        // Ordering by the key fixes the sequence of the saved rows, which are compared as a list
        // at the end.
        places.SetSql({QStringLiteral("SELECT Shifr, Name FROM ZpPlace ORDER BY KeyPlc")});
        // Answers the dialog that asks for the report's name while SaveQueryReport is running. The
        // apostrophe in the name has to survive saving, listing and opening.
        ModalDriver naming([](QDialog& dialog) {
            ModalDriver::Retype(Find<QLineEdit>(dialog, "EName"), QStringLiteral("Места О'Брайена"));
            QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
        });
        // Takes the place of the modal run of the report window: the script saves the report and
        // returns Rejected, as if the user had closed the window. The runner that was there before
        // is kept, to be put back afterwards.
        const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([](TFormDataSet& window) {
            // The cast to a reference throws if another kind of window turns up, so a wrong window
            // cannot go unnoticed.
            SaveQueryReport(dynamic_cast<TShowQueryForm&>(window).GetGrid(), QStringLiteral("Места"),
                            QStringLiteral("Расчетные места"));
            return int(QDialog::Rejected);
        });
        ShowQueryReport(&places, QStringLiteral("Расчетные места"));
        SetModalRunner(previous);
    }
    // Exactly one report in the folder makes it certain that the first row of the picker is the
    // one just saved.
    ASSERT_EQ(ListSavedReports(folder).size(), 1);

    QAction* item = form_->Item(QStringLiteral("nShowQR"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    // An item that is not built yet carries this tip, so a different one means that the command is
    // really connected.
    EXPECT_NE(item->toolTip(), davoruz::TMainForm::NotBuiltTip());
    QStringList offered;
    ModalDriver picking([&](QDialog& dialog) {
        auto* list = Find<QListWidget>(dialog, "ReportList");
        for (int row = 0; row < list->count(); ++row)
            offered << list->item(row)->text();
        ASSERT_GT(list->count(), 0);
        // The item's rectangle is given in viewport coordinates, so the click goes to the viewport
        // and not to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
    });
    QString title;
    QStringList rows;
    // The window is there just for the length of this call, so its title and rows are copied out
    // before it returns.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        window.show();
        QApplication::processEvents();
        title = window.windowTitle();
        QAbstractItemModel* model = dynamic_cast<TShowQueryForm&>(window).Grid()->model();
        // The first two columns, code and name, are joined by a space, giving for example "01
        // Главная касса".
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + u' ' + model->index(row, 1).data().toString();
        Shot(window, "incshowqr");
        return int(QDialog::Rejected);
    });
    item->trigger();
    // The runner and the folder would carry over into later tests, so both are put back before the
    // checks.
    SetModalRunner(previous);
    SetSavedReportsDir(QString());
    EXPECT_EQ(picking.Runs(), 1);
    EXPECT_EQ(offered, QStringList{QStringLiteral("Места О'Брайена")});
    // The title is the name typed when saving, not the "Расчетные места" under which the query was
    // first shown.
    EXPECT_EQ(title, QStringLiteral("Места О'Брайена"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("01 Главная касса"), QStringLiteral("02 Доходы школ"),
                                 QStringLiteral("03 Чужое место")}));
}

TEST_F(IncMainFormTest, with_the_configuration_right_the_workstation_configuration_opens_from_its_item)
{
    // The right is set before Open, since the item's state and tip follow from it.
    SetRight("Общая настройка", "Изменение");
    {
        auto user = ChoosePlace(QStringLiteral("Главная касса"));
        ASSERT_TRUE(Open());
    }
    QAction* item = form_->Item(QStringLiteral("nARMCfg"));
    ASSERT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->toolTip().startsWith(QStringLiteral("Нет права")));
    EXPECT_NE(item->toolTip(), davoruz::TMainForm::NotBuiltTip());
    QString opened;
    ModalDriver user([&](QDialog& dialog) {
        // The kind of window matters as well: another dialog with some title would otherwise pass.
        EXPECT_NE(qobject_cast<davoruz::TArmCfgForm*>(&dialog), nullptr);
        opened = dialog.windowTitle();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    item->trigger();
    EXPECT_EQ(user.Runs(), 1);
    // The title is filled in by the script, so an empty one would mean that the configuration
    // window had none.
    EXPECT_FALSE(opened.isEmpty());
}

TEST_F(IncMainFormTest, the_enterprise_parameters_of_the_places_branch_are_edited_and_saved_for_it)
{
    SetRight("Общая настройка", "Изменение");
    // Two branches, 1 and 5, hold the same parameter with different values, so saving for the
    // wrong branch, or for both, would show.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                        " ('Параметры предприятия', 'Инн', '5401', 1), ('Параметры предприятия', 'Инн', '7700', 5)"));
    {
        auto user = ChoosePlace(QStringLiteral("Главная касса"));
        ASSERT_TRUE(Open());
    }
    // Contains both kinds of quotes, a backslash, a semicolon and an SQL comment mark; the value
    // has to be stored as typed.
    const QString typed = QStringLiteral("ООО \"Ёлка\" ' \\ ; --");
    ModalDriver user([&](QDialog& dialog) {
        auto& editor = static_cast<TSqlStrEditForm&>(dialog);
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("Параметры предприятия"));
        TypeParameter(editor, QStringLiteral("Название краткое"), typed);
        // F2 confirms the editor; the value is looked for in the table right after the action
        // returns.
        QTest::keyClick(&editor, Qt::Key_F2);
    });
    form_->Item(QStringLiteral("nCurFirmCfg"))->trigger();
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Параметры предприятия'"
                                    " AND IntVal=1 AND Name='Название краткое'")),
              typed);
    // Both values of "Инн" must be as they were inserted: saving one parameter of branch 1 touches
    // neither its other parameter nor branch 5.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(IntVal || ':' || Value, ',' ORDER BY IntVal) FROM ZpIniFile"
                                    " WHERE Section='Параметры предприятия' AND Name='Инн'")),
              QStringLiteral("1:5401,5:7700"));
    // The lock taken for editing must be gone once the editor has closed, or the next user would
    // be kept out.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwDocLocks")), QStringLiteral("0"));
}

TEST_F(IncMainFormTest, while_another_user_edits_the_parameters_they_open_only_for_reading_with_his_name)
{
    SetRight("Общая настройка", "Изменение");
    {
        auto user = ChoosePlace(QStringLiteral("Главная касса"));
        ASSERT_TRUE(Open());
    }
    // A second session under its own login stands for the colleague; a lock of one's own session
    // would not show the refusal.
    DocHolder other(db_.Connection(), db_.Params(), QStringLiteral("petrova"));
    // a clerk's session cannot lock the settings (their rows have no such
    // key): an administrator's can
    db_.Connection().Exec(QStringLiteral("GRANT lw_admins TO ") + PgQuoteIdent(other.Login()));
    // The key ends in the number of the branch, 1 for the place chosen above. The lock stands in
    // the way just because the editor asks for the same key.
    const PgResult held =
        other.Lock(QStringLiteral("ZpIniFile"), QStringLiteral("IncFirmPars:1"), QStringLiteral("Другая программа"));
    // The lock call answers 0 when the lock is obtained. The test stops here otherwise, since
    // nothing would then be in the editor's way.
    ASSERT_EQ(held.ValueAt(0, 0).toInt(), 0);
    // The answer is laid ready before the action, which asks its question while trigger is still
    // running.
    dialogs_.AnswerMessage(mrYes);
    // Starts as true, so the false expected below has to come from the opened editor.
    bool okShown = true;
    ModalDriver user([&](QDialog& dialog) {
        okShown = static_cast<TSqlStrEditForm&>(dialog).BtnOk()->isVisible();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    form_->Item(QStringLiteral("nCurFirmCfg"))->trigger();
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_FALSE(okShown);
    ASSERT_FALSE(dialogs_.Calls().isEmpty());
    EXPECT_TRUE(dialogs_.Calls().last().text.contains(QStringLiteral("petrova")));
    // Ends the colleague's session explicitly, now that the checks are done.
    other.Close();
}

// The enterprise parameters at each level of "Общая настройка": below
// "Изменение" the user is told which right he lacks and who grants it, and
// sees the parameters without OK.
struct ConfigLevelCase {
    // The level is the value handed to SetRight as it stands; editable says whether OK is expected
    // at that level.
    const char* level;
    bool editable;
};

// Adds the level as a test parameter to the main window's fixture, so the same start and helpers
// serve each level.
class EnterpriseParametersByRight : public IncMainFormTest, public ::testing::WithParamInterface<ConfigLevelCase> {};

TEST_P(EnterpriseParametersByRight, open_for_change_only_with_the_right_and_say_which_right_is_missing)
{
    SetRight("Общая настройка", GetParam().level);
    {
        auto user = ChoosePlace(QStringLiteral("Главная касса"));
        ASSERT_TRUE(Open());
    }
    // Begins as the opposite of what is expected. At "Просмотр", for instance, it starts as true
    // and must become false, which cannot happen unless the editor opens.
    bool okShown = !GetParam().editable;
    ModalDriver user([&](QDialog& dialog) {
        okShown = static_cast<TSqlStrEditForm&>(dialog).BtnOk()->isVisible();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    form_->Item(QStringLiteral("nCurFirmCfg"))->trigger();
    // The editor opens at each level, including "Нет"; what differs is the OK button and the
    // message.
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(okShown, GetParam().editable);
    const QStringList told = dialogs_.MessageTexts();
    if (GetParam().editable) {
        EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
        // With the right in hand no message is due, so the checks of its wording do not apply.
        return;
    }
    // A single message has to hold the whole explanation: the right, its program, the level
    // needed, and where and by which command it is granted.
    ASSERT_EQ(told.size(), 1);
    for (const char* said : {"\"Общая настройка\"", "\"Фискарта\"", "\"Изменение\"", "gatehouse",
                             "\"Доступы\" > \"Пользователи\"", "\"Изменить доступ\""})
        EXPECT_TRUE(told.first().contains(QString::fromUtf8(said))) << said << ": " << told.first().toStdString();
}

// "Нет" and "Просмотр" give the same result, and "Изменение" is the one level that makes the
// parameters editable.
INSTANTIATE_TEST_SUITE_P(Levels, EnterpriseParametersByRight,
                         ::testing::Values(ConfigLevelCase{"Нет", false}, ConfigLevelCase{"Просмотр", false},
                                           ConfigLevelCase{"Изменение", true}));

// A database that only a first start wrote: the schema, then its first user
// registered as the program's first start registers him.
class IncFirstUserTest : public IncMainFormTest {
protected:
    // Does not call the base method, so the usual places, users and rights of the other tests are
    // absent and what the registration writes can be seen by itself.
    void Seed() override
    {
        ASSERT_TRUE(
            RegisterFirstUser(db_.Connection(), Scalar(QStringLiteral("SELECT session_user")), QStringLiteral("buh")));
    }
};

// The query joins the rights from the left, so a right the first user does not hold appears as "-"
// and is not silently dropped. Sorting with the "C" collation keeps the order the same whatever
// the database's locale. After the rights, the test goes through the start and saves a parameter,
// to show that they work in the window too.
TEST_F(IncFirstUserTest, the_first_user_of_a_new_database_holds_every_income_right_and_types_the_requisites)
{
    // Every right of the income program at its highest value, as the
    // catalogue lists them (the last value of a level's list).
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT string_agg(d.Name || '=' || COALESCE(u.Value, '-'), ',' ORDER BY d.Name COLLATE \"C\")"
            " FROM DefRights d LEFT JOIN UsrRights u ON u.DefCode=d.RKey AND u.Usr=1"
            " WHERE d.Path='Фискарта' AND COALESCE(d.IsGrp, 0)=0")),
        QStringLiteral("Изменение данных из \"Вагебука\"=Да,Налоговая карточка=Удаление,Настройка Ссылок=Изменение,"
                       "Общая настройка=Изменение,Расчет по аван.платежам по ЕСН=Удаление,"
                       "Справка о доходах=Удаление"));
    {
        // The name differs from the seeded places, because here the place comes with the new
        // database.
        auto user = ChoosePlace(QStringLiteral("Основное расчетное место"));
        ASSERT_TRUE(Open());
    }
    for (const char* name : {"nDocs", "nARMCfg", "nCurFirmCfg"})
        EXPECT_TRUE(form_->Item(QString::fromLatin1(name))->isEnabled()) << name;
    ModalDriver user([&](QDialog& dialog) {
        auto& editor = static_cast<TSqlStrEditForm&>(dialog);
        // With the rights of the first user the editor must offer OK; without it the value could
        // not be saved.
        ASSERT_TRUE(editor.BtnOk()->isVisible());
        TypeParameter(editor, QStringLiteral("Инн"), QStringLiteral("6901234567"));
        QTest::keyClick(&editor, Qt::Key_F2);
    });
    form_->Item(QStringLiteral("nCurFirmCfg"))->trigger();
    EXPECT_EQ(user.Runs(), 1);
    // Neither a missing right nor a lock may be reported to the first user.
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Параметры предприятия' AND Name='Инн'")),
        QStringLiteral("6901234567"));
}

TEST_F(IncFirstUserTest, a_user_the_administrator_adds_later_gets_no_income_right_by_himself)
{
    // Seed has already registered this login, so a second call has nothing to do and answers
    // false.
    EXPECT_FALSE(
        RegisterFirstUser(db_.Connection(), Scalar(QStringLiteral("SELECT session_user")), QStringLiteral("buh")));
    // The next login the program meets is registered, but he is no first user.
    EXPECT_TRUE(RegisterFirstUser(db_.Connection(), QStringLiteral("sidorova"), QStringLiteral("sidorova")));
    // The first user has number 1. The count leaves him out and so covers the newcomer, who must
    // have no row for a right of this program.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM UsrRights u JOIN DefRights d ON d.RKey=u.DefCode"
                                    " WHERE d.Path='Фискарта' AND u.Usr<>1")),
              QStringLiteral("0"));
}

} // namespace
