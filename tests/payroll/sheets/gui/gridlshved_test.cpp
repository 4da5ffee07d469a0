/*
 * Works the window that lists payment sheets, and the windows reached from it, against a seeded
 * database. The first group filters, closes, deletes and generates sheets and checks both the grid
 * and the tables; SheetLinesWindow pays and deposits lines inside a sheet's card. Two tests start
 * the whole main form and reach the list through its menu, and DeponentReport covers the reports
 * of deposited sums and the printed register. Dialogs are played by a ModalDriver, ModalSteps or a
 * replaced modal runner, which has to be in place before the click that opens them. Rows changed
 * directly in the database reach a window only when it is opened or reopened.
 */
#include "payroll/sheets/gui/gridlshved.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/fltdate.h"
#include "libmain/filter/fltselect.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/formdate.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpsections.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/sheets/gui/formchgshzcode.h"
#include "payroll/sheets/gui/formlsmake.h"
#include "payroll/sheets/gui/formlsved.h"
#include "payroll/sheets/gui/gridlslplp.h"
#include "payroll/sheets/gui/gridlslved.h"
#include "payroll/sheets/gui/repdeponent.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/sheets/lshvedfilter.h"
#include "payroll/sheets/lsrecords.h"
#include "payroll/work/gui/formrecalcesn.h"
#include "payroll/work/storedsql.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/payroll/sheets/gui/sheetlistwindow.h"
#include "tests/payroll/sheets/sheetdata.h"
#include "tests/payroll/work/gui/closemainform.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/docholder.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

TEST_F(SheetListWindow, lists_the_months_sheets_of_the_place_with_their_totals)
{
    ASSERT_TRUE(Start());
    TGridLsHVed* list = Open();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Платежные ведомости"));
    list->resize(1200, 360);
    Shot(*list, "gridlshved.png");
    EXPECT_EQ(Shown(QStringLiteral("Номер")), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Shown(QStringLiteral("Подразделение")),
              (QStringList{QStringLiteral("Склад"), QStringLiteral("Цеха 3 и 5")}));
    EXPECT_EQ(Shown(QStringLiteral("Период")), (QStringList{QStringLiteral("03/2024"), QStringLiteral("03/2024")}));
    EXPECT_EQ(Shown(QStringLiteral("Человек")), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(Shown(QStringLiteral("Расчет")), (QStringList{QStringLiteral("Основной"), QStringLiteral("Основной")}));
    const QStringList sums = Shown(QStringLiteral("К выплате"));
    // ASSERT rather than EXPECT, because the next lines index into the list.
    ASSERT_EQ(sums.size(), 2);
    // 1500.50 + 200 = 1700.50. The digits are checked on both sides of the thousands separator, so
    // the separator itself may be any character.
    EXPECT_TRUE(sums.at(0).contains(QStringLiteral("1")) && sums.at(0).contains(QStringLiteral("700,50")))
        << sums.at(0).toStdString();
    // The mark column is blank for an unmarked sheet and shows "*" for a marked one.
    EXPECT_EQ(Shown(QStringLiteral("Свод")), (QStringList{QString(), QString()}));
}

TEST_F(SheetListWindow, a_subdivision_of_a_group_shows_the_groups_sheets_too)
{
    ASSERT_TRUE(Start());
    TGridLsHVed* list = Open();
    TFltSelect* sbd = list->SheetFilter()->FltSbd();
    // Subdivision 3 has no sheet of its own here; it belongs to the group "Цеха 3 и 5", whose
    // sheet 2 has to appear.
    sbd->SetValue(3);
    sbd->SetIsOn(true);
    list->Reopen();
    EXPECT_EQ(Shown(QStringLiteral("Номер")), QStringList{QStringLiteral("2")});
    sbd->SetValue(7);
    // A changed filter value shows only after the list is read again, hence a Reopen after each
    // change.
    list->Reopen();
    EXPECT_EQ(Shown(QStringLiteral("Номер")), QStringList{QStringLiteral("1")});
    // Inverting the filter on 7 leaves the sheets that filter had hidden, here sheet 2.
    sbd->SetInverted(true);
    list->Reopen();
    EXPECT_EQ(Shown(QStringLiteral("Номер")), QStringList{QStringLiteral("2")});
}

TEST_F(SheetListWindow, the_clerk_closes_a_sheet_and_it_can_no_longer_be_changed_or_deleted)
{
    ASSERT_TRUE(Start());
    // Today is 10 April, so the closing date typed below, 2 April, differs from the date of the
    // day and has to come from the dialog.
    SetTodayClock([] { return TDateTime::FromDate(2024, 4, 10); });
    TGridLsHVed* list = Open();
    StandOn(QStringLiteral("1"));
    QAction* del = list->FindActionByOperation(kOpDelete);
    QAction* change = list->FindActionByOperation(kOpChange);
    ASSERT_NE(del, nullptr);
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(list->BtnClosed()->text(), QStringLiteral("Закрыть"));
    // Installed before the click, because the date dialog opens inside it. The cast assumes that
    // this is the only dialog to come up while the driver lives.
    ModalDriver driver([](QDialog& d) {
        ModalDriver::Retype(static_cast<TFormDate&>(d).EDate(), QStringLiteral("02042024"));
        ModalDriver::Key(Qt::Key_F2);
    });
    Click(list->ButtonBar(), list->BtnClosed());
    // Closing writes the date and takes the whole sheet as paid: 1500.50 + 200 = 1700.50.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClsDate || ' ' || PaySum::numeric(19,2) FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("2024-04-02 1700.50"));
    EXPECT_EQ(list->CurrentSheet(), 1) << "the list stays on the sheet";
    EXPECT_EQ(list->BtnClosed()->text(), QStringLiteral("Открыть"));
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(change->isEnabled());
    EXPECT_FALSE(list->BtnDep()->isEnabled());
    // The key is tried as well as the action: a disabled button alone would not prove that the
    // grid ignores Delete.
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey=1")), QStringLiteral("1"));

    // The same button now opens the sheet again, and does so with a message in place of the date
    // dialog.
    Click(list->ButtonBar(), list->BtnClosed());
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Платежная ведомость открыта")));
    // COALESCE turns the emptied date into a word, so the check cannot pass on an empty result.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(ClsDate::text,'open') FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("open"));
    EXPECT_TRUE(del->isEnabled());
    EXPECT_TRUE(change->isEnabled());
}

// "Плат.поручения" only for a paid (closed) sheet; the deponent only for
// an open sheet whose paid sum is not yet its sum to pay.
TEST_F(SheetListWindow, the_payment_orders_and_deponent_buttons_follow_the_sheet_state)
{
    // Each statement sets both ClsDate and PaySum, so a case does not depend on the one before it.
    // The closed case leaves 100 unpaid on purpose: the deponent button must be off because the
    // sheet is closed, not because everything is paid.
    const struct {
        const char* state;
        const char* sql;
        bool orders;
        bool deponent;
    } cases[] = {
        {"open, nothing paid", "UPDATE LSHPVed SET ClsDate=NULL, PaySum=0 WHERE VedKey=1", false, true},
        {"open, fully paid", "UPDATE LSHPVed SET ClsDate=NULL, PaySum=SalSum WHERE VedKey=1", false, false},
        {"closed", "UPDATE LSHPVed SET ClsDate='2024-04-02', PaySum=SalSum-100 WHERE VedKey=1", true, false},
    };
    ASSERT_TRUE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        db_.Connection().Exec(QString::fromLatin1(c.sql));
        // Opened anew in each round, so the buttons follow the row just written.
        TGridLsHVed* list = Open();
        StandOn(QStringLiteral("1"));
        EXPECT_EQ(list->BtnPlp()->isEnabled(), c.orders);
        EXPECT_EQ(list->BtnDep()->isEnabled(), c.deponent);
    }
}

