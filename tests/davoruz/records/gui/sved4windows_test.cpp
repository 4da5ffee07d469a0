/*
 * Drives the СЗВ-6-4 windows with key presses and mouse clicks over a database, and checks both
 * the text shown and the rows left in IncIndSved4 and IncIndSvedLst4. A test writes its rows
 * first, then says through step_ or a ModalSteps queue what to do in the next modal window, and
 * after that triggers the action that opens it, because a modal call returns once its window is
 * closed. Quarters are stored counted from zero, so Kvart 2 means July to September, while the
 * protocol functions take 3 for the same quarter.
 */
#include "davoruz/records/gui/formchecksum.h"
#include "davoruz/records/gui/formfltmakeis.h"
#include "davoruz/records/gui/gridindsved4.h"
#include "davoruz/records/gui/gridispac4.h"
#include "davoruz/records/gui/prprotindsved.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/records/gui/recordwindowsfixture.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/docholder.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

using namespace davoruz;

// The windows of the later quarterly records of 2026 (third quarter); the
// cards a list opens are played by ModalSteps.
class Sved4WindowsTest : public RecordWindowsFixture {
protected:
    // A record of pack 2 of the quarter: its key.
    int Record(const QString& family, int num, const QString& allSum = QStringLiteral("1234567.89"))
    {
        // The arguments fill the markers by number, not by place in the text, so the family goes
        // to %1 although %2 stands before it. The amount is spliced in as a bare number and has to
        // be valid SQL. BaseSum 10000.05 with StrSum 1400 and NakSum 500 is what the percentage
        // tests below calculate from.
        return Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily,"
                                  " iName, iPatronymic, StNom, BegDate, EndDate, AllSum, BaseSum, StrSum, NakSum)"
                                  " VALUES (0, 2026, 2, 2, %2, 0, %1, 'Иван', 'Иванович', '111-222-333 44',"
                                  " '2026-07-01', '2026-09-30', %3, 10000.05, 1400, 500) RETURNING ID")
                       .arg(SqlQuoteStr(family))
                       .arg(num)
                       .arg(allSum));
    }
    // The month is the calendar number, 7 for July, and hdr is the ID that Record returned.
    // Amounts are passed as text so that 1234567.89 reaches the server digit for digit, without a
    // detour through floating point.
    void Line(int hdr, int month, const char* all, const char* base, const char* prev = "0")
    {
        Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum) VALUES"
                            " (%1, %2, %3, %4, %5)")
                 .arg(hdr)
                 .arg(month)
                 .arg(QString::fromLatin1(all), QString::fromLatin1(base), QString::fromLatin1(prev)));
    }
    QString Records()
    {
        // Gives one string for the whole table, such as "Андреев:0:1400.0000:500.0000", ordered by
        // Num so that it can be compared exactly. A NULL in one of the joined columns would make
        // that record's text NULL, and string_agg would leave the record out.
        return Scalar(QStringLiteral("SELECT string_agg(iFamily || ':' || PackType || ':' || StrSum || ':' || NakSum,"
                                     " ',' ORDER BY Num) FROM IncIndSved4"));
    }
};

// ---- the generation dialog ---------------------------------------------------------

