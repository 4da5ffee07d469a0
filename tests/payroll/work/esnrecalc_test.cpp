/*
 * Checks the tax recalculation of a range of months: when it is refused, whom it covers and in
 * what order it works. RunEsnRecalc first carries the accumulators of the chosen employees into
 * the next month as rows of ZpZdn, then runs a stored text whose marks it fills from the range.
 * The tests see the first step through Carried and the second through the table EsnLog, which the
 * texts write to. The last test calls RecalcAccumulators directly, from two connections at once.
 */
#include "payroll/work/esnrecalc.h"

#include "platform/pg/pgconnection.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

#include <QThread>

#include <thread>

namespace {

// Two employees of place 1 with tax results in January 2011, one of place 2;
// code 100 is an accumulator that reached 10 in January.
class EsnRecalcTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (100, 1, 4, 'Накопитель'), (1200, 2, 0, 'ЕСН');"
            "INSERT INTO ZpPlace (KeyPlc, Name, Reg, CalcMY) VALUES (1, 'Главная', 3, '2011-02-01'),"
            " (2, 'Вторая', 3, '2011-02-01');"
            "INSERT INTO ZpEmp (KeyEmp, Place) VALUES (1, 1), (2, 1), (3, 2);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES"
            " (1, 1200, '2011-01-01', '2011-01-01', 1), (2, 1200, '2011-01-01', '2011-01-01', 1),"
            " (3, 1200, '2011-01-01', '2011-01-01', 1),"
            " (1, 100, '2011-01-01', '2011-01-01', 10), (2, 100, '2011-01-01', '2011-01-01', 10),"
            " (3, 100, '2011-01-01', '2011-01-01', 10);"
            "CREATE TABLE EsnLog (Txt text); GRANT ALL ON EsnLog TO PUBLIC"));
        codes_.PSum = {1801};
        codes_.PDays = {7812};
    }
    TEsnRecalcRange Range(TDateTime from, TDateTime to)
    {
        // Cou is 3 so that the cases can find it again in the logged text, where the mark for it
        // must come out as "cou=3".
        TEsnRecalcRange range;
        range.MinMY = from;
        range.MaxMY = to;
        range.PlaceCode = 1;
        range.Cou = 3;
        return range;
    }
    QString Carried()
    {
        // January's accumulators land in February, hence the fixed month. An employee carried
        // twice would be listed twice, and with none carried COALESCE turns the NULL into an empty
        // string.
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(EmpCode || ':' || pSum, ',' ORDER BY EmpCode), '')"
                                     " FROM ZpZdn WHERE CalcMY='2011-02-01'"));
    }
    TMonthCarryCodes codes_;
};

} // namespace

TEST_F(EsnRecalcTest, closed_years_and_a_missing_text_are_refused)
{
    struct Case {
        TDateTime from;
        int closedYear;
        const char* body;
        const char* refusal;
    };
    // With 2010 closed, December 2010 is refused and January 2011 passes with an empty refusal.
    // Years 0 and 1900 both count as not set, and a text of one blank counts as no text.
    const Case cases[] = {
        {Month(2010, 12), 2010, "SELECT 1", "2010 год уже закрыт"},
        {Month(2011, 1), 2010, "SELECT 1", ""},
        {Month(2011, 1), 0, "SELECT 1", "Не задан последний закрытый год"},
        {Month(2011, 1), 1900, "SELECT 1", "Не задан последний закрытый год"},
        {Month(2011, 1), 2010, " ", "Нет запроса"},
    };
    for (const Case& c : cases) {
        QString expected = QString::fromUtf8(c.refusal);
        // The table holds only the beginning of these two refusals; the hint that follows is a
        // shared constant and is added here.
        if (expected.startsWith(QStringLiteral("Не задан")))
            expected += kEsnClosedYearHint;
        else if (expected.startsWith(QStringLiteral("Нет запроса")))
            expected += kEsnSqlHint;
        EXPECT_EQ(EsnRecalcRefusal(Range(c.from, c.from), c.closedYear, QString::fromUtf8(c.body)), expected)
            << c.closedYear;
    }
}

