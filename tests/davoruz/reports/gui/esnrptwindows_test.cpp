/*
 * Tests the month list of the tax report, the card it opens for a month, and the quarter window
 * with its print form, and checks the results in the table IncEsnRptLst. A click on the list's bar
 * opens dialogs that block the test, so a ModalDriver has to exist before the click; it works the
 * dialogs and counts its runs. The main parameters, the rights, the current branch and the user
 * settings are global: the fixture gives them values, a test changes them before Open, and
 * TearDown puts them back.
 */
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incrights.h"
#include "davoruz/reports/gui/esnprintform.h"
#include "davoruz/reports/gui/esnrptgrids.h"
#include "davoruz/reports/gui/esnrptwindows.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/davoruz/reports/gui/rptmonthclerk.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/listclicks.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The clerk of branch 5 (the head branch is 1) with every right of the
// report; cards of 2009 on a place of branch 5 and one of branch 7.
class EsnWindowsTest : public IncDatabaseTest {
protected:
    // Each card belongs to a branch through its place. The branches therefore go in first, then
    // the places with their Reg, then the cards and their lines.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // Branches already in the table are left as they are, names included.
        Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (1, 'Управление'), (5, 'Школы'), (7, 'Сады')"
                            " ON CONFLICT DO NOTHING"));
        ResetCouNames();
        SetCurCou(5);
        // This is the period offered to the clerk. No data lies in 2026, so a test on the cards of
        // 2009 has to change the year either here or in the period form.
        IncMainParams().Year = 2026;
        IncMainParams().Month = 12;
        // Above level 2, from which every operation checked by the rights test is allowed.
        IncRights().EsnRptLevel = 3;
        for (const char* shifr : {"08", "09", "10", "18"})
            lines_.insert(QString::fromLatin1(shifr), SeededType(10, shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
        const int school =
            Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('1', 'Школа', 5) RETURNING KeyPlc"));
        const int garden =
            Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('2', 'Сад', 7) RETURNING KeyPlc"));
        const int ivanov = Card(school);
        for (int month = 1; month <= 12; ++month)
            Line(ivanov, "08", month, "10000");
        // A decoy in another branch. If the computation ignored the branch, December's base would
        // be 10777 instead of 10000.
        Line(Card(garden), "08", 12, "777");
    }
    // The list goes first, while the settings, the catalogue and the database it may use are still
    // there. The rights and parameters return to their default values, so the next test does not
    // inherit them.
    void TearDown() override
    {
        list_.reset();
        IncRights() = TIncRights();
        IncMainParams() = TIncMainPars();
        ResetCouNames();
        SetUserSettings(nullptr);
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // Each call adds a new card. The cards differ in their place alone; number and name are the
    // same, so a mix-up of branches cannot be told by the name.
    int Card(int place)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, Place)"
                                  " VALUES (2009, '1', 'Иванов', 'Иван', 'Петрович', %1) RETURNING CardKey")
                       .arg(SqlInt(place)));
    }
    // The code must be one that SetUp put into lines_; for another one, value() would give 0 as
    // the key.
    void Line(int card, const char* shifr, int month, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                 .arg(SqlInt(lines_.value(QString::fromLatin1(shifr))), SqlInt(card), SqlInt(month),
                      SqlCurr(Currency::Parse(QString::fromLatin1(sum)))));
    }
    // The fixture keeps the list, and the returned pointer is good until the next Open or
    // TearDown.
    davoruz::TGridEsnRptMonth* Open()
    {
        list_ = std::make_unique<davoruz::TGridEsnRptMonth>();
        EXPECT_NE(qobject_cast<davoruz::TGridEsnRptMonth*>(list_.get()), nullptr);
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
        return list_.get();
    }
    // Presses the real button behind the action, so a disabled button would do nothing, as for a
    // user. A failed ASSERT leaves this method but not the test that called it.
    void Click(const char* name)
    {
        QAction* action = list_->Button(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        QWidget* button = list_->ButtonBar()->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        // Returns once the dialogs opened by the press have closed, so a test can check the
        // outcome on its next line.
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The clerk takes the offered period and saves the month's card.
    static ModalDriver::Drive AcceptEverything()
    {
        // The cast in the second branch is unchecked, so this script suits a run in which the
        // period form and windows derived from TChildFormAvto are the dialogs that come up.
        return [](QDialog& dialog) {
            if (qobject_cast<TPeriodForm*>(&dialog))
                QTest::keyClick(&dialog, Qt::Key_Return);
            else
                QTest::mouseClick(static_cast<TChildFormAvto&>(dialog).BtnOk(), Qt::LeftButton);
        };
    }
    QStringList Months() { return ListRowTexts(*list_); }
    // Clicks a month of the list (its one column).
    void ClickMonth(int row)
    {
        // The row must exist. Months are listed in calendar order, so with January to March shown,
        // row 1 is February.
        TLwDBGrid* grid = list_->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 0)).center());
        QApplication::processEvents();
    }
    // "month:key=sum" of the stored lines of 2009 of a branch.
    QString Stored(int reg)
    {
        // Sorted by month and then by code, which makes the text comparable as a whole:
        // "4:000BaseFB_=10000 4:000CountFB=1 4:RepayFSS__=9". The cast to float8 drops trailing
        // zeros, so 9.00 reads as 9.
        return Scalar(QStringLiteral("SELECT string_agg(EXTRACT(MONTH FROM l.LstMY) || ':' || t.Shifr || '=' ||"
                                     " l.LstSum::float8, ' ' ORDER BY l.LstMY, t.Shifr) FROM IncEsnRptLst l"
                                     " JOIN IncTypes t ON t.IncKey=l.IncCode WHERE l.Reg=")
                      + SqlInt(reg));
    }

    QTemporaryDir dir_;
    std::unique_ptr<TLwIniFile> settings_;
    std::unique_ptr<davoruz::TGridEsnRptMonth> list_;
    QMap<QString, int> lines_;
};

