/*
 * Works the pay slip settings window with mouse and keyboard and compares its grids and messages
 * with the rows of zpRlSets. The cards behind the Add and Change buttons are modal, so a click on
 * such a button returns only after the card has closed. A ModalDriver is therefore set up before
 * the click, and its lambda fills in the card, presses OK and rejects the card if it is still
 * open. Results are carried out of the lambda in captured variables and checked after the click.
 * The sheet-number switches are kept in the program settings instead, and their test installs a
 * settings file of its own.
 */
#include "payroll/reports/gui/rlsetform.h"

#include "libmain/data/dataset.h"
#include "libmain/records/rowversion.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/gui/defscommands.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/reports/gui/formfltrl.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Kind ties a row of zpRlSets to a page: 1 is pgMain, 2 pgHour, 3 pgInfo and 4 pgDop. NuCode
// changes its meaning with it. For Kind 2 it is a code paired with hCode; for 1 and 4 it is the
// number of a role, and for 3 the number of a column, all counted from 0.
class PaySlipSettingsWindow : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // Kinds 1 and 4 start empty, while 2 and 3 have one row each, which the duplicate tests
        // try to add again. The first zpRlSets row leaves IsMax to the table's default, which Rows
        // shows as 0.
        Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (101, 1, 'Оклад'), (102, 1, 'Премия'),"
                            " (123, 5, 'Стаж'), (501, 5, 'Часы'), (900, 1, 'Итого начислено');"
                            "INSERT INTO zpRlSets(Kind, NuCode, hCode) VALUES (2, 102, 501);"
                            "INSERT INTO zpRlSets(Kind, NuCode, hCode, IsMax) VALUES (3, 2, 123, 0)"));
    }
    // A cell without an item gives an empty string, so the list has one entry for each row and
    // positions in it match the grid.
    static QStringList Column(QTableWidget* grid, int column)
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << (grid->item(r, column) ? grid->item(r, column)->text() : QString());
        return out;
    }
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Gives the rows of one kind as text, such as "102/501/0;123/501/0", sorted so that the order
    // of insertion does not matter. string_agg returns NULL when there are no rows, and COALESCE
    // turns that into an empty string.
    QString Rows(int kind)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(concat_ws('/', NuCode, hCode, IsMax), ';'"
                                     " ORDER BY NuCode, hCode), '') FROM zpRlSets WHERE Kind=%1")
                          .arg(kind));
    }
};

} // namespace

TEST_F(PaySlipSettingsWindow, the_common_page_shows_the_three_roles_and_sets_a_code)
{
    TRLSetForm form(true);
    form.show();
    TRLPage* page = form.Page(QStringLiteral("pgMain"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка печати Расчетного листка"));
    EXPECT_EQ(Column(page->Grid(), 0), (QStringList{QStringLiteral("Итого начислено"), QStringLiteral("Итого удержано"),
                                                    QStringLiteral("К выдаче")}));
    EXPECT_EQ(Column(page->Grid(), 1), (QStringList{QString(), QString(), QString()}));
    // The three roles are fixed rows, so nothing can be added here, and deleting merely clears the
    // code of a role.
    EXPECT_FALSE(page->BtnAdd()->isVisible());
    EXPECT_EQ(page->BtnDelete()->text(), QStringLiteral("Очистить"));

    page->Grid()->setCurrentCell(0, 0);
    // The answer has to be ready before the click, because the input box opens and closes while
    // Click is running.
    dialogs_.AnswerInput(QStringLiteral("900"));
    Click(page->BtnChange());
    // Row 0 of the grid is role 0, and the code 900 goes into hCode.
    EXPECT_EQ(Rows(1), QStringLiteral("0/900/0"));
    EXPECT_EQ(Column(page->Grid(), 2).first(), QStringLiteral("Итого начислено"));
    Click(page->BtnDelete());
    // Clearing removes the database row: a row left behind without its code would still show the
    // role number.
    EXPECT_EQ(Rows(1), QString());
    Shot(form, "rlsetform");
}

TEST_F(PaySlipSettingsWindow, a_duplicate_hours_pair_is_refused_and_the_card_stays_open)
{
    TRLSetForm form(true);
    form.show();
    // Brings pgHour to the front, so that its buttons are visible when they are clicked.
    form.Pages()->setCurrentIndex(1);
    TRLPage* page = form.Page(QStringLiteral("pgHour"));
    bool stayedOpen = false;
    ModalDriver driver([&](QDialog& card) {
        ASSERT_NE(qobject_cast<TRLHourForm*>(&card), nullptr);
        auto* src = card.findChild<QLineEdit*>(QStringLiteral("ESrc"));
        auto* dst = card.findChild<QLineEdit*>(QStringLiteral("EDst"));
        // Type names no widget; the keys go to whichever editor has the focus, so the focus must
        // be set before each call.
        src->setFocus();
        ModalDriver::Type(QStringLiteral("102"));
        dst->setFocus();
        ModalDriver::Type(QStringLiteral("501"));
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("EDstName"))->text(), QStringLiteral("Часы"));
        Shot(card, "rlhourform");
        Click(card.findChild<QPushButton*>(QStringLiteral("BtnOk")));
        // result() stays 0 until a dialog is accepted, so a visible card with result 0 means that
        // OK was refused. This has to be read before reject() hides the card.
        stayedOpen = card.isVisible() && card.result() == 0;
        card.reject();
    });
    Click(page->BtnAdd());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Данные коды уже задействованы")});
    // Still just the pair from SetUp, so the refused card wrote nothing.
    EXPECT_EQ(Rows(2), QStringLiteral("102/501/0"));
}