TEST_F(SheetListWindow, the_payment_orders_of_a_sheet_are_added_there_and_one_another_clerk_holds_is_only_viewed)
{
    ASSERT_TRUE(Start());
    // Order 88 belongs to sheet 2 and is there to prove that the window shows the orders of the
    // chosen sheet only.
    db_.Connection().Exec(QStringLiteral("INSERT INTO LSLPlp (VedCode, Plp, DatePlp) VALUES (1,'77','2024-03-10'),"
                                         " (2,'88','2024-03-11')"));
    // Payment orders belong to a paid sheet.
    db_.Connection().Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-03-09', PaySum=SalSum WHERE VedKey=1"));
    // The key is given by the database, so it is looked up for the lock instead of being assumed.
    const QString held = Scalar(QStringLiteral("SELECT ikey FROM LSLPlp WHERE Plp='77'"));
    // The second clerk has the order of sheet 1 open.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("LSLPlp"), held, QStringLiteral("БУХ2"), QStringLiteral("Платежное поручение"));
    TGridLsHVed* list = Open();
    StandOn(QStringLiteral("1"));
    QStringList orders;
    int viewMode = 0;
    // Both steps wait for a window of the same name. They are told apart by order alone: the first
    // is the order opened with Enter, the second the one added with Insert.
    ModalSteps cards;
    cards
        .Then(QStringLiteral("FormLslPlp"),
              [&](QWidget* w) {
                  auto* card = static_cast<TFormLslPlp*>(w);
                  // The mode is copied out while the card exists and is checked after everything
                  // has closed.
                  viewMode = card->Mode();
                  QTest::keyClick(card, Qt::Key_Escape);
              })
        .Then(QStringLiteral("FormLslPlp"), [](QWidget* w) {
            auto* card = static_cast<TFormLslPlp*>(w);
            // Quotes, a backslash and a double dash have to survive the way into the table and
            // back into the grid unchanged.
            ModalDriver::Retype(card->EPlp(), QStringLiteral("П-1 'x' \\; --"));
            ModalDriver::Retype(card->EDatePlp(), QStringLiteral("12032024"));
            Shot(*card, "formlslplp");
            QTest::keyClick(card, Qt::Key_F2);
        });
    // The runner takes the place of the modal loop of the orders window and plays it by hand. It
    // returns the runner that was set before, which has to be put back for the tests that follow.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) -> int {
        auto* plp = qobject_cast<TGridLslPlp*>(&window);
        // ASSERT cannot be used in a lambda that returns a value, so a failed check is followed by
        // a plain return.
        EXPECT_NE(plp, nullptr);
        if (!plp)
            return 0;
        // Nothing else shows the window in place of the modal loop, and the grid must be visible
        // to take the focus and the keys.
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Платежные поручения"));
        // Started before Enter, since both cards open inside the key presses below.
        cards.Start();
        plp->Grid()->setFocus();
        // The order another clerk holds: viewed only, with his name.
        QTest::keyClick(plp->Grid(), Qt::Key_Return);
        QTest::keyClick(plp->Grid(), Qt::Key_Insert);
        const TLwDataSet* data = plp->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            orders << data->RowText(row, data->FieldIndex(QStringLiteral("Plp"))).trimmed();
        Shot(window, "gridlslplp");
        return 0;
    });
    // The whole scene above runs inside this click; by the next line the window is done with.
    Click(list->ButtonBar(), list->BtnPlp());
    SetModalRunner(previous);
    EXPECT_EQ(cards.Done(), 2);
    EXPECT_EQ(viewMode, kOpView);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(orders, (QStringList{QStringLiteral("77"), QStringLiteral("П-1 'x' \\; --")}));
    // The new order carries VedCode 1, taken from the sheet the list stood on, and the orders 77
    // and 88 are untouched.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedCode || ':' || Plp || ':' || DatePlp, '|' ORDER BY ikey)"
                                    " FROM LSLPlp")),
              QStringLiteral("1:77:2024-03-10|2:88:2024-03-11|1:П-1 'x' \\; --:2024-03-12"));
}