// One press computes and stores January to December, yet the card opens for December alone. The
// clerk changes the offered year from 2026 to 2009 and the list must follow.
TEST_F(EsnWindowsTest, december_from_the_start_of_the_year_stores_twelve_months_of_the_branch)
{
    Open();
    EXPECT_EQ(list_->YearSpinEdit()->value(), 2026);
    EXPECT_FALSE(list_->EReg()->isEnabled()) << "only the head branch chooses";
    EXPECT_FALSE(list_->EDistr()->isVisible());
    QTest::mouseClick(list_->EBegYear(), Qt::LeftButton);
    QString cardMonth;
    QString cardLine100;
    ModalDriver clerk([&](QDialog& dialog) {
        if (auto* period = qobject_cast<TPeriodForm*>(&dialog)) {
            EXPECT_EQ(period->EMY()->GetMonth(), 12);
            // The year is the one thing changed; the offered month 12 stays and becomes the end of
            // the range.
            period->EMY()->SetYear(2009);
            QTest::keyClick(period, Qt::Key_Return);
            return;
        }
        auto* card = qobject_cast<davoruz::TFormEsnRptMonth*>(&dialog);
        // An ASSERT inside the lambda ends the lambda, not the test, so a wrong dialog would be
        // left open here.
        ASSERT_NE(card, nullptr) << dialog.metaObject()->className();
        // The month, the period and the branch are the month cards' base.
        auto* month = qobject_cast<davoruz::TRptMonthCard*>(&dialog);
        ASSERT_EQ(month, card);
        EXPECT_EQ(month->PeriodDate(), QDate(2009, 12, 1));
        EXPECT_EQ(month->Reg, 5);
        cardMonth = month->Month()->currentText();
        ASSERT_NE(card->Grid(), nullptr);
        // Row 0 and column 2 hold December's own base. A sum over the year would read 120 000,00.
        cardLine100 = card->Grid()->Grid()->model()->data(card->Grid()->Grid()->model()->index(0, 2)).toString();
        Shot(*card, "esn-month-card");
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    Click("BtnAdd");
    // One run for the period form and one for the card: no card is shown for the eleven earlier
    // months.
    EXPECT_EQ(clerk.Runs(), 2);
    EXPECT_EQ(cardMonth, QStringLiteral("Декабрь"));
    EXPECT_EQ(cardLine100, QStringLiteral("10\u00A0000,00"));
    EXPECT_EQ(list_->Year(), 2009);
    EXPECT_EQ(list_->YearSpinEdit()->value(), 2009) << "the spinner shows the year the list shows";
    EXPECT_EQ(Months().size(), 12);
    EXPECT_EQ(Months().first(), QStringLiteral("январь"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT LstMY) FROM IncEsnRptLst WHERE Reg=5")), 12);
    // COALESCE turns a missing branch into 0, so lines stored without a branch are counted as
    // wrong too.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncEsnRptLst WHERE COALESCE(Reg,0)<>5")), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LstSum::float8 FROM IncEsnRptLst l JOIN IncTypes t ON t.IncKey=l.IncCode"
                                    " WHERE t.Shifr='000BaseFB_' AND l.LstMY='2009-12-01'")),
              QStringLiteral("10000"));
    Shot(*list_, "esn-months");
}

