/*
 * Runs the move of a place to the next month, its return and the recalculation of accumulators on
 * a PostgreSQL test database, then compares the tasks, results, calculation marks and the place's
 * month. One helper lays down a fixed month of tasks and results, another names the place,
 * employee and month to act on, and a third renders a month's tasks as short texts. The calls
 * under test go through database_, while db_ is a second session that reads the outcome. The last
 * two tests also use db_ to hold a lock, which stops a move at a known point.
 */
#include "payroll/work/monthtransition.h"

#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/killsession.h"
#include "tests/support/literals.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

// A date literal that reads the same whatever the session's date style.
QString Iso(TDateTime d)
{
    return QStringLiteral("DATE '") + d.ToQDate().toString(Qt::ISODate) + u'\'';
}

// Place 1 with two employees: 1 works, 2 was dismissed in the middle of the
// month. Codes: 100 an accumulator that restarts each year (4|512), 101 an
// accumulator not carried at zero (4|4096), 102 a plain accumulator, 200-202
// long-term codes, 300 a transfer, 1801 and 7812 the results that move a
// transfer's balance.
class MonthTransitionTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // Prz holds the flags added up: 516 is 4|512 and 4100 is 4|4096. The second place gives
        // the transfer test somewhere to come from.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (100, 1, 516, 'Год'), (101, 1, 4100, 'Ноль'),"
            " (102, 1, 4, 'Накопитель'), (200, 1, 1, 'Долг1'), (201, 1, 1, 'Долг2'), (202, 1, 1, 'Долг3'),"
            " (300, 3, 0, 'Перевод'), (1801, 2, 0, 'Сумма'), (7812, 2, 0, 'Дни'), (5, 1, 0, 'Разовый');"
            "INSERT INTO ZpCalcs (ID, Name) VALUES (1, 'Основной');"
            "INSERT INTO ZpPlace (KeyPlc, Name, CalcMY) VALUES (1, 'Главная', '2024-03-01'), (2, 'Вторая', "
            "'2024-03-01')"));
        // Results of these codes go into a transfer's balance, 1801 into its sum and 7812 into its
        // days.
        codes_.PSum = {1801};
        codes_.PDays = {7812};
    }

    // The tasks of month m: see the class comment.
    void FillMonth(TDateTime m, const QString& dismissed)
    {
        // The argument dismissed is pasted in as an SQL expression, so callers pass NULL or a
        // bracketed date sum, not a plain date.
        const QString M = Iso(m);
        // Adding an interval to a date gives a timestamp in PostgreSQL, hence the casts back to
        // date. For March 2024 this is 31 March, and the expression below it is 1 April, the two
        // sides of the border between staying behind and going on.
        const QString last =
            QStringLiteral("(") + M + QStringLiteral(" + interval '1 month' - interval '1 day')::date");
        const QString next = QStringLiteral("(") + M + QStringLiteral(" + interval '1 month')::date");
        // The tasks have subdivision 99 while the cards have 10 and 20, so a carried task shows
        // where it took its subdivision from. Keys 1 to 10 are fixed because ZpRez points to tasks
        // 5 and 9 through ZdCode; the sequence is set to 1000 so that generated keys begin above
        // them.
        Exec(QStringLiteral("INSERT INTO ZpEmp (KeyEmp, Fio, Place, Podr, EndDate) VALUES (1, 'Иванов', 1, 10, NULL),"
                            " (2, 'Петров', 1, 20, %1);"
                            "INSERT INTO ZpZdn (KeyZdn, EmpCode, NuCode, CalcMY, RepMY, EndDate, pSum, pDays, FixSum,"
                            " OrdCode, GrpZdn, ClcID, Podr) VALUES"
                            " (1, 1, 200, %2, %2, %3, 1, NULL, NULL, 0, 0, 0, 99),"
                            " (2, 1, 201, %2, %2, %4, 2, NULL, NULL, 0, 0, 0, 99),"
                            " (3, 1, 202, %2, %2, NULL, 3, NULL, NULL, 0, 0, 0, 99),"
                            " (4, 1, 202, %2, (%2 - interval '1 month')::date, NULL, 4, NULL, NULL, 0, 0, 0, 99),"
                            " (5, 1, 100, %2, %2, NULL, 10, 1, NULL, 0, 0, 0, 99),"
                            " (6, 1, 101, %2, %2, NULL, 0, NULL, NULL, 0, 0, 0, 99),"
                            " (7, 2, 201, %2, %2, NULL, 5, NULL, NULL, 0, 0, 0, 99),"
                            " (8, 2, 102, %2, %2, NULL, 7, NULL, NULL, 0, 0, 0, 99),"
                            " (9, 1, 300, %2, %2, NULL, 100, 10, 2, 5, 0, 0, 99),"
                            " (10, 1, 5, %2, %2, NULL, 50, NULL, NULL, 0, 0, 0, 99);"
                            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ZdCode, ClcID) VALUES"
                            " (1, 100, %2, %2, 5, 5, 0), (1, 1801, %2, %2, 30, 9, 0), (1, 7812, %2, %2, 4, 9, 0);"
                            "SELECT setval(pg_get_serial_sequence('zpzdn', 'keyzdn'), 1000)")
                 .arg(dismissed, M, last, next));
    }

    // An employee of 0 means the whole place. With a key only that employee is moved and the place
    // keeps its month. The user 7 is expected in UsrCode of the carried tasks.
    TMonthScope Scope(TDateTime m, int emp = 0)
    {
        TMonthScope scope;
        scope.PlaceCode = 1;
        scope.EmpKey = emp;
        scope.Month = m;
        scope.UserCode = 7;
        return scope;
    }

    // "employee:code:RepMY:pSum[:pDays]" of the tasks of the month, in order.
    QStringList Tasks(TDateTime m)
    {
        // A NULL pSum would make the whole text NULL, while a NULL pDays only drops out with its
        // colon: "1:201:2024-04:2" has no days, "2:102:2024-04:7:0" has zero days. Tasks of the
        // same employee and code come in no fixed order, so a month with such pairs is checked by
        // its size only.
        const PgResult r = db_.Connection().Exec(
            QStringLiteral("SELECT EmpCode || ':' || NuCode || ':' || to_char(RepMY, 'YYYY-MM') || ':' || pSum"
                           " || COALESCE(':' || pDays, '') FROM ZpZdn WHERE CalcMY=")
            + Iso(m) + QStringLiteral(" ORDER BY EmpCode, NuCode"));
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i)
            rows << r.TextAt(i, 0);
        return rows;
    }
    QString PlaceMonth(int place = 1)
    {
        return Scalar(QStringLiteral("SELECT to_char(CalcMY, 'YYYY-MM') FROM ZpPlace WHERE KeyPlc=%1").arg(place));
    }

    TMonthCarryCodes codes_;
};

} // namespace

