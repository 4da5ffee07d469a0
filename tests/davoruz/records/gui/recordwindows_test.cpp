/*
 * Plays a clerk at the records windows with keys and clicks, then checks the outcome in the
 * tables, the shown cells, the printed page and the messages. A test inserts its rows first, then
 * opens a list or starts a generation, and reads the database back at the end. A modal window
 * blocks the call that opens it, so its handling has to be in place beforehand: step_ plays
 * dialogs, and ModalSteps plays the cards by object name, including a card opened from within
 * another. What such a step sees is mostly copied into locals of the test and checked once the
 * blocking call has returned.
 */
#include "davoruz/core/incarm.h"
#include "davoruz/records/gui/formchecksum.h"
#include "davoruz/records/gui/formfltmakebase.h"
#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved.h"
#include "davoruz/records/gui/gridindsved3.h"
#include "davoruz/records/gui/gridsocpay.h"
#include "davoruz/records/gui/prprotindsved.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltselect.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpfilters.h"
#include "tests/davoruz/records/gui/recordwindowsfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/docholder.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace davoruz;

// The records windows of 2026 over the real server; the cards a list opens
// are played by the ModalSteps of a test.
class RecordWindowsTest : public RecordWindowsFixture {
protected:
    // Inserts a first-quarter record (Kvart counts from 0) into pack 2 and returns its ID for
    // later lookups. Only the family is quoted; str and nak enter the statement as bare SQL
    // numbers, so they need a decimal point, as in 1234567.89.
    int Record(const QString& family, const QString& str, const QString& nak, int packType = 0, int num = 1)
    {
        // The three-text arg() fills %1 to %3 in one pass. The following calls each take the
        // lowest marker left, so packType lands in %4 and num in %5 although %5 stands first in
        // the VALUES list; swapping the two calls would swap the values.
        return Int(
            QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily, iName,"
                           " iPatronymic, StNom, BegDate, EndDate, StrSum, NakSum) VALUES (0, 2026, 0, 2, %5, %4,"
                           " %1, 'Иван', 'Иванович', '111-222-333 44', '2026-01-01', '2026-03-31', %2, %3)"
                           " RETURNING ID")
                .arg(SqlQuoteStr(family), str, nak)
                .arg(packType)
                .arg(num));
    }
    // Opens the current row's card (Ctrl+Enter) or a new one (Insert) and
    // plays it by the steps.
    static void OpenCard(TGridTools* list, ModalSteps& steps, bool add = false)
    {
        // The steps are started before the key is sent, because the card opens while the key is
        // being handled and has to find its step waiting.
        steps.Start();
        list->Grid()->setFocus();
        if (add)
            QTest::keyClick(list->Grid(), Qt::Key_Insert);
        else
            QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
        // Lets events still queued after the card has closed be handled before the test looks at
        // the list or the messages.
        QApplication::processEvents();
    }
};

// ---- the generation dialog ---------------------------------------------------------