// Three months are stored first, then the middle one is deleted, so that both its neighbours can
// be checked.
TEST_F(EsnWindowsTest, deleting_a_month_removes_its_lines_and_the_month_leaves_the_list)
{
    IncMainParams().Year = 2009;
    IncMainParams().Month = 3;
    Open();
    ModalDriver clerk(AcceptEverything());
    // Ticked before BtnAdd; without it March alone would be computed, as in the tests below that
    // leave it alone.
    QTest::mouseClick(list_->EBegYear(), Qt::LeftButton);
    Click("BtnAdd");
    ASSERT_EQ(Months(), (QStringList{QStringLiteral("январь"), QStringLiteral("февраль"), QStringLiteral("март")}));
    ClickMonth(1);
    QString mode;
    // Replaces the script but not the count: the period form and the card of the computation made
    // two runs, the card of the deletion makes the third.
    clerk.SetDrive([&](QDialog& dialog) {
        auto* card = qobject_cast<davoruz::TFormEsnRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        // The title is used as the message if the list comes out wrong; it is not checked itself.
        mode = card->windowTitle();
        EXPECT_EQ(card->Month()->currentText(), QStringLiteral("Февраль"));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    });
    Click("BtnDelete");
    EXPECT_EQ(clerk.Runs(), 3);
    EXPECT_EQ(Months(), (QStringList{QStringLiteral("январь"), QStringLiteral("март")})) << mode.toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncEsnRptLst WHERE LstMY='2009-02-01'")), 0);
    // Shows that the deletion was limited to February and did not clear the branch's other months.
    EXPECT_GT(Int(QStringLiteral("SELECT COUNT(*) FROM IncEsnRptLst WHERE LstMY='2009-03-01'")), 0);
}

// Plays two users in one process. The second one is a plain INSERT made while the card is open,
// after the card has read its month.
TEST_F(EsnWindowsTest, a_save_over_a_month_another_user_changed_meanwhile_is_refused_and_keeps_his_lines)
{
    IncMainParams().Year = 2009;
    IncMainParams().Month = 4;
    Open();
    ModalDriver clerk(AcceptEverything());
    Click("BtnAdd");
    ASSERT_EQ(Months(), QStringList{QStringLiteral("апрель")});
    ClickMonth(0);
    const int repay = Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=11 AND Shifr='RepayFSS__'"));
    // Starts as false, so the test also fails if the card does not come up at all.
    bool stayedOpen = false;
    clerk.SetDrive([&](QDialog& dialog) {
        auto* card = qobject_cast<davoruz::TFormEsnRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr);
        // A change held in the card's list. It has to be missing from the table afterwards, which
        // shows that the refused save wrote nothing.
        card->Grid()->List().SetValue(QStringLiteral("Insurance_"), Currency::FromInt(5));
        // Another user stores the month while this card is open.
        Exec(QStringLiteral("INSERT INTO IncEsnRptLst (IncCode, LstMY, LstSum, Reg) VALUES (%1, '2009-04-01', 9, 5)")
                 .arg(SqlInt(repay)));
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        // Read before reject, which closes the card in any case. Without that reject the refused
        // card would stay open and the click on BtnChange would not return.
        stayedOpen = card->isVisible();
        dialog.reject();
    });
    Click("BtnChange");
    EXPECT_TRUE(stayedOpen) << "a refused save keeps the card";
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("другой пользователь")))
        << dialogs_.MessageTexts().last().toStdString();
    EXPECT_TRUE(Stored(5).contains(QStringLiteral("4:RepayFSS__=9"))) << Stored(5).toStdString();
    EXPECT_FALSE(Stored(5).contains(QStringLiteral("Insurance_"))) << "nothing of the refused card";
}

