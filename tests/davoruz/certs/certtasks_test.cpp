/*
 * Checks how the figures of an incoming certificate become payroll tasks in ZpZdn. A test adds an
 * employee and certificate lines, ties a payroll code to a certificate code through a setting,
 * runs the creation for one month and reads the tasks back as text. Run returns the number of
 * tasks written, 0 when there is nothing new to give, and -1 when no employee fits. Tasks of
 * earlier months count as already given, and those of the same month are replaced.
 */
#include "davoruz/certs/certtasks.h"
#include "davoruz/certs/docset.h"
#include "tests/davoruz/certs/docsetfixture.h"

#include <gtest/gtest.h>

namespace {

// The main calculation as a database of the programs names it.
class CertTasksTest : public DocSetDatabaseTest {
protected:
    // The base set-up comes first because it prepares the database and the certificate. The old
    // setting row is deleted before the insert, so the main calculation is named by one row only,
    // whose IntVal is the new ZpCalcs key.
    void SetUp() override
    {
        DocSetDatabaseTest::SetUp();
        calc_ = Int(QStringLiteral("INSERT INTO ZpCalcs (Shifr, Name, Del) VALUES ('1', 'Основной расчет', 0)"
                                   " RETURNING ID"));
        Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Section='НастройкаКалькулятора' AND Name='ОсновнойРасчет'"));
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('НастройкаКалькулятора',"
                            " 'ОсновнойРасчет', %1)")
                 .arg(calc_));
    }
    // The 9 and the 17 come back in the Place and UsrCode columns of the task.
    int Run(int month) { return CreateCertificateTasks(doc_, TCertTaskMonth{2026, month, 9, 17}); }

    int calc_ = 0;
};

// One row of the table below: the name becomes the test's suffix, and expected is written in the
// format of Tasks().
struct TaskCase {
    const char* name;
    int setKind;
    const char* expected;
};

class CertTaskKinds : public CertTasksTest, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(CertTaskKinds, each_setting_kind_sends_its_figure_to_the_code)
{
    const TaskCase& c = GetParam();
    const int emp = AddEmployee("2026-03-15");
    // The two months add up to 50000, and the deduction of 400 stands on the first line only, so
    // the income kind and the deduction kind must give different figures.
    AddDocLine(0, 1, salary_, "30000", aidDed_, "400");
    AddDocLine(0, 2, salary_, "20000", 0, "0");
    AddDocLine(2, 0, 0, "0", child_, "1400");
    // For the totals the setting holds a constant that picks a field of the certificate, not a key
    // of the code catalogue.
    const int setCode = c.setKind == kDocSetIncome            ? salary_
                        : c.setKind == kDocSetIncomeDeduction ? aidDed_
                        : c.setKind == kDocSetStdDeduction    ? child_
                                                              : kDocSetTaxCalc;
    // The fixture's group of income deductions has no members, so the code is added to it before
    // it is used.
    if (c.setKind == kDocSetIncomeDeduction)
        AddMember(GroupKey(QStringLiteral("SovIncDdc_")), aidDed_);
    Setting(101, setCode, c.setKind);
    EXPECT_EQ(Run(4), 1);
    EXPECT_EQ(Tasks(), QString::fromLatin1(c.expected));
    // The digits 45678 are the five columns Podr to Bud as AddEmployee filled them, copied to the
    // task. RepMY is March although the run is for April.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ClcID || ' ' || EmpCode || ' ' || Place || ' ' || UsrCode"
                                    " || ' ' || RepMY || ' ' || BegDate || ' ' || Podr || Kat || GrpCode || VidOpl"
                                    " || Bud FROM ZpZdn")),
              QStringLiteral("%1 %2 9 17 2026-03-01 2026-03-15 45678").arg(calc_).arg(emp));
}

// 6318 is the TaxCalc of the fixture's certificate, not its withheld Tax of 6300.
INSTANTIATE_TEST_SUITE_P(Kinds, CertTaskKinds,
                         ::testing::Values(TaskCase{"incomes", kDocSetIncome, "101:50000@4"},
                                           TaskCase{"income_deductions", kDocSetIncomeDeduction, "101:400@4"},
                                           TaskCase{"standard_deductions", kDocSetStdDeduction, "101:1400@4"},
                                           TaskCase{"totals", kDocSetTotal, "101:6318@4"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertTasksTest, an_employee_hired_before_the_year_or_none_gets_no_tasks)
{
    AddDocLine(2, 0, 0, "0", child_, "1400");
    Setting(101, child_, kDocSetStdDeduction);
    EXPECT_EQ(Run(4), -1) << "no employee";
    // The last day before the certificate's year is the nearest date that must still be refused.
    AddEmployee("2025-12-31");
    EXPECT_EQ(Run(4), -1);
    EXPECT_EQ(Count(QStringLiteral("ZpZdn")), 0);
}

TEST_F(CertTasksTest, saving_again_replaces_the_month_and_a_later_month_adds_only_the_difference)
{
    AddEmployee("2026-03-15");
    AddDocLine(2, 0, 0, "0", child_, "1400");
    Setting(101, child_, kDocSetStdDeduction);
    Setting(205, kDocSetBasicInc, kDocSetTotal);
    EXPECT_EQ(Run(3), 2);
    // The second run for March still leaves two tasks, not four.
    EXPECT_EQ(Run(3), 2);
    EXPECT_EQ(Tasks(), QStringLiteral("101:1400@3 205:50000@3"));
    // In April the deduction grew and the income stayed: one task, the difference.
    Exec(QStringLiteral("UPDATE IncDocLst SET DedSum=2000.1 WHERE DocCode=%1").arg(doc_));
    // The deduction now stands at 2000.1 and March gave 1400, so April gets 600.1. For the income
    // 50000 less 50000 leaves nothing to write.
    EXPECT_EQ(Run(4), 1);
    EXPECT_EQ(Tasks(), QStringLiteral("101:1400@3 205:50000@3 101:600.1@4"));
    EXPECT_EQ(Run(5), 0) << "everything given already";
}

TEST_F(CertTasksTest, a_failing_insert_keeps_the_month_as_it_was)
{
    AddEmployee("2026-03-15");
    AddDocLine(2, 0, 0, "0", child_, "1400");
    Setting(101, child_, kDocSetStdDeduction);
    ASSERT_EQ(Run(3), 1);
    // The new sum differs from the stored task, so a half-finished replacement could not pass for
    // the old state.
    Exec(QStringLiteral("UPDATE IncDocLst SET DedSum=2000 WHERE DocCode=%1").arg(doc_));
    // The trigger makes the insert fail inside the database, after the old tasks of the month have
    // been deleted.
    Exec(QStringLiteral(
        "CREATE FUNCTION refuse_task() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'отказ'; END$$;"
        "CREATE TRIGGER refuse_task BEFORE INSERT ON ZpZdn FOR EACH ROW EXECUTE FUNCTION refuse_task()"));
    EXPECT_ANY_THROW(Run(3));
    EXPECT_EQ(Tasks(), QStringLiteral("101:1400@3")) << "the delete before the insert is undone";
}

} // namespace