TEST_F(RecordWindowsTest, the_generation_dialog_makes_the_quarters_pack_from_the_people_paid_at_the_clerks_place)
{
    // Three people separate the cases for the second quarter: one with a sum in month 4, one with
    // a sum in month 1 alone, and one with nothing. Just the first may get a record.
    const int paid = Person(1, QStringLiteral("Алексеев"));
    const int early = Person(2, QStringLiteral("Борисов"));
    Person(3, QStringLiteral("Вагин")); // no results at all
    Sum(paid, "18", 4, QStringLiteral("100"));
    Sum(early, "18", 1, QStringLiteral("100")); // paid in the first quarter only
    // Both people have a result dated inside the second quarter, so the result alone cannot be
    // what keeps the second one out of the pack.
    Result(1, QStringLiteral("2026-04-01"), 5);
    Result(2, QStringLiteral("2026-05-01"), 5);
    // Filled inside the step while the dialog is open and checked after the run. The starting
    // values are invalid dates and false, so a step that did not run would fail the checks below.
    QDate first;
    QDate last;
    bool placeOn = false;
    // A failed ASSERT in here leaves just the step, not the test, which goes on after
    // RunMakeIndSved returns.
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Генерация индивидуальных сведений для ПФР"));
        // "Выполнить" and the place field switched on are the generation
        // dialogs' base.
        auto* base = qobject_cast<TFormFltMakeBase*>(&dialog);
        ASSERT_EQ(base, form);
        EXPECT_EQ(base->BtnOk()->text(), QStringLiteral("Выполнить"));
        ASSERT_NE(base->FltPlace(), nullptr);
        first = form->FirstDay();
        last = form->LastDay();
        placeOn = base->FltPlace()->IsOn();
        Shot(*form, "formfltmakeis");
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    int pack = 0;
    // The quarter is passed counting from 0: 1 means April to June, which the dialog's first and
    // last day confirm.
    ASSERT_TRUE(RunMakeIndSved(2026, 1, 0, pack));
    EXPECT_EQ(first, QDate(2026, 4, 1));
    EXPECT_EQ(last, QDate(2026, 6, 30));
    EXPECT_TRUE(placeOn);
    EXPECT_EQ(pack, 2);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев"));
    // Kvart is stored with the same count from 0, and money comes back from the database with four
    // decimals, hence 1/100.0000.
    EXPECT_EQ(Field(QStringLiteral("Алексеев"), QStringLiteral("Kvart || '/' || StrSum")),
              QStringLiteral("1/100.0000"));
    // Nobody was paid in the third quarter.
    ASSERT_TRUE(RunMakeIndSved(2026, 2, 0, pack));
    // The call still returns true, since the dialog was confirmed, and -1 tells that no pack came
    // of it. That differs from closing the dialog, where the call returns false and does not touch
    // the number.
    EXPECT_EQ(pack, -1);
    // Closing the dialog makes nothing and leaves the number alone.
    step_ = [](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_F10); };
    // 77 is neither the number of the pack made above nor -1, so finding it unchanged proves that
    // the cancelled call wrote nothing into the variable.
    pack = 77;
    EXPECT_FALSE(RunMakeIndSved(2026, 1, 0, pack));
    EXPECT_EQ(pack, 77);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев"));
}

TEST_F(RecordWindowsTest, a_pass_failing_at_its_last_statement_leaves_nothing_and_keeps_the_dialog_open)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "18", 1, QStringLiteral("100"));
    Task(1, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-02"), QStringLiteral("2026-02-05"));
    Result(1, QStringLiteral("2026-02-01"), 5);
    // The trigger raises an error on any insert into IncISStag, so the pass breaks there. Rows it
    // wrote to IncIndSved earlier must go too, which the count of 0 below checks.
    Exec(QStringLiteral("CREATE FUNCTION RefuseStagRow() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'отказ'; END $$"
                        " LANGUAGE plpgsql; CREATE TRIGGER RefuseStagRow BEFORE INSERT ON IncISStag FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseStagRow()"));
    bool openAfterFailure = false;
    step_ = [&](QDialog& dialog) {
        // The step is called for whatever dialog opens, so an error window raised during the click
        // on the button comes here as well, while the outer call is still waiting in that click.
        // It is closed at once so the click can return.
        if (!qobject_cast<TFormFltMakeIS*>(&dialog))
            return dialog.reject(); // the error window
        // A failed pass keeps the generation dialogs' base open.
        auto* base = qobject_cast<TFormFltMakeBase*>(&dialog);
        ASSERT_NE(base, nullptr);
        QTest::mouseClick(base->BtnOk(), Qt::LeftButton);
        // Has to be read before reject(), which hides the dialog whether or not the pass failed.
        openAfterFailure = base->isVisible();
        dialog.reject();
    };
    int pack = 0;
    EXPECT_FALSE(RunMakeIndSved(2026, 0, 0, pack));
    EXPECT_TRUE(openAfterFailure);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved")), 0);
    // Either way of showing the error counts: a second window after the generation dialog in
    // opened_, or a recorded message.
    EXPECT_TRUE(opened_.size() > 1 || !dialogs_.MessageTexts().isEmpty()) << "the failure is shown";
}