// The same month is computed twice, first with the server refusing a line and then without. The
// first attempt has to leave the table exactly as it was, although two lines had been written
// before the refusal.
TEST_F(EsnWindowsTest, a_computed_month_whose_last_line_the_server_refuses_leaves_the_stored_month_as_it_was)
{
    IncMainParams().Year = 2009;
    IncMainParams().Month = 4;
    const int repay = Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=11 AND Shifr='RepayFSS__'"));
    Exec(QStringLiteral("INSERT INTO IncEsnRptLst (IncCode, LstMY, LstSum, Reg) VALUES (%1, '2009-04-01', 9, 5)")
             .arg(SqlInt(repay)));
    // The month keeps its refund and gains the base and the head count: the
    // third line written is the last statement of the save.
    Exec(RefuseRptLineSql(QStringLiteral("IncEsnRptLst"), 3));
    Open();
    // Filled by the clerk's steps as dialogs come up. The period form accounts for one entry, so
    // more than one means that something else was shown.
    QStringList shown;
    int cards = 0;
    const ModalDriver::Drive clerkSteps = RptMonthClerk<davoruz::TFormEsnRptMonth>(shown);
    ModalDriver clerk([&](QDialog& dialog) {
        // Counts month cards and nothing else. The count runs on over both attempts, so the 1 at
        // the end belongs to the second.
        cards += qobject_cast<davoruz::TRptMonthCard*>(&dialog) ? 1 : 0;
        clerkSteps(dialog);
    });
    Click("BtnAdd");
    EXPECT_EQ(Stored(5), QStringLiteral("4:RepayFSS__=9")) << "nothing half-written";
    EXPECT_TRUE(shown.size() > 1 || !dialogs_.MessageTexts().isEmpty()) << "the clerk is told";
    EXPECT_EQ(cards, 0) << "no card over a computation that failed: " << shown.join(u' ').toStdString();

    // Removing the trigger is the one change between the attempts, so the refusal alone explains
    // the first failure.
    Exec(QStringLiteral("DROP TRIGGER RefuseRptLine ON IncEsnRptLst"));
    Click("BtnAdd");
    // The card gives a base of 10000 and one person, and the refund of 9 entered by hand survives
    // the computation.
    EXPECT_EQ(Stored(5), QStringLiteral("4:000BaseFB_=10000 4:000CountFB=1 4:RepayFSS__=9"));
    EXPECT_EQ(cards, 1) << "the month computed, its card";
}

// Who may do what in the list: viewing from level 1, computing, changing,
// deleting and copying from level 2.
struct EsnRightsCase {
    // The value given to EsnRptLevel; view and edit are the answers expected for it.
    int level;
    bool view;
    bool edit;
};

class EsnRightsTest : public EsnWindowsTest, public ::testing::WithParamInterface<EsnRightsCase> {};

TEST_P(EsnRightsTest, the_operations_follow_the_level_of_the_right)
{
    // Overrides the 3 from SetUp before the list is opened.
    IncRights().EsnRptLevel = GetParam().level;
    Open();
    const TActionSet rights = list_->Rights();
    EXPECT_EQ(rights.test(kOpView), GetParam().view);
    // The four changing operations share one expected value, so the operation is added to the
    // message to tell which of them failed.
    for (int op : {kOpAdd, kOpChange, kOpDelete, kOpCopy})
        EXPECT_EQ(rights.test(op), GetParam().edit) << op;
}

