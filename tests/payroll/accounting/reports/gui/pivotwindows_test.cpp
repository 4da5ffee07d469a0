/*
 * Runs the report windows that build their columns from the postings and compares titles, headings
 * and rows with exact texts. Each test sets up a ModalDriver first, then calls Execute(), which
 * runs the filter dialog; the driver fills it in and applies or cancels it, so by the time
 * Execute() returns the window is either visible with its data or not shown. ListedByDoubleClick()
 * then checks which cells lead on to a list of postings. The options that the windows remember are
 * static, so setup puts them back before every test.
 */
#include "payroll/accounting/reports/gui/pivotwindows.h"

#include "libmain/books/budgetref.h"
#include "libmain/comp/lwdbgrid.h"
#include "payroll/accounting/gui/postingsums.h"
#include "payroll/accounting/reports/gui/journalwindows.h"
#include "payroll/accounting/reports/gui/mainbookwindow.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/accounting/reports/gui/reportwindowsfixture.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

// The report windows whose columns come from the data, over the report
// fixture with the postings in two journals (Ж1 the receipt and the
// transfer, Ж2 the posting of the other RUZ and the write-off); the clerk
// works in RUZ 5.
class PivotWindows : public ReportWindows {
protected:
    void SetUp() override
    {
        ReportWindows::SetUp();
        // Postings 1 and 2 go to journal Ж1 and postings 3 and 4 to Ж2. The update names just
        // these four documents; the journal totals below show an amount of 0,01 in a column
        // without a journal number.
        Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (11,'ПЛАН','Ж1','Касса'),"
                            " (21,'ПЛАН','Ж2','Расчеты');"
                            "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc IN ('1','2');"
                            "UPDATE BUHPROV SET ZhoCode=21 WHERE NumDoc IN ('3','4')"));
        // These options outlive a window; left alone, the choices of one test would be offered in
        // the dialog of the next.
        TgridOrvrep::Remembered(TOrvKind::JournalOrder) = TOrvOptions();
        TGridDayOb::ByCbc() = false;
        TGridJO0511802Pril::Remembered() = TJoPrilOptions();
    }

    // How many postings a double click lists (-1: no list opened).
    static int ListedByDoubleClick(TAccReportWindow& window, int row, int column)
    {
        // -1 stays when the double click never runs a list, which differs from 0, a list that
        // opened with no postings.
        int listed = -1;
        // Takes the place of the modal run: the list is shown without blocking, its records are
        // counted, and the caller is told that it was cancelled.
        SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
            EXPECT_NE(qobject_cast<TGridProvBySum*>(&list), nullptr);
            list.show();
            QApplication::processEvents();
            listed = list.GetRecordCount();
            return int(QDialog::Rejected);
        });
        DoubleClickCell(window, row, column);
        // The runner holds a reference to the local variable above, so it must be gone before this
        // function returns.
        SetModalRunner(nullptr);
        return listed;
    }
    // Leaves the account alone, unlike TypePeriodAndAccount(), for dialogs that take a list of
    // accounts in another field or need none. 2024 is a leap year, so 29.02 makes the period a
    // whole month and the titles can say "за февраль 2024 г.".
    static void TypePeriod(TFormFltAcc* filter)
    {
        ModalDriver::Retype(filter->EDateBeg(), QStringLiteral("01.02.2024"));
        ModalDriver::Retype(filter->EDateEnd(), QStringLiteral("29.02.2024"));
    }
    // The dialog offers the workstation's place and the clerk's login;
    // the clerk clears both to see every posting.
    static void ClearPlaceAndUser(QComboBox* place, QComboBox* user)
    {
        // lineEdit() is null on a box that is not editable, so this helper fits just the dialogs
        // where both boxes accept typing.
        ModalDriver::Retype(place->lineEdit(), QString());
        ModalDriver::Retype(user->lineEdit(), QString());
    }
};

} // namespace

// --- journal-orders and statements ---