// GoogleTest finds this by argument-dependent lookup when it prints a failed comparison, so it has
// to stand outside the unnamed namespace.
void PrintTo(const TUnclosedCalc& row, std::ostream* os)
{
    *os << (row.Fio + u'/' + row.CalcName).toStdString();
}

TEST_F(MonthTransitionTest, the_move_carries_what_goes_on_into_the_next_month)
{
    // Code 100 shows the difference between the two months: from March it goes on as 10 of the
    // task plus 5 of the result, 15, while from December its sum restarts at 0 and its day count
    // of 1 stays. The transfer's sum is 100 plus the result of 30 in both, 130.
    struct Case {
        TDateTime from;
        QString next;
        QStringList carried;
    };
    // A task ending on the month's last day stays behind, one ending on the
    // next month's first day goes on; of two tasks of code 202 the latest
    // goes on; the dismissed employee keeps his accumulator only; the
    // transfer's balance takes the month's results; code 101 at zero and the
    // one-off code 5 are not carried; code 100 restarts in January.
    const Case cases[] = {
        {Month(2024, 3),
         QStringLiteral("2024-04"),
         {"1:100:2024-04:15:1", "1:201:2024-04:2", "1:202:2024-04:3", "1:300:2024-04:130:8", "2:102:2024-04:7:0"}},
        {Month(2023, 12),
         QStringLiteral("2024-01"),
         {"1:100:2024-01:0:1", "1:201:2024-01:2", "1:202:2024-01:3", "1:300:2024-01:130:8", "2:102:2024-01:7:0"}},
    };
    for (const Case& c : cases) {
        // Both cases share one database. The tables are emptied because FillMonth inserts fixed
        // keys, and the place is put on the month to be left, since a move from a month the place
        // is not in does not go through.
        Exec(QStringLiteral("DELETE FROM ZpZdn; DELETE FROM ZpRez; DELETE FROM ZpEmp;"
                            "UPDATE ZpPlace SET CalcMY=")
             + Iso(c.from));
        // The first of the month plus 14 days is the 15th, so employee 2 leaves in the middle of
        // the month.
        FillMonth(c.from, QStringLiteral("(") + Iso(c.from) + QStringLiteral(" + 14)"));
        ASSERT_EQ(CarryToNextMonth(database_.Connection(), Scope(c.from), codes_), TMonthMoveResult::Done);
        EXPECT_EQ(Tasks(NextMonthStart(c.from)), c.carried) << c.next.toStdString();
        EXPECT_EQ(PlaceMonth(), c.next);
        // The carried tasks take the card's subdivision and stay in one group
        // with the task they came from.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT Podr::text, ',') || '/' ||"
                                        " bool_and(GrpZdn<>0) || '/' || min(UsrCode) || '/' || min(Place)"
                                        " FROM ZpZdn WHERE CalcMY=")
                         + Iso(NextMonthStart(c.from))),
                  QStringLiteral("10,20/true/7/1"));
    }
}

