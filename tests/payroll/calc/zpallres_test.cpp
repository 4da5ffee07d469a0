/*
 * Checks the in-memory store of one employee's payroll results, mostly without a database. A
 * result goes into the Calculated view of the month it was calculated in and the Reference view of
 * the month it refers to; the Current view holds it when the two months agree. The tests follow
 * the order of calls a run makes: SetEmployee, AddResult or AddResults, SetMonth and the switches,
 * then the sums, which are counted back from the month that was set. The last tests turn the store
 * into SQL and read written rows back.
 */
#include "payroll/calc/zpallres.h"

#include "tests/payroll/calc/calcdatafixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Months are passed as their first day, the same form in which Month() is compared further down.
TDateTime M(int y, int m)
{
    return TDateTime::FromDate(y, m, 1);
}

// Builds a result with just the fields the store files and sums by; a test that needs category,
// group or other columns sets them afterwards. Calculation 1 is the default and stands for the run
// itself, so a closed result of another calculation has to name its number.
TZpResult R(int code, TDateTime calc, TDateTime rep, double rez, int clc = 1)
{
    TZpResult r;
    r.NuCode = code;
    r.CalcMY = calc;
    r.RepMY = rep;
    r.Rez = rez;
    r.ClcID = clc;
    return r;
}

} // namespace

TEST(TZpAllRes,
     a_correction_sits_in_the_calculated_view_of_its_month_and_the_reference_view_of_its_reference_month_only)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // Calculated in March for January: the 50 appears once in each month, on opposite sides, and
    // in neither Current view because the two months differ.
    store.AddResult(R(100, M(2024, 3), M(2024, 1), 50));
    const TZpResMon& march = store.MonthOrEmpty(M(2024, 3));
    const TZpResMon& january = store.MonthOrEmpty(M(2024, 1));
    EXPECT_EQ(march.Calculated.CodeSum(100), 50);
    EXPECT_EQ(march.Reference.CodeSum(100), 0);
    EXPECT_EQ(march.Current.CodeSum(100), 0);
    EXPECT_EQ(january.Reference.CodeSum(100), 50);
    EXPECT_EQ(january.Calculated.CodeSum(100), 0);
    EXPECT_EQ(january.Current.CodeSum(100), 0);
}

TEST(TZpAllRes, the_month_only_switch_chooses_between_the_current_and_the_reference_view)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    store.AddResult(R(100, M(2024, 1), M(2024, 1), 10));
    store.AddResult(R(100, M(2024, 3), M(2024, 1), 5));
    store.SetMonth(M(2024, 1));
    store.SetMonthOnly(true);
    // Month-only reads the Current view, which leaves out the 5 calculated in March; without it
    // the Reference view gives 10 + 5 = 15.
    EXPECT_EQ(store.CodeSum(100), 10);
    store.SetMonthOnly(false);
    EXPECT_EQ(store.CodeSum(100), 15);
}

TEST(TZpAllRes, the_month_set_is_the_month_of_each_date_given)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    store.AddResult(R(100, M(2024, 1), M(2024, 1), 10));
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 30));
    // The steps share one store and run in this order on purpose: a move to another month, the
    // same month again, a step back, a month without results and a return. A sum left over from
    // the previous month would show at once, for example 10 instead of 0 in February. Adding 0.5
    // to a date adds half a day, so a time of day must not matter either.
    const struct {
        TDateTime date;
        TDateTime month;
        double sum;
    } steps[] = {
        {TDateTime::FromDate(2024, 3, 15), M(2024, 3), 30},
        {M(2024, 3), M(2024, 3), 30},
        {M(2024, 1), M(2024, 1), 10},
        {M(2024, 1), M(2024, 1), 10},
        {TDateTime::FromDate(2024, 1, 31), M(2024, 1), 10},
        {TDateTime::FromDate(2024, 2, 29), M(2024, 2), 0},
        {TDateTime::FromDate(2024, 3, 1) + 0.5, M(2024, 3), 30},
    };
    for (const auto& step : steps) {
        store.SetMonth(step.date);
        EXPECT_EQ(store.Month(), step.month) << step.date.Value();
        EXPECT_EQ(store.CodeSum(100), step.sum) << step.date.Value();
    }
}