TEST_F(PivotWindows, AJournalOrderSpreadsTheChosenAccountsByCorrespondent)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltOrv*>(&dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор журнала-ордера"));
        TypePeriod(filter);
        ClearPlaceAndUser(filter->EPlace(), filter->EUser());
        // Typed out of order on purpose of the checks below: the columns come sorted as 101,
        // 302.11, while the print heading and the remembered list keep the order 302.11, 101.
        ModalDriver::Retype(filter->EFilter(), QStringLiteral("302.11,101"));
        ModalDriver::Key(Qt::Key_F2);
    });
    TgridOrvrep window(TOrvKind::JournalOrder);
    window.IsChild = true;
    // The dialog runs inside this call, and the driver answers it before the call returns.
    window.Execute();
    ASSERT_NE(qobject_cast<TgridOrvrep*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Журнал-ордер за февраль 2024 г."));
    EXPECT_EQ(Titles(window), (QStringList{"Счет", "101", "302.11", "Итого"}));
    // The clerk's RUZ on either side takes in every posting of February.
    EXPECT_EQ(ListRowTexts(window),
              (QStringList{"101|500,00|1\u00a0234\u00a0645,67|1\u00a0235\u00a0145,67", "401|100,50||100,50",
                           "Итого|600,50|1\u00a0234\u00a0645,67|1\u00a0235\u00a0246,17"}));
    EXPECT_TRUE(window.PrintHeading().endsWith(QStringLiteral("С кредита сч. 302.11,101 в дебет сч.")));
    EXPECT_EQ(TgridOrvrep::Remembered(TOrvKind::JournalOrder).Accounts, (QStringList{"302.11", "101"}));
    Shot(window, "accrep_journalorder");
}

TEST_F(PivotWindows, TheJournalOrderDialogRefusesAnEmptyListAndARuzBoxWithoutRuz)
{
    RecordingDialogs messages;
    ScopedDialogs seam(messages);
    // Starts false and is checked after Execute(), so the test also fails if the dialog never came
    // up.
    bool ownRuz = false;
    ModalDriver driver([&](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltOrv*>(&dialog);
        ASSERT_NE(filter, nullptr);
        // Outside the head RUZ the box is on with the clerk's RUZ, for good.
        ownRuz = filter->EWithReg()->isChecked() && !filter->EWithReg()->isEnabled()
                 && filter->EReg()->currentData().toInt() == 5;
        TypePeriod(filter);
        // Applying with no account typed must leave the dialog open with a message. Escape then
        // ends the modal run, which would otherwise keep Execute() from returning.
        ModalDriver::Key(Qt::Key_F2);
        EXPECT_TRUE(dialog.isVisible());
        ModalDriver::Key(Qt::Key_Escape);
    });
    TgridOrvrep window(TOrvKind::Statement);
    window.IsChild = true;
    window.Execute();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(ownRuz);
    EXPECT_EQ(messages.MessageTexts(), (QStringList{"Введите счет"}));

    // A clerk of the head RUZ may switch the RUZ; the box without one is
    // refused.
    SetCurCou(GetHeadCouCode());
    // Drops "Введите счет", so that the last check sees just the messages of the second dialog.
    messages.Clear();
    driver.SetDrive([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltOrv*>(&dialog);
        ASSERT_NE(filter, nullptr);
        ASSERT_TRUE(filter->EWithReg()->isEnabled());
        TypePeriod(filter);
        // With an account typed, the refusal of an empty list cannot be what keeps this dialog
        // open.
        ModalDriver::Retype(filter->EFilter(), QStringLiteral("101"));
        // Tick() presses the space bar, which toggles; on a box already checked it would switch
        // the RUZ off.
        if (!filter->EWithReg()->isChecked())
            Tick(filter->EWithReg());
        // The entry with data 0 stands for no RUZ chosen.
        filter->EReg()->setCurrentIndex(filter->EReg()->findData(0));
        ModalDriver::Key(Qt::Key_F2);
        EXPECT_TRUE(dialog.isVisible());
        ModalDriver::Key(Qt::Key_Escape);
    });
    TgridOrvrep head(TOrvKind::Statement);
    head.IsChild = true;
    head.Execute();
    EXPECT_FALSE(head.isVisible());
    EXPECT_EQ(messages.MessageTexts(), (QStringList{"Укажите RUZ"}));
}

TEST_F(PivotWindows, AStatementByWeekStartsItsRowsOnMonday)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltOrv*>(&dialog);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор ведомости"));
        TypePeriod(filter);
        ClearPlaceAndUser(filter->EPlace(), filter->EUser());
        ModalDriver::Retype(filter->EFilter(), QStringLiteral("101"));
        // "Неделя" is the fifth level of the list.
        filter->EDetail()->setFocus();
        // Four steps down reach the fifth entry, provided the list starts on its first.
        for (int i = 0; i < 4; ++i)
            ModalDriver::Key(Qt::Key_Down);
        ModalDriver::Key(Qt::Key_F2);
    });
    TgridOrvrep window(TOrvKind::Statement);
    window.IsChild = true;
    window.Execute();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(Titles(window).mid(0, 3), (QStringList{"Счет", "Нач.дата", "Кон.дата"}));
    QStringList weeks;
    // Keeps the account and the two dates of each row; the amounts are not compared here.
    for (const QString& row : ListRowTexts(window))
        weeks << row.section(u'|', 0, 2);
    // 05.02.2024 is a Monday, and each week runs to its Sunday. The account stands on a row of its
    // own above its weeks. There is no row for 01.02 to 04.02 or from 26.02 on, so the sheet is
    // not padded out to the whole period.
    EXPECT_EQ(weeks, (QStringList{"101||", "|05.02.2024|11.02.2024", "|12.02.2024|18.02.2024", "|19.02.2024|25.02.2024",
                                  "Всего||", "Итого||"}));
}