TEST_F(EsnRecalcTest, the_accumulators_of_the_chosen_employees_are_recarried_before_the_text_runs)
{
    // COUNT without GROUP BY gives one row even when nobody matches, so EsnLog shows that the text
    // ran. The date condition is false when the range ends before it starts, which makes the count
    // 0.
    const QString body = QStringLiteral("INSERT INTO EsnLog SELECT 'cou=<#COU>' || ' ' || COUNT(*) FROM ZpEmp Emp"
                                        " WHERE <#MinMY>::date <= <#MaxMY> <#EmpWhere>");
    struct Case {
        bool byPlace;
        int emp;
        TDateTime to;
        const char* carried;
        const char* logged;
    };
    // Place 1 has employees 1 and 2; without the place filter employee 3 joins them, and an
    // employee key of 2 narrows the choice to him. The carried list and the logged count must
    // agree on this.
    const Case cases[] = {
        {true, 0, Month(2011, 1), "1:10,2:10", "cou=3 2"},
        {false, 0, Month(2011, 1), "1:10,2:10,3:10", "cou=3 3"},
        {true, 2, Month(2011, 1), "2:10", "cou=3 1"},
        // A range that ends before it starts runs the text alone.
        {true, 0, Month(2010, 12), "", "cou=3 0"},
    };
    for (const Case& c : cases) {
        // Rows left by the case before would show up in Carried and in EsnLog, so both are emptied
        // each time.
        Exec(QStringLiteral("DELETE FROM ZpZdn; DELETE FROM EsnLog"));
        TEsnRecalcRange range = Range(Month(2011, 1), c.to);
        range.ByPlace = c.byPlace;
        range.EmpKey = c.emp;
        EXPECT_TRUE(RunEsnRecalc(database_.Connection(), range, body, codes_));
        EXPECT_EQ(Carried(), QString::fromUtf8(c.carried)) << c.byPlace << c.emp;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT Txt FROM EsnLog")), QString::fromUtf8(c.logged));
    }
}

TEST_F(EsnRecalcTest, a_stop_leaves_the_text_unrun)
{
    // The callback asks for a stop whenever it is called. The run then returns false, with neither
    // a carried sum nor a logged row.
    EXPECT_FALSE(RunEsnRecalc(database_.Connection(), Range(Month(2011, 1), Month(2011, 1)),
                              QStringLiteral("INSERT INTO EsnLog VALUES ('ran')"), codes_, 0, [] { return true; }));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM EsnLog")), QStringLiteral("0"));
    EXPECT_EQ(Carried(), QString());
}

TEST_F(EsnRecalcTest, two_users_recarrying_the_same_employees_leave_one_accumulator_each)
{
    // The other user recarries January and has not committed yet.
    PgConnection& other = db_.Connection();
    other.Begin();
    RecalcAccumulators(other, {1, 2}, Month(2011, 1), 1, codes_);
    // From here until join the thread has database_'s connection to itself, which is why the loop
    // below asks through the other one.
    std::thread user([&] { RecalcAccumulators(database_.Connection(), {1, 2}, Month(2011, 1), 1, codes_); });
    // The commit must come only once the thread is waiting for a lock, or the two recarries would
    // merely follow each other. The wait is at most 1000 times 10 ms, about ten seconds, after
    // which the test goes on regardless.
    for (int i = 0;
         i < 1000
         && other.Exec(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND pid=%1").arg(database_.Spid))
                    .TextAt(0, 0)
                == QStringLiteral("0");
         ++i)
        QThread::msleep(10);
    other.Commit();
    user.join();
    // A second accumulator for an employee would appear here as a repeated entry, such as
    // "1:10,1:10".
    EXPECT_EQ(Carried(), QStringLiteral("1:10,2:10"));
}