TEST(TZpAllRes, a_history_added_at_once_puts_each_result_in_the_views_it_belongs_to)
{
    // Each result is told by its amount: odd amounts are of code 100, even
    // ones of code 200. Results are given in the order a history comes:
    // the latest month first.
    struct Given {
        TDateTime calc, rep;
        int rez;
    };
    // The amounts are listed in the order the view hands them out, and they are compared as
    // vectors, so a changed order fails as well as a missing row.
    struct View {
        TDateTime month;
        std::vector<int> calculated, reference, current;
    };
    struct Case {
        const char* name;
        std::vector<Given> history;
        std::vector<View> views;
    };
    const TDateTime jan = M(2024, 1), feb = M(2024, 2), mar = M(2024, 3);
    // In the second case amount 2 is calculated in March for January. It stands between 1 and 3 in
    // March's Calculated view, is absent from March's other two views, and leads January's
    // Reference view before 4 and 5, because a view keeps the order in which results were given.
    // The two-run case has February interrupted by January, so a month must be continued and not
    // started anew.
    const Case cases[] = {
        {"each month its own",
         {{mar, mar, 1}, {mar, mar, 2}, {feb, feb, 3}, {feb, feb, 4}, {jan, jan, 5}},
         {{mar, {1, 2}, {1, 2}, {1, 2}}, {feb, {3, 4}, {3, 4}, {3, 4}}, {jan, {5}, {5}, {5}}}},
        {"a correction of an earlier month",
         {{mar, mar, 1}, {mar, jan, 2}, {mar, mar, 3}, {jan, jan, 4}, {jan, jan, 5}},
         {{mar, {1, 2, 3}, {1, 3}, {1, 3}}, {jan, {4, 5}, {2, 4, 5}, {4, 5}}}},
        {"a month in two runs",
         {{feb, feb, 1}, {feb, feb, 2}, {jan, jan, 3}, {feb, feb, 4}, {feb, feb, 5}},
         {{feb, {1, 2, 4, 5}, {1, 2, 4, 5}, {1, 2, 4, 5}}, {jan, {3}, {3}, {3}}}},
        {"a reference day within the month",
         {{feb, feb, 1}, {feb, TDateTime::FromDate(2024, 2, 15), 2}, {feb, feb, 3}},
         {{feb, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}}},
        {"an advance for a later month first",
         {{jan, mar, 1}, {jan, jan, 2}, {jan, jan, 3}},
         {{jan, {1, 2, 3}, {2, 3}, {2, 3}}, {mar, {}, {1}, {}}}},
        {"an advance for a later month last",
         {{jan, jan, 1}, {jan, jan, 2}, {jan, mar, 3}},
         {{jan, {1, 2, 3}, {1, 2}, {1, 2}}, {mar, {}, {3}, {}}}},
    };
    const auto amounts = [](const TZpResTab& view) {
        std::vector<int> out;
        for (int i = 0; i < view.Count(); ++i)
            out.push_back(int(view.At(i).Rez));
        return out;
    };
    // Works out the expected sum from the parity rule instead of from the store: for {1, 2, 3}
    // code 100 gives 1 + 3 = 4 and code 200 gives 2.
    const auto sumOf = [](const std::vector<int>& rezs, int code) {
        double sum = 0;
        for (int rez : rezs)
            sum += (rez % 2 ? 100 : 200) == code ? rez : 0;
        return sum;
    };
    TZpAllRes store;
    // Counted up before each use, so no case repeats the employee of the one before it.
    int employee = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case on the store of the case before: months of the
        // employee before are used again.
        store.SetEmployee(++employee, 1);
        std::vector<TZpResult> history;
        for (const Given& g : c.history)
            history.push_back(R(g.rez % 2 ? 100 : 200, g.calc, g.rep, g.rez));
        store.AddResults(history);
        for (const View& v : c.views) {
            const TZpResMon& m = store.MonthOrEmpty(v.month);
            const std::pair<const TZpResTab*, const std::vector<int>*> views[] = {
                {&m.Calculated, &v.calculated}, {&m.Reference, &v.reference}, {&m.Current, &v.current}};
            // Rows and sums are checked apart: CodeSum must agree with the rows that At returns,
            // for both codes in each view.
            for (const auto& [view, expected] : views) {
                EXPECT_EQ(amounts(*view), *expected) << v.month.Value();
                EXPECT_EQ(view->CodeSum(100), sumOf(*expected, 100)) << v.month.Value();
                EXPECT_EQ(view->CodeSum(200), sumOf(*expected, 200)) << v.month.Value();
            }
        }
    }
    // A result of the run added to a month filled at once reaches only the
    // views it belongs to.
    store.SetEmployee(++employee, 1);
    store.AddResults({R(100, feb, feb, 1), R(200, feb, feb, 2)});
    // Calculated in February for January, so February's code 100 becomes 1 + 7 = 8 in the
    // Calculated view and stays 1 in the other two. The 2 belongs to code 200 and does not enter
    // these sums.
    store.AddResult(R(100, feb, jan, 7));
    const TZpResMon& m = store.MonthOrEmpty(feb);
    EXPECT_EQ(amounts(m.Calculated), (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(amounts(m.Reference), (std::vector<int>{1, 2}));
    EXPECT_EQ(amounts(m.Current), (std::vector<int>{1, 2}));
    EXPECT_EQ(m.Calculated.CodeSum(100), 8);
    EXPECT_EQ(m.Reference.CodeSum(100), 1);
    EXPECT_EQ(m.Current.CodeSum(100), 1);
}

TEST(TZpAllRes, prev_months_sum_of_zero_months_is_the_list_sum)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 10));
    store.AddResult(R(200, M(2024, 3), M(2024, 3), 7));
    // The February amount is far larger than the March ones, so a slip into an earlier month could
    // not pass for 10 + 7 = 17.
    store.AddResult(R(100, M(2024, 2), M(2024, 2), 1000));
    store.SetMonth(M(2024, 3));
    // Both positions of the switch give 17, since these results were calculated in the month they
    // refer to.
    for (bool monthOnly : {true, false}) {
        store.SetMonthOnly(monthOnly);
        EXPECT_EQ(store.PrevMonthsSum(0, {100, 200}), store.ListSum({100, 200}));
        EXPECT_EQ(store.PrevMonthsSum(0, {100, 200}), 17);
    }
}