TEST_F(SheetListWindow, deleting_a_parent_asks_about_its_children_and_no_keeps_them)
{
    // Sheet 5 is made a child of sheet 1. It has a line and a calculation link of its own, so the
    // checks can tell what belonged to the parent from what must stay.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, SbdCode) VALUES"
                       " (5, '5', '2024-03-07', '2024-03-01', 2, 1, 7);"
                       "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (5, 1, 5);"
                       "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 2, 5);"
                       "INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('LSHPVed', 1, 'LSHPVed', 5)"));
    ASSERT_TRUE(Start());
    TGridLsHVed* list = Open();
    StandOn(QStringLiteral("1"));
    // The answers are used in order: Yes to deleting sheet 1, No to deleting its child.
    dialogs_.AnswerMessage(mrYes);
    dialogs_.AnswerMessage(mrNo);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    // Exactly two questions; ASSERT because the second one is read by index.
    ASSERT_EQ(dialogs_.Calls().size(), 2);
    EXPECT_EQ(dialogs_.Calls().at(1).text, QStringLiteral("Остались дочерние ведомости. Удалить их?"));
    EXPECT_EQ(dialogs_.Calls().at(1).caption, QStringLiteral("Удаление"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedKey::text, ' ' ORDER BY VedKey) FROM LSHPVed")),
              QStringLiteral("2 3 4 5"));
    // The links of sheet 1 are kept with VedCode set to 0, which frees employees 1 and 2 for a new
    // sheet. The link 1:2:5 of the child and 3:1:2 of sheet 2 are unchanged.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ClcID || ':' || VedCode, ' ' ORDER BY"
                                    " EmpCode, ClcID) FROM ZpClcEmp")),
              QStringLiteral("1:1:0 1:2:5 2:1:0 3:1:2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSLPVed WHERE VedCode=1")), QStringLiteral("0"));
    EXPECT_EQ(Shown(QStringLiteral("Номер")), (QStringList{QStringLiteral("2"), QStringLiteral("5")}));
}

TEST_F(SheetListWindow, a_sheet_of_an_earlier_month_is_deleted_only_with_the_right)
{
    ASSERT_TRUE(Start());
    TGridLsHVed* list = Open();
    // Sheet 3 lies outside the month shown at opening, so both filters have to go before the list
    // can stand on it.
    list->SheetFilter()->FltVedPer()->SetIsOn(false);
    list->SheetFilter()->FltVedDate()->SetIsOn(false);
    list->Reopen();
    StandOn(QStringLiteral("3"));
    EXPECT_FALSE(list->FindActionByOperation(kOpDelete)->isEnabled());
    // No answer is queued, as no question may come up here.
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey=3")), QStringLiteral("1"));

    // The window is destroyed before the session it works in ends. The right is then granted
    // between two starts, so that the second start finds it.
    list_.reset();
    EndStart();
    Grant("Удал. пл.вед. в закр.периоде");
    ASSERT_TRUE(Start());
    // The old pointer went with list_.reset(), and the new window comes with its filters on again,
    // so they are switched off a second time.
    list = Open();
    list->SheetFilter()->FltVedPer()->SetIsOn(false);
    list->SheetFilter()->FltVedDate()->SetIsOn(false);
    list->Reopen();
    StandOn(QStringLiteral("3"));
    EXPECT_TRUE(list->FindActionByOperation(kOpDelete)->isEnabled());
    dialogs_.AnswerMessage(mrYes);
    QTest::keyClick(list->Grid(), Qt::Key_Delete);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LSHPVed WHERE VedKey=3")), QStringLiteral("0"));
}

TEST_F(SheetListWindow, space_on_the_svod_cell_toggles_the_mark_of_an_open_sheet)
{
    ASSERT_TRUE(Start());
    TGridLsHVed* list = Open();
    StandOn(QStringLiteral("2"));
    QAbstractItemModel* model = list->Grid()->model();
    // The row stays and only the column changes: Space toggles the mark when the current cell is
    // in the "Свод" column.
    list->Grid()->setCurrentIndex(model->index(list->Grid()->currentIndex().row(), Column(QStringLiteral("Свод"))));
    QTest::keyClick(list->Grid(), Qt::Key_Space);
    // Sheet 1 is read along with sheet 2 to show that only the current row was marked.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedKey || ':' || Svod, ' ' ORDER BY VedKey) FROM LSHPVed"
                                    " WHERE VedKey IN (1,2)")),
              QStringLiteral("1:0 2:1"));
    EXPECT_EQ(Shown(QStringLiteral("Свод")), (QStringList{QString(), QStringLiteral("*")}));
    // Row marks are cleared first, so the menu action runs with no selection of rows and still
    // removes the mark of sheet 2.
    list->Grid()->MarkAllRows(false);
    list->NSvodOff()->trigger();
    // The sum goes over the whole table, so 0 means that no sheet is left marked.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(Svod) FROM LSHPVed")), QStringLiteral("0"));
}