// ---- the records list --------------------------------------------------------------

TEST_F(RecordWindowsTest, the_list_shows_the_years_records_and_changes_the_pack_kind_of_the_selected_ones)
{
    // The rows differ in pack kind (0, 1, 0), so that marking the first and third leaves one row
    // of another kind to stay as it is. The record of 2025 added below must not be among the three
    // shown.
    Record(QStringLiteral("Андреев"), QStringLiteral("1234567.89"), QStringLiteral("0"), 0, 1);
    Record(QStringLiteral("Борисов"), QStringLiteral("10"), QStringLiteral("1"), 1, 2);
    Record(QStringLiteral("Васильев"), QStringLiteral("10"), QStringLiteral("1"), 0, 3);
    Exec(QStringLiteral("INSERT INTO IncIndSved (iYear, PackNum, Num, iFamily) VALUES (2025, 2, 1, 'Прошлогодний')"));
    auto* list = Open<TGridIndSved>();
    EXPECT_NE(qobject_cast<TGridIndSvedBase*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Индивидуальные сведения для ПФР за 2026 год"));
    ASSERT_EQ(list->GetDataSet()->RowCount(), 3);
    // CellText turns non-breaking spaces into plain ones, so the thousands are compared with
    // ordinary blanks here.
    EXPECT_EQ(CellText(list, 0, QStringLiteral("СтрахЧасть")), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("ТипПачки")), QStringLiteral("ИСХОДНАЯ"));
    EXPECT_EQ(CellText(list, 1, QStringLiteral("ТипПачки")), QStringLiteral("КОРРЕКТИРУЮЩАЯ"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("НачПериода")), QStringLiteral("01.01.2026"));
    Shot(*list, "gridindsved");

    // The clerk marks the first and the third and makes them "ДРУГАЯ".
    GoToRow(list, 2);
    list->Grid()->SetCurrentRowMarked(true);
    GoToRow(list, 0);
    list->Grid()->SetCurrentRowMarked(true);
    int shownKind = -1;
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormISChg*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Изменение выделенных"));
        // Read before the key changes it: the dialog starts from 0, the kind both marked records
        // have.
        shownKind = form->PackType();
        form->EPackType()->setFocus();
        // End picks the last entry of the combo box, "ДРУГАЯ", which is stored as 2.
        QTest::keyClick(form->EPackType(), Qt::Key_End);
        Shot(*form, "formischg");
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    Run(list, "nChgSel");
    EXPECT_EQ(shownKind, 0);
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty()) << dialogs_.MessageTexts().join(u'|').toStdString();
    // The unmarked "Борисов" keeps its kind 1, while both marked records go from 0 to 2.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || PackType, ',' ORDER BY Num) FROM IncIndSved"
                                    " WHERE iYear=2026")),
              QStringLiteral("Андреев2,Борисов1,Васильев2"));
    // The shown cell is checked as well as the table, so the list must have refreshed itself after
    // the change without being reopened by the test.
    EXPECT_EQ(CellText(list, 2, QStringLiteral("ТипПачки")), QStringLiteral("ДРУГАЯ"));
}

TEST_F(RecordWindowsTest, the_contribution_check_corrects_the_funded_parts_and_says_so)
{
    Record(QStringLiteral("Неверный"), QStringLiteral("1000"), QStringLiteral("300"));
    Record(QStringLiteral("Нулевой"), QStringLiteral("1000"), QStringLiteral("0"), 0, 2);
    auto* list = Open<TGridIndSved>();
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormCheckSum*>(&dialog);
        ASSERT_NE(form, nullptr);
        // With 16 and 6 percent the funded part belonging to an insurance part of 1000 is 1000 * 6
        // / 16 = 375, so the stored 300 gets corrected. The second record has the same 1000 but a
        // funded part of 0, and that zero is left alone.
        Retype(form->EStrPrc(), QStringLiteral("16"));
        Retype(form->ENakPrc(), QStringLiteral("6"));
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    Run(list, "nCheckSum");
    // value(0) gives an empty string when no message was recorded, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Проверка страховых взносов произведена."));
    EXPECT_EQ(Field(QStringLiteral("Неверный"), QStringLiteral("NakSum")), QStringLiteral("375.0000"));
    EXPECT_EQ(Field(QStringLiteral("Нулевой"), QStringLiteral("NakSum")), QStringLiteral("0.0000"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("НакопЧасть")), QStringLiteral("375,00"));
}