TEST(TZpAllRes, a_closed_result_of_another_calculation_counts_only_when_every_calculation_is_asked)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 300, 2)); // closed, calculation 2
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 40, 1));  // this run
    store.SetMonth(M(2024, 3));
    // The second argument limits the sum to the run's own calculation: false gives 300 + 40, true
    // gives 40.
    EXPECT_EQ(store.CalculatedSum({100}, false), 340);
    EXPECT_EQ(store.CalculatedSum({100}, true), 40);
}

TEST(TZpAllRes, sums_over_earlier_months_skip_the_current_month_and_absent_months)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // Each month of 2023 holds its own number as the amount, so a sum tells which months were
    // taken: three months back from January 2024 are 12 + 11 + 10.
    for (int m = 1; m <= 12; ++m)
        store.AddResult(R(100, M(2023, m), M(2023, m), m));
    store.AddResult(R(100, M(2024, 1), M(2024, 1), 1000)); // the current month
    store.SetMonth(M(2024, 1));
    store.SetMonthOnly(true);
    EXPECT_EQ(store.PrevMonthsSum(1, {100}), 12);
    EXPECT_EQ(store.PrevMonthsSum(3, {100}), 12 + 11 + 10);
    EXPECT_EQ(store.PrevMonthsSum(12, {100}), 78);
    // Sixty months reach far before the first result; the absent months add nothing and the sum
    // stays 1 + 2 + ... + 12 = 78.
    EXPECT_EQ(store.PrevMonthsSum(60, {100}), 78);
    EXPECT_EQ(store.PrevMonthsCalculatedSum(2, {100}), 23);
    // Unlike the sums over previous months, this one includes the month that is set: 78 for 2023
    // and 1000 for January 2024.
    EXPECT_EQ(store.YearToDateSum({100}, 2023), 1078);
    EXPECT_EQ(store.MonthOrEmpty(M(2020, 5)).Calculated.ListSum({100}), 0);
}