// --- the chess sheet ---

TEST_F(PivotWindows, TheChessSheetShowsDebitRowsAgainstCreditColumns)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltSha*>(&dialog);
        ASSERT_NE(filter, nullptr);
        TypePeriod(filter);
        ClearPlaceAndUser(filter->EPlace(), filter->EUser());
        ModalDriver::Key(Qt::Key_F2);
    });
    TGridShaRep window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridShaRep*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Шахматка за февраль 2024 г."));
    // The credit side is split by sub-account: the 600,50 that the journal-order shows under 101
    // appears here as 500,00 under 101.1 and 100,50 under 101.2.
    EXPECT_EQ(Titles(window), (QStringList{"Счет", "Кр.101.1", "Кр.101.2", "Кр.302.11", "Итого"}));
    const QStringList rows = ListRowTexts(window);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("Дб.101.1|||1\u00a0234\u00a0645,67|1\u00a0234\u00a0645,67"));
    // 500,00 + 100,50 + 1 234 645,67 = 1 235 246,17, the same total as the journal-order gives
    // over the same postings.
    EXPECT_EQ(rows.last(), QStringLiteral("Итого|500,00|100,50|1\u00a0234\u00a0645,67|1\u00a0235\u00a0246,17"));
    Shot(window, "accrep_chess");
}

// --- the day turnover sheet ---

TEST_F(PivotWindows, TheDaySheetShowsTheHalvesUnderTheirHeadingsAndTheBalances)
{
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltDayObor*>(&dialog);
        ASSERT_NE(filter, nullptr);
        TypePeriodAndAccount(dialog, QStringLiteral("101"));
        Apply();
    });
    TGridDayOb window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridDayOb*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Сальдо-оборотная ведомость счета 101 за февраль 2024 г."));
    const QStringList titles = Titles(window);
    // The heading of each half is carried by the first column of that half, before a line break;
    // the other columns have just their account or total.
    EXPECT_EQ(titles, (QStringList{"Дата", "В Д-т сч.101 с К-та счетов:\n101.1", "302.11", "Итого в Д-т",
                                   "С К-та сч.101 в Д-т счетов:\n101.2", "401.20", "Итого с К-та", "Остаток"}));
    const QStringList rows = ListRowTexts(window);
    ASSERT_GE(rows.size(), 3);
    // The balance is the eighth column, hence seven separators. The next row adds the debit of the
    // day to it: 1 000,00 + 1 234 567,89 = 1 235 567,89.
    EXPECT_EQ(rows.first(), QStringLiteral("Нач.сальдо|||||||1\u00a0000,00"));
    EXPECT_EQ(rows.at(1), QStringLiteral("05.02.2024||1\u00a0234\u00a0567,89|1\u00a0234\u00a0567,89||||"
                                         "1\u00a0235\u00a0567,89"));
    EXPECT_TRUE(rows.at(rows.size() - 2).startsWith(QStringLiteral("ИТОГО|")));
    EXPECT_TRUE(rows.last().startsWith(QStringLiteral("Кон.сальдо|")));
    // A print of the debit half leaves the credit half out.
    EXPECT_EQ(window.OtherHalf(true), (QStringList{"CSUM2", "CSUM3", "SumCre", "SumRest"}));
    window.resize(1100, 400);
    Shot(window, "accrep_daysheet");

    // The receipt of 05.02 behind its amount.
    EXPECT_EQ(ListedByDoubleClick(window, 1, 2), 1);
    // The opening balance row leads nowhere.
    EXPECT_EQ(ListedByDoubleClick(window, 0, 2), -1);
}

// --- the appendix to the journal of operations ---