TEST_F(Sved4WindowsTest, the_dialog_writes_the_quarters_records_with_month_lines_and_a_failed_run_leaves_nothing)
{
    // The rows under 01 and 08 come back below as the month line's AllSum 1000 and BaseSum 900.
    // The row under 18 is what the next test leaves out to provoke the refusal, so generation
    // needs it here.
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "01", 7, QStringLiteral("1000"));
    Sum(card, "08", 7, QStringLiteral("900"));
    Sum(card, "18", 7, QStringLiteral("198"));
    Result(1, QStringLiteral("2026-07-01"), 5);
    QString title;
    bool certified = false;
    // Runs while RunMakeIndSved4 is still waiting for the dialog. An ASSERT in here leaves just
    // the lambda, not the test, which is why the title and the certified flag are carried out in
    // variables and checked after the call.
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS4*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        title = form->windowTitle();
        certified = form->FltCertified() != nullptr;
        // Quarter 2 counts from zero, so the period runs from 1 July to 30 September.
        EXPECT_EQ(form->FirstDay(), QDate(2026, 7, 1));
        EXPECT_EQ(form->LastDay(), QDate(2026, 9, 30));
        Shot(*form, "formfltmakeis4");
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    // Filled by the call: the generated pack is numbered 2, and that number comes back through the
    // reference.
    int pack = 0;
    ASSERT_TRUE(RunMakeIndSved4(2026, 2, 0, pack));
    EXPECT_EQ(title, QStringLiteral("Генерация индивидуальных сведений для ПФР СЗВ-6-4"));
    EXPECT_TRUE(certified);
    EXPECT_EQ(pack, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || AllSum || ':' || BaseSum, ',') FROM"
                                    " IncIndSvedLst4")),
              QStringLiteral("7:1000.0000:900.0000"));

    // The second run fails at its month lines, the last thing it writes.
    Exec(QStringLiteral("CREATE FUNCTION RefuseLine4() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'отказ'; END $$"
                        " LANGUAGE plpgsql; CREATE TRIGGER RefuseLine4 BEFORE INSERT ON IncIndSvedLst4 FOR EACH ROW"
                        " EXECUTE FUNCTION RefuseLine4()"));
    // Starts as false, so the expectation below also fails if the step never reaches the
    // generation dialog.
    bool openAfterFailure = false;
    // Forgets the windows of the first run, so that the size checked below counts the second run
    // alone.
    opened_.clear();
    // Plays two kinds of window. The generation dialog is confirmed and then rejected by hand,
    // because after a failure it stays open and the call would not return otherwise. A window of
    // another type is simply closed.
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS4*>(&dialog);
        if (!form)
            return dialog.reject(); // the error window
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        openAfterFailure = form->isVisible();
        dialog.reject();
    };
    // 77 is a marker that differs from both 0 and the real pack number 2. If it is still there
    // afterwards, the failed run did not touch the caller's variable.
    pack = 77;
    EXPECT_FALSE(RunMakeIndSved4(2026, 2, 0, pack));
    EXPECT_EQ(pack, 77) << "never told that nothing was found";
    EXPECT_TRUE(openAfterFailure);
    // The failure may appear as a window of its own, which makes a second entry in opened_ after
    // the generation dialog, or as a message. Either one satisfies the check.
    EXPECT_TRUE(opened_.size() > 1 || !dialogs_.MessageTexts().isEmpty()) << "the failure is shown";
    // The one record left is from the first run. The record the second run wrote before its month
    // line was refused has to be rolled back with it.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved4")), 1);
}

// A person with a base but no contributions would be filed with 0,00: the
// clerk is told whom it concerns, the dialog stays open, nothing is written.
TEST_F(Sved4WindowsTest, the_dialog_refuses_a_base_without_contributions_and_names_the_person)
{
    // The same person and sums as in the test above, but without the row under 18, so a base of
    // 900 stands with no contributions.
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "01", 7, QStringLiteral("1000"));
    Sum(card, "08", 7, QStringLiteral("900"));
    Result(1, QStringLiteral("2026-07-01"), 5);
    bool stayedOpen = false;
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS4*>(&dialog);
        if (!form)
            return dialog.reject();
        // The refusal comes during this click, so the visibility read next already tells whether
        // the dialog stayed. It must then be rejected, or RunMakeIndSved4 would go on waiting.
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        stayedOpen = form->isVisible();
        dialog.reject();
    };
    int pack = 77;
    EXPECT_FALSE(RunMakeIndSved4(2026, 2, 0, pack));
    EXPECT_TRUE(stayedOpen);
    const QString said = dialogs_.MessageTexts().join(u'|');
    // The message has to give the full name, the card number and the base written with a decimal
    // comma.
    EXPECT_TRUE(said.contains(QStringLiteral("Алексеев Иван Иванович (карточка № 1): база 900,00")))
        << said.toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved4")), 0);
}