TEST_F(RecordWindowsTest, the_year_cannot_be_switched_off_and_quarter_one_takes_records_without_a_period)
{
    Record(QStringLiteral("Первый"), QStringLiteral("1"), QStringLiteral("0"));
    // A NULL Kvart is the record without a period, and 1 is the second quarter because the column
    // counts from 0. Together with the record above, the three cover quarter one, no quarter and
    // quarter two.
    Exec(QStringLiteral("INSERT INTO IncIndSved (iYear, Kvart, PackNum, Num, iFamily) VALUES (2026, NULL, 3, 1,"
                        " 'Старый'), (2026, 1, 4, 1, 'Второй')"));
    auto* list = Open<TGridIndSved>();
    EXPECT_EQ(list->GetDataSet()->RowCount(), 3);
    // The filter takes the quarter counting from 1, unlike the column: 1 here matches Kvart 0, and
    // also NULL, as the two surnames below show.
    list->FltQuarter()->SetBoundValue(0, 1);
    list->FltQuarter()->SetIsOn(true);
    list->Reopen();
    QStringList shown;
    for (int row = 0; row < list->GetDataSet()->RowCount(); ++row)
        shown << CellText(list, row, QStringLiteral("Фамилия"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Первый"), QStringLiteral("Старый")}));

    // The clerk has switched the year off and applies the filter.
    list->FltYear()->SetIsOn(false);
    bool stayedOpen = false;
    // F2 tries to apply the filter and is refused because the year is required. Visibility is
    // noted before reject(), which closes the dialog and makes ExecFltDialog return false.
    step_ = [&](QDialog& dialog) {
        QTest::keyClick(&dialog, Qt::Key_F2);
        stayedOpen = dialog.isVisible();
        dialog.reject();
    };
    bool changed = false;
    EXPECT_FALSE(ExecFltDialog(list->GetFilter(), changed));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Обязательный ввод")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

// ---- the record card and its insurance periods -----------------------------------------

TEST_F(RecordWindowsTest, the_card_saves_what_the_clerk_types_and_its_page_proposes_and_checks_periods)
{
    const int id = Record(QStringLiteral("Андреев"), QStringLiteral("10"), QStringLiteral("1"));
    // This period ends on 15.03 inside a record running to 31.03, which leaves a gap for the page
    // to propose: the new period starts the day after, 16.03, and ends with the record.
    Exec(QStringLiteral("INSERT INTO IncISStag (HdrCode, BegDate, EndDate) VALUES (%1, '2026-01-01', '2026-03-15')")
             .arg(id));
    auto* list = Open<TGridIndSved>();
    QStringList proposed;
    ModalSteps steps;
    // The second step runs inside this one: Insert on the page opens the period card, which is
    // played to its end before keyClick returns. Only then does F2 save the record card.
    steps.Then(QStringLiteral("FormIndSved"), [&](QWidget* w) {
        // The record card is one of the records' cards.
        EXPECT_NE(qobject_cast<TFormIndSvedCard*>(w), nullptr);
        auto* card = qobject_cast<TFormIndSved*>(w);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->Edit(QStringLiteral("iFamily"))->text(), QStringLiteral("Андреев"));
        EXPECT_EQ(card->EPackType()->currentText(), QStringLiteral("ИСХОДНАЯ"));
        // The quote, the backslash, the semicolon and the double dash all mean something in SQL
        // text, so reading the same string back shows that the name was stored literally.
        Retype(card->Edit(QStringLiteral("iFamily")), QStringLiteral("О'Нил \\ Фамилия; --"));
        QTest::keyClick(card->Edit(QStringLiteral("iFamily")), Qt::Key_Tab);
        auto* page = card->findChild<TGridISStag*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetDataSet()->RowCount(), 1);
        Shot(*card, "formindsved");
        page->Grid()->setFocus();
        QTest::keyClick(page->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        QTest::keyClick(card, Qt::Key_F2);
    });
    steps.Then(QStringLiteral("FormISStag"), [&](QWidget* w) {
        auto* period = qobject_cast<TFormISStag*>(w);
        ASSERT_NE(period, nullptr);
        proposed << period->EBegDate()->text() << period->EEndDate()->text();
        // Without an end, then with the end before the begin, then one day.
        Retype(period->EEndDate(), QString());
        // A refused save leaves the period card open, and the step goes on typing into the same
        // window. The three tries are an empty end, 15.03 before the begin of 16.03, and 16.03
        // equal to it.
        QTest::keyClick(period, Qt::Key_F2);
        Retype(period->EEndDate(), QStringLiteral("15.03.2026"));
        QTest::keyClick(period, Qt::Key_F2);
        Retype(period->EEndDate(), QStringLiteral("16.03.2026"));
        period->ECodUsl()->setFocus();
        period->ECodUsl()->setCurrentIndex(1);
        Shot(*period, "formisstag");
        QTest::keyClick(period, Qt::Key_F2);
    });
    OpenCard(list, steps);
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(proposed, (QStringList{QStringLiteral("16.03.2026"), QStringLiteral("31.03.2026")}));
    // The whole list is compared, so the third save must have added no message: a period that
    // begins and ends on the same day is accepted.
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Не задана дата окончания"),
                                                    QStringLiteral("Дата начала должна быть меньше даты окончания")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncIndSved WHERE ID=%1").arg(id)),
              QStringLiteral("О'Нил \\ Фамилия; --"));
    // The first period has no CodUsl, so its text would end in the joining blank; trim removes it
    // and gives 01.01-15.03. The second carries ДЕТИ, the entry at index 1 of the combo box.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(trim(to_char(BegDate, 'DD.MM') || '-' || to_char(EndDate,"
                                    " 'DD.MM') || ' ' || COALESCE(CodUsl, '')), ', ' ORDER BY BegDate) FROM IncISStag"
                                    " WHERE HdrCode=%1")
                         .arg(id)),
              QStringLiteral("01.01-15.03, 16.03-16.03 ДЕТИ"));
}