TEST_F(SheetListWindow, the_clerk_generates_the_sheets_from_the_list_and_stands_on_the_new_one)
{
    // Employee 6 has 900 in calculation 1 and is on no sheet yet, which gives the generation
    // something to pay.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
                       "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr) VALUES (6, '6', 'Новиков Ной', 1, 100);"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
                       " (6, 50, '2024-03-01', '2024-03-01', 900, 1, 1, 1, 100)"));
    // The setting names code 50, the same code as the result of employee 6.
    db_.Connection().Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('LS', 'NuCode', '50')"));
    // Calculation 1 and its child 2 done for the month.
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    SetTodayClock([] { return TDateTime::FromDate(2024, 3, 25); });
    TGridLsHVed* list = Open();
    EXPECT_TRUE(list->BtnGen()->isVisible());
    // The generation form is filled in and confirmed; whatever other dialog comes up is left with
    // F10, so an unexpected one cannot hang the test.
    ModalDriver driver([&](QDialog& d) {
        if (d.objectName() == QStringLiteral("FormLSMake")) {
            auto& form = static_cast<TFormLSMake&>(d);
            ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
            // Tab leaves the field so that the typed code is taken before F2 confirms the form.
            ModalDriver::Key(Qt::Key_Tab);
            ModalDriver::Key(Qt::Key_F2);
        } else {
            ModalDriver::Key(Qt::Key_F10);
        }
    });
    Click(list->ButtonBar(), list->BtnGen());
    // The seeded sheets have keys below 10, so a key above 10 can only be the sheet made here.
    const QString made = Scalar(QStringLiteral("SELECT VedKey FROM LSHPVed WHERE VedKey>10"));
    ASSERT_FALSE(made.isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(list->CurrentSheet(), made.toInt());
    // The two sheets of the month and the new one.
    EXPECT_EQ(Shown(QStringLiteral("Номер")).size(), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedCode FROM ZpClcEmp WHERE EmpCode=6 AND ClcID=1")), made);
}

// Employees in two banks: the dialog asks the bank, the sheet pays that
// bank's employees only, and the list shows and filters the sheets' bank.
TEST_F(SheetListWindow, with_several_banks_a_sheet_pays_one_bank_and_the_list_shows_and_filters_it)
{
    // Employee 6 has 900 in bank 1 and employee 7 has 400 in bank 2. The name of the second bank
    // holds double and single quotes; the single ones are doubled for SQL and stored as 'южный'.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата');"
        "INSERT INTO ZpBank (ID, Shifr, Name) VALUES (1, '1', 'Сбербанк'), (2, '2', 'Банк \"Восток\" ''южный''');"
        "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr, Account, BankId) VALUES"
        " (6, '6', 'Новиков Ной', 1, 100, '40817810000000000006', 1),"
        " (7, '7', 'Орлов Олег', 1, 100, '40817810000000000007', 2);"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place, Bud, Podr) VALUES"
        " (6, 50, '2024-03-01', '2024-03-01', 900, 1, 1, 1, 100), (7, 50, '2024-03-01', '2024-03-01', 400, 1, 1, 1, "
        "100);"
        "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('LS', 'NuCode', '50')"));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 1));
    db_.Connection().Exec(MonthCalculatedSql(1, QStringLiteral("2024-03-01"), 2));
    ASSERT_TRUE(Start());
    SetTodayClock([] { return TDateTime::FromDate(2024, 3, 25); });
    TGridLsHVed* list = Open();
    // ASSERT, because the filter is used through this pointer at the end of the test.
    ASSERT_NE(list->SheetFilter()->FltBank(), nullptr) << "the bank filter field with several banks";
    bool bankShown = false;
    ModalDriver driver([&](QDialog& d) {
        // Dialogs other than the generation form are dismissed, since the cast below holds for
        // that form alone.
        if (d.objectName() != QStringLiteral("FormLSMake")) {
            ModalDriver::Key(Qt::Key_F10);
            return;
        }
        auto& form = static_cast<TFormLSMake&>(d);
        // Noted here and checked after the click, when the form no longer exists.
        bankShown = form.EBankId()->isVisible();
        ModalDriver::Retype(form.EShzCode(), QStringLiteral("8"));
        ModalDriver::Key(Qt::Key_Tab);
        ModalDriver::Retype(form.EBankId(), QStringLiteral("2"));
        ModalDriver::Key(Qt::Key_Tab);
        Shot(form, "formlsmake_bank.png");
        ModalDriver::Key(Qt::Key_F2);
    });
    Click(list->ButtonBar(), list->BtnGen());
    EXPECT_TRUE(bankShown);
    // The join gives one item per line of the new sheets. The single item, bank 2 with employee 7
    // and 400.00, shows that employee 6 was left out.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(h.BankId || ':' || l.EmpCode || ' ' || l.SalSum::numeric(19,2),"
                                    " ',') FROM LSHPVed h JOIN LSLPVed l ON l.VedCode=h.VedKey WHERE h.VedKey>10")),
              QStringLiteral("2:7 400.00"))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(Shown(QStringLiteral("Банк")).contains(QStringLiteral("Банк \"Восток\" 'южный'")));
    Shot(*list, "gridlshved_bank.png");
    // The sheets of the fixture have no bank either, so filtering by bank 1 leaves the list empty,
    // and bank 2 leaves just the new sheet.
    list->SheetFilter()->FltBank()->SetValue(1);
    list->SheetFilter()->FltBank()->SetIsOn(true);
    list->Reopen();
    QApplication::processEvents();
    EXPECT_TRUE(Shown(QStringLiteral("Номер")).isEmpty()) << "no sheet of bank 1";
    list->SheetFilter()->FltBank()->SetValue(2);
    list->Reopen();
    QApplication::processEvents();
    EXPECT_EQ(Shown(QStringLiteral("Номер")).size(), 1);
}

