/*
 * Checks the pay summary from its column conditions and captions up to full runs on a database.
 * The SvodColumn and SvodCaption tests call plain functions and need no tables. The SvodRun tests
 * go through Report, which loads the group and sum fields, applies a layout, lets TSvodRun::Run
 * fill the query and turns the result into lines of text. What a run covers is set in params,
 * which a test changes between reports.
 */
#include "payroll/reports/svodrun.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "payroll/reports/qgroups.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/reports/svodfixture.h"

namespace {

// The month of svodfixture.h.
class SvodRun : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // FillSvodMonth knows nothing of the fixture and takes a function to run its SQL, hence
        // the lambda around Exec.
        FillSvodMonth([this](const QString& sql) { Exec(sql); });
        // Both ends are the first day of a month and both are included, so equal dates mean a
        // single month.
        params.BegPer = TDateTime::FromDate(2024, 3, 1);
        params.EndPer = TDateTime::FromDate(2024, 3, 1);
    }
    void TearDown() override
    {
        // Report closes the query itself, but not when the run throws; this covers that case
        // before the database goes.
        query.Close();
        PayrollDatabaseTest::TearDown();
    }
    // Runs the sheet of the columns with the layout; rows as
    // "first grouped text|sum…".
    QStringList Report(const QList<TSvodLstItem>& columns, const QString& layout)
    {
        TQGroups groups;
        // The fields are loaded before the layout, which refers to them by name: FIO or vNuCode
        // from the group specs, Rez0 and Rez1 from the position of each column. In
        // "FIO:Rez0,Rez1:" the groupings stand before the first colon and the sums after it.
        groups.GrpFields.LoadSpecs(SvodGroupSpecs());
        groups.SumFields.LoadSpecs(SvodSumSpecs(columns));
        groups.ApplyLayout(layout);
        groups.IsGo = true;
        TSvodRun::Run(query, groups, columns, params);
        QStringList rows;
        for (query.First(); !query.Eof(); query.Next()) {
            QStringList parts;
            // Sums are printed with QString::number, which keeps six significant digits: 1300
            // gives "1300", but a sum of a million or more would come out in exponent form.
            for (const TQResultColumn& c : groups.ResultColumns())
                parts << (c.IsGrouped ? query.FieldByName(c.Name).DisplayText()
                                      : QString::number(query.FieldByName(c.Name).AsFloat()));
            rows << parts.join(u'|');
        }
        query.Close();
        return rows;
    }

    TSvodRunParams params;
    TLwQuery query;
};

// The last member is a set of bits in which bit n-1 picks the code type n, so 1 means accruals. 0
// sets no condition on the type, as in kAll below.
const TSvodLstItem kAccruals{QStringLiteral("Начислено"), QString(), 1};
const TSvodLstItem kAll{QStringLiteral("Все"), QString(), 0};

} // namespace

