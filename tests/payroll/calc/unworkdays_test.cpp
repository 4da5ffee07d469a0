/*
 * Checks how an employee's unworked days are worked out from absence tasks, budget transfers and
 * the dates of hire and dismissal. Setup hands over the employee, the calendar and the transfers;
 * after it, Build takes the tasks as a list or Load reads them from the database, and FindDay and
 * CountDays answer from the result. CountDays is asked with both flags true for calendar days and
 * with both false for working days, which rest on the calendar's norm. The splitting of the budget
 * history at transfers has cases of its own.
 */
#include "payroll/calc/unworkdays.h"

#include "payroll/calc/clndrdays.h"
#include "payroll/refs/zpclndr.h"

#include "tests/payroll/calc/calcdatafixture.h"
#include "tests/support/literals.h"

#include <gtest/gtest.h>

namespace {

// Saturdays and Sundays have no norm; 8 March is a holiday.
class WeekCalendar : public TDayCalendar {
public:
    bool IsHoliday(TDateTime day) const override { return day == D(2024, 3, 8); }
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so "< 6" leaves Monday to Friday.
    bool HasNorm(TDateTime day) const override { return day.ToQDate().dayOfWeek() < 6 && !IsHoliday(day); }
    int CountDays(bool withHolidays, TDateTime beg, TDateTime end) const override
    {
        int n = 0;
        // Both ends count, so a range with equal ends is one day and a reversed one gives 0. The
        // || binds tighter than ?:, so the whole condition picks the 1 or the 0.
        for (TDateTime d = beg; d <= end; d = d + 1)
            n += withHolidays || !IsHoliday(d) ? 1 : 0;
        return n;
    }
    int CountWorkDays(TDateTime beg, TDateTime end) const override
    {
        int n = 0;
        for (TDateTime d = beg; d <= end; d = d + 1)
            n += HasNorm(d) ? 1 : 0;
        return n;
    }
};

constexpr int kVacation = 500;
constexpr int kSick = 600;
constexpr int kCancel = 900;

class UnWorkDays : public ::testing::Test {
protected:
    // The lists are, in order, the codes that make a day unworked, those that cancel an absence,
    // the vacations and the sick leaves. The cancelling code stays out of the first list.
    UnWorkDays()
    {
        days.SetCodeLists(QStringLiteral("500,600"), QString::number(kCancel), QString::number(kVacation),
                          QString::number(kSick));
        emp.KeyEmp = 1;
        emp.BegDate = D(2020, 1, 1);
    }
    // Setup runs before Build, so a case has to change emp or moves before calling this. The range
    // is wide enough for an open-ended absence to reach 2078, and a budget of 0 asks for no
    // budget.
    void Build(const std::vector<TAbsenceTask>& tasks, int bud = 0)
    {
        days.Setup(emp, &calendar, moves);
        days.Build(tasks, 1, bud, D(1900, 1, 1), D(2079, 1, 1));
    }
    // Gives -1 for a day that is not listed, which no expected kind uses.
    int KindOn(int day) const
    {
        const auto d = days.FindDay(D(2024, 3, day));
        return d ? d->Kind : -1;
    }

    TEmpUnWorkDays days;
    TCalcEmp emp;
    WeekCalendar calendar;
    std::vector<TEmpMove> moves;
};

} // namespace

TEST_F(UnWorkDays, a_cancelling_task_entered_later_makes_the_day_a_working_day_again)
{
    struct Case {
        const char* name;
        int vacationKey;
        int cancelKey;
        bool fifthUnworked;
    };
    for (const Case& c :
         {Case{"cancel with the larger key", 10, 20, false}, Case{"cancel with the smaller key", 20, 10, true}}) {
        Build({{c.vacationKey, kVacation, D(2024, 3, 1), D(2024, 3, 10), 0},
               {c.cancelKey, kCancel, D(2024, 3, 5), D(2024, 3, 5), 0}});
        // The greater key decides: cancel 20 over vacation 10 frees 5 March, while cancel 10 under
        // vacation 20 leaves it unworked. The checks below hold in both cases, as the cancelling
        // task touches one day and the vacation ends on the 10th.
        EXPECT_EQ(days.FindDay(D(2024, 3, 5)).has_value(), c.fifthUnworked) << c.name;
        EXPECT_TRUE(days.FindDay(D(2024, 3, 4)).has_value()) << c.name;
        EXPECT_TRUE(days.FindDay(D(2024, 3, 6)).has_value()) << c.name;
        EXPECT_FALSE(days.FindDay(D(2024, 3, 11)).has_value()) << c.name;
        EXPECT_FALSE(days.FindDay(D(2024, 2, 29)).has_value()) << c.name;
    }
}