TEST_F(MonthTransitionTest, moving_again_replaces_the_carried_tasks_and_keeps_the_ones_entered_by_hand)
{
    FillMonth(Month(2024, 3), QStringLiteral("NULL"));
    // A one-off task entered in April, and an unclosed mark of April.
    Exec(QStringLiteral("INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, GrpZdn) VALUES"
                        " (1, 5, '2024-04-01', '2024-04-01', 9, 0);"
                        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-04-01', 1, 0)"));
    // The second move can start from March again because moving one employee does not advance the
    // place. It has to replace what the first one carried; the task entered by hand differs from
    // those rows by its GrpZdn of 0.
    ASSERT_EQ(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3), 1), codes_), TMonthMoveResult::Done);
    ASSERT_EQ(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3), 1), codes_), TMonthMoveResult::Done);
    EXPECT_EQ(Tasks(Month(2024, 4)), (QStringList{"1:5:2024-04:9", "1:100:2024-04:15:1", "1:201:2024-04:2",
                                                  "1:202:2024-04:3", "1:300:2024-04:130:8"}));
    // The mark of April goes as well; it had VedCode 0, so no payment sheet stood behind it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp")), QStringLiteral("0"));
    // One employee moved alone: the place stays where it was.
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-03"));
}

TEST_F(MonthTransitionTest, an_unclosed_calculation_keeps_the_month_and_names_who_and_which)
{
    FillMonth(Month(2024, 3), QStringLiteral("NULL"));
    // Two ways to be unclosed: Ivanov has a task in calculation 1, Petrov has only a result in it,
    // and neither has a payment sheet for it.
    Exec(QStringLiteral("UPDATE ZpZdn SET ClcID=1 WHERE KeyZdn=10;"
                        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
                        " (2, 5, '2024-03-01', '2024-03-01', 1, 1)"));
    QList<TUnclosedCalc> unclosed;
    // A refusal fills the list and changes nothing else: the place stays in March and April gets
    // no tasks.
    EXPECT_EQ(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3)), codes_, &unclosed),
              TMonthMoveResult::Unclosed);
    EXPECT_EQ(unclosed, (QList<TUnclosedCalc>{{"Иванов", "Основной"}, {"Петров", "Основной"}}));
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-03"));
    EXPECT_TRUE(Tasks(Month(2024, 4)).isEmpty());
    // A payment sheet closes Ivanov's calculation; Petrov's result alone keeps the month open.
    Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-03-01', 1, 3)"));
    EXPECT_EQ(UnclosedCalcs(database_.Connection(), Scope(Month(2024, 3))),
              (QList<TUnclosedCalc>{{"Петров", "Основной"}}));
    Exec(QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (2, '2024-03-01', 1, 4)"));
    // With a sheet for each of the two, the same call that was refused above goes through.
    EXPECT_EQ(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3)), codes_), TMonthMoveResult::Done);
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
}