TEST_F(PaySlipSettingsWindow, a_used_reference_code_is_refused_and_a_new_one_is_listed)
{
    TRLSetForm form(true);
    form.show();
    form.Pages()->setCurrentIndex(2);
    TRLPage* page = form.Page(QStringLiteral("pgInfo"));
    EXPECT_EQ(Column(page->Grid(), 2), QStringList{QStringLiteral("Часы")});
    // The lambda captures this by reference, so one driver serves both clicks: first 123, which
    // SetUp already uses, then 101.
    QString code = QStringLiteral("123");
    ModalDriver driver([&](QDialog& card) {
        ASSERT_NE(qobject_cast<TRLInfoForm*>(&card), nullptr);
        card.findChild<QLineEdit*>(QStringLiteral("ENU"))->setFocus();
        ModalDriver::Type(code);
        auto* column = card.findChild<QComboBox*>(QStringLiteral("cbType"));
        column->setFocus();
        // One step down from the first entry picks the second column, number 1, which the list
        // shows as "Удержано".
        ModalDriver::Key(Qt::Key_Down);
        Click(card.findChild<QPushButton*>(QStringLiteral("BtnOk")));
        // An accepted card has result 1 and is closed already. After a refusal it must be rejected
        // here, or the click on Add would not return.
        if (card.result() == 0)
            card.reject();
    });
    Click(page->BtnAdd());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Код 123 уже задействован")});
    code = QStringLiteral("101");
    Click(page->BtnAdd());
    // The new row has column number 1 and sorts before the 2 from SetUp; the refused 123 added no
    // second row.
    EXPECT_EQ(Rows(3), QStringLiteral("1/101/0;2/123/0"));
    EXPECT_EQ(Column(page->Grid(), 0), (QStringList{QStringLiteral("101"), QStringLiteral("123")}));
    EXPECT_EQ(Column(page->Grid(), 2), (QStringList{QStringLiteral("Удержано"), QStringLiteral("Часы")}));
}

TEST_F(PaySlipSettingsWindow, a_code_list_is_added_under_its_role_and_a_used_role_is_refused)
{
    TRLSetForm form(true);
    form.show();
    TRLPage* page = form.Page(QStringLiteral("pgDop"));
    ASSERT_NE(page, nullptr);
    form.Pages()->setCurrentWidget(page);
    // Changed between the two clicks below; the driver's lambda reads the current value each time
    // it runs.
    QString codes = QStringLiteral("101,102");
    ModalDriver driver([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormRLList*>(&dialog);
        ASSERT_NE(card, nullptr);
        // The second role, "Вычеты на себя", chosen with the keyboard.
        card->eNuCode->setFocus();
        // Home goes to the first role whatever was selected before, so one step down reaches the
        // second, which is stored as NuCode 1.
        ModalDriver::Key(Qt::Key_Home);
        ModalDriver::Key(Qt::Key_Down);
        ModalDriver::Retype(card->ECodes, codes);
        Click(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")));
        if (dialog.result() == 0)
            dialog.reject();
    });
    Click(page->BtnAdd());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(concat_ws('/', NuCode, Codes), ';') FROM zpRlSets WHERE Kind=4")),
        QStringLiteral("1/101,102"));
    EXPECT_EQ(Column(page->Grid(), 0), QStringList{QStringLiteral("Вычеты на себя")});
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();

    // The same role again: the card stays, nothing more is written.
    codes = QStringLiteral("900");
    Click(page->BtnAdd());
    // The first save showed no message, so this one belongs to the second attempt.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM zpRlSets WHERE Kind=4")), QStringLiteral("1"));
}