TEST_F(RecordWindowsTest, a_record_another_clerk_holds_opens_for_viewing_and_names_him)
{
    const int id = Record(QStringLiteral("Андреев"), QStringLiteral("10"), QStringLiteral("1"));
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    // The lock names the table and the record's ID as text. It is taken before the card opens, and
    // the holder lives until the end of the test, so the card meets it and comes up in view mode.
    holder.Lock(QStringLiteral("IncIndSved"), QString::number(id), QStringLiteral("БУХ2"),
                QStringLiteral("Индивидуальные сведения для ПФР"));
    auto* list = Open<TGridIndSved>();
    int mode = 0;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSved"), [&](QWidget* w) {
        mode = qobject_cast<TFormIndSved*>(w)->Mode();
        QTest::keyClick(w, Qt::Key_F10);
    });
    OpenCard(list, steps);
    EXPECT_EQ(mode, kOpView);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

// ---- social payments ------------------------------------------------------------------------

TEST_F(RecordWindowsTest, social_payments_show_their_kind_and_month_and_a_new_one_is_saved_as_typed)
{
    // Type 3 has a name and type 0 shows as an empty cell. Both rows are of 2012 although the
    // fixture works in 2026, so the list has to show payments of another year too.
    Exec(QStringLiteral(
        "INSERT INTO IncPay (RegDate, RepMY, PayType, PaySum, Comm) VALUES"
        " ('2012-04-10', '2012-03-01', 3, 1234567.89, 'Доп'), ('2012-04-11', '2012-03-01', 0, 1, 'Без')"));
    auto* list = Open<TGridSocPay>();
    ASSERT_EQ(list->GetDataSet()->RowCount(), 2);
    EXPECT_EQ(CellText(list, 0, QStringLiteral("ВидПлатежа")), QStringLiteral("Страховые взносы по доп.тарифу"));
    EXPECT_EQ(CellText(list, 1, QStringLiteral("ВидПлатежа")), QString());
    EXPECT_EQ(CellText(list, 0, QStringLiteral("ОтчПериод")), QStringLiteral("Март2012"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Сумма")), QStringLiteral("1 234 567,89"));
    Shot(*list, "gridsocpay");
    ModalSteps steps;
    steps.Then(QStringLiteral("FormSocPay"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormSocPay*>(w);
        ASSERT_NE(card, nullptr);
        Retype(card->ERegDate(), QStringLiteral("15.05.2026"));
        card->ERepMY()->MonthEdit()->setFocus();
        // Index 4 is April here, saved as 2026-04-01, so one entry stands before January in this
        // list. The month box of the statement's line card counts differently: there January is
        // index 0.
        card->ERepMY()->MonthEdit()->setCurrentIndex(4);
        Retype(card->ERepMY()->YearEdit(), QStringLiteral("2026"));
        Retype(card->EPaySum(), QStringLiteral("1500,50"));
        card->EPayType()->setFocus();
        // The position in the combo box is not the stored value: index 1 is saved as PayType 2.
        card->EPayType()->setCurrentIndex(1);
        Retype(card->EComm(), QStringLiteral("Платёж 'май' \\ ; --"));
        QTest::keyClick(card->EComm(), Qt::Key_Tab);
        Shot(*card, "formsocpay");
        QTest::keyClick(card, Qt::Key_F2);
    });
    OpenCard(list, steps, true);
    EXPECT_TRUE(steps.Finished());
    // The registration date picks out the new payment, as the two inserted rows are of 2012. The
    // reporting month is stored as its first day, and the typed 1500,50 comes back as 1500.5000.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RegDate || '/' || RepMY || '/' || PayType || '/' || PaySum || '/' || Comm"
                                    " FROM IncPay WHERE RegDate='2026-05-15'")),
              QStringLiteral("2026-05-15/2026-04-01/2/1500.5000/Платёж 'май' \\ ; --"));
}

