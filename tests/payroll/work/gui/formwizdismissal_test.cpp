/*
 * Plays the dismissal wizard against a real database and checks that it sets the end dates it
 * should and leaves the other data alone. The tests fill play, and chooseKind where the dialog of
 * kinds comes first; both run inside AddOrder or StepInput. FillToTheLastStep takes the wizard to
 * its final page with one task gathered in the session's table, and the tests then finish, refuse
 * or cancel. Two strings carry most checks: EndDates() shows the dates a dismissal sets, and
 * Untouched() is a digest of the data that must stay, taken before and compared after. Refusals, a
 * failing insert, a rival clerk and a lost connection are covered too.
 */
#include "payroll/work/gui/formwizdismissal.h"

#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/work/gui/formadddoc.h"
#include "payroll/work/gui/griddocs.h"
#include "payroll/work/gui/gridzdn.h"
#include "tests/payroll/work/gui/orderwizardtest.h"
#include "tests/support/typetext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>

namespace {

// The clerk of place 1 opens "Добавить приказ" for employee 8 (Орлов, person
// 500, tax cards of 2024 numbered 57 and of 2023 numbered 91) and dismisses
// him; the dialog and the wizard are played by the test.
class WizDismissalTest : public OrderWizardTest<TFormWizDismissal, 4> {
protected:
    void SetUp() override
    {
        OrderWizardTest::SetUp();
        // A second tax card of the same person but for 2023 lets the tests see that a dismissal in
        // 2024 ends the card of its own year and not the other.
        Exec(QStringLiteral("INSERT INTO IncCards (iYear, CardNum, MainSpr, MainCode) VALUES (2023, 91, 3, 500)"));
    }
    // Fills the order as the clerk does, adds a final task to the list and
    // goes to the last step.
    void FillToTheLastStep()
    {
        Type("eRegNum", QStringLiteral("22-у"));
        Type("eRegDate", QStringLiteral("14.03.2024"));
        Type("eBegDate", QStringLiteral("15.03.2024"));
        Press(QWizard::NextButton);
        // A failed ASSERT leaves this helper only; the lambda that called it goes on with its next
        // step.
        ASSERT_EQ(wizard->currentId(), TFormWizDismissal::StepTasks);
        // The clerk's final task, as the task card puts it in the session's table.
        TLwQuery query(QStringLiteral("PayDb"));
        // The row goes into the table without creating it, so the helper works only once the
        // wizard has reached the tasks step.
        RunQueryLines(&query, false,
                      {QStringLiteral("INSERT INTO TmpZdnTable (EmpCode, NuCode, CalcMY, RepMY, ClcID, Place, pSum)"
                                      " VALUES (8, 102, DATE '2024-03-01', DATE '2024-03-01', 1, 1, 900)")});
        // The row was inserted behind the grid's back, so the grid has to read the table again
        // before its rows are counted.
        wizard->Tasks()->Reopen();
        tasksShown = wizard->Tasks()->GetDataSet()->RowCount();
        Press(QWizard::NextButton);
        ASSERT_EQ(wizard->currentId(), TFormWizDismissal::StepFinish);
    }
    // What a dismissal may not touch: every card, task, value and tax card
    // but the two end dates it sets (and the subdivision another clerk may
    // give employee 8 meanwhile).
    QString Untouched()
    {
        // The fields a dismissal may change are replaced by NULL for employee 8 and for the 2024
        // card of person 500, so the digest is the same before and after a correct dismissal.
        // Tasks count only without an order key, which leaves out those the order writes. Fixed
        // sort keys keep the digest independent of the physical row order. A difference tells that
        // something changed but not what, so the tests check important values separately as well.
        return Scalar(QStringLiteral(
            "SELECT md5(concat("
            " (SELECT string_agg(concat_ws('|', KeyEmp, Place, CASE WHEN KeyEmp=8 THEN NULL ELSE Podr END, Kat, "
            "GrpCode, Bud, BegDate, FlgMain,"
            "    CASE WHEN KeyEmp=8 THEN NULL ELSE EndDate END), ',' ORDER BY KeyEmp) FROM ZpEmp),"
            " (SELECT string_agg(concat_ws('|', KeyZdn, EmpCode, NuCode, CalcMY, ClcID, pPrc, pSum), ',' ORDER BY "
            "KeyZdn)"
            "    FROM ZpZdn WHERE COALESCE(OrdCode,0)=0),"
            " (SELECT string_agg(concat_ws('|', ID, RecCode, DefCode, BegDate), ',' ORDER BY ID) FROM ZpValPrz),"
            " (SELECT string_agg(concat_ws('|', CardKey, iYear, CardNum,"
            "    CASE WHEN MainCode=500 AND iYear=2024 THEN NULL ELSE EndDate END), ',' ORDER BY CardKey) FROM "
            "IncCards)))"));
    }
    QString EndDates()
    {
        // Gives the card's end date, then year:date for the person's tax cards, for example
        // -|2023:-,2024:- before a dismissal. The COALESCE inside string_agg is needed because
        // joining a NULL with || gives NULL, and string_agg would then drop the year altogether.
        return Scalar(
            QStringLiteral("SELECT concat_ws('|', (SELECT COALESCE(EndDate::text, '-') FROM ZpEmp WHERE KeyEmp=8),"
                           " (SELECT string_agg(iYear || ':' || COALESCE(EndDate::text, '-'), ',' ORDER BY iYear)"
                           "  FROM IncCards WHERE MainCode=500))"));
    }
    using OrderWizardTest::AddOrder;
    // Runs "Добавить приказ" for employee 8 with admittance not allowed.
    bool AddOrder() { return OrderWizardTest::AddOrder(8); }