// ---- the records list --------------------------------------------------------------

TEST_F(Sved4WindowsTest, the_list_shows_the_quarters_sums_and_changes_the_current_record_alone_when_none_is_marked)
{
    // Андреев keeps the default 1234567.89, which is long enough to show the grouping of
    // thousands. The other two get 10, as their amounts are not looked at.
    Record(QStringLiteral("Андреев"), 1);
    Record(QStringLiteral("Борисов"), 2, QStringLiteral("10"));
    Record(QStringLiteral("Васильев"), 3, QStringLiteral("10"));
    auto* list = Open<TGridIndSved4>();
    ASSERT_NE(qobject_cast<TGridIndSved4*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Индивидуальные сведения для ПФР СЗВ-6-4 за 2026 год"));
    ASSERT_EQ(list->GetDataSet()->RowCount(), 3);
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Выплаты кв")), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("База кв для нач.взносов")), QStringLiteral("10 000,05"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("КонПериода")), QStringLiteral("30.09.2026"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("ТипПачки")), QStringLiteral("ИСХОДНАЯ"));
    Shot(*list, "gridindsved4");

    // Rows count from zero, so this makes Борисов current. Nothing is marked, and the command then
    // has to fall back on the current row.
    GoToRow(list, 1);
    step_ = [](QDialog& dialog) {
        auto* form = qobject_cast<TFormISChg*>(&dialog);
        ASSERT_NE(form, nullptr);
        form->EPackType()->setFocus();
        // End jumps to the last kind in the box, which is stored as PackType 2 and shown as
        // ДРУГАЯ.
        QTest::keyClick(form->EPackType(), Qt::Key_End);
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    Run(list, "nChgSel");
    // Борисов alone goes from 0 to 2; his neighbours on both sides keep their kind, and the sums
    // of the three stay as they were.
    EXPECT_EQ(Records(), QStringLiteral("Андреев:0:1400.0000:500.0000,Борисов:2:1400.0000:500.0000,"
                                        "Васильев:0:1400.0000:500.0000"));
    EXPECT_EQ(CellText(list, 1, QStringLiteral("ТипПачки")), QStringLiteral("ДРУГАЯ"));

    // "Отрицательные суммы" keeps the records with a negative month line.
    Line(Int(QStringLiteral("SELECT ID FROM IncIndSved4 WHERE iFamily='Васильев'")), 8, "100", "-1");
    // The line just added has AllSum 100 and BaseSum -1, so a negative base is enough for the
    // record to be kept. The other two records have no month lines and drop out.
    list->FltNegative()->SetIsOn(true);
    list->FltNegative()->SetRowText(0, QStringLiteral("Да"));
    // Comes after both filter settings, so that the rows are read again with the filter on and
    // answered "Да".
    list->Reopen();
    ASSERT_EQ(list->GetDataSet()->RowCount(), 1);
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Фамилия")), QStringLiteral("Васильев"));
}

// Two utilities are covered. TBItem1 opens TFormCheckSumNull and asks here for the insurance
// percentage; nCheckSum opens TFormCheckSum, where both percentages are typed.
TEST_F(Sved4WindowsTest, the_utilities_work_out_the_insurance_and_funded_parts_and_refuse_a_zero_insurance_percentage)
{
    Record(QStringLiteral("Андреев"), 1);
    auto* list = Open<TGridIndSved4>();
    step_ = [](QDialog& dialog) {
        auto* form = qobject_cast<TFormCheckSumNull*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        Retype(form->EStrPrc(), QStringLiteral("14"));
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    Run(list, "TBItem1");
    // 14 percent of the base 10000.05 is 1400.007, rounded to 1400.01. The funded part stays at
    // 500, since this utility was given no percentage for it.
    EXPECT_EQ(Records(), QStringLiteral("Андреев:0:1400.0100:500.0000"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("СтрахЧасть")), QStringLiteral("1 400,01"));

    // Puts the insurance part back to 1400 directly in the table, so that the second utility
    // starts from known sums.
    Exec(QStringLiteral("UPDATE IncIndSved4 SET StrSum=1400"));
    // Builds a step for one insurance percentage. The pointer and the flag are captured by value
    // because the step runs after percents has returned; the text itself is a string literal and
    // outlives the step.
    const auto percents = [](const char* str, bool stayedOpen) {
        return [=](QDialog& dialog) {
            auto* form = qobject_cast<TFormCheckSum*>(&dialog);
            ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
            Retype(form->ENakPrc(), QStringLiteral("6"));
            Retype(form->EStrPrc(), QString::fromLatin1(str));
            QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
            EXPECT_EQ(form->isVisible(), stayedOpen) << str;
            // A refused dialog is still open and has to be closed, or Run would not return. An
            // accepted one is already hidden and needs nothing.
            if (form->isVisible())
                form->reject();
        };
    };
    // The funded 6 is valid, so the zero insurance percentage alone causes the refusal, and the
    // sums must stay 1400 and 500.
    step_ = percents("0", true);
    Run(list, "nCheckSum");
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Введите проценты страховой части.")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Records(), QStringLiteral("Андреев:0:1400.0000:500.0000"));
    step_ = percents("14", false);
    Run(list, "nCheckSum");
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Проверка страховых взносов произведена."));
    // 6 percent of 10000.05 is 600.003, so the funded part goes from 500 to 600.00. 14 percent
    // gives 1400.01, yet the stored 1400 is expected to stay.
    EXPECT_EQ(Records(), QStringLiteral("Андреев:0:1400.0000:600.0000"));
}

// ---- the record card and its month lines -----------------------------------------

TEST_F(Sved4WindowsTest, the_card_has_both_pages_and_its_month_card_refuses_a_taken_month_and_a_line_without_sums)
{
    const int id = Record(QStringLiteral("Андреев"), 1);
    // July is given to the record in advance, so that the month card below has a taken month to
    // run into.
    Line(id, 7, "100", "90");
    auto* list = Open<TGridIndSved4>();
    QStringList tabs;
    // The queue names the windows in the order they open. The month card opens from inside the
    // first step, so the second step is played while the record card is still up.
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSved4"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormIndSved4*>(w);
        ASSERT_NE(card, nullptr);
        for (int i = 0; i < card->Pages()->count(); ++i)
            tabs << card->Pages()->tabText(i);
        EXPECT_EQ(card->Edit(QStringLiteral("AllSum"))->text(), QStringLiteral("1\u00A0234\u00A0567,89"));
        // The quote, backslash, semicolon and double dash all mean something in SQL. The name has
        // to come back from the table unchanged at the end of the test.
        Retype(card->Edit(QStringLiteral("iFamily")), QStringLiteral("О'Нил \\ Фамилия; --"));
        // Tab takes the focus out of the field before the page is switched.
        QTest::keyClick(card->Edit(QStringLiteral("iFamily")), Qt::Key_Tab);
        QTabBar* bar = card->Pages()->tabBar();
        // Tab 1 is "Записи о выплатах". The click goes to the middle of the tab's rectangle, as
        // tabs are not widgets of their own, and the page is looked up once the events of the
        // switch are handled.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(1).center());
        QApplication::processEvents();
        auto* page = card->findChild<TGridIndLst4*>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetDataSet()->RowCount(), 1);
        Shot(*card, "formindsved4");
        page->Grid()->setFocus();
        // Insert opens the month card, which the second step plays. The F2 that follows belongs to
        // the record card and saves it.
        QTest::keyClick(page->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
        QTest::keyClick(card, Qt::Key_F2);
    });
    steps.Then(QStringLiteral("FormIndLst4"), [&](QWidget* w) {
        auto* month = qobject_cast<TFormIndLst4*>(w);
        ASSERT_NE(month, nullptr);
        month->EMonth()->setFocus();
        month->EMonth()->setCurrentIndex(6); // July, which the record has
        Retype(month->EAllSum(), QStringLiteral("50"));
        // Refused because July is taken. The card stays open, so the step goes on in the same
        // window with index 7, August.
        QTest::keyClick(month, Qt::Key_F2);
        month->EMonth()->setCurrentIndex(7);
        Retype(month->EAllSum(), QStringLiteral("0"));
        Retype(month->EBaseSum(), QStringLiteral("0"));
        // A PrevSum of 5 does not count as a sum here: with AllSum and BaseSum both zero the next
        // F2 is refused too. The 5 is left in place and is stored with the accepted line.
        Retype(month->EPrevSum(), QStringLiteral("5"));
        QTest::keyClick(month, Qt::Key_F2);
        Retype(month->EAllSum(), QStringLiteral("1000,50"));
        Retype(month->EBaseSum(), QStringLiteral("900"));
        Shot(*month, "formindlst4");
        QTest::keyClick(month, Qt::Key_F2);
    });
    steps.Start();
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Записи о трудовом стаже"), QStringLiteral("Записи о выплатах")}));
    // The two messages must come in the order of the refused saves, with no third one from the
    // save that succeeds.
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Такой месяц уже задан"), QStringLiteral("Не заданы суммы")}));
    // July keeps its old sums, so the refused attempt with 50 did not overwrite it. August holds
    // 1000.50, 900 and the 5 left from the second attempt.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || AllSum || ':' || BaseSum || ':' || PrevSum, ','"
                                    " ORDER BY iMonth) FROM IncIndSvedLst4")),
              QStringLiteral("7:100.0000:90.0000:0.0000,8:1000.5000:900.0000:5.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncIndSved4 WHERE ID=%1").arg(id)),
              QStringLiteral("О'Нил \\ Фамилия; --"));
}

