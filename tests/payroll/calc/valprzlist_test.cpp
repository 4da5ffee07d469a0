/*
 * Checks which dated value of a characteristic is in force for a record on a given date, and how
 * an item's format turns it into a number. Assign fills the list for a record and SetRecord
 * switches to another; ValueAt then picks an item by code, date and, for subdivisions, place in
 * the tree, and gives 0 when none fits.
 */
#include "payroll/calc/valprzlist.h"

#include "payroll/calc/zpparser.h"
#include "tests/payroll/calc/calcdatafixture.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

TValPrzItem V(int id, int def, TDateTime beg, double num, int prz = 0)
{
    TValPrzItem v;
    v.ID = id;
    v.DefCode = def;
    v.BegDate = beg;
    v.NumVal = num;
    v.Prz = prz;
    // Format 0 makes ItemValue read NumVal, so the number given here is the one ValueAt answers.
    v.Fmt = 0;
    return v;
}

} // namespace

TEST(TValPrzList, the_value_in_force_has_the_greatest_start_not_after_the_date_ties_by_the_greatest_id)
{
    TValPrzList list(3);
    // Items 3 and 2 share 1 March, so 30 and not 20 holds from that day until 60 takes over in
    // June. The 99 belongs to code 6 and must not show for code 5, though its start in 2000 fits
    // every date asked.
    list.Assign({V(1, 5, D(2024, 1, 1), 10), V(3, 5, D(2024, 3, 1), 30), V(2, 5, D(2024, 3, 1), 20),
                 V(4, 5, D(2024, 6, 1), 60), V(5, 6, D(2000, 1, 1), 99)},
                7);
    struct Case {
        TDateTime date;
        double expected;
    };
    for (const Case& c : {Case{D(2023, 12, 31), 0}, Case{D(2024, 1, 1), 10}, Case{D(2024, 2, 29), 10},
                          Case{D(2024, 3, 1), 30}, Case{D(2024, 5, 31), 30}, Case{D(2024, 6, 1), 60}})
        EXPECT_EQ(list.ValueAt(5, {}, c.date), c.expected) << c.date.ToQDate().toString().toStdString();
    // A date argument replaces the default date.
    EXPECT_EQ(list.ValueAt(5, {D(2024, 1, 15).Value()}, D(2024, 6, 1)), 10);
    // The oldest fitting value when the latest is not asked.
    EXPECT_EQ(list.FindValue(5, false, D(2024, 6, 1))->ID, 1);
}

TEST(TValPrzList, two_date_arguments_are_a_syntax_error)
{
    TValPrzList list(3);
    list.Assign({V(1, 5, D(2024, 1, 1), 10)}, 7);
    // The exception is caught by hand because the text shown to the user is checked as well as the
    // type.
    try {
        list.ValueAt(5, {D(2024, 1, 1).Value(), D(2024, 2, 1).Value()}, D(2024, 3, 1));
        FAIL() << "no error";
    } catch (const EZpSyntaxError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Для получения значения доп.характеристики можно использовать\n"
                                              "только один параметр (дату)"));
    }
}

TEST(TValPrzList, a_year_only_value_is_zero_in_the_next_year_and_a_whole_month_value_holds_from_the_first)
{
    TValPrzList list(3);
    // The last argument sets how long a value holds: 2 ends it with its year, and 1 lets it count
    // from the first of its month, so the one dated 20 March already answers on 1 March.
    list.Assign({V(1, 5, D(2023, 12, 1), 10, 2), V(2, 6, D(2024, 3, 20), 7, 1)}, 7);
    EXPECT_EQ(list.ValueAt(5, {}, D(2023, 12, 31)), 10);
    EXPECT_EQ(list.ValueAt(5, {}, D(2024, 1, 1)), 0);
    EXPECT_EQ(list.ValueAt(6, {}, D(2024, 3, 1)), 7);
}

TEST(TValPrzList, a_subdivision_value_fits_its_subdivisions_below_the_deepest_first)
{
    TValPrzList list(2);
    // 1 is the root, 2 lies under it, 3 elsewhere.
    list.IsUnder = [](int podr, int ancestor) { return ancestor == 1 || podr == ancestor; };
    TValPrzItem root = V(1, 5, D(2024, 1, 1), 10);
    root.RecCode = 1;
    list.Depth = [](int podr) { return podr == 1 ? 0 : 1; };
    TValPrzItem child = V(2, 5, D(2024, 1, 1), 20);
    child.RecCode = 2;
    TValPrzItem other = V(3, 5, D(2024, 1, 1), 30);
    other.RecCode = 3;
    // The three items differ only in subdivision and value. For record 2 the root and the child
    // both fit, and depth 1 beats depth 0, giving 20; item 3 has the greatest ID but lies
    // elsewhere, so its 30 must not win.
    list.Assign({root, child, other}, 0);
    list.SetRecord(2);
    EXPECT_EQ(list.ValueAt(5, {}, D(2024, 3, 1)), 20);
    list.SetRecord(4); // under the root only
    EXPECT_EQ(list.ValueAt(5, {}, D(2024, 3, 1)), 10);
}

TEST(TValPrzList, item_values_follow_the_format)
{
    TValPrzItem v;
    v.NumVal = 1.5;
    v.IntVal = 3;
    v.DateVal = D(2024, 1, 1);
    v.RefVal = 77;
    v.StrVal = QStringLiteral("x");
    // Each field holds a different value, so reading the wrong one shows. Formats 1 and 4 both
    // read the date, and format 3 gives 0 because text has no number.
    const std::pair<int, double> cases[] = {{0, 1.5}, {1, D(2024, 1, 1).Value()}, {2, 3},
                                            {3, 0},   {4, D(2024, 1, 1).Value()}, {5, 77}};
    for (const auto& [fmt, expected] : cases) {
        v.Fmt = fmt;
        EXPECT_EQ(TValPrzList::ItemValue(v), expected) << fmt;
    }
    v.Fmt = 4;
    // A date below zero counts as no date and gives 0, not -5.
    v.DateVal = TDateTime(-5);
    EXPECT_EQ(TValPrzList::ItemValue(v), 0);
}