TEST_F(PivotWindows, TheAppendixClosesWithEqualTotalsAndItsTotalLeadsNowhere)
{
    // The appendix takes the RUZ on the correspondent's side: with both
    // sides in the clerk's RUZ each posting counts on both.
    Exec(QStringLiteral("UPDATE BUHPROV SET DebReg=5, CreReg=5"));
    ModalDriver driver([](QDialog& dialog) {
        auto* filter = qobject_cast<TFormFltJO0511802Pril*>(&dialog);
        ASSERT_NE(filter, nullptr);
        // An empty account leaves the report open to every account.
        TypePeriodAndAccount(dialog, QString());
        Apply();
    });
    TGridJO0511802Pril window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridJO0511802Pril*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Приложение к журналу операций за февраль 2024 г."));
    EXPECT_EQ(Titles(window), (QStringList{"Номер счета", "Дебет", "Кредит"}));
    const QStringList rows = ListRowTexts(window);
    ASSERT_FALSE(rows.isEmpty());
    const QStringList total = rows.last().split(u'|');
    EXPECT_EQ(total.value(0), QStringLiteral("ВСЕГО"));
    // The two totals are compared with each other and not with a fixed sum: every posting has one
    // debit and one credit of the same amount.
    EXPECT_EQ(total.value(1), total.value(2));
    // Each journal opens with a heading row that has no amounts.
    EXPECT_TRUE(rows.contains(QStringLiteral("№ Ж/О Ж1||"))) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("К1-1.302.11-211||1\u00a0234\u00a0567,89")))
        << rows.join(u'\n').toStdString();
    Shot(window, "accrep_appendix");

    EXPECT_EQ(ListedByDoubleClick(window, int(rows.size()) - 1, 1), -1);
    // The turnover of 101.1 in Ж1 on the debit side: the receipt.
    const int row = int(rows.indexOf(QRegularExpression(QStringLiteral("101\\.1\\|1\u00a0234.*"))));
    ASSERT_GE(row, 0) << rows.join(u'\n').toStdString();
    EXPECT_EQ(ListedByDoubleClick(window, row, 1), 1);
}

// --- the journal totals of the main book ---

TEST_F(PivotWindows, JournalTotalsShowAMonthRowPerJournalColumnAndTheTotal)
{
    ModalDriver driver([](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormFltMBook*>(&dialog), nullptr);
        TypePeriodAndAccount(dialog, QString());
        Apply();
    });
    TGridMB0511811ZhOp window;
    window.IsChild = true;
    window.Execute();
    ASSERT_NE(qobject_cast<TGridMB0511811ZhOp*>(&window), nullptr);
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Итоговые суммы по журналам операций за февраль 2024 г."));
    EXPECT_EQ(Titles(window), (QStringList{"Период", "ж/о №", "ж/о №Ж1", "ж/о №Ж2"}));
    // Ж1 holds the receipt and the transfer, 1 234 567,89 + 500,00 = 1 235 067,89. Ж2 holds the
    // write-off of 100,50 and the other RUZ's 77,77, together 178,27. With the 0,01 outside both
    // journals this makes 1 235 246,17, the total of the chess sheet. The period is a single
    // month, so its row equals the total row.
    EXPECT_EQ(ListRowTexts(window),
              (QStringList{"фев.2024|0,01|1\u00a0235\u00a0067,89|178,27", "ИТОГО|0,01|1\u00a0235\u00a0067,89|178,27"}));
    Shot(window, "accrep_journaltotals");
}

TEST_F(PivotWindows, JournalTotalsOfAnAccountNameItBeforeTheBudgetInTheTitleAndOnThePrint)
{
    Exec(QStringLiteral("INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (1,'1','Городской бюджет')"
                        " ON CONFLICT DO NOTHING"));
    // Set before Execute(), since the budget's name has to be in the title built during that call.
    SetCurBudCode(1);
    ModalDriver driver([](QDialog& dialog) {
        TypePeriodAndAccount(dialog, QStringLiteral("302"));
        Apply();
    });
    TGridMB0511811ZhOp window;
    window.IsChild = true;
    window.Execute();
    // Put back before the first ASSERT_, which leaves the test when it fails and would otherwise
    // skip the reset of this global code. The title and the print caption are already stored in
    // the window.
    SetCurBudCode(0);
    ASSERT_TRUE(window.isVisible());
    // The title bar holds one line; the print keeps the budget on a line
    // of its own under the account.
    EXPECT_EQ(window.windowTitle(),
              QStringLiteral("Итоговые суммы по журналам операций за февраль 2024 г. по счету 302 (Городской бюджет)"));
    // The same words as the title, with \r in place of the space before the budget.
    EXPECT_EQ(
        window.PrintCaption,
        QStringLiteral("Итоговые суммы по журналам операций за февраль 2024 г. по счету 302\r(Городской бюджет)"));
}