// ---- the pack protocol ------------------------------------------------------------------------

class ProtocolTest : public RecordWindowsTest {
protected:
    // As a member it is set before SetUp runs and released after TearDown, so the whole test sees
    // 20 June 2026. The printed date and the workers' ages depend on it.
    FixedToday today_{TDateTime::FromQDate(QDate(2026, 6, 20))};
};

TEST_F(ProtocolTest, the_protocol_prints_the_packs_figures_on_one_page)
{
    // The first card is complete, while the second lacks the birth date and the document data, and
    // its record below also lacks the insurance number. Each "missing" line of the protocol should
    // therefore count one person and name "Борисов".
    const int card = Int(QStringLiteral("INSERT INTO IncCards (iYear, iFamily, BirthDay, RefCode, DocNum, City) VALUES"
                                        " (2026, 'Андреев', '1980-06-21', 21, '123', 'Казань') RETURNING CardKey"));
    const int noBirth = Int(QStringLiteral("INSERT INTO IncCards (iYear, iFamily) VALUES (2026, 'Борисов')"
                                           " RETURNING CardKey"));
    Exec(
        QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily, StNom, StrSum,"
                       " NakSum) VALUES (%1, 2026, 0, 2, 1, 0, 'Андреев', '111', 1234567.89, 375),"
                       " (%2, 2026, 0, 2, 2, 0, 'Борисов', NULL, 0, 0)")
            .arg(card)
            .arg(noBirth));
    // The quarter is given as printed, from 1, while the records carry Kvart 0. In RunMakeIndSved
    // the same argument of 1 stood for April to June.
    ASSERT_TRUE(ShowIndSvedProtocol(2026, 1, 0, 2));
    ASSERT_EQ(previews_.size(), 1);
    EXPECT_EQ(previews_.first().Count(), 1);
    const QString page = FirstPageText();
    // The page text is its pieces joined by "|", so a label and its value are matched together.
    // The age is 45 because the birthday of 21 June 1980 falls one day after the fixed date; a day
    // later it would be 46.
    for (const QString& text :
         {QStringLiteral("20/06/2026  за 2026 г. 1  кв."), QStringLiteral("RUZ|Все"), QStringLiteral("№ пачки|2"),
          QStringLiteral("Страховая часть|1 234 567,89"), QStringLiteral("Накопительная часть|375,00"),
          QStringLiteral("Возраст работников минимальный|45   21/06/1980 Андреев"),
          QStringLiteral("Карточек без даты рождения|1  Борисов"),
          QStringLiteral("Количество пустых страховых номеров|1  Борисов"),
          QStringLiteral("Карточек без паспортных данных|1  Борисов"),
          QStringLiteral("В корректирующую пачку помещены |0")})
        EXPECT_TRUE(page.contains(text)) << text.toStdString() << "\n" << page.toStdString();
    ShotFirstPage("prprotindsved");
}