TEST(TZpAllRes, a_code_listed_twice_is_summed_once)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 10));
    store.SetMonth(M(2024, 3));
    store.SetMonthOnly(true);
    EXPECT_EQ(store.ListSum({100, 100}), 10);
    EXPECT_EQ(store.PrevMonthsSum(0, {100, 100}), 10);
}

TEST(TZpAllRes, the_next_employee_sees_only_his_own_results)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // Leaves 40 codes in three months behind, so that the sums of the next employee would pick up
    // old amounts if SetEmployee did not empty the months.
    for (int code = 100; code < 140; ++code)
        for (int m = 1; m <= 3; ++m)
            store.AddResult(R(code, M(2024, m), M(2024, m), code));
    store.SetEmployee(8, 1);
    store.AddResult(R(101, M(2024, 3), M(2024, 3), 5));
    store.AddResult(R(101, M(2024, 3), M(2024, 2), 7));
    store.SetMonth(M(2024, 3));
    EXPECT_EQ(store.CodeSum(100), 0);
    EXPECT_EQ(store.CodeSum(101), 5);
    EXPECT_EQ(store.ListSum({100, 101, 139}), 5);
    EXPECT_EQ(store.CalculatedSum({101}, false), 12);
    // The 7 was calculated in March but refers to February, and it is found there: with the switch
    // untouched, earlier months are read by reference month. Code 102 belonged to the previous
    // employee and adds nothing.
    EXPECT_EQ(store.PrevMonthsSum(2, {101, 102}), 7);
    EXPECT_EQ(store.MonthOrEmpty(M(2024, 1)).Calculated.Count(), 0);
}

TEST(TZpAllRes, a_list_in_any_order_sums_as_the_same_codes_ascending)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // These amounts make the order of addition visible in doubles: 0.1 + 0.2 + 0.3 gives
    // 0.6000000000000001, while 0.3 + 0.2 + 0.1 gives 0.6. The comparison is exact, so the store
    // has to add in one fixed order whatever the order of the list.
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 0.1));
    store.AddResult(R(200, M(2024, 3), M(2024, 3), 0.2));
    store.AddResult(R(300, M(2024, 3), M(2024, 3), 0.3));
    store.SetMonth(M(2024, 3));
    const double ascending = store.ListSum({100, 200, 300});
    EXPECT_EQ(store.ListSum({300, 100, 200, 100}), ascending);
    EXPECT_EQ(store.MonthSum({300, 200, 100, 300}, 0, 0, 0, TDateTime(), M(2024, 3)),
              store.MonthSum({100, 200, 300}, 0, 0, 0, TDateTime(), M(2024, 3)));
}

TEST(TZpAllRes, the_category_and_group_filters_limit_earlier_months)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // The amounts 10, 20 and 40 have a different total for each combination, so every sum below
    // shows which of the three results passed the filters.
    TZpResult a = R(100, M(2024, 2), M(2024, 2), 10);
    a.Kat = 5;
    a.GrpCode = 1;
    TZpResult b = R(100, M(2024, 2), M(2024, 2), 20);
    b.Kat = 6;
    b.GrpCode = 1;
    TZpResult c = R(100, M(2024, 2), M(2024, 2), 40);
    c.Kat = 9;
    c.GrpCode = 2;
    store.AddResults({a, b, c});
    store.SetMonth(M(2024, 3));
    EXPECT_EQ(store.PrevMonthsSum(1, {100}), 70);
    store.SetCategoryFilter({5, 6}); // category 5 and the one below it
    EXPECT_EQ(store.PrevMonthsSum(1, {100}), 30);
    // Both filters must hold at once: the categories admit 10 and 20, the group admits 40, and
    // nothing satisfies both. An empty category list then lifts that filter and leaves the group's
    // 40.
    store.SetGroupFilter(2);
    EXPECT_EQ(store.PrevMonthsSum(1, {100}), 0);
    store.SetCategoryFilter({});
    EXPECT_EQ(store.PrevMonthsSum(1, {100}), 40);
}

TEST(TZpAllRes, maxima_are_taken_per_code_and_per_group_of_months)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // Two results of code 100 in each month: only the larger counts.
    const double big[] = {0, 10, 20, 30, 40, 50, 60};
    for (int m = 1; m <= 6; ++m) {
        store.AddResult(R(100, M(2024, m), M(2024, m), big[m]));
        store.AddResult(R(100, M(2024, m), M(2024, m), 1));
    }
    store.SetMonth(M(2024, 7));
    EXPECT_EQ(store.PrevMonthsMaxSum(2, {100}), 60 + 50);
    // July with groups of three months falls on quarters: June to April
    // (max 60), then March to January (max 30).
    EXPECT_EQ(store.GroupMaxSum(6, 3, {100}), 60 + 30);
    // From August the groups are July-June, May-March, February-January.
    store.SetMonth(M(2024, 8));
    // July's 5 shares a group with June and does not raise its maximum of 60. Groups of three
    // counted straight back from July would give 60 + 40 + 10 = 110 instead of 130, so this tells
    // the two ways of grouping apart.
    store.AddResult(R(100, M(2024, 7), M(2024, 7), 5));
    EXPECT_EQ(store.GroupMaxSum(7, 3, {100}), 60 + 50 + 20);
}

TEST(TZpAllRes, insert_writes_only_the_runs_results_rounded_to_kopecks_in_one_statement)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    store.AddResult(R(100, M(2024, 3), M(2024, 3), 1234.5678, 1));
    store.AddResult(R(200, M(2024, 3), M(2024, 3), 100, 1));
    store.AddResult(R(300, M(2024, 3), M(2024, 3), 99, 2)); // closed, another calculation
    store.AddResult(R(300, M(2024, 2), M(2024, 2), 77, 1)); // closed, an earlier month
    const QString sql = store.InsertSql(M(2024, 3), 1, 5);
    EXPECT_EQ(sql.count(QStringLiteral("INSERT")), 1);
    // The commas on both sides make the search match a whole value, so 99 or 77 inside a longer
    // number would not count.
    EXPECT_TRUE(sql.contains(QStringLiteral(",1234.57,")));
    EXPECT_TRUE(sql.contains(QStringLiteral(",100,")));
    EXPECT_FALSE(sql.contains(QStringLiteral(",99,")));
    EXPECT_FALSE(sql.contains(QStringLiteral(",77,")));
    TZpAllRes none;
    none.SetEmployee(8, 1);
    // With nothing to write the text is empty, so a caller can tell that there is no statement to
    // run.
    EXPECT_TRUE(none.InsertSql(M(2024, 3), 1, 5).isEmpty());
}

class TZpAllResDb : public CalcDataFixture {};

TEST_F(TZpAllResDb, written_results_read_back_with_two_decimals_and_every_column)
{
    TZpAllRes store;
    store.SetEmployee(7, 1);
    // The columns filled below hold different values, so two columns swapped in the INSERT would
    // show up in the comparison.
    TZpResult r = R(100, March, D(2024, 1, 1), 1234.5678, 1);
    r.Podr = 10;
    r.Kat = 20;
    r.GrpCode = 30;
    r.VidOpl = 40;
    r.Bud = 2;
    r.ZdCode = 55;
    r.Calced = true;
    store.AddResult(r);
    store.AddResult(R(200, March, March, 100, 1));
    a->StartTransaction();
    store.Write(*qa, March, 1, 5);
    a->Commit();
    const PgResult rows = admin.Exec(QStringLiteral(
        "SELECT NuCode,EmpCode,CalcMY::text,RepMY::text,ClcID,Podr,Kat,GrpCode,VidOpl,Bud,Calced,Rez::text,ZdCode,"
        "Place,UsrCode,ChgDate IS NOT NULL FROM ZpRez ORDER BY NuCode"));
    ASSERT_EQ(rows.RowCount(), 2);
    // The amount is rounded to two decimals before it is written, and the column shows four:
    // 1234.5678 comes back as 1234.5700. Place 1 and user 5 come from the arguments of Write, not
    // from the result. The change date is checked only for being present.
    const QStringList expected = {"100", "7", "2024-03-01", "2024-01-01", "1",  "10", "20", "30",
                                  "40",  "2", "1",          "1234.5700",  "55", "1",  "5",  "true"};
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(rows.ValueAt(0, c).toString(), expected[c]) << "column " << c;
    EXPECT_EQ(rows.ValueAt(1, 11).toString(), QStringLiteral("100.0000"));
}