// A card must not insist on dates the record never had. The test clears both, changes the
// insurance number so that there is something to save, and expects F2 to close the card.
TEST_F(Sved4WindowsTest, a_record_without_dates_of_a_person_who_left_saves_from_the_card)
{
    const int id = Record(QStringLiteral("Уволенный"), 1);
    Exec(QStringLiteral("UPDATE IncIndSved4 SET BegDate=NULL, EndDate=NULL, PackType=1 WHERE ID=%1").arg(id));
    auto* list = Open<TGridIndSved4>();
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSved4"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormIndSved4*>(w);
        ASSERT_NE(card, nullptr);
        Retype(card->Edit(QStringLiteral("StNom")), QStringLiteral("222-333-444 55"));
        QTest::keyClick(card, Qt::Key_F2);
        // ADD_FAILURE records the failure without leaving the lambda, so reject is still reached
        // and a refused save cannot leave the test waiting on an open card.
        if (card->isVisible()) {
            ADD_FAILURE() << "the card stays open: " << dialogs_.MessageTexts().join(u'|').toStdString();
            card->reject();
        }
    });
    steps.Start();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(steps.Finished());
    // Joining text with NULL gives NULL, so COALESCE puts a dash in place of the empty date. The
    // dash also proves that saving did not fill the date in.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT StNom || '/' || COALESCE(BegDate::text, '-') FROM IncIndSved4")),
              QStringLiteral("222-333-444 55/-"));
}