// ---- the yearly statement ---------------------------------------------------------------------

TEST_F(RecordWindowsTest, the_statement_dialog_leaves_out_people_without_contributions_unless_told_to_include_all)
{
    // The first person has sums under three codes in month 2, the second just one under "01" in
    // month 3. Both have results in the year, so the difference between them lies in the sums.
    const int paid = Person(1, QStringLiteral("Платящий"));
    const int unpaid = Person(2, QStringLiteral("Неплатящий"));
    Sum(paid, "18", 2, QStringLiteral("120"));
    Sum(paid, "08", 2, QStringLiteral("1000"));
    Sum(paid, "01", 2, QStringLiteral("1500"));
    Sum(unpaid, "01", 3, QStringLiteral("700"));
    Result(1, QStringLiteral("2026-02-01"), 5);
    Result(2, QStringLiteral("2026-03-01"), 5);
    // The step captures this by reference, so the same step_ serves both runs: the first leaves
    // the dialog's filter as proposed, and the second sets it to "Да" after the flag is switched
    // below.
    bool include = false;
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS*>(&dialog);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Генерация СЗВ-6-3"));
        ASSERT_NE(form->FltCertified(), nullptr);
        EXPECT_EQ(form->FirstDay(), QDate(2026, 1, 1));
        EXPECT_EQ(form->LastDay(), QDate(2026, 12, 31));
        if (include)
            form->FltCertified()->SetRowText(0, QStringLiteral("Да"));
        Shot(*form, "formfltmakeis3");
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    int pack = 0;
    ASSERT_TRUE(RunMakeIndSved3(2026, 0, pack));
    EXPECT_EQ(pack, 2);
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved3")), QStringLiteral("2/1 Платящий"));
    // With the filter left as proposed, the statement holds a line for month 2 alone, the one
    // month with sums.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iMonth::text, ',') FROM IncIndSvedLst3")), QStringLiteral("2"));
    include = true;
    ASSERT_TRUE(RunMakeIndSved3(2026, 0, pack));
    EXPECT_EQ(pack, 3);
    // The second run adds pack 3 and leaves pack 2 in place. Numbering starts again at 1 in the
    // new pack and follows the surnames, so "Неплатящий" comes before "Платящий".
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved3")), QStringLiteral("2/1 Платящий, 3/1 Неплатящий, 3/2 Платящий"));
    // Counts the lines of each statement in pack 3 and joins the distinct counts. A single "12"
    // means that the counts agree, one line per month; a statement with fewer lines would add a
    // second number.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT n::text, ',') FROM (SELECT COUNT(*) n FROM"
                                    " IncIndSvedLst3 l JOIN IncIndSved3 h ON h.ID=l.HdrCode WHERE h.PackNum=3"
                                    " GROUP BY l.HdrCode) x")),
              QStringLiteral("12"));
}

