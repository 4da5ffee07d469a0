/*
 * Drives the menu items nNewPeriod and nOldPeriod of a main window against a database, and checks
 * when the month of a place may move. SetUp fills the tables, installs the reader of modal windows
 * and only then starts the window; a test changes rows or program-wide values, triggers an item
 * and compares the messages, the label and the ZpPlace row. Message boxes are answered through
 * dialogs_, while reportReader_ plays the other modal windows and collects what they showed.
 * Answers must be prepared before an item is triggered, because the question comes up while
 * trigger() is still running.
 */
#include "payroll/work/gui/formrecalcesn.h"
#include "payroll/work/gui/mainform.h"
#include "payroll/work/monthtransition.h"

#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

namespace {

// The main window of a user at place 1 in March 2024, with an employee of
// the place whose calculation 1 of March has a result.
class MonthPeriodsTest : public WgbkStartTest {
protected:
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        // The ZpRez row has ClcID 1 but no ZpClcEmp row goes with it yet, so the calculation
        // counts as unclosed until a test inserts one.
        db_.Connection().Exec(QStringLiteral("INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (1, 1, 1, 'Оклад');"
                                             "INSERT INTO ZpEmp (KeyEmp, Fio, Place) VALUES (1, 'Иванов И.И.', 1);"
                                             "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, ClcID) VALUES"
                                             " (1, 1, '2024-03-01', '2024-03-01', 1000, 0);"
                                             "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
                                             " (1, 1, '2024-03-01', '2024-03-01', 1000, 1)"));
        // The clerk reads the list of unclosed calculations the program shows
        // and closes it, and runs the tax recalculation that every move to
        // the next month asks for.
        reportReader_.emplace([this](QDialog& dialog) {
            if (dialog.objectName() == QStringLiteral("FormRowsReport")) {
                reportTitle_ = dialog.windowTitle();
                auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("GridReport"));
                // With no grid found the loop makes no pass. The first two columns are joined, so
                // a row reads "Иванов И.И./Основной".
                for (int row = 0; grid && row < grid->rowCount(); ++row)
                    report_ << grid->item(row, 0)->text() + u'/' + grid->item(row, 1)->text();
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnClose")), Qt::LeftButton);
            } else if (auto* recalc = qobject_cast<TFormRecalcEsn*>(&dialog)) {
                ++recalcRuns_;
                QTest::mouseClick(recalc->BtnOk(), Qt::LeftButton);
            } else {
                // An unexpected window is refused, so that its modal loop ends and the test can go
                // on.
                dialog.reject();
            }
        });
        Remember(1);
        PrepareArm();
        form_ = std::make_unique<TMainForm>();
        ASSERT_TRUE(form_->StartArm());
        // The head branch closed 2023, and the tax recalculation has its
        // text.
        TLwSqlIniFile* ini = ProgramSettings();
        ASSERT_NE(ini, nullptr);
        ini->WriteInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), 2023);
        // The text is a plain SELECT and itself changes no rows.
        db_.Connection().Exec(QStringLiteral("INSERT INTO ZpFrms (NuCode, cType, Body) VALUES (-1, 0,"
                                             " 'SELECT count(*) FROM ZpEmp Emp WHERE <#MinMY> <= <#MaxMY>')"));
    }
    void TearDown() override
    {
        // The lambda writes to report_ and reportTitle_, which are declared after the reader and
        // would be destroyed before it; the reset ends the reader while they still exist.
        reportReader_.reset();
        // These values outlive the fixture, and one test sets ZpCalcMYClose to March 2024; left
        // so, it would reach a later test in the same process.
        ZpCalcMYClose() = 0;
        ZpGodEsnClose() = 0;
        // GoogleTest calls TearDown even when SetUp ended early, so there may be no window yet.
        if (form_) {
            form_->FinishArm();
            form_.reset();
        }
        WgbkStartTest::TearDown();
    }
    // The user picks the menu item and answers the question with Yes; what
    // the program then says.
    QString Run(const char* item)
    {
        dialogs_.Clear();
        dialogs_.AnswerMessage(mrYes);
        form_->Item(QString::fromLatin1(item))->trigger();
        const QStringList texts = dialogs_.MessageTexts();
        // The first message is the question, so an outcome exists only from the second on. A
        // question followed by "Операция выполнена успешно." gives the latter; a lone message
        // gives an empty string.
        return texts.size() > 1 ? texts.last() : QString();
    }
    QString Status() { return form_->findChild<QLabel*>(QStringLiteral("ECalcMY"))->text(); }
    QString PlaceMonth()
    {
        return Scalar(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM') FROM ZpPlace WHERE KeyPlc=1"));
    }

    std::unique_ptr<TMainForm> form_;
    std::optional<ModalDriver> reportReader_;
    int recalcRuns_ = 0;
    QString reportTitle_;
    // Rows are appended and not cleared between runs, so a second list in the same test would add
    // to the first.
    QStringList report_;
};

} // namespace