// Level 0 gives nothing, 1 viewing, 2 everything checked here.
INSTANTIATE_TEST_SUITE_P(Levels, EsnRightsTest,
                         ::testing::Values(EsnRightsCase{0, false, false}, EsnRightsCase{1, true, false},
                                           EsnRightsCase{2, true, true}));

} // namespace

namespace {

// The stored months of the fourth quarter of 2009 and the year before them.
class EsnQuarterTest : public EsnWindowsTest {
protected:
    // Writes a base for branch 5 straight into the stored report, dated the first of the month,
    // without going through a computation.
    void Store(int month, const char* base)
    {
        const int key = Int(QStringLiteral("SELECT IncKey FROM IncTypes WHERE Kind=11 AND Shifr='000BaseFB_'"));
        Exec(QStringLiteral("INSERT INTO IncEsnRptLst (IncCode, LstMY, LstSum, Reg) VALUES (%1, %2, %3, 5)")
                 .arg(SqlInt(key), SqlStr(QDate(2009, month, 1).toString(Qt::ISODate)),
                      SqlCurr(Currency::Parse(QString::fromLatin1(base)))));
    }
    // Addresses the cell by position, so the row and column numbers depend on the layout of the
    // page.
    static QString Cell(TGridEsnRpt* grid, int row, int column)
    {
        return grid->Grid()->model()->data(grid->Grid()->model()->index(row, column)).toString().trimmed();
    }
};

// March lies outside the quarter and tells the two sums apart: the year row gives 5000 + 100 + 200
// + 300.50 = 5600.50, the quarter row 600.50. The card lines from SetUp do not enter, as the
// window shows what is stored.
TEST_F(EsnQuarterTest, the_year_page_shows_the_last_quarter_as_the_sum_of_its_month_pages_and_prints_them)
{
    Store(3, "5000");
    Store(10, "100");
    Store(11, "200");
    Store(12, "300.5");
    davoruz::TFormEsnRptQuarter form;
    ASSERT_NE(qobject_cast<davoruz::TFormEsnRptQuarter*>(&form), nullptr);
    // Period 4 is the fourth quarter. All three values have to be in place before OpenWith.
    form.Period = 4;
    form.Year = 2009;
    form.Reg = 5;
    form.OpenWith(kOpView, nullptr);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Расчет авансовых платежей по ЕСН за год 2009 г."));
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("Pages"));
    ASSERT_NE(pages, nullptr);
    // Page 0 is the year; pages 1 to 3 are the months of the quarter, here October to December.
    EXPECT_EQ(pages->tabText(1), QStringLiteral("Октябрь"));
    EXPECT_EQ(pages->tabText(3), QStringLiteral("Декабрь"));
    TGridEsnRpt* year = form.PageGrid(0);
    ASSERT_NE(year, nullptr);
    // Goes to a month page and back, so the sums are checked on a year page that is shown again.
    pages->setCurrentIndex(2);
    pages->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_EQ(Cell(year, 0, 2), QStringLiteral("5\u00A0600,50")) << "the year to December";
    EXPECT_EQ(Cell(year, 1, 2), QStringLiteral("600,50")) << "the last quarter: the three months";
    EXPECT_FALSE(year->GetAllowEdit());
    Shot(form, "esn-quarter");

    // The print window does not block: the click returns, and the window is then found as a child
    // of the form.
    QTest::mouseClick(form.BtnPrint(), Qt::LeftButton);
    auto* print = form.findChild<TFormEsnList*>();
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isVisible());
    EXPECT_EQ(print->Data().Mes(), QStringLiteral("04"));
    EXPECT_EQ(print->Data().ReportMonths, 0);
    // The same 600.50 as in the quarter row, so print and screen agree.
    EXPECT_DOUBLE_EQ(print->Data().FSum[4], 600.5);
    QTest::mouseClick(form.BtnPrint(), Qt::LeftButton);
    EXPECT_EQ(form.findChildren<TFormEsnList*>().size(), 1) << "the open print window is used again";
}

} // namespace