TEST_F(Sved4WindowsTest, a_record_another_clerk_holds_opens_for_viewing_and_names_him)
{
    const int id = Record(QStringLiteral("Андреев"), 1);
    // The lock has to be in place before the card opens, since the step reads the mode as soon as
    // the card is shown. It is taken on this record's ID in the name of Петрова.
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("IncIndSved4"), QString::number(id), QStringLiteral("БУХ2"),
                QStringLiteral("Индивидуальные сведения для ПФР СЗВ-6-4"));
    auto* list = Open<TGridIndSved4>();
    int mode = 0;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSved4"), [&](QWidget* w) {
        mode = qobject_cast<TFormIndSved4*>(w)->Mode();
        // F10 leaves the card so that the modal call can return.
        QTest::keyClick(w, Qt::Key_F10);
    });
    steps.Start();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mode, kOpView);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

// ---- the pack protocol ----------------------------------------------------------------

TEST_F(Sved4WindowsTest, the_protocol_prints_each_months_figures_under_its_own_month)
{
    // PrintProtIndSved4 is given no date, so the 05/10/2026 on the printed page comes from this
    // clock. FillIndSvedProtocol gets the same date as an argument.
    const FixedToday today(TDateTime::FromQDate(QDate(2026, 10, 5)));
    const int first = Record(QStringLiteral("Андреев"), 1, QStringLiteral("100"));
    const int second = Record(QStringLiteral("Борисов"), 2, QStringLiteral("50"));
    // A record with no month lines still counts among the insured, which makes 3|3|3 below, and
    // adds nothing to the total of 100 + 50 + 0 = 150.
    Record(QStringLiteral("Без строк"), 3, QStringLiteral("0"));
    Line(first, 9, "1234567.89", "1000", "10");
    Line(second, 7, "-5", "0");
    TPrProtIndSved4 report;
    // The quarter counts from one here: 3 finds the records stored with Kvart 2.
    report.FillIndSvedProtocol(2026, 3, 0, 2, QDate(2026, 10, 5));
    QStringList lines;
    // The value is copied before the replacement, because the lines are read through a const
    // reference. No-break spaces become plain ones so that the expected texts can be typed
    // normally.
    for (const auto& [fixed, value] : report.Lines())
        lines << fixed + u'=' + QString(value).replace(QChar(0xA0), u' ');
    // The bars separate July, August and September. July has Борисов's -5, August is empty and
    // September has Андреев's line; a zero base prints as nothing, hence "||1 000,00". Борисов is
    // in both lists of names, as -5 is negative and also less than his base of 0.
    for (const QString& line :
         {QStringLiteral("Выплаты всего=150,00"), QStringLiteral("Месяцы квартала=Июль|Август|Сентябрь"),
          QStringLiteral("Кол-во застрахованных по месяцам=3|3|3"),
          QStringLiteral("Начислено по месяцам=-5,00||1 234 567,89"), QStringLiteral("База по месяцам=||1 000,00"),
          QStringLiteral("Превышение по месяцам=||10,00"), QStringLiteral("ФИО с отрицательными выплатами=Борисов"),
          QStringLiteral("ФИО с выплатами за месяц меньше облагаемой=Борисов")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join(u'\n').toStdString();

    ASSERT_TRUE(PrintProtIndSved4(2026, 3, 0, 2));
    ASSERT_EQ(previews_.size(), 1);
    EXPECT_EQ(previews_.first().Count(), 1);
    const QString page = FirstPageText();
    EXPECT_TRUE(page.contains(QStringLiteral("05/10/2026  за 2026 г. 3  кв."))) << page.toStdString();
    ShotFirstPage("prprotindsved4");
}

// ---- the pack list ------------------------------------------------------------------------

TEST_F(Sved4WindowsTest, the_pack_list_generates_a_pack_prints_its_protocol_opens_it_and_reconciles_the_quarter)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "01", 8, QStringLiteral("1234567.89"));
    Sum(card, "08", 8, QStringLiteral("1000"));
    Sum(card, "18", 8, QStringLiteral("220"));
    Result(1, QStringLiteral("2026-08-01"), 5);
    auto* list = Open<TGridISPac4>();
    ASSERT_NE(qobject_cast<TGridISPac4*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-6-4"));
    // No quarter is chosen yet. The reconciliation and Insert must both stop at the same message,
    // which is why it is expected twice.
    Run(list, "nSverRsv");
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Выберите квартал"), QStringLiteral("Выберите квартал")}));

    list->EKvart()->setFocus();
    // Typing 3 selects the third quarter in the box, and Kvart() then gives 2, as it counts from
    // zero.
    QTest::keyClick(list->EKvart(), Qt::Key_3);
    QApplication::processEvents();
    ASSERT_EQ(list->Kvart(), 2);
    step_ = [](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS4*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // Generating the pack also prints its protocol, so one preview has to be there although the
    // test never asked for it.
    EXPECT_EQ(previews_.size(), 1) << "the new pack's protocol";
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(CellText(list, 0, QStringLiteral("№ Пачки")), QStringLiteral("2"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Сумма выплат кв")), QStringLiteral("1 234 567,89"));
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Помесячных записей")), QStringLiteral("1"));
    Shot(*list, "gridispac4");

    // The pack's records, opened from the keyboard.
    QStringList families;
    step_ = NoteFamilies<TGridIndSved4>(families);
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(families, QStringList{QStringLiteral("Алексеев")});

    // The cards' August now differs from the pack's.
    Sum(card, "01", 8, QStringLiteral("10"));
    QString title;
    // Minus one stands for a report that never opened or has no data set, which keeps it apart
    // from an empty report with 0 rows.
    int rows = -1;
    step_ = [&](QDialog& dialog) {
        auto* report = qobject_cast<TShowQueryForm*>(&dialog);
        ASSERT_NE(report, nullptr) << dialog.objectName().toStdString();
        title = report->windowTitle();
        rows = report->GetDataSet() ? report->GetDataSet()->RowCount() : -1;
        dialog.reject();
    };
    Run(list, "nSverRsv");
    EXPECT_EQ(title, QStringLiteral("Список работников с разницей в РСВ и пачках"));
    EXPECT_EQ(rows, 1);
}

TEST_F(Sved4WindowsTest, a_clerk_of_a_branch_generates_the_packs_of_his_branch_and_sees_them_in_the_list)
{
    // The clerk works at branch 1, where the place calculates.
    Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;"
                        "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Касса', 1)"
                        " ON CONFLICT (KeyPlc) DO UPDATE SET Reg=1"));
    // The branch row was written straight to the table, so the branch names are reset before the
    // branch is used.
    ResetCouNames();
    SetCurCou(1);
    // The current branch is global. The guard returns it to 0 even when an ASSERT ends the test
    // early, so later tests do not run as branch 1.
    const auto restore = qScopeGuard([] { SetCurCou(0); });
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "01", 8, QStringLiteral("1234567.89"));
    Sum(card, "08", 8, QStringLiteral("1000"));
    Sum(card, "18", 8, QStringLiteral("220"));
    Result(1, QStringLiteral("2026-08-01"), 5);
    auto* list = Open<TGridISPac4>();
    ASSERT_NE(qobject_cast<TGridISPac4*>(list), nullptr);
    // A branch clerk's list starts at his own branch, and the disabled box keeps him from choosing
    // another.
    EXPECT_EQ(list->EReg()->currentData().toInt(), 1);
    EXPECT_FALSE(list->EReg()->isEnabled());

    list->EKvart()->setFocus();
    QTest::keyClick(list->EKvart(), Qt::Key_3);
    QApplication::processEvents();
    step_ = [](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeIS4*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Insert);
    QApplication::processEvents();
    // Without COALESCE a record with no branch would turn into NULL and vanish from the string;
    // with it, such a record would show as "Алексеев:0".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || ':' || COALESCE(Reg, 0), ',') FROM IncIndSved4")),
              QStringLiteral("Алексеев:1"));
    // The pack also has to pass the list's own branch filter, not merely exist in the table.
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(CellText(list, 0, QStringLiteral("Сумма выплат кв")), QStringLiteral("1 234 567,89"));
}

} // namespace