    // Minus one means that the tasks step was never reached, which differs from a grid shown
    // empty.
    int tasksShown = -1;
};

} // namespace

TEST_F(WizDismissalTest, dismissal_dated_15_03_2024_ends_the_card_and_only_the_2024_tax_card)
{
    // A task an earlier order of this session left for the same employee.
    TLwQuery mine(QStringLiteral("PayDb"));
    // The wizard has not run yet, so the table must be made ready here before the leftover row can
    // go in.
    PrepareTmpZdnTable(mine);
    RunQueryLines(
        &mine, false,
        {QStringLiteral("INSERT INTO TmpZdnTable (EmpCode, NuCode, CalcMY) VALUES (8, 900, DATE '2024-03-01')")});
    const QString before = Untouched();
    QString fio;
    int writtenBeforeFinish = -1;
    chooseKind = [&] { Choose(4); };
    play = [&] {
        fio = Find<QLabel>(wizard, QStringLiteral("lEmpFio"))->text();
        FillToTheLastStep();
        writtenBeforeFinish = Count(QStringLiteral("SELECT count(*) FROM ZpDocs"));
        EXPECT_EQ(EndDates(), QStringLiteral("-|2023:-,2024:-"));
        // Meanwhile another clerk moves him to another subdivision: the
        // dismissal keeps that change.
        Exec(QStringLiteral("UPDATE ZpEmp SET Podr=12 WHERE KeyEmp=8"));
        // The answer is queued before the press because the question comes up while the press is
        // being handled. "No" must keep the wizard open and store nothing; the second round with
        // "Yes" writes the order.
        dialogs_.AnswerMessage(mrNo);
        Press(QWizard::FinishButton);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
        EXPECT_FALSE(wizard->isVisible());
    };
    EXPECT_TRUE(AddOrder());
    EXPECT_EQ(opened, (QStringList{QStringLiteral("FormAddDoc"), QStringLiteral("FormWizDismissal")}));
    EXPECT_EQ(fio, QStringLiteral("Орлов Пётр Андреевич"));
    EXPECT_EQ(writtenBeforeFinish, 0);
    // Two rows were put into the table, the leftover 900 and the final 102; a count of 1 shows
    // that the wizard dropped the leftover before the clerk saw the list.
    EXPECT_EQ(tasksShown, 1);
    EXPECT_EQ(EndDates(), QStringLiteral("2024-03-15|2023:-,2024:2024-03-15"));
    // Untouched() masks the subdivision of employee 8, so the other clerk's 12 needs a check of
    // its own.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Podr FROM ZpEmp WHERE KeyEmp=8")), QStringLiteral("12"));
    EXPECT_EQ(Untouched(), before);
    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Kind, RegNum, RegDate, BegDate, Place) FROM ZpDocs")),
              QStringLiteral("4|22-у|2024-03-14|2024-03-15|1"));
    // Only the final task of this order was copied, with the order's key.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws('|', EmpCode, NuCode, pSum, OrdCode=%1), ',')"
                                    " FROM ZpZdn WHERE OrdCode IS NOT NULL AND OrdCode<>0")
                         .arg(ord)),
              QStringLiteral("8|102|900|t"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE NuCode=900")), 0);
    // One row and not two: the gathered task was copied once.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE NuCode=102 AND EmpCode=8")), 1);
}