TEST_F(MonthPeriodsTest, the_next_month_comes_only_with_its_codes_set_and_every_calculation_closed)
{
    ASSERT_TRUE(form_->Item(QStringLiteral("nNewPeriod"))->isEnabled());
    TNUSection* nu = GetNUSection();
    nu->FieldByName(QStringLiteral("NextPeriodPSum"))->SetAsText(QString());
    // The refusal comes before any question, which comparing the whole list proves. Run is no use
    // here: it would turn this lone message into an empty string.
    dialogs_.Clear();
    form_->Item(QStringLiteral("nNewPeriod"))->trigger();
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{"Операция недопустима.\nОтсутствует настройка кодов для процедуры перевода месяца"});
    // With the code set again, the next refusal can only come from the unclosed calculation.
    nu->FieldByName(QStringLiteral("NextPeriodPSum"))->SetAsText(QStringLiteral("1801"));

    EXPECT_EQ(Run("nNewPeriod"), QStringLiteral("Операция недопустима.\nНе все ведомости сформированы."));
    EXPECT_EQ(dialogs_.Calls().first().text, QStringLiteral("Новый расчетный период: Апрель 2024"));
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Переход к следующему месяцу"));
    EXPECT_EQ(reportTitle_, QStringLiteral("Список незакрытых расчетов"));
    EXPECT_EQ(report_, QStringList{"Иванов И.И./Основной"});
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-03"));

    // Answered No, nothing happens.
    db_.Connection().Exec(
        QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 1, 9)"));
    // The row just inserted has the ClcID 1 of the ZpRez row and closes the calculation, so the
    // answer alone holds the month in March.
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrNo);
    form_->Item(QStringLiteral("nNewPeriod"))->trigger();
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-03"));

    // Neither the refused tries nor the answer No got as far as the tax recalculation.
    EXPECT_EQ(recalcRuns_, 0);
    EXPECT_EQ(Run("nNewPeriod"), QStringLiteral("Операция выполнена успешно."));
    EXPECT_EQ(recalcRuns_, 1);
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
    EXPECT_EQ(Status(), QStringLiteral("Период: Апрель 2024"));
    // The move carries the March sum over: a ZpZdn row of 1000 now exists for April too.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT pSum FROM ZpZdn WHERE CalcMY='2024-04-01' AND EmpCode=1")),
              QStringLiteral("1000"));
}

TEST_F(MonthPeriodsTest, the_return_stops_at_a_closed_month_and_at_the_months_sheets)
{
    db_.Connection().Exec(
        QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-05-01' WHERE KeyPlc=1;"
                       "UPDATE ZpZdn SET CalcMY='2024-05-01', RepMY='2024-05-01';"
                       "UPDATE ZpRez SET CalcMY='2024-05-01', RepMY='2024-05-01';"
                       "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-05-01', 1, 9)"));
    // The window was started in March, so the month the program holds in memory is moved to May by
    // hand, to agree with the rows.
    ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 5, 1);
    ZpCalcMYClose() = TDateTime::FromDate(2024, 3, 1).Value();
    EXPECT_EQ(Run("nOldPeriod"), QStringLiteral("Операция недопустима.\nЕсть ведомости в текущем периоде."));
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-05"));

    // The row stays and only its VedCode becomes 0, which is enough to lift the refusal.
    db_.Connection().Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=0"));
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrYes);
    form_->Item(QStringLiteral("nOldPeriod"))->trigger();
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Переход к предыдущему месяцу"));
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
    EXPECT_EQ(Status(), QStringLiteral("Период: Апрель 2024"));
    // Going back from May to April deletes the calculated results of May.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez")), QStringLiteral("0"));

    // March is the closed month itself: May to April was allowed, but April to March is refused.
    EXPECT_EQ(Run("nOldPeriod"), QStringLiteral("Операция недопустима.\nПериод Март 2024 закрыт."));
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
}
