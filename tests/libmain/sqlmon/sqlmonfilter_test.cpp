/*
 * Checks the filter that decides which statements the SQL monitor lists, how it is stored, and the
 * value history of the combo boxes. TNumberList reads the typed statement numbers; TFltRec joins
 * them with the context, text and time criteria. Passes answers for number, context and text,
 * while PassesTime looks only at the run time. Save leaves default values out of the settings
 * section, and Load rebuilds the number list from the stored text.
 */
#include "libmain/settings/lwinifile.h"
#include "libmain/sqlmon/sqlmonfilter.h"
#include "tests/support/casenames.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct NumbersCase {
    const char* typed;
    bool valid;
    const char* expanded;
};

void PrintTo(const NumbersCase& c, std::ostream* os)
{
    *os << CaseText(c.typed);
}

class NumberListCases : public ::testing::TestWithParam<NumbersCase> {};

TEST_P(NumberListCases, expands_what_the_user_typed)
{
    const NumbersCase& c = GetParam();
    // Filled beforehand to tell two outcomes apart: an invalid text leaves "old" in place, while a
    // valid empty text clears it.
    QString expanded = QStringLiteral("old");
    EXPECT_EQ(ParseNumberList(QString::fromUtf8(c.typed), expanded), c.valid);
    EXPECT_EQ(expanded, QString::fromUtf8(c.expanded));
}

// A range that runs backwards gives only its start, so "7-3" is 7, and a second dash ends the
// range, so "1-3-9" is 1 to 3. Zero is left out, and a repeated number keeps its first place:
// "3,1-4,3" gives 3,1,2,4. A blank, a semicolon, a number too large for an int or a digit outside
// ASCII makes the whole text invalid.
INSTANTIATE_TEST_SUITE_P(Typed, NumberListCases,
                         ::testing::Values(NumbersCase{"1,3,5-9", true, "1,3,5,6,7,8,9"}, NumbersCase{"7-3", true, "7"},
                                           NumbersCase{"-4", true, "4"}, NumbersCase{"5--9", true, "5,6,7,8,9"},
                                           NumbersCase{"1-3-9", true, "1,2,3"}, NumbersCase{"3,1-4,3", true, "3,1,2,4"},
                                           NumbersCase{"0,0-2", true, "1,2"}, NumbersCase{"5-", true, "5"},
                                           NumbersCase{"", true, ""}, NumbersCase{"1,,2", true, "1,2"},
                                           NumbersCase{"2;3", false, "old"}, NumbersCase{"1, 2", false, "old"},
                                           NumbersCase{"x", false, "old"}, NumbersCase{"99999999999", false, "old"},
                                           NumbersCase{"١", false, "old"}),
                         PrintedCaseName());

TEST(NumberList, a_wide_range_is_kept_as_a_range)
{
    TNumberList list;
    // Written out, this range would be about two billion numbers, so the list has to keep its two
    // ends and compare against them.
    ASSERT_TRUE(list.Parse(QStringLiteral("2-2000000000")));
    EXPECT_FALSE(list.Contains(1));
    EXPECT_TRUE(list.Contains(2));
    EXPECT_TRUE(list.Contains(1999999999));
    EXPECT_FALSE(list.Contains(2000000001));
}

TEST(NumberList, an_invalid_text_leaves_the_list_as_it_was)
{
    TNumberList list;
    ASSERT_TRUE(list.Parse(QStringLiteral("4")));
    // The text is refused as a whole: the 5 before the semicolon is not taken over either.
    EXPECT_FALSE(list.Parse(QStringLiteral("5;6")));
    EXPECT_TRUE(list.Contains(4));
    EXPECT_FALSE(list.Contains(5));
}

struct TimeCase {
    int comp;
    int seconds;
    qint64 runMs;
    bool passes;
};

void PrintTo(const TimeCase& c, std::ostream* os)
{
    *os << TimeCompTexts().value(c.comp).toStdString() << " " << c.seconds << "s run " << c.runMs << "ms";
}