TEST_F(UnWorkDays, the_kind_of_a_day_follows_the_tasks_that_cover_it)
{
    Build({{10, kVacation, D(2024, 3, 1), D(2024, 3, 10), 0}, {11, kSick, D(2024, 3, 10), D(2024, 3, 12), 0}});
    // A vacation alone gives 2 and a sick leave alone 1; 10 March lies in both tasks and gets 3,
    // with both keys and both codes listed.
    EXPECT_EQ(KindOn(9), 2);
    EXPECT_EQ(KindOn(10), 3);
    EXPECT_EQ(days.FindDay(D(2024, 3, 10))->KindCaption(), QStringLiteral("Отп./Бол."));
    EXPECT_EQ(days.FindDay(D(2024, 3, 10))->TaskKeys, QStringLiteral("10,11"));
    EXPECT_EQ(days.FindDay(D(2024, 3, 10))->Codes, QStringLiteral("500,600"));
    EXPECT_EQ(KindOn(11), 1);
    EXPECT_EQ(days.FindDay(D(2024, 3, 11))->KindCaption(), QStringLiteral("Больничный"));
    EXPECT_EQ(KindOn(13), -1);
    // The shared day is listed once: 10 days of vacation and 3 of sick leave less 1 make 12,
    // weekends and the holiday included.
    EXPECT_EQ(static_cast<int>(days.Days().size()), 12);
}

TEST_F(UnWorkDays, an_open_ended_absence_is_kept_as_one_run_not_day_by_day)
{
    // A zero end date leaves the absence open. In March it covers the 20th to the 31st, the 12
    // calendar days counted below.
    Build({{10, kSick, D(2024, 3, 20), TDateTime(), 0}});
    EXPECT_TRUE(days.FindDay(D(2078, 12, 31)).has_value());
    EXPECT_FALSE(days.FindDay(D(2024, 3, 19)).has_value());
    // Counting over a month walks only that month.
    EXPECT_EQ(days.CountDays(nullptr, 1, 0, D(2024, 3, 1), D(2024, 3, 31), true, true), 12);
}

TEST_F(UnWorkDays, days_outside_the_budget_are_unworked_when_a_budget_is_asked)
{
    // The employee record holds the present budget, and a move holds the budget that was left and
    // the date of leaving it.
    emp.Bud = 2;
    moves = {{D(2024, 3, 15), 1}}; // budget 1 until 15 March, then 2
    days.Setup(emp, &calendar, moves);
    days.Build({}, 1, 2, D(2024, 3, 1), D(2024, 3, 31));
    ASSERT_TRUE(days.FindDay(D(2024, 3, 14)).has_value());
    EXPECT_EQ(days.FindDay(D(2024, 3, 14))->State, 2);
    // The day of the move already belongs to the new budget, so 14 March is the last day outside
    // budget 2.
    EXPECT_FALSE(days.FindDay(D(2024, 3, 15)).has_value());
    // Working days 1-14 March without the 8th: 9.
    EXPECT_EQ(days.CountDays(nullptr, 1, 2, D(2024, 3, 1), D(2024, 3, 31), false, false), 9);
}

TEST_F(UnWorkDays, days_before_hire_count_as_unworked_in_work_day_counting)
{
    emp.BegDate = D(2024, 3, 11);
    Build({});
    // 1 to 10 March has 5 working days (1, 4, 5, 6, 7; the 8th is a holiday).
    EXPECT_EQ(days.CountDays(nullptr, 1, 0, D(2024, 3, 1), D(2024, 3, 31), false, false), 5);
    // Calendar days: 1 to 10 March.
    EXPECT_EQ(days.CountDays(nullptr, 1, 0, D(2024, 3, 1), D(2024, 3, 31), true, true), 10);
}

TEST_F(UnWorkDays, days_after_dismissal_count_as_unworked)
{
    // The day of dismissal is still a working day: 22 March is a Friday and does not count, the
    // 23rd and 24th are a weekend, and the count goes on from Monday the 25th.
    emp.EndDate = D(2024, 3, 22);
    Build({{10, kVacation, D(2024, 3, 18), D(2024, 3, 19), 0}});
    // 18 and 19 March (a Monday and a Tuesday), then 25-29 March.
    EXPECT_EQ(days.CountDays(nullptr, 1, 0, D(2024, 3, 1), D(2024, 3, 31), false, false), 2 + 5);
}

TEST(TBudPeriodData, an_employee_without_transfers_has_one_period_until_2999)
{
    TBudPeriodData periods;
    // The second argument is the present budget, which with no transfers covers the whole history
    // from a zero start date.
    periods.Load({}, 4);
    ASSERT_EQ(periods.Periods().size(), 1u);
    EXPECT_EQ(periods.Periods()[0].Bud, 4);
    EXPECT_TRUE(periods.Periods()[0].From.IsZero());
    EXPECT_EQ(periods.Periods()[0].To, D(2999, 12, 31));
    EXPECT_NE(periods.Find(4, D(2024, 1, 1)), nullptr);
    EXPECT_EQ(periods.Find(3, D(2024, 1, 1)), nullptr);
}