TEST_F(SheetListWindow, the_expense_item_of_a_sheet_is_changed_from_the_utilities)
{
    // Employee 1 is on sheet 1 and employee 3 on sheet 2, both with item 8, so a change that
    // strays beyond the chosen sheet would be seen.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpShz (ID, Shifr, Name) VALUES (8, '8', 'Зарплата'), (9, '9', 'Премии');"
                       "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, ShzCode) VALUES"
                       " (1, 1, '2024-03-01', '2024-03-01', 100, 1, 8), (3, 1, '2024-03-01', '2024-03-01', 50, 1, 8)"));
    ASSERT_TRUE(Start());
    TGridLsHVed* list = Open();
    StandOn(QStringLiteral("1"));
    QString old;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TFormChgShzCode&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Изменение статьи расходов"));
        // The form fills in the old item from the sheet's results; it is kept for the check after
        // the form has closed.
        old = form.EShzCode()->text();
        Shot(form, "formchgshzcode.png");
        ModalDriver::Retype(form.ENewShzCode(), QStringLiteral("9"));
        ModalDriver::Key(Qt::Key_Tab);
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    // The form is opened, filled in and confirmed by the driver before trigger() returns.
    list->NChgShz()->trigger();
    EXPECT_EQ(old, QStringLiteral("8"));
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Статья расходов изменена")));
    // Only the result of employee 1 moves to item 9; the one on sheet 2 keeps 8.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || ShzCode, ' ' ORDER BY EmpCode) FROM ZpRez")),
              QStringLiteral("1:9 3:8"));
}

// The lines of sheet 1 on the first page of its card, as Ctrl+Enter on the
// sheet opens it; the card is closed with closeKey afterwards.
class SheetLinesWindow : public SheetListWindow {
protected:
    // Opens the card, runs work on its lines grid and closes it with closeKey, all before
    // returning. Work may therefore capture locals of the test by reference, and what the card
    // wrote can be checked right after the call.
    void InCard(const std::function<void(TGridLSLVed* lines)>& work, Qt::Key closeKey = Qt::Key_F2)
    {
        Open();
        StandOn(QStringLiteral("1"));
        bool ran = false;
        ModalSteps steps;
        steps.Then(QStringLiteral("FormLsVed"), [&](QWidget* w) {
            auto* card = static_cast<TFormLsVed*>(w);
            ran = true;
            EXPECT_EQ(card->Pages()->currentIndex(), int(TFormLsVed::PageLines)) << "the lines page opens first";
            TGridLSLVed* lines = card->Lines();
            EXPECT_NE(lines, nullptr);
            if (lines) {
                // The grid gets the focus first, so keys and row commands in work meet the same
                // state as under a clerk's hands.
                lines->Grid()->setFocus();
                work(lines);
            }
            QTest::keyClick(card, closeKey);
        });
        steps.Start();
        QTest::keyClick(list_->Grid(), Qt::Key_Return, Qt::ControlModifier);
        QApplication::processEvents();
        // Catches a card that never opened; without it the checks inside work would be skipped in
        // silence.
        EXPECT_TRUE(ran) << dialogs_.MessageTexts().join(u'|').toStdString();
    }
    // One item per line, as employee:paid/deposited, for example "1:1500.50/0.00". COALESCE shows
    // a sum that was never set as 0.00; otherwise its null would drop the whole item from the
    // text.
    QString Lines()
    {
        return Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || COALESCE(PaySum,0)::numeric(19,2) || '/' ||"
                                     " COALESCE(DepSum,0)::numeric(19,2), ' ' ORDER BY EmpCode) FROM LSLPVed"
                                     " WHERE VedCode=1"));
    }
    // Reads the totals stored in the sheet's header and does not add up the lines, so comparing it
    // with Lines() proves that the header is kept in step.
    QString Totals()
    {
        return Scalar(QStringLiteral("SELECT PaySum::numeric(19,2) || ' ' || DepSum::numeric(19,2) FROM LSHPVed"
                                     " WHERE VedKey=1"));
    }
};

TEST_F(SheetLinesWindow, paying_walks_down_the_lines_and_the_sheet_totals_follow)
{
    // Employee 1 starts with the whole 1500.50 deposited, so that paying also has to clear the
    // deposit.
    db_.Connection().Exec(QStringLiteral("UPDATE LSLPVed SET DepSum=SalSum WHERE VedCode=1 AND EmpCode=1"));
    ASSERT_TRUE(Start());
    InCard([this](TGridLSLVed* lines) {
        EXPECT_EQ(lines->windowTitle(), QStringLiteral("Ведомость № 1"));
        Shot(*lines->window(), "formlsved_lines");
        EXPECT_EQ(lines->GetRecordCount(), 2);
        // Pays the line under the cursor, 1500.50, empties its deposit and moves down to employee
        // 2, where the next click then works.
        Click(lines->ButtonBar(), lines->BtnPay());
        EXPECT_EQ(Lines(), QStringLiteral("1:1500.50/0.00 2:0.00/0.00"));
        EXPECT_EQ(lines->GetDataSet()->FieldValue(QStringLiteral("EmpCode")).toInt(), 2) << "the cursor moved on";
        // The 200 of employee 2 is deposited, not paid, which gives the header 1500.50 paid and
        // 200.00 deposited.
        Click(lines->ButtonBar(), lines->BtnDep());
        EXPECT_EQ(Lines(), QStringLiteral("1:1500.50/0.00 2:0.00/200.00"));
        EXPECT_EQ(Totals(), QStringLiteral("1500.50 200.00"));
        auto* card = static_cast<TFormLsVed*>(lines->window());
        // Amounts read as the grids show them, thousands apart.
        EXPECT_EQ(card->EDepSum()->text(), FormatDisplayNumber(FormatMoneyDisplay(), 200.0))
            << "the card shows the sheet's new totals";
        EXPECT_EQ(card->ESalSum()->text(), FormatDisplayNumber(FormatMoneyDisplay(), 1700.5));
        // 1700.5 has to start with "1" and the system's separator, which shows that the shared
        // format really groups the thousands.
        EXPECT_TRUE(card->ESalSum()->text().startsWith(QStringLiteral("1") + SystemNumberFormat().thousandSeparator))
            << card->ESalSum()->text().toStdString();
        EXPECT_FALSE(card->BtnCancel()->isEnabled()) << "what the lines paid is written already";

        Click(lines->ButtonBar(), lines->BtnDelDep());
        EXPECT_EQ(Lines(), QStringLiteral("1:1500.50/0.00 2:0.00/0.00")) << "nothing marked: every line shown";
        // With no row marked, the payments of all shown lines are taken back, wherever the cursor
        // stands.
        Click(lines->ButtonBar(), lines->BtnDelPay());
        EXPECT_EQ(Lines(), QStringLiteral("1:0.00/0.00 2:0.00/0.00"));
        EXPECT_EQ(Totals(), QStringLiteral("0.00 0.00"));
        // One more payment, so that the save on closing has a total other than zero to preserve.
        Click(lines->ButtonBar(), lines->BtnPay());
    });
    // The part before the space is the paid total. It is compared with the list instead of with a
    // fixed number, since the amount depends on the line the cursor was on.
    const QString paid = Totals().section(u' ', 0, 0);
    EXPECT_NE(paid, QStringLiteral("0.00")) << "the card's save keeps the totals of the lines";
    EXPECT_EQ(list_->GetDataSet()->FieldValue(QStringLiteral("PaySum")).value<Currency>(), Currency::Parse(paid))
        << "the list shows the sheet's new totals";
}

