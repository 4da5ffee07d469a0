/*
 * Checks the rules that decide what may be done with a task row, and the count of days in a task
 * period. The ZdnRowRules tests work on plain values without the database fixture: Context
 * describes a user in place 1 who may change branch 5, and Row supplies a row that fits this or
 * breaks it in the respect under test. TaskDays is built on TaskDataTest instead, because its day
 * counts come from a calendar that has to be loaded by Refresh before it is looked up.
 */
#include "payroll/work/zdnrules.h"

#include "libmain/comp/listoperations.h"
#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndr.h"
#include "tests/payroll/work/taskdata.h"

#include <gtest/gtest.h>

namespace {

// The default reg of 5 is the one branch that CouRight in Context accepts, so a test gets a
// permitted row unless it passes another number, as the branch case does with 6.
TZdnRowState Row(int vedCode, int parentCalc, int zdPrz, int place, int reg = 5)
{
    TZdnRowState row;
    row.KeyZdn = 1;
    row.VedCode = vedCode;
    row.ParentCalc = parentCalc;
    row.ZdPrz = zdPrz;
    row.Place = place;
    row.Reg = reg;
    return row;
}

// CurPlace is fixed at 1, so a row with place 2 is foreign. That matters only while checksPlace is
// true.
TZdnEditContext Context(bool currentPeriod, bool checksPlace = true)
{
    TZdnEditContext context;
    context.CurrentPeriod = currentPeriod;
    context.ChecksPlace = checksPlace;
    context.CurPlace = 1;
    context.CouRight = [](int reg) { return reg == 5; };
    return context;
}

} // namespace

TEST(ZdnRowRules, the_buttons_follow_the_month_the_closed_calculation_the_child_virtual_task_and_the_place)
{
    struct Case {
        const char* what;
        bool currentPeriod;
        TZdnRowState row;
        bool allCalcs;
        bool add, change, copy, del;
    };
    // Add and the other three buttons part ways here. Closing sheet 7 blocks Change, Copy and
    // Delete, yet Add stays on while allCalcs is true and goes off when one calculation is chosen.
    // ZdPrz 8 blocks a row only together with a parent: ParentCalc 3 turns three buttons off,
    // ParentCalc 0 leaves them on.
    const Case cases[] = {
        {"an open row of the month", true, Row(0, 0, 0, 1), true, true, true, true, true},
        {"another month", false, Row(0, 0, 0, 1), true, false, false, false, false},
        {"a closed calculation", true, Row(7, 0, 0, 1), true, true, false, false, false},
        {"a closed calculation, one calculation chosen", true, Row(7, 0, 0, 1), false, false, false, false, false},
        {"a virtual task of a child calculation", true, Row(0, 3, 8, 1), true, true, false, false, false},
        {"a virtual task of a calculation without parent", true, Row(0, 0, 8, 1), true, true, true, true, true},
        {"a row of another place", true, Row(0, 0, 0, 2), true, true, false, false, false},
        {"a row of a branch the user may not change", true, Row(0, 0, 0, 1, 6), true, true, false, false, false},
    };
    for (const Case& c : cases) {
        const TZdnButtonStates states = ZdnButtonStates(true, c.row, Context(c.currentPeriod), c.allCalcs);
        EXPECT_EQ(states.Add, c.add) << c.what;
        EXPECT_EQ(states.Change, c.change) << c.what;
        EXPECT_EQ(states.Copy, c.copy) << c.what;
        EXPECT_EQ(states.Delete, c.del) << c.what;
    }
}

TEST(ZdnRowRules, an_empty_list_of_the_current_month_still_lets_a_task_be_added)
{
    // With no row the month alone decides: Add is on in the current month though allCalcs is
    // false, and off in another month though it is true.
    EXPECT_TRUE(ZdnButtonStates(false, TZdnRowState(), Context(true), false).Add);
    EXPECT_FALSE(ZdnButtonStates(false, TZdnRowState(), Context(false), true).Add);
}

TEST(ZdnRowRules, the_employee_list_does_not_refuse_rows_of_another_place)
{
    EXPECT_TRUE(CanEditRow(Row(0, 0, 0, 2), Context(true, false)));
    EXPECT_FALSE(CanEditRow(Row(0, 0, 0, 2), Context(true, true)));
}

TEST(ZdnRowRules, a_virtual_task_of_a_child_calculation_opens_for_viewing_whatever_was_asked)
{
    const TZdnRowState child = Row(0, 3, 8, 1);
    for (int op : {kOpChange, kOpDelete, kOpCopy, kOpView})
        EXPECT_EQ(EffectiveTaskOperation(op, child), kOpView) << op;
    // Each of these rows meets half of the condition, flag 8 without a parent or parent 3 without
    // the flag, so the operation asked for must come back unchanged.
    EXPECT_EQ(EffectiveTaskOperation(kOpChange, Row(0, 0, 8, 1)), kOpChange);
    EXPECT_EQ(EffectiveTaskOperation(kOpDelete, Row(0, 3, 0, 1)), kOpDelete);
}

TEST(ZdnRowRules, a_transfer_task_takes_exactly_the_flags_of_its_two_boxes)
{
    // The first box contributes 8 and the second 1, so both together give 9.
    EXPECT_EQ(TransferZdPrz(false, false), 0);
    EXPECT_EQ(TransferZdPrz(false, true), 1);
    EXPECT_EQ(TransferZdPrz(true, false), 8);
    EXPECT_EQ(TransferZdPrz(true, true), 9);
}

TEST(ZdnRowRules, the_month_of_a_date_is_its_first_day)
{
    EXPECT_EQ(MonthOf(TDateTime::FromDate(2024, 3, 15)), TDateTime::FromDate(2024, 3, 1));
    // An unset date must stay zero and not turn into the first day of some month.
    EXPECT_TRUE(MonthOf(TDateTime()).IsZero());
}

class TaskDays : public TaskDataTest {};

TEST_F(TaskDays, a_vacation_period_counts_working_or_calendar_days_of_its_calendar)
{
    TZpAllClndr calendars;
    calendars.Refresh();
    TZpClndr& five = calendars.FindByCode(2);
    const TDateTime first = TDateTime::FromDate(2024, 3, 1);
    const TDateTime tenth = TDateTime::FromDate(2024, 3, 10);
    struct Case {
        const char* what;
        TZpClndr* calendar;
        bool workDays;
        bool holidays;
        TDateTime begin, end;
        int days;
    };
    // Both ends of a period count: the 1st to the 1st is one day, and the 1st to the 10th is ten
    // calendar days with holidays, nine without. A reversed period, a missing end date and a null
    // calendar give 0, so a caller gets a number for incomplete input too.
    const Case cases[] = {
        {"working days 01.03-10.03", &five, true, false, first, tenth, 6},
        // 8 March is a holiday: it counts only with the holidays flag.
        {"calendar days 01.03-10.03", &five, false, false, first, tenth, 9},
        {"calendar days with holidays", &five, false, true, first, tenth, 10},
        {"one working day", &five, true, false, first, first, 1},
        {"a Saturday in working days", &five, true, false, TDateTime::FromDate(2024, 3, 2),
         TDateTime::FromDate(2024, 3, 2), 0},
        {"a reversed period", &five, false, true, tenth, first, 0},
        {"no end date", &five, false, true, first, TDateTime(), 0},
        {"no calendar", nullptr, false, true, first, tenth, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountTaskDays(c.calendar, c.workDays, c.holidays, c.begin, c.end), c.days) << c.what;
}