TEST(TBudPeriodData, transfers_split_the_history_where_the_budget_changes)
{
    TBudPeriodData periods;
    // Each transfer names the budget in force before its date. The first two both name 1, so they
    // make one period up to 2021; budget 2 follows up to 2022, and the present budget 3 takes the
    // rest.
    periods.Load({{D(2020, 1, 1), 1}, {D(2021, 1, 1), 1}, {D(2022, 1, 1), 2}}, 3);
    ASSERT_EQ(periods.Periods().size(), 3u);
    EXPECT_EQ(periods.Find(1, D(2020, 6, 1))->To, D(2021, 1, 1));
    EXPECT_EQ(periods.Find(2, D(2021, 6, 1))->From, D(2021, 1, 1));
    // A period's To is the first day after it, so on 1 January 2022 budget 2 is over and budget 3
    // is in force.
    EXPECT_EQ(periods.Find(2, D(2022, 1, 1)), nullptr);
    EXPECT_EQ(periods.Find(3, D(2022, 1, 1))->To, D(2999, 12, 31));
}

class UnWorkDaysDb : public CalcDataFixture {};

TEST_F(UnWorkDaysDb, loading_reads_closed_tasks_and_open_ones_of_this_calculation_only)
{
    AddEmployee(1, QString(), 0, 0, D(2020, 1, 1));
    AddTask({.emp = 1, .code = kVacation, .clc = 1, .beg = D(2024, 3, 1), .end = D(2024, 3, 3)});
    AddTask({.emp = 1, .code = kVacation, .clc = 2, .beg = D(2024, 3, 4), .end = D(2024, 3, 5)});
    AddTask({.emp = 1,
             .code = kVacation,
             .clc = 2,
             .beg = D(2024, 2, 5),
             .end = D(2024, 2, 6),
             .calcMonth = D(2024, 2, 1)});
    // A row with a nonzero VedCode closes calculation 2 of February. Its task then counts as an
    // absence although the load is for calculation 1, while the March task of calculation 2 stays
    // open and is left out.
    admin.Exec(QStringLiteral("INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES(1,'2024-02-01',2,7)"));
    TEmpUnWorkDays days;
    days.SetCodeLists(QString::number(kVacation), QString::number(kCancel), QString::number(kVacation),
                      QString::number(kSick));
    TCalcEmp emp;
    emp.KeyEmp = 1;
    // No calendar is needed here, as the case asks only which days are listed and counts no
    // working days.
    days.Setup(emp, nullptr, {});
    days.Load(*qa, 1, 0, D(2024, 1, 1), D(2024, 12, 31));
    EXPECT_TRUE(days.FindDay(D(2024, 3, 2)).has_value());  // open, this calculation
    EXPECT_FALSE(days.FindDay(D(2024, 3, 4)).has_value()); // open, another calculation
    EXPECT_TRUE(days.FindDay(D(2024, 2, 5)).has_value());  // closed
    // The counter is read after the first load, so any difference comes from the second one alone.
    const quint64 before = SqlMonStatementCount();
    days.Load(*qa, 1, 0, D(2024, 1, 1), D(2024, 12, 31));
    EXPECT_EQ(SqlMonStatementCount(), before); // the same load again reads nothing
}

TEST(TClndrDays, hired_on_a_sunday_the_working_days_before_count_as_unworked)
{
    // Without holidays 8 March is a working day, which is why the count is 6 here and 5 with the
    // calendar at the top.
    TZpClndr calendar; // five days of 8:12 a week, no holidays
    TClndrDays days(calendar);
    TEmpUnWorkDays list;
    TCalcEmp emp;
    emp.BegDate = D(2024, 3, 10); // a Sunday
    list.Setup(emp, &days, {});
    list.Build({}, 1, 0, D(2024, 3, 1), D(2024, 3, 31));
    // 1 and 4 to 8 March; the Sunday itself has no norm and is not counted.
    EXPECT_EQ(list.CountDays(nullptr, 1, 0, D(2024, 3, 1), D(2024, 3, 31), false, false), 6);
    // Moving the hire from the 10th to the 11th adds only a Sunday to the days before it, and a
    // Sunday has no norm, so the count stays 6.
    emp.BegDate = D(2024, 3, 11); // a Monday
    list.Setup(emp, &days, {});
    EXPECT_EQ(list.CountDays(nullptr, 1, 0, D(2024, 3, 1), D(2024, 3, 31), false, false), 6);
}