TEST_F(SheetLinesWindow, a_sheet_closed_by_another_clerk_meanwhile_keeps_its_lines)
{
    ASSERT_TRUE(Start());
    InCard(
        [this](TGridLSLVed* lines) {
            // Makes sure the button works before the sheet is closed behind the window's back.
            EXPECT_TRUE(lines->BtnPay()->isEnabled());
            // The second clerk closes the sheet while the first has its lines open.
            db_.Connection().Exec(QStringLiteral("UPDATE LSHPVed SET ClsDate='2024-04-02' WHERE VedKey=1"));
            // The grid still believes the sheet is open and lets the click through; the payment
            // has to be refused against the state in the database, and no line may change.
            Click(lines->ButtonBar(), lines->BtnPay());
            EXPECT_EQ(Lines(), QStringLiteral("1:0.00/0.00 2:0.00/0.00"));
            // Only after reading again does the window learn of the closing and disable its
            // buttons.
            lines->Reopen();
            EXPECT_FALSE(lines->BtnPay()->isEnabled());
            EXPECT_FALSE(lines->BtnDep()->isEnabled());
        },
        Qt::Key_F10);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM LwDocLocks")), QStringLiteral("0")) << "the lock went";
}

TEST_F(SheetLinesWindow, the_lines_of_every_sheet_open_from_the_menu_with_their_sheets)
{
    ASSERT_TRUE(Start());
    // The command is looked up by the name of its menu item, which spares the test the whole main
    // form.
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nLSLst"));
    ASSERT_NE(command, nullptr);
    // The command gives its window this widget as an ancestor. That is how findChild reaches the
    // window, and why it cannot outlive the test.
    QWidget owner;
    (*command)(&owner);
    auto* lines = owner.findChild<TGridLSLVed*>();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->windowTitle(), QStringLiteral("Суммы платежных ведомостей"));
    QStringList shown;
    TLwDataSet* data = lines->GetDataSet();
    for (int row = 0; row < data->RowCount(); ++row)
        shown << data->RowText(row, data->FieldIndex(QStringLiteral("VedNum"))).trimmed() + u':'
                     + data->RowText(row, data->FieldIndex(QStringLiteral("StrEmpCode"))).trimmed();
    // Lines of both sheets of the month, each with its sheet's number, ordered by sheet.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1:Иванов Иван Иванович"), QStringLiteral("1:Петров Петр Петрович"),
                                  QStringLiteral("2:Сидоров Сидор")}));
    lines->close();
}

} // namespace

namespace {

// Finds the list among the top-level windows, because the menu hands back no pointer. Hidden
// windows are passed over, so a null result means that no list is on the screen; the test of the
// moved month relies on this after Escape.
TGridLsHVed* FindSheetList()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* list = qobject_cast<TGridLsHVed*>(w); list && list->isVisible())
            return list;
    return nullptr;
}