// Codes and types must both match when both are given, while the types are alternatives: 4 | 8
// gives types 3 or 4. A column with neither yields an empty string, so the caller must not put an
// AND in front of it unchecked.
TEST(SvodColumn, the_condition_joins_the_codes_and_the_types_it_has)
{
    const struct {
        TSvodLstItem item;
        QString expected;
    } cases[] = {
        {{QString(), QStringLiteral("1,2"), 1 | 2},
         QStringLiteral("((Nu.Code IN (1,2)) AND ((Nu.NuType=1)OR(Nu.NuType=2)))")},
        {{QString(), QString(), 4 | 8}, QStringLiteral("(((Nu.NuType=3)OR(Nu.NuType=4)))")},
        {{QString(), QStringLiteral(" 101 , 102 "), 0}, QStringLiteral("((Nu.Code IN (101,102)))")},
        {{QString(), QString(), 0}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SvodColumnCondition(c.item), c.expected) << c.item.NuCodes.toStdString();
}

// The codes are written into the SQL text as they are, so anything but a list of numbers must
// throw. Each sample begins with a valid number, which shows that the whole text is examined and
// not just its start.
TEST(SvodColumn, a_code_list_that_is_no_list_of_numbers_is_refused)
{
    for (const QString& codes : {QStringLiteral("1) OR (1=1"), QStringLiteral("1;DROP TABLE ZpRez"),
                                 QStringLiteral("1,'а'"), QStringLiteral("1 -- 2")})
        EXPECT_THROW(SvodColumnCondition({QString(), codes, 0}), Exception) << codes.toStdString();
}

TEST(SvodColumn, field_lines_and_captions)
{
    EXPECT_EQ(SvodGroupSpecs().size(), 18);
    EXPECT_EQ(SvodGroupSpecs()[10], QStringLiteral("Вид оплаты;vNuCode;ncode"));
    // A semicolon separates the parts of a field line, so one inside a caption is turned into a
    // comma; otherwise the rest of the caption would be read as the field name.
    EXPECT_EQ(SvodSumSpecs({kAccruals, {QStringLiteral("А;Б"), QString(), 0}}),
              (QStringList{"Начислено;Rez0;Sum0;Curr", "А,Б;Rez1;Sum1;Curr"}));
    EXPECT_EQ(SvodNuTypesCaption(0), QStringLiteral("все"));
    // 15 is 1 | 2 | 4 | 8, all four names; 6 is 2 | 4, the middle two.
    EXPECT_EQ(SvodNuTypesCaption(15), QStringLiteral("Начисления,Удержания,Перечисления,Прочее"));
    EXPECT_EQ(SvodNuTypesCaption(6), QStringLiteral("Удержания,Перечисления"));
    EXPECT_EQ(SvodShowSumsValue(false, true), 2);
}

// The two ways differ by the 300 of employee 1, calculated in March for February. By calculation
// month March has 1000 + 300 = 1300.
TEST_F(SvodRun, in_the_period_takes_results_by_calculation_month_for_the_period_by_their_month)
{
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("FIO:Rez0:")),
              (QStringList{"Иванов|1300", "Петров|500", "ИТОГО|1800"}));
    // By the month a result is for, that 300 leaves March and 1000 remains.
    params.MYType = 1;
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("FIO:Rez0:")),
              (QStringList{"Иванов|1000", "Петров|500", "ИТОГО|1500"}));
    // February now gets 900 + 300 = 1200. Employee 2 has nothing for February and gets no row, not
    // a zero. The direct sum over ZpRez confirms the figure.
    params.BegPer = params.EndPer = TDateTime::FromDate(2024, 2, 1);
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("FIO:Rez0:")), (QStringList{"Иванов|1200", "ИТОГО|1200"}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SUM(Rez)::int FROM ZpRez WHERE RepMY=DATE '2024-02-01'")),
              QStringLiteral("1200"));
}

// Code 101 matches both columns, so its 1000 is added to each: 1300 and 1000. A result must not be
// used up by the first column it fits.
TEST_F(SvodRun, two_columns_with_overlapping_codes_count_a_shared_result_in_both)
{
    EXPECT_EQ(Report({{QStringLiteral("Оклад и премия"), QStringLiteral("101,102"), 0},
                      {QStringLiteral("Оклад"), QStringLiteral("101"), 0}},
                     QStringLiteral("FIO:Rez0,Rez1:")),
              (QStringList{"Иванов|1300|1000", "Петров|500|500", "ИТОГО|1800|1500"}));
}

// The total adds the types without regard to sign, 1800 + 8 + 65 = 1873, so deductions are not
// subtracted.
TEST_F(SvodRun, code_types_read_by_name_and_system_codes_as_system)
{
    EXPECT_EQ(Report({kAll}, QStringLiteral("vNuType:Rez0:")),
              (QStringList{"Начисление|1800", "Системный|8", "Удержание|65", "ИТОГО|1873"}));
}

// Subdivision 12 lies below 11, so its 1300 joins the 500 of 11 in one row.
TEST_F(SvodRun, sub_units_roll_up_to_the_full_name_of_their_top_subdivision)
{
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("vPodr:Rez0:")),
              (QStringList{"Администрация города|1800", "ИТОГО|1800"}));
}