TEST_F(RecordWindowsTest, the_statements_month_card_refuses_a_month_twice_and_a_line_without_sums)
{
    // The header's totals of 100 and 90 equal its single January line, so a later change in them
    // can be traced to the line added by the test.
    const int hdr = Int(QStringLiteral("INSERT INTO IncIndSved3 (iYear, PackNum, Num, PackType, iFamily, iName,"
                                       " BegDate, EndDate, AllSum, StrSum) VALUES (2026, 2, 1, 0, 'Андреев', 'Иван',"
                                       " '2026-01-01', '2026-12-31', 100, 90) RETURNING ID"));
    Exec(QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth, AllSum, StrSum) VALUES (%1, 1, 100, 90)")
             .arg(hdr));
    auto* list = Open<TGridIndSved3>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Индивидуальные сведения СЗВ-6-3 за 2026 год"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Выплаты")), QStringLiteral("100,00"));
    QString totalShown;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSved3"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormIndSved3*>(w);
        ASSERT_NE(card, nullptr);
        auto* page = card->findChild<TGridIndLst3*>();
        ASSERT_NE(page, nullptr);
        page->Grid()->setFocus();
        QTest::keyClick(page->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        // By now the month card has been played and saved inside the Insert key, but this card has
        // not been saved yet. The text is taken straight from the editor, so its thousands
        // separator stays a non-breaking space, unlike in CellText.
        totalShown = card->Edit(QStringLiteral("AllSum"))->text();
        Shot(*card, "formindsved3");
        QTest::keyClick(card, Qt::Key_F2);
        // If the save was refused, the card is closed here after noting the failure; left open, it
        // would keep the call that opened it waiting.
        if (card->isVisible()) {
            ADD_FAILURE() << "the card stays open: " << dialogs_.MessageTexts().join(u'|').toStdString();
            card->reject();
        }
    });
    steps.Then(QStringLiteral("FormIndLst3"), [&](QWidget* w) {
        auto* month = qobject_cast<TFormIndLst3*>(w);
        ASSERT_NE(month, nullptr);
        // The new line proposes January, which the statement has.
        EXPECT_EQ(month->EMonth()->currentText(), QStringLiteral("Январь"));
        Retype(month->EAllSum(), QStringLiteral("50"));
        // The first save is refused because January is taken, whatever the sum. The next one, with
        // a free month, is refused for its two zero sums, and the third goes through, which gives
        // the two messages in this order.
        QTest::keyClick(month, Qt::Key_F2);
        month->EMonth()->setFocus();
        // Index 2 is March, since January is index 0 here; the line is saved with iMonth 3.
        month->EMonth()->setCurrentIndex(2);
        Retype(month->EAllSum(), QStringLiteral("0"));
        Retype(month->EStrSum(), QStringLiteral("0"));
        QTest::keyClick(month, Qt::Key_F2);
        Retype(month->EAllSum(), QStringLiteral("1000,50"));
        Retype(month->EStrSum(), QStringLiteral("900"));
        Shot(*month, "formindlst3");
        QTest::keyClick(month, Qt::Key_F2);
    });
    OpenCard(list, steps);
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Такой месяц уже задан"), QStringLiteral("Не заданы суммы")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || AllSum, ',' ORDER BY iMonth) FROM"
                                    " IncIndSvedLst3")),
              QStringLiteral("1:100.0000,3:1000.5000"));
    // The header was saved with the recalculated totals: 100 + 1000.50 = 1100.50 and 90 + 900 =
    // 990.
    EXPECT_EQ(
        Field(QStringLiteral("Андреев"), QStringLiteral("AllSum || '/' || StrSum"), QStringLiteral("IncIndSved3")),
        QStringLiteral("1100.5000/990.0000"));
    // The card's totals follow the new line at once (editors show money
    // without thousands apart, so that it can be typed over).
    EXPECT_EQ(totalShown, QStringLiteral("1\u00A0100,50"));
}

} // namespace