TEST_F(MonthTransitionTest, the_return_removes_what_the_month_made_unless_something_forbids_it)
{
    FillMonth(Month(2024, 3), QStringLiteral("NULL"));
    ASSERT_EQ(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3)), codes_), TMonthMoveResult::Done);
    // April's calculation and a task entered by hand in April.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID) VALUES"
                        " (1, 5, '2024-04-01', '2024-04-01', 1, 1);"
                        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-04-01', 1, 0);"
                        "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, GrpZdn) VALUES"
                        " (1, 5, '2024-04-01', '2024-04-01', 9, 0)"));
    // Each setup brings in one obstacle and its undo takes it away again, so the cases can run one
    // after another on the same April.
    struct Case {
        const char* setup;
        TDateTime closed;
        TMonthMoveResult result;
        const char* undo;
    };
    // The closed period is the last closed month: with March closed a return from April would
    // reopen it. The second case passes an empty date and the third February, so that the period
    // cannot be what refuses there.
    const Case cases[] = {
        {"", Month(2024, 3), TMonthMoveResult::ClosedPeriod, ""},
        {"UPDATE ZpClcEmp SET VedCode=5", TDateTime(), TMonthMoveResult::HasSheets, "UPDATE ZpClcEmp SET VedCode=0"},
        // Petrov came from place 2 in April.
        {"INSERT INTO ZpEmpMove (KeyEmp, DateMove, Place) VALUES (2, '2024-04-10', 2)", Month(2024, 2),
         TMonthMoveResult::HasTransfers, "DELETE FROM ZpEmpMove"},
    };
    for (const Case& c : cases) {
        Exec(QString::fromUtf8(c.setup));
        EXPECT_EQ(ReturnToPriorMonth(database_.Connection(), Scope(Month(2024, 4)), c.closed), c.result);
        EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
        // Six carried tasks, four of Ivanov and two of Petrov, and the one entered by hand.
        EXPECT_EQ(Tasks(Month(2024, 4)).size(), 7);
        Exec(QString::fromUtf8(c.undo));
    }
    EXPECT_EQ(ReturnToPriorMonth(database_.Connection(), Scope(Month(2024, 4)), Month(2024, 2)),
              TMonthMoveResult::Done);
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-03"));
    // Only the task entered by hand survives the return; the six carried ones are removed.
    EXPECT_EQ(Tasks(Month(2024, 4)), (QStringList{"1:5:2024-04:9"}));
    // The two counts are joined as text, so "00" means that both tables have nothing left.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpRez WHERE CalcMY='2024-04-01'"))
                  + Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp")),
              QStringLiteral("00"));
    // March itself is untouched.
    EXPECT_EQ(Tasks(Month(2024, 3)).size(), 10);
}

TEST_F(MonthTransitionTest, the_return_from_may_is_allowed_with_march_closed)
{
    Exec(QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-05-01'"));
    // A return from May reopens April, which lies after the closed March. The next return, from
    // April, would reopen March itself and is refused.
    EXPECT_EQ(ReturnToPriorMonth(database_.Connection(), Scope(Month(2024, 5)), Month(2024, 3)),
              TMonthMoveResult::Done);
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
    EXPECT_EQ(ReturnToPriorMonth(database_.Connection(), Scope(Month(2024, 4)), Month(2024, 3)),
              TMonthMoveResult::ClosedPeriod);
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
}

TEST_F(MonthTransitionTest, recalculating_accumulators_replaces_only_the_accumulators_of_the_chosen_employees)
{
    FillMonth(Month(2024, 3), QStringLiteral("NULL"));
    ASSERT_EQ(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3)), codes_), TMonthMoveResult::Done);
    // March's accumulator result grows after the move.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ZdCode) VALUES"
                        " (1, 100, '2024-03-01', '2024-03-01', 20, 0), (2, 102, '2024-03-01', '2024-03-01', 1, 0)"));
    // Employee 1's code 100 becomes 10 + 5 + 20 = 35, so the result without a task in ZdCode
    // counts too. Employee 2 is not in the list and keeps 7, although his own result has grown by
    // 1.
    RecalcAccumulators(database_.Connection(), {1}, Month(2024, 3), 1, codes_, 7);
    EXPECT_EQ(Tasks(Month(2024, 4)), (QStringList{"1:100:2024-04:35:1", "1:201:2024-04:2", "1:202:2024-04:3",
                                                  "1:300:2024-04:130:8", "2:102:2024-04:7:0", "2:201:2024-04:5"}));
}