class TimeCriterion : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeCriterion, rounds_the_run_time_to_whole_seconds)
{
    const TimeCase& c = GetParam();
    TFltRec f;
    f.TimeComp = c.comp;
    f.TimeSeconds = c.seconds;
    EXPECT_EQ(f.PassesTime(c.runMs), c.passes);
    // The sense of the filter does not turn the time criterion round.
    f.Equals = false;
    EXPECT_EQ(f.PassesTime(c.runMs), c.passes);
}

// Halves round up, so 5500 ms count as 6 seconds and pass "greater than 5", while "equal to 5"
// covers 4500 to 5499 ms. In the same way 3599500 ms reach the full 3600 seconds. Without an
// operator any run time here passes.
INSTANTIATE_TEST_SUITE_P(Operators, TimeCriterion,
                         ::testing::Values(TimeCase{tcGreater, 5, 5600, true}, TimeCase{tcGreater, 5, 5400, false},
                                           TimeCase{tcGreater, 5, 5500, true}, TimeCase{tcEqual, 5, 4500, true},
                                           TimeCase{tcEqual, 5, 5499, true}, TimeCase{tcNotEqual, 5, 5200, false},
                                           TimeCase{tcLess, 1, 400, true}, TimeCase{tcLess, 1, 600, false},
                                           TimeCase{tcGreaterOrEqual, 3600, 3599500, true},
                                           TimeCase{tcLessOrEqual, 0, 499, true}, TimeCase{tcNone, 0, 99000, true}));

TEST(SqlMonFilter, context_criteria_must_match_or_must_not_match)
{
    TFltRec f;
    // Written in small letters because the comparison with "TableRec" ignores case.
    f.Kind = QStringLiteral("tablerec");
    EXPECT_TRUE(f.Passes(QStringLiteral("TableRec"), QStringLiteral("UsrList"), QString(), 1, QString()));
    EXPECT_FALSE(f.Passes(QString(), QString(), QString(), 1, QString()));
    // This turns the answer round: the matching statement is now hidden, and the one without any
    // context is shown.
    f.Equals = false;
    EXPECT_FALSE(f.Passes(QStringLiteral("TableRec"), QStringLiteral("UsrList"), QString(), 1, QString()));
    EXPECT_TRUE(f.Passes(QString(), QString(), QString(), 1, QString()));
}

TEST(SqlMonFilter, every_given_criterion_counts)
{
    TFltRec f;
    f.Name = QStringLiteral("UsrList");
    f.Action = QStringLiteral("Изменение");
    f.Numbers = QStringLiteral("2-3");
    // Setting the text does not fill the parsed list, so a filter built by hand needs this step.
    // Load does it by itself.
    f.NumList.Parse(f.Numbers);
    const QString sql = QStringLiteral("UPDATE UsrList SET x=1");
    EXPECT_TRUE(f.Passes(QString(), QStringLiteral("usrlist"), QStringLiteral("изменение"), 2, sql));
    // Each of the two refused calls differs from the passing one in a single value, the number
    // here and the action in the next, so one miss is enough.
    EXPECT_FALSE(f.Passes(QString(), QStringLiteral("usrlist"), QStringLiteral("изменение"), 4, sql));
    EXPECT_FALSE(f.Passes(QString(), QStringLiteral("usrlist"), QStringLiteral("Удаление"), 2, sql));
}

TEST(SqlMonFilter, finds_text_with_the_word_and_case_options)
{
    TFltRec f;
    f.Find = QStringLiteral("usr");
    const QString sql = QStringLiteral("SELECT * FROM UsrList");
    EXPECT_TRUE(f.Passes({}, {}, {}, 1, sql));
    f.CaseSensitive = true;
    EXPECT_FALSE(f.Passes({}, {}, {}, 1, sql));
    f.CaseSensitive = false;
    f.WholeWords = true;
    // "usr" is only the beginning of the word "UsrList", so it no longer matches once whole words
    // are asked for.
    EXPECT_FALSE(f.Passes({}, {}, {}, 1, sql));
    f.Find = QStringLiteral("usrlist");
    EXPECT_TRUE(f.Passes({}, {}, {}, 1, sql));
}

TEST(SqlMonFilter, is_on_when_any_criterion_is_given)
{
    TFltRec f;
    EXPECT_FALSE(f.IsOn());
    f.TimeComp = tcLess;
    EXPECT_TRUE(f.IsOn());
    f = TFltRec();
    // The typed text alone switches the filter on, even though NumList was not parsed.
    f.Numbers = QStringLiteral("1");
    EXPECT_TRUE(f.IsOn());
}