// Employee 2 has no row in ZpClcEmp, yet the 500 must stay in the report under an empty name or
// the total would fall short.
TEST_F(SvodRun, a_result_without_a_sheet_has_an_empty_sheet_name_and_codes_read_aligned)
{
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("LSName:Rez0:")),
              (QStringList{"|500", "№ 15 от 05.04.2024|1300", "ИТОГО|1800"}));
    EXPECT_EQ(Report({kAll}, QStringLiteral("vNuCode:Rez0:")),
              (QStringList{"101 Оклад|1500", "102 Премия|300", "201 НДФЛ|65", "500 Часы|8", "ИТОГО|1873"}));
}

TEST_F(SvodRun, codes_of_one_name_stay_apart_and_a_code_missing_from_the_book_shows_bare)
{
    Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (103, 1, 'Оклад');"
                        "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, Podr) VALUES"
                        " (1, 103, DATE '2024-03-01', DATE '2024-03-01', 1, 40, 12),"
                        " (2, 103, DATE '2024-03-01', DATE '2024-03-01', 1, 2, 11),"
                        " (2, 999, DATE '2024-03-01', DATE '2024-03-01', 1, 7, 11)"));
    // Codes 101 and 103 share a name but keep separate rows, 103 with 40 + 2 = 42. Code 999 has no
    // entry in ZpNu and still counts: 1873 + 42 + 7 = 1922.
    EXPECT_EQ(Report({kAll}, QStringLiteral("vNuCode:Rez0:")),
              (QStringList{"101 Оклад|1500", "102 Премия|300", "103 Оклад|42", "201 НДФЛ|65", "500 Часы|8", "999|7",
                           "ИТОГО|1922"}));
    // By subdivision, then code: each code under its top subdivision.
    EXPECT_EQ(Report({kAll}, QStringLiteral("vPodr,vNuCode:Rez0:")),
              (QStringList{"Администрация города|101 Оклад|1500", "|102 Премия|300", "|103 Оклад|42", "|201 НДФЛ|65",
                           "|500 Часы|8", "|999|7", "Всего по Администрация города||1922", "ИТОГО||1922"}));
}

// The number is padded on the left to ten characters, so sorting it as text gives numeric order.
TEST_F(SvodRun, grouping_by_the_results_attributes_right_aligns_the_personnel_number)
{
    params.GrpType = 1;
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("FIO,TabNum:Rez0:")),
              (QStringList{"Иванов|         1|1300", "Петров|        22|500", "ИТОГО||1800"}));
}

// The first column is good and the second is not, so the failure has to undo whatever the run had
// begun. The same query must then work again: two employees and the total make three rows.
TEST_F(SvodRun, a_bad_column_stops_the_run_and_leaves_no_table_behind)
{
    EXPECT_THROW(Report({kAccruals, {QStringLiteral("Плохая"), QStringLiteral("1) OR (1=1"), 0}},
                        QStringLiteral("FIO:Rez0,Rez1:")),
                 Exception);
    EXPECT_FALSE(TableExists(TSvodRun::kBaseTable));
    EXPECT_FALSE(TableExists(TQGroups::kWorkTable));
    EXPECT_EQ(Report({kAccruals}, QStringLiteral("FIO:Rez0:")).size(), 3);
    EXPECT_FALSE(TableExists(TSvodRun::kBaseTable));
}

TEST(SvodCaption, names_the_sheet_the_period_the_grouping_the_filter_and_the_organisation)
{
    TSvodRunParams p;
    p.BegPer = TDateTime::FromDate(2024, 1, 1);
    p.EndPer = TDateTime::FromDate(2024, 3, 1);
    p.MYType = 1;
    p.GrpType = 1;
    EXPECT_EQ(
        SvodReportCaption(QStringLiteral("Свод"), p, QString(), QStringLiteral("ГБУ")),
        QStringLiteral("Свод\rЗа период: с Января 2024г.  По Март 2024г.\rс группировкой по: Результатам\r(ГБУ)"));
    // The lines are title, period, grouping and then filter, which is number 3 from zero. An empty
    // filter adds no line, as the caption above shows. value(3) returns an empty string if the
    // line is absent, so the test fails without reading past the end.
    EXPECT_EQ(SvodReportCaption(QStringLiteral("Свод"), TSvodRunParams{}, QStringLiteral("Категория: 1"), QString())
                  .split(u'\r')
                  .value(3),
              QStringLiteral("Фильтр: Категория: 1"));
}