TEST_F(MonthTransitionTest, two_clerks_moving_the_same_month_at_once_move_it_once)
{
    FillMonth(Month(2024, 3), QStringLiteral("NULL"));
    // The other clerk holds the place's row while this one starts, as if his
    // move were half done; this clerk's move waits for it.
    PgConnection& other = db_.Connection();
    // The row lock is taken before the thread starts; otherwise the move could finish before there
    // was anything to wait for.
    other.Begin();
    other.Exec(QStringLiteral("SELECT * FROM ZpPlace WHERE KeyPlc=1 FOR UPDATE"));
    // This flag is read while the thread still runs, so it is atomic. The result and the month
    // seen are read only after join, which makes plain variables enough.
    std::atomic<bool> finished{false};
    TMonthMoveResult second = TMonthMoveResult::Done;
    TDateTime seen;
    // While this thread runs it alone uses database_, and the test works through the other
    // session, since one PostgreSQL connection cannot serve two threads at once.
    std::thread clerk([&] {
        second = CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3)), codes_, nullptr, &seen);
        finished = true;
    });
    // The other clerk's move completes while this one waits.
    WaitUntilBlocked(other, database_.Spid);
    // Still false here, which shows that the move waits for the row and does not run past it.
    EXPECT_FALSE(finished);
    // One task is less than a full move would carry, so a second move running after all would show
    // up in the list of April.
    other.Exec(QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-04-01' WHERE KeyPlc=1;"
                              "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, GrpZdn) VALUES"
                              " (1, 201, '2024-04-01', '2024-04-01', 2, 2)"));
    other.Commit();
    clerk.join();
    // Once the lock is free the move finds the place in April instead of March, stops, and reports
    // the month it found.
    EXPECT_EQ(second, TMonthMoveResult::PlaceMoved);
    EXPECT_EQ(seen, Month(2024, 4));
    EXPECT_EQ(Tasks(Month(2024, 4)), (QStringList{"1:201:2024-04:2"}));
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-04"));
}

TEST_F(MonthTransitionTest, a_move_killed_in_the_middle_leaves_the_place_and_every_task_as_before)
{
    FillMonth(Month(2024, 3), QStringLiteral("NULL"));
    // The task of 77 would be replaced by one of 15 in a completed move, so finding 77 again
    // proves that the replacement was undone.
    Exec(QStringLiteral("INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, pSum, GrpZdn) VALUES"
                        " (1, 100, '2024-04-01', '2024-04-01', 77, 5);"
                        "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode) VALUES (1, '2024-04-01', 1, 0)"));
    const QStringList april = Tasks(Month(2024, 4));
    // The calculation marks are written last: holding them makes the move
    // stop after the tasks are replaced, and there its server process ends.
    PgConnection& other = db_.Connection();
    other.Begin();
    // SHARE mode lets others read the table but blocks writing, so the move gets as far as its
    // change of the marks and hangs there.
    other.Exec(QStringLiteral("LOCK TABLE ZpClcEmp IN SHARE MODE"));
    // Copied before the thread starts, so that the thread need not touch database_ while the move
    // is using it.
    const int pid = database_.Spid;
    std::thread killer([&] {
        WaitUntilBlocked(other, pid);
        KillSession(other, pid);
    });
    // The move runs in the test's own thread this time, and the lost session reaches it as an
    // exception.
    EXPECT_ANY_THROW(CarryToNextMonth(database_.Connection(), Scope(Month(2024, 3)), codes_));
    killer.join();
    // Comes after join because the other thread uses this same connection until it ends; the
    // commit then releases the table lock.
    other.Commit();
    EXPECT_EQ(PlaceMonth(), QStringLiteral("2024-03"));
    // The server rolls back the open transaction of a session that ends, so the tasks already
    // replaced return together with the place's month and the mark.
    EXPECT_EQ(Tasks(Month(2024, 4)), april);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ZpClcEmp")), QStringLiteral("1"));
}