TEST_F(PaySlipSettingsWindow, code_lists_are_offered_only_where_the_table_keeps_them)
{
    {
        TRLSetForm form(true);
        EXPECT_NE(form.Page(QStringLiteral("pgDop")), nullptr);
        EXPECT_EQ(form.Pages()->count(), 5);
    }
    // The first window is gone by now, closed by the inner block. The new one has to look at the
    // table's columns afresh when it is built, and it loses just the pgDop page.
    Exec(QStringLiteral("ALTER TABLE zpRlSets DROP COLUMN Codes"));
    TRLSetForm form(true);
    EXPECT_EQ(form.Page(QStringLiteral("pgDop")), nullptr);
    EXPECT_EQ(form.Pages()->count(), 4);
}

TEST_F(PaySlipSettingsWindow, without_the_right_everything_is_for_viewing)
{
    // The constructor's argument tells whether the user may change the settings.
    TRLSetForm form(false);
    form.show();
    for (const char* name : {"pgMain", "pgHour", "pgInfo", "pgDop"}) {
        TRLPage* page = form.Page(QString::fromLatin1(name));
        EXPECT_FALSE(page->BtnChange()->isEnabled()) << name;
        EXPECT_FALSE(page->BtnDelete()->isEnabled()) << name;
    }
    EXPECT_FALSE(form.PrNumVed()->isEnabled());
    // Without OK there is nothing to save with, and the remaining button reads as a plain exit.
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("BtnOk")), nullptr);
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("BtnCancel"))->text(), QStringLiteral("Выход"));
}

TEST_F(PaySlipSettingsWindow, the_main_menu_items_are_registered)
{
    EXPECT_NE(FindPayrollCommand(QStringLiteral("NPrintRLst")), nullptr);
    EXPECT_NE(FindPayrollCommand(QStringLiteral("NRlCfg")), nullptr);
    // Even without this right the menu command has to open the window, which the driver then
    // closes.
    ZpRights().SetValue(TZpRights::GeneralSettings, false);
    ModalDriver driver([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("RLSetForm"));
        dialog.reject();
    });
    (*FindPayrollCommand(QStringLiteral("NRlCfg")))(nullptr);
    // If the command opened no dialog, the check inside the lambda would not run at all and the
    // test would pass; this count rules that out.
    EXPECT_EQ(driver.Runs(), 1);
}

// The other clerk changes the code list while this one has the window open:
// the card's save is refused with the framework's words, the card stays
// open, and the list then shows the other clerk's codes.
TEST_F(PaySlipSettingsWindow, a_row_another_clerk_changed_meanwhile_is_not_overwritten)
{
    Exec(QStringLiteral("INSERT INTO zpRlSets(Kind, NuCode, Codes) VALUES (4, 2, '101')"));
    TRLSetForm form(true);
    form.show();
    TRLPage* page = form.Page(QStringLiteral("pgDop"));
    form.Pages()->setCurrentWidget(page);
    page->Grid()->setCurrentCell(0, 0);
    // Runs after the window has read the row with '101' and before the card is opened, so the
    // window's copy of the row is out of date.
    Exec(QStringLiteral("UPDATE zpRlSets SET Codes='102' WHERE Kind=4"));
    bool stayedOpen = false;
    ModalDriver driver([&](QDialog& dialog) {
        auto* card = qobject_cast<TFormRLList*>(&dialog);
        ASSERT_NE(card, nullptr);
        ModalDriver::Retype(card->ECodes, QStringLiteral("501"));
        Click(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")));
        stayedOpen = dialog.isVisible();
        dialog.reject();
    });
    Click(page->BtnChange());
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{RowChangedMessage(QString())});
    // The other clerk's 102 remains, and the 501 typed in the card was not written.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Codes FROM zpRlSets WHERE Kind=4")), QStringLiteral("102"));
    EXPECT_EQ(Column(page->Grid(), 1), QStringList{QStringLiteral("102")}) << "the list shows the other's codes";
}

// "Список кодов НУ" is chosen in the chooser of codes: opened by the button,
// or by a typed list holding a code that does not exist.
TEST_F(PaySlipSettingsWindow, the_code_list_is_chosen_from_the_codes_in_a_chooser)
{
    TRLSetForm form(true);
    form.show();
    TRLPage* page = form.Page(QStringLiteral("pgDop"));
    form.Pages()->setCurrentWidget(page);
    QStringList offered;
    int chooserRuns = 0;
    // Plays the user in the chooser: ticks the items whose text starts with `also`, leaves the
    // other ticks as they are and accepts. An item's text begins with its code, so section() cuts
    // out that first word, and offered gets "101+" for a ticked code and "101" for an unticked
    // one.
    const auto choose = [&](QDialog& dialog, const QString& also) {
        auto* chooser = qobject_cast<TFormSelectNU*>(&dialog);
        ASSERT_NE(chooser, nullptr);
        ++chooserRuns;
        offered.clear();
        QTreeWidget* view = chooser->LView();
        for (int i = 0; i < view->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = view->topLevelItem(i);
            if (item->text(0).startsWith(also))
                item->setCheckState(0, Qt::Checked);
            offered << item->text(0).section(u' ', 0, 0) + (item->checkState(0) == Qt::Checked ? "+" : "");
        }
        dialog.accept();
    };
    // Selects the way into the chooser: true types a list with an unknown code, false presses the
    // button beside the editor.
    bool typed = true;
    // Runs for the card and again, nested, for the chooser, which opens while the card's lambda is
    // still inside a click. The cast tells the two apart, and a dialog that is not the card goes
    // on to choose().
    ModalDriver driver([&](QDialog& dialog) {
        if (auto* card = qobject_cast<TFormRLList*>(&dialog)) {
            if (typed) {
                // 999 is no code: OK opens the chooser on the list.
                ModalDriver::Retype(card->ECodes, QStringLiteral("101,999"));
                // One click does it all: the chooser opens, 102 is ticked there, and once it is
                // accepted the card saves. The unknown 999 is dropped on the way, leaving 101,102.
                Click(card->findChild<QPushButton*>(QStringLiteral("BtnOk")));
            } else {
                Click(card->BtnCodes);
                // The chooser opened with the saved 101 and 102 ticked and added 123, and the
                // card's editor already has the result before OK.
                EXPECT_EQ(card->ECodes->text(), QStringLiteral("101,102,123"));
                Click(card->findChild<QPushButton*>(QStringLiteral("BtnOk")));
            }
            if (dialog.isVisible())
                dialog.reject();
            return;
        }
        choose(dialog, typed ? QStringLiteral("102") : QStringLiteral("123"));
    });
    Click(page->BtnAdd());
    EXPECT_EQ(chooserRuns, 1);
    // The plus shows that the known part of the typed list came into the chooser already ticked.
    EXPECT_TRUE(offered.contains(QStringLiteral("101+"))) << offered.join(u'|').toStdString();
    EXPECT_FALSE(offered.join(u'|').contains(QStringLiteral("999")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Codes FROM zpRlSets WHERE Kind=4")), QStringLiteral("101,102"));

    typed = false;
    // Change works on the current row, here the one just added.
    page->Grid()->setCurrentCell(0, 0);
    Click(page->BtnChange());
    EXPECT_EQ(chooserRuns, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Codes FROM zpRlSets WHERE Kind=4")), QStringLiteral("101,102,123"));
}

// The sheet-number switches are the workstation's: three windows open on it
// at once. After the second saves "Ved" on, the first's save of the other
// switch leaves it on, and the third's change of it is refused with the
// framework's words and shows the saved value, so its clerk decides again.
TEST_F(PaySlipSettingsWindow, a_sheet_number_switch_saved_by_another_window_meanwhile_is_shown_not_undone)
{
    QTemporaryDir dir;
    TLwSqlIniFile settings(dir.filePath(QStringLiteral("wagebook.ini")));
    SetProgramSettings(&settings);
    // Locals are destroyed in reverse order: first the three windows, then this guard, which takes
    // the settings out of the program, and after it the settings object and its directory.
    // Declaring the guard later than the windows would remove the settings while they still exist.
    const auto restore = qScopeGuard([] { SetProgramSettings(nullptr); });
    // All three windows are built before anything is saved, so they start from the same state,
    // with both switches off.
    TRLSetForm first(true);
    TRLSetForm second(true);
    TRLSetForm third(true);
    for (TRLSetForm* form : {&first, &second, &third})
        form->show();
    const auto ok = [](TRLSetForm& form) { Click(form.findChild<QPushButton*>(QStringLiteral("BtnOk"))); };

    Click(second.PrNumVed());
    ok(second);
    EXPECT_FALSE(second.isVisible());
    EXPECT_TRUE(TWgbkArm::GetPrintSheetNumbers());

    // This window still shows the sheet switch as off, though it is saved as on by now. It must
    // write just the switch its user touched.
    Click(first.PrNumPP());
    ok(first);
    EXPECT_FALSE(first.isVisible());
    EXPECT_TRUE(TWgbkArm::GetPrintPayOrderNumbers());
    EXPECT_TRUE(TWgbkArm::GetPrintSheetNumbers()) << "the first window's stale switch is not written back";

    // The third window goes from off to on while the saved value has already gone from off to on.
    // The save is refused although both ask for the same value, because the value differs from
    // what this window had read.
    Click(third.PrNumVed());
    ok(third);
    EXPECT_TRUE(third.isVisible());
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{RowChangedMessage(QString())});
    EXPECT_TRUE(third.PrNumVed()->isChecked()) << "the window shows what was saved meanwhile";
    EXPECT_TRUE(third.PrNumPP()->isChecked());
    // The clerk sees the switch on and turns it off with the space bar.
    third.PrNumVed()->setFocus();
    // The refusal gave the window the saved values as its new starting point, so turning the
    // switch off is now an ordinary change and the next save goes through.
    QTest::keyClick(third.PrNumVed(), Qt::Key_Space);
    EXPECT_FALSE(third.PrNumVed()->isChecked());
    ok(third);
    // Still the one message from the refusal before.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_FALSE(third.isVisible());
    EXPECT_FALSE(TWgbkArm::GetPrintSheetNumbers()) << "a change made after seeing the other's is written";
    EXPECT_TRUE(TWgbkArm::GetPrintPayOrderNumbers());
}

// The code beside a card's editor is chosen in the codes book: "..." opens
// it, Enter on a row takes its code, and the card writes it.
TEST_F(PaySlipSettingsWindow, a_single_code_is_chosen_from_the_codes_book_beside_its_editor)
{
    WagebookFilterBooks books;
    // The "..." button needs the codes book, so the test stops here if the book is not registered.
    ASSERT_NE(RefByNumber(210), nullptr);
    TRLSetForm form(true);
    form.show();
    form.Pages()->setCurrentIndex(1);
    TRLPage* page = form.Page(QStringLiteral("pgHour"));
    QStringList offered;
    // Two helpers are at work: the ModalDriver below handles the card, and this one handles the
    // book that opens from inside the card. Its step has to be queued and started before the click
    // on Add.
    ModalSteps user;
    user.Then(QStringLiteral("NUGrid"), [&](QWidget* w) {
        auto* list = qobject_cast<TGridSpr*>(w);
        ASSERT_NE(list, nullptr) << w->metaObject()->className();
        ASSERT_NE(list->Grid(), nullptr);
        TLwDataSet* data = list->GetDataSet();
        const int code = data->FieldIndex(QStringLiteral("code"));
        // Stays -1 if code 123 is not listed, and the ASSERT below then stops the step before an
        // index is made from it.
        int wanted = -1;
        for (int row = 0; row < data->RowCount(); ++row) {
            offered << data->RowValue(row, code).toString();
            if (data->RowValue(row, code).toInt() == 123)
                wanted = row;
        }
        ASSERT_GE(wanted, 0);
        // Uses the row number from the data set as the row of the grid's model, and keeps the
        // current column.
        list->Grid()->setCurrentIndex(list->Grid()->model()->index(wanted, list->Grid()->currentIndex().column()));
        // Enter takes the row and closes the book, which lets the click on ESrcBook in the card
        // return.
        QTest::keyClick(list->Grid(), Qt::Key_Return);
    });
    user.Start();
    ModalDriver driver([&](QDialog& card) {
        ASSERT_NE(qobject_cast<TRLHourForm*>(&card), nullptr);
        Click(card.findChild<QToolButton*>(QStringLiteral("ESrcBook")));
        EXPECT_EQ(card.findChild<QLineEdit*>(QStringLiteral("ESrc"))->text(), QStringLiteral("123"));
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("ESrcName"))->text(), QStringLiteral("Стаж"));
        // Back in the card, as after a click on it once the book has gone.
        card.activateWindow();
        // Lets the activation take effect before the next editor is typed into.
        QApplication::processEvents();
        ModalDriver::Retype(card.findChild<QLineEdit*>(QStringLiteral("EDst")), QStringLiteral("501"));
        Click(card.findChild<QPushButton*>(QStringLiteral("BtnOk")));
        if (card.isVisible())
            card.reject();
    });
    Click(page->BtnAdd());
    // Confirms that the book did open and its step ran.
    EXPECT_EQ(user.Done(), 1);
    EXPECT_TRUE(offered.contains(QStringLiteral("102"))) << offered.join(u',').toStdString();
    // Hours code 501 may serve two source codes: 123/501 is accepted beside 102/501, since it is
    // the pair that must be unique.
    EXPECT_EQ(Rows(2), QStringLiteral("102/501/0;123/501/0"));
}