TEST_F(SheetListWindow, the_main_menu_item_opens_the_sheet_list)
{
    // Prepares for a start through the main form, which takes the place of Start() in this test.
    PrepareArm();
    auto form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartArm());
    QAction* item = form->Item(QStringLiteral("nLSHdr"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Платежные ведомости"));
    item->trigger();
    QApplication::processEvents();
    TGridLsHVed* list = FindSheetList();
    ASSERT_NE(list, nullptr) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(list->GetRecordCount(), 2);
    // Opened from the menu the list is for work, not for picking a sheet for another window, so
    // there is nothing to select.
    EXPECT_FALSE(list->Button(QStringLiteral("BtnSelect"))->isVisible());
    list->Grid()->setFocus();
    // Stays -1 if the card or its lines never appear, which cannot be taken for a count.
    int lines = -1;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormLsVed"), [&](QWidget* w) {
        auto* card = static_cast<TFormLsVed*>(w);
        if (card->Lines())
            lines = card->Lines()->GetRecordCount();
        QTest::keyClick(card, Qt::Key_F10);
    });
    steps.Start();
    QTest::keyClick(list->Grid(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(lines, 2) << "Enter opens the sheet's card on its lines";
    CloseMainForm(form);
}

TEST_F(SheetListWindow, the_list_reopened_after_the_month_moved_shows_the_new_months_sheets)
{
    // Sheet 5 belongs to April and is in the table from the start. It has to stay hidden while the
    // month is March and be the only one shown after the move.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, SbdSrc, SbdCode, SalSum,"
                       " PaySum, DepSum) VALUES (5, '5', '2024-04-05', '2024-04-01', 1, 1, 0, 7, 50, 0, 0)"));
    PrepareArm();
    auto form = std::make_unique<TMainForm>();
    ASSERT_TRUE(form->StartArm());
    // Reads the numbers from the data set of the list passed in, since these tests have no list_
    // window to ask.
    const auto numbers = [](TGridLsHVed* list) {
        QStringList shown;
        TLwDataSet* data = list->GetDataSet();
        for (int row = 0; row < data->RowCount(); ++row)
            shown << data->RowText(row, data->FieldIndex(QStringLiteral("VedNum"))).trimmed();
        return shown;
    };
    form->Item(QStringLiteral("nLSHdr"))->trigger();
    QApplication::processEvents();
    TGridLsHVed* list = FindSheetList();
    ASSERT_NE(list, nullptr) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(numbers(list), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The first window is closed for good: the second opening must build its filter from the new
    // month.
    QTest::keyClick(list, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_EQ(FindSheetList(), nullptr);

    GetNUSection()->FieldByName(QStringLiteral("NextPeriodPSum"))->SetAsText(QStringLiteral("1801"));
    dialogs_.Clear();
    // Queued for the question the move asks, after the older messages have been cleared.
    dialogs_.AnswerMessage(mrYes);
    // The move asks for the tax recalculation; the clerk of the head branch
    // gives the year closed last, which this new database does not hold yet,
    // and runs the recalculation the administrator stored (here one that
    // changes nothing). The year goes with the test's settings.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpFrms (NuCode, cType, Body) VALUES (%1, 0, 'SELECT 1')").arg(kEsnRecalcSqlCode));
    // The function returns a reference to a value that outlives the test. The guard sets it back
    // to 0 on every way out, including an ASSERT that leaves early.
    const auto closedYear = qScopeGuard([] { ZpGodEsnClose() = 0; });
    QStringList asked;
    {
        // Lives in a block of its own so that it answers the dialogs of the move only. Each name
        // is recorded first, and a dialog that is not the recalculation is rejected, so the check
        // below reports it instead of the test hanging.
        const ModalDriver clerk([&](QDialog& dialog) {
            asked << dialog.objectName();
            if (auto* recalc = qobject_cast<TFormRecalcEsn*>(&dialog)) {
                ModalDriver::Retype(recalc->EZpGodEsnClose(), QStringLiteral("2023"));
                QTest::mouseClick(recalc->BtnOk(), Qt::LeftButton);
            } else {
                dialog.reject();
            }
        });
        form->Item(QStringLiteral("nNewPeriod"))->trigger();
        QApplication::processEvents();
    }
    EXPECT_EQ(asked, QStringList{QStringLiteral("FormRecalcEsn")});
    // The month itself must have moved from March to April; if it had not, the list below would
    // fail for a misleading reason.
    ASSERT_EQ(Scalar(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM') FROM ZpPlace WHERE KeyPlc=1")),
              QStringLiteral("2024-04"))
        << dialogs_.MessageTexts().join(u'|').toStdString();

    form->Item(QStringLiteral("nLSHdr"))->trigger();
    QApplication::processEvents();
    // Looked up again, as the earlier pointer belongs to the closed window.
    list = FindSheetList();
    ASSERT_NE(list, nullptr) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(numbers(list), QStringList{QStringLiteral("5")});
    Shot(*list, "sheets-after-month-move");
    CloseMainForm(form);
}

} // namespace

namespace {

// The deposited sums of the month: employee 1 with 1234.50 on sheet 1 and
// 100 on sheet 2, employee 2 with 0.004 (rounds to 0.00) on sheet 1.
class DeponentReport : public SheetListWindow {
protected:
    void SetUp() override
    {
        SheetListWindow::SetUp();
        // The sums are chosen for both reports: employee 1 is on two sheets, 1234.50 and 100, so
        // the rows can be kept apart or added up, and 0.004 is above zero but rounds to 0.00.
        db_.Connection().Exec(
            QStringLiteral("UPDATE LSLPVed SET DepSum=1234.50 WHERE VedCode=1 AND EmpCode=1;"
                           "UPDATE LSLPVed SET DepSum=0.004 WHERE VedCode=1 AND EmpCode=2;"
                           "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum, DepSum) VALUES (2, 1, 100, 100)"));
    }
    // Opens the report behind a menu item and returns its rows as text, with the caption left in
    // caption_. The sheet's number is put in front only when the report has that column, so one
    // helper serves both reports.
    QStringList Rows(const char* item)
    {
        QWidget owner;
        const TPayrollCommand* command = FindPayrollCommand(QString::fromLatin1(item));
        EXPECT_NE(command, nullptr);
        QStringList rows;
        // A function that returns a value cannot use ASSERT, so each failed EXPECT here is
        // followed by a return before the pointer is used.
        if (!command)
            return rows;
        (*command)(&owner);
        auto* report = owner.findChild<TRepDeponent*>();
        EXPECT_NE(report, nullptr);
        if (!report)
            return rows;
        caption_ = report->windowTitle();
        TLwDataSet* data = report->GetDataSet();
        // A field that is not in the data set has a negative index, which marks the report by
        // employees.
        const bool docs = data->FieldIndex(QStringLiteral("VedNum")) >= 0;
        for (int row = 0; row < data->RowCount(); ++row)
            rows << (docs ? data->RowText(row, data->FieldIndex(QStringLiteral("VedNum"))).trimmed() + u' ' : QString())
                        + data->RowText(row, data->FieldIndex(QStringLiteral("EmpName"))).trimmed() + u' '
                        + data->RowValue(row, data->FieldIndex(QStringLiteral("DepSum"))).value<Currency>().ToString();
        report->resize(900, 200);
        Shot(*report, (QByteArray(item) + ".png").constData());
        report->close();
        return rows;
    }
    QString caption_;
};

TEST_F(DeponentReport, by_documents_shows_one_row_per_sheet_and_hides_sums_that_round_to_zero)
{
    ASSERT_TRUE(Start());
    // One row for each sheet of employee 1. Employee 2 with 0.004 is missing, and the sums print
    // with the four decimals of Currency.
    EXPECT_EQ(Rows("nDepByDoc"), (QStringList{QStringLiteral("1 Иванов Иван Иванович 1234.5000"),
                                              QStringLiteral("2 Иванов Иван Иванович 100.0000")}));
    EXPECT_EQ(caption_, QStringLiteral("Депонент по документам"));
}

TEST_F(DeponentReport, by_employees_sums_an_employees_sheets_in_one_row)
{
    ASSERT_TRUE(Start());
    // 1234.50 + 100 = 1334.50 in a single row, and the sheet's number is gone.
    EXPECT_EQ(Rows("nDepByEmp"), QStringList{QStringLiteral("Иванов Иван Иванович 1334.5000")});
    EXPECT_EQ(caption_, QStringLiteral("Депонент по сотрудникам"));
}

// The register printed from the report by employees still lists the lines
// with their sheets, under the window's filter, and sums them.
TEST_F(DeponentReport, the_register_lists_the_lines_with_their_sheets_in_roubles_and_kopecks_with_the_total)
{
    ASSERT_TRUE(Start());
    // A double surname and a full name show how the register shortens them: "Петров-Водкин К. С.".
    db_.Connection().Exec(QStringLiteral("UPDATE ZpEmp SET Fio='Петров-Водкин Кузьма Сергеевич' WHERE KeyEmp=1"));
    // Any preview left by an earlier test goes first, so that the pages read below come from this
    // print alone.
    FreeTakenPrinterPreview();
    // The platform printer is taken away for the print, and the previous one is kept to be put
    // back at the end.
    TPlatformPrinter* previousPrinter = SetPlatformPrinter(nullptr);
    CountingBox box;
    // The counting box stands in for the preview window and is a local of this test, so the
    // preview must let go of it before the test ends.
    GetPrinterPreview()->Box = &box;
    GetPrinterPreview()->ShowPreviewMode = true;
    QWidget owner;
    (*FindPayrollCommand(QStringLiteral("nDepByEmp")))(&owner);
    auto* report = owner.findChild<TRepDeponent*>();
    ASSERT_NE(report, nullptr);
    QAction* reestr = report->findChild<QAction*>(QStringLiteral("nReestr"));
    ASSERT_NE(reestr, nullptr);
    EXPECT_EQ(reestr->text(), QStringLiteral("Реестр депонированных сумм"));
    reestr->trigger();
    PageReader pages;
    // The pages are read while the preview still holds them; it counts them from 0, the reader
    // from 1.
    for (int i = 0; i < GetPrinterPreview()->PageCount(); ++i)
        pages.Read(GetPrinterPreview()->GetPage(i), i + 1);
    EXPECT_EQ(box.opened, 1);
    report->close();
    // The box is detached first, then the preview is freed and the printer restored, so nothing
    // later can reach the local box.
    GetPrinterPreview()->Box = nullptr;
    FreeTakenPrinterPreview();
    SetPlatformPrinter(previousPrinter);

    // Sums are printed as roubles and kopecks with a dash, 1234.50 as 1234-50. The two sums also
    // serve as anchors for finding their rows.
    const PageReader::Text* first = pages.Find(QStringLiteral("1234-50"));
    const PageReader::Text* second = pages.Find(QStringLiteral("100-00"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Rebuilds a printed row from the loose texts: those on the same page whose height differs
    // from the cell's by less than 1, in the order in which they were read.
    const auto rowOf = [&](const PageReader::Text* cell) {
        QStringList row;
        for (const PageReader::Text& t : pages.texts)
            if (t.page == cell->page && qAbs(t.at.y() - cell->at.y()) < 1)
                row << t.text;
        return row;
    };
    EXPECT_EQ(rowOf(first), (QStringList{QStringLiteral("1"), QStringLiteral("Склад"), QStringLiteral("1"),
                                         QStringLiteral("Петров-Водкин К. С."), QStringLiteral("1234-50")}));
    // The subdivision of sheet 2 is not among the texts at this height, so this row has one text
    // fewer than the first.
    EXPECT_EQ(rowOf(second), (QStringList{QStringLiteral("2"), QStringLiteral("1"),
                                          QStringLiteral("Петров-Водкин К. С."), QStringLiteral("100-00")}));
    // The total of the register: 1234.50 + 100 = 1334.50.
    EXPECT_NE(pages.Find(QStringLiteral("1334-50")), nullptr);
    EXPECT_NE(pages.Find(QStringLiteral("0504414")), nullptr);
    // Dated the end of the report's period, March 2024.
    EXPECT_NE(pages.Find(QStringLiteral("31")), nullptr);
    EXPECT_NE(pages.Find(QStringLiteral("марта")), nullptr);
    EXPECT_NE(pages.Find(QStringLiteral("2024г.")), nullptr);
    // The line of 0.004 rounds to no deposit and is not on the register.
    EXPECT_EQ(pages.Find(QStringLiteral("0-00")), nullptr);
}

} // namespace
