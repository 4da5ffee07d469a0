/*
 * Checks how far back in time a set of compiled formulas can make a calculation read earlier
 * results. The fixture compiles each formula and merges them all into one reach. The tests then
 * read from that reach a month count, an unbounded flag and the first month needed for a given
 * calculation month.
 */
#include "payroll/calc/historyreach.h"

#include "payroll/calc/formulaprogram.h"
#include "tests/payroll/calc/formulatestdata.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

class HistoryReach : public FormulaTest {
protected:
    THistoryReach Of(const QStringList& formulas)
    {
        THistoryReach reach;
        for (const QString& f : formulas) {
            // A formula that does not compile fails the test but does not stop it, so the program
            // is tested again before it is dereferenced.
            const auto program = parser.Compile(f);
            EXPECT_TRUE(program) << f.toStdString();
            if (program)
                reach.AddProgram(*program);
        }
        return reach;
    }
};

} // namespace

TEST_F(HistoryReach, the_longest_constant_month_count_bounds_the_history)
{
    struct Case {
        const char* name;
        QStringList formulas;
        bool unbounded;
        int monthsBack;
    };
    // The largest need wins: 3, 12 and 2 months give 12. A shift is added, 6 + 4 = 10, and a year
    // sum counts whole years, (2 + 1) * 12 = 36, whatever its month argument.
    const Case cases[] = {
        {"no sum of earlier months", {QStringLiteral("НАЧАЛО РЕЗ = СумТек(НАЧИСЛЕНИЯ); КОНЕЦ")}, false, 0},
        {"the longest of several formulas",
         {QStringLiteral("НАЧАЛО РЕЗ = СумПр(3, НАЧИСЛЕНИЯ); КОНЕЦ"),
          QStringLiteral("НАЧАЛО РЕЗ = СумРасПр(12, НАЧИСЛЕНИЯ) + СумМес(2, НАЧИСЛЕНИЯ); КОНЕЦ")},
         false,
         12},
        {"a shift adds to the count", {QStringLiteral("НАЧАЛО РЕЗ = СумПрМ(6, НАЧИСЛЕНИЯ, 4); КОНЕЦ")}, false, 10},
        {"a year sum of two years back reaches three years",
         {QStringLiteral("НАЧАЛО РЕЗ = СумГ(4, -2, НАЧИСЛЕНИЯ); КОНЕЦ")},
         false,
         36},
        {"a count computed at run time reaches anywhere",
         {QStringLiteral("НАЧАЛО РЕЗ = СумПр(ПП, НАЧИСЛЕНИЯ); КОНЕЦ")},
         true,
         0},
        {"a date of the task reaches anywhere",
         {QStringLiteral("НАЧАЛО РЕЗ = ПСумРас(НАЧИСЛЕНИЯ, ДатаЗдн); КОНЕЦ")},
         true,
         0},
    };
    for (const Case& c : cases) {
        const THistoryReach reach = Of(c.formulas);
        EXPECT_EQ(reach.Unbounded(), c.unbounded) << c.name;
        if (!c.unbounded) {
            EXPECT_EQ(reach.MonthsBack(), c.monthsBack) << c.name;
        }
    }
}

TEST_F(HistoryReach, the_first_month_read_keeps_the_year_before_and_the_months_a_formula_names)
{
    const THistoryReach three = Of({QStringLiteral("НАЧАЛО РЕЗ = СумПр(3, НАЧИСЛЕНИЯ); КОНЕЦ")});
    // Three months back is December 2023, but the history never starts later than January of the
    // year before.
    EXPECT_EQ(three.HistoryFrom(D(2024, 3, 1)), D(2023, 1, 1));
    const THistoryReach sixty = Of({QStringLiteral("НАЧАЛО РЕЗ = СумПр(60, НАЧИСЛЕНИЯ); КОНЕЦ")});
    EXPECT_EQ(sixty.HistoryFrom(D(2024, 3, 1)), D(2019, 3, 1));
    const THistoryReach year = Of({QStringLiteral("НАЧАЛО РЕЗ = СумЗаГод(2015, НАЧИСЛЕНИЯ); КОНЕЦ")});
    EXPECT_EQ(year.HistoryFrom(D(2024, 3, 1)), D(2015, 1, 1));
    const THistoryReach any = Of({QStringLiteral("НАЧАЛО РЕЗ = СумПр(ПП, НАЧИСЛЕНИЯ); КОНЕЦ")});
    EXPECT_TRUE(any.HistoryFrom(D(2024, 3, 1)).IsZero());
}
