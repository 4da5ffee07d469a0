/*
 * Evaluates date, extremum and rounding expressions in a calculation for employee 7 and compares
 * the numbers and the message list with what is expected. The fixture adds the employee and one
 * task before each test. Valid calls have to leave the message list empty, while an impossible
 * date has to give 0 and exactly one message.
 */
#include "payroll/calc/datefunctions.h"

#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

class DateFunctionsTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        AddEmployee(7);
        AddTask({.emp = 7, .code = 100, .pSum = 100});
    }
};

} // namespace

TEST_F(DateFunctionsTest, dates_counts_and_rounding_give_what_a_formula_expects)
{
    const double march = March.Value();
    const double feb1 = D(2020, 2, 1).Value();
    struct Case {
        QString value;
        double expected;
    };
    // Differences take the later date first and count full months: 20 January to 15 March 2020 is
    // 1, 15 January to 20 March is 2. ЧисЛет subtracts the year numbers, 2024 - 2020 = 4, though
    // only three years and a day have passed. In Окр the first argument is the number of decimals,
    // so -2 turns 1250 into 1300; a second argument of 1 cuts 2.39 to 2.3.
    const Case cases[] = {
        {"Дата", march},
        {"День(СозДату(15,3,2020))", 15},
        {"Месяц(СозДату(15,3,2020))", 3},
        {"Год(СозДату(15,3,2020))", 2020},
        {"ПервЧисло(СозДату(15,2,2020))", feb1},
        {"НовДата(СозДату(31,1,2020), 1)", feb1},
        {"НовДата(СозДату(31,1,2020), -1) - СозДату(1,12,2019)", 0},
        {"ЧисДней(СозДату(1,3,2020), СозДату(1,2,2020))", 29},
        {"ЧисМес(СозДату(15,3,2020), СозДату(20,1,2020))", 1},
        {"ЧисМес(СозДату(20,3,2020), СозДату(15,1,2020))", 2},
        {"ЧисЛет(СозДату(1,1,2024), СозДату(31,12,2020))", 4},
        {"Мин(3,2)", 2},
        {"Макс(3,2)", 3},
        {"ОкрРуб(10.2)", 11},
        {"ОкрРуб(10)", 10},
        {"Окр(0, 0, 2.5)", 3},
        {"Окр(0, 0, -2.5)", -3},
        {"Окр(1, 1, 2.39)", 2.3},
        {"Окр(-2, 0, 1250)", 1300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_NEAR(Evaluate(c.value), c.expected, 1e-9) << Listing().toStdString();
        EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
    }
}

TEST_F(DateFunctionsTest, an_impossible_date_gives_0_and_names_its_parts)
{
    EXPECT_EQ(Evaluate("СозДату(31,2,2020)"), 0);
    ASSERT_EQ(calc->Messages.Items().size(), 1) << Listing().toStdString();
    // Only the beginning is compared, because the text of the system error follows it.
    EXPECT_TRUE(calc->Messages.Items().first().startsWith(
        QStringLiteral("Таб.№ 7, код=500: Ошибка при вызове системной функции СозДату : День: 31, Месяц: 2, "
                       "Год: 2020. Системная ошибка: ")))
        << Listing().toStdString();
}