TEST_F(WizDismissalTest, a_failing_task_insert_leaves_the_database_as_before_and_says_so)
{
    Exec(QStringLiteral("CREATE FUNCTION NoNewTasks() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'задания не принимаются'; END $$;"
                        "CREATE TRIGGER NoNewTasks BEFORE INSERT ON ZpZdn FOR EACH ROW EXECUTE FUNCTION NoNewTasks()"));
    // Taken after the trigger is in place and before the wizard opens, so that it describes the
    // data the failed order has to leave behind.
    const QString before = Untouched();
    chooseKind = [&] { Choose(4); };
    play = [&] {
        FillToTheLastStep();
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
        // The clerk sees why and may go back or cancel.
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_EQ(wizard->currentId(), TFormWizDismissal::StepFinish);
        // Checked while the wizard is still open: the failed attempt must be undone at once, and
        // not only when the clerk cancels.
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
        EXPECT_EQ(EndDates(), QStringLiteral("-|2023:-,2024:-"));
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(AddOrder());
    EXPECT_TRUE(Told(QStringLiteral("задания не принимаются")))
        << (dialogs_.MessageTexts() + programTexts).join(u'\n').toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
    EXPECT_EQ(EndDates(), QStringLiteral("-|2023:-,2024:-"));
    EXPECT_EQ(Untouched(), before);
    // Needed beside the digest, which skips tasks with an order key and would not notice one left
    // by the failed order.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE OrdCode<>0")), 0);
}

TEST_F(WizDismissalTest, the_order_and_its_employee_are_required_and_cancelling_writes_nothing)
{
    const QString before = Untouched();
    chooseKind = [&] { Choose(4); };
    play = [&] {
        // No number: the step stays.
        Type("eRegNum", QString());
        Press(QWizard::NextButton);
        EXPECT_EQ(wizard->currentId(), TFormWizDismissal::StepOrder);
        // An employee that is not there: the step stays.
        Type("eRegNum", QStringLiteral("23-у"));
        Type("eEmp", QStringLiteral("777"));
        Press(QWizard::NextButton);
        EXPECT_EQ(wizard->currentId(), TFormWizDismissal::StepOrder);
        EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Работник не найден")));
        Type("eEmp", QStringLiteral("8"));
        // The dates were never typed in this test, so a number and an existing employee are enough
        // to leave the step with what the wizard proposes.
        Press(QWizard::NextButton);
        EXPECT_EQ(wizard->currentId(), TFormWizDismissal::StepTasks);
        QTest::keyClick(wizard, Qt::Key_F10);
        EXPECT_FALSE(wizard->isVisible());
    };
    EXPECT_TRUE(AddOrder());
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
    EXPECT_EQ(EndDates(), QStringLiteral("-|2023:-,2024:-"));
    EXPECT_EQ(Untouched(), before);
}

TEST_F(WizDismissalTest, add_order_without_admittance_offers_three_kinds_and_a_hiring_shows_no_employee)
{
    // The last argument of AddOrder decides whether hiring is on offer: three kinds without it,
    // four with it, in the order the buttons are listed.
    const struct {
        bool admittance;
        QStringList kinds;
    } cases[] = {
        {false, {QStringLiteral("Изменение характеристик"), QStringLiteral("Перевод"), QStringLiteral("Увольнение")}},
        {true,
         {QStringLiteral("Изменение характеристик"), QStringLiteral("Перевод"), QStringLiteral("Прием на работу"),
          QStringLiteral("Увольнение")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.admittance);
        QStringList kinds;
        QString employee;
        QString employeeOnHiring;
        chooseKind = [&] {
            for (auto* radio : Find<QGroupBox>(addDoc, QStringLiteral("rgKind"))->findChildren<QRadioButton*>())
                kinds << radio->text();
            // The digit in the button's name is the order's kind: 4 is the dismissal, as in
            // Choose(4), and 1 the hiring.
            Click(Find<QRadioButton>(addDoc, QStringLiteral("rbKind4")));
            auto* emp = Find<QLineEdit>(addDoc, QStringLiteral("eEmp"));
            EXPECT_FALSE(emp->isEnabled());
            employee = emp->text();
            // The hiring button is looked for only where it is offered. In the first case
            // employeeOnHiring keeps its empty start value, so the comparison below bears on the
            // second case.
            if (c.admittance) {
                Click(Find<QRadioButton>(addDoc, QStringLiteral("rbKind1")));
                employeeOnHiring = emp->text();
            }
            // Closing the dialog without a choice makes AddOrder answer false, and no wizard
            // follows.
            addDoc->reject();
        };
        EXPECT_FALSE(AddOrder(8, c.admittance));
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(employee, QStringLiteral("51 Орлов Пётр Андреевич"));
        EXPECT_EQ(employeeOnHiring, QString());
        EXPECT_EQ(key, 8);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
}

TEST_F(WizDismissalTest, step_input_of_the_dismissal_list_runs_the_wizard_and_lists_the_new_order)
{
    play = [&] {
        // FillToTheLastStep does not type an employee, and the list brings none along, so the
        // card's key has to be entered first.
        Type("eEmp", QStringLiteral("8"));
        EXPECT_EQ(Find<QLabel>(wizard, QStringLiteral("lEmpFio"))->text(), QStringLiteral("Орлов Пётр Андреевич"));
        FillToTheLastStep();
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
    };
    EXPECT_EQ(StepInput(), 1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("FormWizDismissal")});
    EXPECT_EQ(EndDates(), QStringLiteral("2024-03-15|2023:-,2024:2024-03-15"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs WHERE Kind=4")), 1);
}

TEST_F(WizDismissalTest, the_final_task_is_written_after_the_connection_was_lost_and_opened_again)
{
    chooseKind = [&] { Choose(4); };
    play = [&] {
        FillToTheLastStep();
        // The session's table goes with its session, so from here on the task can only come from
        // what the wizard itself has kept.
        KillClerkSession();
        dialogs_.AnswerMessage(mrYes);
        // "Соединимся снова?"
        dialogs_.AnswerMessage(mrYes);
        Press(QWizard::FinishButton);
        // After the reconnection the wizard may have finished or may still wait for another press;
        // the test accepts both ways as long as it ends closed.
        if (wizard->isVisible())
            Finish();
        EXPECT_FALSE(wizard->isVisible());
    };
    EXPECT_TRUE(AddOrder());
    EXPECT_TRUE(Told(QStringLiteral("Соединимся снова?")));
    EXPECT_EQ(EndDates(), QStringLiteral("2024-03-15|2023:-,2024:2024-03-15"));
    // Keys above 100 belong to tasks written during the test. The subquery makes the statement
    // fail if ZpDocs holds two orders, so a second attempt that wrote the order twice would show
    // here.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(concat_ws('|', EmpCode, NuCode, pSum, OrdCode=(SELECT ID FROM ZpDocs)),"
                  " ',') FROM ZpZdn WHERE KeyZdn>100")),
              QStringLiteral("8|102|900|t"));
}

namespace {

// One refused dismissal: the card, the date typed and the message expected. The text in what also
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct TRefusedDismissal {
    const char* what;
    int empKey;
    const char* date;
    const char* told;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct, so it must stay in the namespace of the type.
void PrintTo(const TRefusedDismissal& c, std::ostream* os)
{
    *os << c.what;
}

class DismissalDatesTest : public WizDismissalTest, public ::testing::WithParamInterface<TRefusedDismissal> {};

} // namespace

TEST_P(DismissalDatesTest, is_refused_on_the_first_step_and_writes_nothing)
{
    const TRefusedDismissal& c = GetParam();
    // The end dates are joined to the digest because Untouched() masks those of employee 8, the
    // very ones that a wrongly accepted dismissal would set.
    const QString before = Untouched() + EndDates();
    bool kept = false;
    chooseKind = [&] { Choose(4); };
    play = [&] {
        Type("eRegNum", QStringLiteral("22-у"));
        Type("eRegDate", QStringLiteral("14.03.2024"));
        Type("eBegDate", QString::fromLatin1(c.date));
        Press(QWizard::NextButton);
        // Noted before the cancel below closes the wizard, and checked after AddOrder is back.
        kept = wizard->currentId() == TFormWizDismissal::StepOrder;
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(AddOrder(c.empKey));
    EXPECT_TRUE(kept);
    EXPECT_TRUE(Told(QString::fromUtf8(c.told))) << dialogs_.MessageTexts().join(u'\n').toStdString();
    EXPECT_EQ(Untouched() + EndDates(), before);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
}

// The first date lies one day before the hiring on 01.01.2018; the second case uses card 9, which
// already has an end date.
INSTANTIATE_TEST_SUITE_P(
    Cases, DismissalDatesTest,
    ::testing::Values(TRefusedDismissal{"before_the_hiring", 8, "31.12.2017",
                                        "Дата увольнения раньше даты приема на работу (01.01.2018)"},
                      TRefusedDismissal{"a_dismissed_card", 9, "15.03.2024",
                                        "Работник уже уволен: дата увольнения 31.12.2017"}),
    [](const ::testing::TestParamInfo<TRefusedDismissal>& info) { return std::string(info.param.what); });

TEST_F(WizDismissalTest, a_card_another_clerk_dismissed_meanwhile_keeps_his_date_and_nothing_is_written)
{
    chooseKind = [&] { Choose(4); };
    play = [&] {
        FillToTheLastStep();
        // Another clerk dismisses him on the 10th and commits.
        Exec(QStringLiteral("UPDATE ZpEmp SET EndDate=DATE '2024-03-10' WHERE KeyEmp=8"));
        // The first step had accepted the card, so the refusal must come from looking at the end
        // date again when the order is written.
        Finish();
        EXPECT_TRUE(wizard->isVisible());
        Press(QWizard::CancelButton);
    };
    EXPECT_TRUE(AddOrder());
    EXPECT_TRUE(Told(QStringLiteral("Работник уже уволен: дата увольнения 10.03.2024")))
        << dialogs_.MessageTexts().join(u'\n').toStdString();
    // The other clerk's 10th stays instead of the 15th, and the 2024 tax card gets no date, so the
    // refused order left neither half of its work.
    EXPECT_EQ(EndDates(), QStringLiteral("2024-03-10|2023:-,2024:-"));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpDocs")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn>100")), 0);
}
