/*
 * Checks the yearly tax figures, by month for one employee and by year for all employees of a
 * place. TTaxRunTables provides the work tables for as long as it lives, the Fill functions put
 * the figures into rRes, and Rows reads them back as text. The codes counted in each column come
 * from lists in ZpIniFile, so a test can change a list and see which sums move.
 */
#include "payroll/reports/taxreports/taxreportdata.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/reports/taxreportfixture.h"

#include <gtest/gtest.h>

namespace {

class TaxReportData : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        FillTaxYear([this](const QString& sql) { Exec(sql); });
        query = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
    }
    void TearDown() override
    {
        // The query is released before the base class takes the database down.
        query.reset();
        PayrollDatabaseTest::TearDown();
    }
    // "key: SumAll NeObl 2000 Vych Vych2000 Base NalIs NalUd" per row of rRes.
    QStringList Rows(const QString& sql, const QString& key)
    {
        // The work tables are temporary and so belong to one session; this second query can see
        // rRes only because it shares the PayDb session with the query that filled it.
        TLwQuery q(QStringLiteral("PayDb"));
        RunQueryLines(&q, true, {sql});
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList parts;
            // The order of the names fixes the order of the figures in the expected strings, so a
            // new column goes at the end or changes them all.
            for (const char* f :
                 {"SumAll", "SumNeObl", "Sum2000", "SumVych", "SumVych2000", "SumBase", "NalIs", "NalUd"})
                parts << q.FieldByName(QLatin1String(f)).AsString();
            rows << q.FieldByName(key).AsString() + QStringLiteral(": ") + parts.join(u' ');
        }
        return rows;
    }
    // The work tables of a run left in any session.
    int WorkTables() { return Scalar(TaxWorkTablesSql()).toInt(); }
    std::unique_ptr<TLwQuery> query;
};

// SumBase is SumAll less SumNeObl, SumVych and SumVych2000. Sum2000 is shown but not taken off:
// January's 200 leaves the base at 10600. The tax is 13 percent of the base, rounded to whole
// units in each month.
TEST_F(TaxReportData, the_months_of_one_employee_give_base_and_tax_by_the_columns_lists)
{
    {
        // The inner block ends the life of the tables, so that the count after it can show they
        // are gone.
        TTaxRunTables tables(*query, false);
        FillTaxEmpRows(*query, 1, 2024);
        // January: income 11000 (the accruals), non-taxable 0 - 1000 (the
        // list "with a minus"), base 11000 + 1000 - 1400 = 10600, tax 1378.
        // February: income 16103.85 (accruals and code 401), base
        // 16103.85 - 4000 - 1400 - 500 = 10203.85, tax 1326.5005 → 1327.
        EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM rRes ORDER BY CalcMY"), QStringLiteral("CalcMY")),
                  (QStringList{
                      QStringLiteral(
                          "2024-01-01: 11000.0000 -1000.0000 200.0000 1400.0000 0.0000 10600.0000 1378.0000 1118.0000"),
                      QStringLiteral(
                          "2024-02-01: 16103.8500 4000.0000 0.0000 1400.0000 500.0000 10203.8500 1327.0000 1300.0000"),
                  }));
    }
    EXPECT_EQ(WorkTables(), 0);
}

// Results begin in December 2023, so 2022 has none. The years 0 and -5 must give an empty table as
// well, not an error.
TEST_F(TaxReportData, a_year_without_results_or_no_year_at_all_gives_no_rows)
{
    TTaxRunTables tables(*query, false);
    for (int year : {0, 2022, -5}) {
        FillTaxEmpRows(*query, 1, year);
        EXPECT_TRUE(Rows(QStringLiteral("SELECT * FROM rRes"), QStringLiteral("CalcMY")).isEmpty()) << year;
    }
}

// The whole list is dropped, including the valid 150 at its start. The 4000 of aid is then taxed:
// 16103.85 - 1400 - 500 = 14203.85, and 13 percent of that rounds to 1847.
TEST_F(TaxReportData, a_list_that_is_no_list_of_codes_counts_nothing)
{
    Exec(QStringLiteral("UPDATE ZpIniFile SET Value = '150; DROP TABLE ZpRez; --' WHERE Name = 'Отч_Необлагаемые'"));
    TTaxRunTables tables(*query, false);
    FillTaxEmpRows(*query, 1, 2024);
    const QStringList rows = Rows(QStringLiteral("SELECT * FROM rRes ORDER BY CalcMY"), QStringLiteral("CalcMY"));
    // Stops the test here if a month is absent, since rows[1] is read next.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1],
              QStringLiteral("2024-02-01: 16103.8500 0.0000 0.0000 1400.0000 500.0000 14203.8500 1847.0000 1300.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpRez")), QStringLiteral("15"));
}

// Employee 3 has no results and employee 4 belongs to place 2, so neither has a row. For employee
// 1 the tax is the sum of the months, 1378 + 1327 = 2705, against 1118 + 1300 = 2418 withheld.
TEST_F(TaxReportData, the_check_report_sums_the_year_per_employee_of_the_place_and_can_keep_only_differences)
{
    TTaxRunTables tables(*query, true);
    FillTaxCheckEmployees(*query, 1, QString(), 0);
    FillTaxCheckRows(*query, 2024, false);
    EXPECT_EQ(Rows(QStringLiteral("SELECT * FROM rRes ORDER BY EmpCode"), QStringLiteral("EmpCode")),
              (QStringList{
                  QStringLiteral("1: 27103.8500 3000.0000 200.0000 2800.0000 500.0000 20803.8500 2705.0000 2418.0000"),
                  QStringLiteral("2: 5000.0000 0.0000 0.0000 0.0000 0.0000 5000.0000 650.0000 650.0000"),
              }));
    // The list of employees is reused and the earlier rows are replaced. Employee 2 goes because
    // 650 was both computed and withheld.
    FillTaxCheckRows(*query, 2024, true);
    EXPECT_EQ(Rows(TaxCheckSelect(), QStringLiteral("EmpCode")),
              QStringList{QStringLiteral(
                  "1: 27103.8500 3000.0000 200.0000 2800.0000 500.0000 20803.8500 2705.0000 2418.0000")});
}

// The database function takes the name of a column as text and must raise an error for one it does
// not know; the 15 results stay in place.
TEST_F(TaxReportData, a_column_that_is_not_the_reports_is_refused)
{
    TTaxRunTables tables(*query, false);
    EXPECT_THROW(
        RunQueryLines(query.get(), false,
                      {QStringLiteral("SELECT ZpRep_NalogEmpCol(1, 2024, 'Rez; DROP TABLE ZpRez', 'Отч_Доход', 1)")}),
        std::exception);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpRez")), QStringLiteral("15"));
}

} // namespace