class SqlMonFilterSettings : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TLwIniFile ini{dir.filePath(QStringLiteral("p.ini"))};
    const QString section = QString::fromLatin1(kSqlMonitorSection);
};

TEST_F(SqlMonFilterSettings, a_filter_left_at_its_defaults_writes_nothing)
{
    // A foreign key in the same section shows that Save neither adds its defaults nor clears the
    // section.
    ini.WriteString(section, QStringLiteral("Dir"), QStringLiteral("/tmp"));
    TFltRec().Save(ini, section);
    EXPECT_EQ(ini.ReadSection(section), QStringList{QStringLiteral("Dir")});
}

TEST_F(SqlMonFilterSettings, loads_back_what_it_saved_and_keeps_the_other_keys)
{
    ini.WriteString(section, QStringLiteral("Dir"), QStringLiteral("/tmp"));
    TFltRec f;
    f.Kind = QStringLiteral("TableRec");
    f.Name = QStringLiteral("Сотрудники");
    f.Action = QStringLiteral("Удаление");
    f.Find = QStringLiteral("WHERE");
    f.Numbers = QStringLiteral("1,3-4");
    f.WholeWords = true;
    f.CaseSensitive = true;
    f.Equals = false;
    f.TimeComp = tcGreaterOrEqual;
    f.TimeSeconds = 3661;
    f.Save(ini, section);
    // The time is stored as hours, minutes and seconds: 3661 = 3600 + 60 + 1.
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Time"), QString()), QStringLiteral("01:01:01"));

    TFltRec back;
    back.Load(ini, section);
    EXPECT_EQ(back.Kind, f.Kind);
    EXPECT_EQ(back.Name, f.Name);
    EXPECT_EQ(back.Action, f.Action);
    EXPECT_EQ(back.Find, f.Find);
    EXPECT_EQ(back.Numbers, f.Numbers);
    // The stored text keeps the range as typed, "1,3-4", while the parsed list gives it written
    // out.
    EXPECT_EQ(back.NumList.Text(), QStringLiteral("1,3,4"));
    EXPECT_TRUE(back.WholeWords);
    EXPECT_TRUE(back.CaseSensitive);
    EXPECT_FALSE(back.Equals);
    EXPECT_EQ(back.TimeComp, tcGreaterOrEqual);
    EXPECT_EQ(back.TimeSeconds, 3661);
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Dir"), QString()), QStringLiteral("/tmp"));

    // Back to no time: the key goes.
    back.TimeSeconds = 0;
    // Leaving out a default is not enough here: the key from the earlier save has to be removed,
    // or the next Load would bring the old time back.
    back.Save(ini, section);
    EXPECT_FALSE(ini.ReadSection(section).contains(QStringLiteral("Time")));
}

TEST_F(SqlMonFilterSettings, a_time_that_cannot_be_read_is_zero)
{
    ini.WriteString(section, QStringLiteral("Time"), QStringLiteral("25:00:00"));
    TFltRec f;
    // Starts at a value other than zero, so the zero has to come from Load. Hour 25 is not a valid
    // time of day.
    f.TimeSeconds = 9;
    f.Load(ini, section);
    EXPECT_EQ(f.TimeSeconds, 0);
}

TEST(ComboHistory, keeps_the_32_newest_distinct_values)
{
    QStringList items;
    // The 33rd value is one more than the history holds, so the oldest, "1", falls out at the end.
    for (int i = 1; i <= 33; ++i)
        ComboPushHistory(items, QString::number(i));
    ASSERT_EQ(items.size(), 32);
    EXPECT_EQ(items.first(), QStringLiteral("33"));
    EXPECT_EQ(items.last(), QStringLiteral("2"));
}

TEST(ComboHistory, moves_a_repeated_value_to_the_top_and_ignores_an_empty_one)
{
    QStringList items{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // The value moves up from the last place without leaving a copy there; the empty one pushed
    // next changes nothing.
    ComboPushHistory(items, QStringLiteral("c"));
    ComboPushHistory(items, QString());
    EXPECT_EQ(items, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace
