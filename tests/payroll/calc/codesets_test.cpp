/*
 * Checks how the sick-leave and vacation settings become code lists, and how a vacation code leads
 * to its calendar. The rows are inserted through admin and read back by the functions under test.
 * GetOtpCalendar is used in two forms: one reports the calendar code and the holiday flag, the
 * other also looks the calendar up among those loaded.
 */
#include "payroll/calc/codesets.h"

#include "payroll/refs/zpallclndr.h"
#include "payroll/refs/zpclndr.h"
#include "tests/payroll/calc/calcdatafixture.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

class CodeSets : public CalcDataFixture {};

// Compares lists as sets, so a test does not depend on the order of the codes.
QSet<QString> Items(const QString& list)
{
    const QStringList parts = list.split(u',', Qt::SkipEmptyParts);
    return QSet<QString>(parts.begin(), parts.end());
}

} // namespace

TEST_F(CodeSets, empty_settings_give_empty_lists)
{
    EXPECT_EQ(GetBolCodes(), QString());
    EXPECT_EQ(GetOtpCodes(qa.get()), QString());
}

TEST_F(CodeSets, the_lists_hold_each_code_of_the_settings_once)
{
    // Code 601 has calendar 0 and is still listed: the list does not filter by calendar.
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpBolSet(NuCode,Clnd) VALUES(600,1),(601,0);"
                                   "INSERT INTO ZpOtpSet(NuCode,Clnd,IncHoliday) VALUES(500,2,1)"));
    EXPECT_EQ(Items(GetBolCodes()), (QSet<QString>{"600", "601"}));
    EXPECT_EQ(GetOtpCodes(), QStringLiteral("500"));
}

TEST_F(CodeSets, a_vacation_code_names_its_calendar_only_when_the_calendar_code_is_positive)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpOtpSet(NuCode,Clnd,IncHoliday) VALUES(500,2,1),(501,0,1),(502,-1,0)"));
    struct Case {
        int code;
        bool named;
        int clnd;
        bool holidays;
    };
    for (const Case& c : {Case{500, true, 2, true}, Case{501, false, 0, true}, Case{502, false, -1, false},
                          Case{999, false, 0, false}}) {
        // Both variables start with values that differ from the expected ones, which proves that
        // the call writes them even when it returns false. Code 502 still reports its -1, and the
        // unknown code 999 resets them to 0 and false.
        int clnd = 42;
        bool holidays = !c.holidays;
        EXPECT_EQ(GetOtpCalendar(qa.get(), c.code, clnd, holidays), c.named) << c.code;
        EXPECT_EQ(clnd, c.clnd) << c.code;
        EXPECT_EQ(holidays, c.holidays) << c.code;
    }
}

// Three outcomes: calendar 2 exists and is returned, calendar 0 means none and gives nullptr, and
// calendar 9 is named but absent, which is an error and not a nullptr.
TEST_F(CodeSets, the_calendar_of_a_vacation_code_is_found_among_the_work_calendars)
{
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpHClnd(ID,Shifr,Name) VALUES(2,'П','Пятидневка');"
                                   "INSERT INTO ZpOtpSet(NuCode,Clnd,IncHoliday) VALUES(500,2,1),(501,0,0),(502,9,0)"));
    TZpAllClndr calendars(QStringLiteral("A"));
    int clnd = 0;
    bool holidays = false;
    TZpClndr* found = GetOtpCalendar(qa.get(), 500, clnd, holidays, calendars);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ID, 2);
    EXPECT_EQ(GetOtpCalendar(qa.get(), 501, clnd, holidays, calendars), nullptr);
    // Caught by hand, as EXPECT_THROW would not let the test compare the message.
    try {
        GetOtpCalendar(qa.get(), 502, clnd, holidays, calendars);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Не найден календарь с кодом 9"));
    }
}
