/*
 * Checks how the values of payroll definitions are chosen, shown and stored, holding the program's
 * code and the server's SQL to the same expected results. The fixture adds four definitions to the
 * test database; a test then inserts values and asks which one is in force on a date, or how it
 * reads as text. Both lookups are reduced to a plain ID, so that one table of cases serves them
 * both. The tests of service lengths and captions need no fixture, as they only call conversion
 * functions.
 */
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/przqueries.h"
#include "payroll/refs/przrefs.h"
#include "platform/exception.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/literals.h"

#include <QDate>

namespace {

// Definitions 1 (plain), 2 (holds for whole months), 3 (ends with its year)
// and 4 (length of service) with their values for employee 7.
class PrzValues : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, Prz) VALUES"
            " (1, 'Окл', 'Оклад', 3, 0, 0), (2, 'Мес', 'Помесячно', 3, 0, 1), (3, 'Год', 'До конца года', 3, 0, 2),"
            " (4, 'Стаж', 'Выслуга', 3, 4, 0)"));
    }
    // Inserts a value with its ID; begin date as 'YYYY-MM-DD' or NULL.
    void Value(int id, int def, int rec, const char* beg, double num = 0)
    {
        // An omitted number is stored as 0, not NULL. The last two texts go in through one arg
        // call, so a percent sign in one cannot be taken for a placeholder of the other.
        Exec(QStringLiteral(
                 "INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, BegDate, NumVal) VALUES (%1,%2,%3,3,%4,%5)")
                 .arg(id)
                 .arg(def)
                 .arg(rec)
                 .arg(beg ? SqlQuoteStr(QString::fromLatin1(beg)) : QStringLiteral("NULL"), SqlFloatExact(num)));
    }
    // The ID ReadPrzValue stands on (0: none).
    int ReadId(int def, int rec, TDateTime date)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        // ReadPrzValue leaves the query on the row it found; an empty result becomes 0, the answer
        // COALESCE gives in ServerId.
        ReadPrzValue(query, def, rec, QString(), QString(), QString(), date);
        return query.IsEmpty() ? 0 : query.FieldByName(QStringLiteral("ID")).AsInteger();
    }
    int ServerId(int def, int rec, TDateTime date)
    {
        // MakeGetValPrzSql yields an expression, not a whole statement, so it can stand inside
        // COALESCE; no value in force gives NULL and so 0.
        return Scalar(QStringLiteral("SELECT COALESCE(")
                      + MakeGetValPrzSql(QString::number(def), QString::number(rec),
                                         SqlDate(date) + QStringLiteral("::timestamp"))
                      + QStringLiteral(",0)"))
            .toInt();
    }
};

} // namespace

TEST(ServiceLength, a_typed_length_counts_back_from_the_as_of_date)
{
    // The length is taken off part by part: 15.03.2007 less 5 years 3 months is 15.12.2001. In the
    // third case 1 year and 12 months lead to 15.03.2005, and 31 days more to 12.02.2005. A blank
    // mask, where allowed, gives an empty date even without an as-of date.
    struct Case {
        const char* text;
        bool allowEmpty;
        TDateTime asOf;
        TDateTime start;
    } cases[] = {
        {"05л 03м 00д", false, D(2007, 3, 15), D(2001, 12, 15)},
        {"00л 00м 10д", false, D(2007, 3, 15), D(2007, 3, 5)},
        {"01л 12м 31д", false, D(2007, 3, 15), D(2005, 2, 12)},
        {"  л   м   д", true, TDateTime(), TDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateToStrDMY(ServiceStartDate(QString::fromUtf8(c.text), c.allowEmpty, c.asOf)),
                  DateToStrDMY(c.start))
            << c.text;
}

TEST(ServiceLength, an_impossible_length_or_a_missing_date_is_refused_with_its_message)
{
    // The accepted cases above go up to 12 months and 31 days; 13 and 32 are refused. In the last
    // case the length is blank and the date missing, and the message is about the date.
    struct Case {
        const char* text;
        TDateTime asOf;
        const char* message;
    } cases[] = {
        {"00л 13м 00д", D(2007, 3, 15), "Неправильное значение выслуги!"},
        {"00л 00м 32д", D(2007, 3, 15), "Неправильное значение выслуги!"},
        {"05л 03м 00д", TDateTime(), "Не задана дата выслуги!"},
        {"  л   м   д", TDateTime(), "Не задана дата выслуги!"},
    };
    for (const Case& c : cases) {
        try {
            ServiceStartDate(QString::fromUtf8(c.text), false, c.asOf);
            ADD_FAILURE() << c.text << " accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
}

TEST(ServiceLength, lengths_are_shown_as_two_digit_years_months_and_days)
{
    EXPECT_EQ(FormatServiceMask(5, 3, 12), QStringLiteral("05л 03м 12д"));
    EXPECT_EQ(FormatServiceMask(0, 0, 0), QStringLiteral("00л 00м 00д"));
    // From 15.12.2001 to 15.03.2007 is 5 years and 3 months to the day; the date shown is the
    // second argument.
    EXPECT_EQ(FormatServiceLength(D(2001, 12, 15), D(2007, 3, 15)), QStringLiteral("05л 03м 00д на 15.03.2007"));
    // The order of the dates changes only the date shown.
    EXPECT_EQ(FormatServiceLength(D(2007, 3, 15), D(2001, 12, 15)), QStringLiteral("05л 03м 00д на 15.12.2001"));
}

TEST(PrzCaptions, types_and_holder_kinds_have_their_names)
{
    EXPECT_EQ(GetPrzTypeCaption(4), QStringLiteral("Выслуга"));
    EXPECT_EQ(GetPrzTypeCaption(5), QStringLiteral("Справочник"));
    EXPECT_EQ(GetPrzTypeCaption(6), QString());
    EXPECT_EQ(GetPrzScopeCaption(1, true), QStringLiteral("Общая"));
    EXPECT_EQ(GetPrzScopeCaption(1, false), QStringLiteral("Общие"));
    EXPECT_EQ(GetPrzScopeCaption(3, false), QStringLiteral("Работников"));
    EXPECT_EQ(GetPrzSprCaption(2), QStringLiteral("Подразделение"));
    EXPECT_EQ(GetPrzSprCaption(0), QStringLiteral("Принадлежность"));
}

TEST_F(PrzValues, the_value_in_force_is_the_same_in_the_program_and_on_the_server)
{
    Value(10, 1, 7, "2007-01-01");
    Value(11, 1, 7, "2007-03-01");
    Value(12, 1, 7, "2007-03-01"); // same date, higher key
    Value(13, 1, 7, "2007-04-01");
    Value(14, 1, 8, "2007-03-10"); // another employee
    Value(15, 1, 7, nullptr);      // no begin date: the oldest
    Value(20, 2, 7, "2007-02-28");
    Value(21, 2, 7, "2007-04-05");
    // The latest begin date not after the asked date wins, and of equal dates the higher ID: on
    // 15.03.2007 rows 10, 11, 12 and 15 qualify and 12 is taken. On 01.04.2007 row 13 counts from
    // its very first day. The monthly definition compares months, so 01.02.2007 finds row 20,
    // which begins on the 28th.
    struct Case {
        int def;
        TDateTime date;
        int id;
    } cases[] = {
        {1, D(2007, 3, 15), 12},
        {1, D(2007, 2, 1), 10},
        {1, D(2006, 6, 1), 15},
        {1, D(2007, 4, 1), 13},
        // A monthly definition on 15 March ignores the value of 28 February,
        // and in April takes the value begun later in the month.
        {2, D(2007, 3, 15), 0},
        {2, D(2007, 2, 1), 20},
        {2, D(2007, 4, 1), 21},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadId(c.def, 7, c.date), c.id) << c.def << " " << DateToStrDMY(c.date).toStdString();
        EXPECT_EQ(ServerId(c.def, 7, c.date), c.id) << c.def << " " << DateToStrDMY(c.date).toStdString();
    }
}

TEST_F(PrzValues, the_period_table_keeps_the_carried_value_unless_a_new_one_starts_the_period)
{
    Value(10, 1, 7, "2007-01-10");
    Value(11, 1, 7, "2007-01-10"); // same date as 10: the higher key is carried
    Value(12, 1, 8, "2007-01-10");
    Value(13, 1, 8, "2007-03-01"); // begins on the period's first day
    Value(14, 1, 7, "2007-03-20");
    Value(30, 3, 7, "2006-05-01"); // ends with 2006
    Value(31, 3, 8, "2007-02-01");
    Exec(QStringLiteral("INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, BegDate, DateVal) VALUES"
                        " (40, 4, 7, 3, '2007-01-01', NULL), (41, 4, 8, 3, '2007-01-01', '2000-01-01')"));
    TLwQuery query(QStringLiteral("PayDb"));
    CreatePrzTempTable(query, QStringLiteral("TmpPrz"));
    FillPrzTempTable(query, QStringLiteral("TmpPrz"), QStringLiteral("Val.Spr=3"), D(2007, 3, 1), D(2007, 3, 31));
    RunQueryLines(&query, true, {QStringLiteral("SELECT string_agg(NN || ':' || ID, ' ' ORDER BY ID) FROM TmpPrz")});
    // NN is 2 for a value carried in from before 1 March and 0 for one begun within the period.
    // Row 13 begins on the first day, so row 12 has nothing left to cover. Row 14 begins on the
    // 20th, so row 11 is still needed for the days before it. Row 40 has no DateVal and is not
    // carried, unlike row 41.
    EXPECT_EQ(query.ValueAt(0).toString(), QStringLiteral("2:11 0:13 0:14 2:31 2:41"));
    query.Close();
    RunQueryLines(&query, false, {QStringLiteral("DROP TABLE TmpPrz")});
}

TEST_F(PrzValues, the_server_shows_each_type_of_value_as_the_user_reads_it)
{
    // The text depends on the definition's Fmt: 0 takes NumVal, 1 DateVal, 2 IntVal as a flag, 3
    // StrVal, 4 the span from DateVal to YMDDate, 5 the RefWithC row whose Code is in IntVal.
    Exec(QStringLiteral(
        "INSERT INTO RefWithC (Code, UsrCode, Name, Type) VALUES (501, 12, 'Капитан', 'Rank');"
        "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt, Prz) VALUES (5, 'Дата', 'Дата', 3, 1, 0),"
        " (6, 'Флаг', 'Флаг', 3, 2, 0), (7, 'Текст', 'Текст', 3, 3, 0), (8, 'Звание', 'Звание', 3, 5, 0);"
        "INSERT INTO ZpValPrz (ID, DefCode, RecCode, BegDate, NumVal, DateVal, StrVal, IntVal, YMDDate) VALUES"
        " (1, 1, 7, '2007-01-01', 1.5, NULL, NULL, NULL, NULL), (2, 1, 7, '2007-01-01', 0, NULL, NULL, NULL, NULL),"
        " (3, 5, 7, '2007-01-01', NULL, '2001-12-15', NULL, NULL, NULL),"
        " (4, 6, 7, '2007-01-01', NULL, NULL, NULL, 1, NULL), (5, 6, 7, '2007-01-01', NULL, NULL, NULL, 0, NULL),"
        " (6, 7, 7, '2007-01-01', NULL, NULL, 'текст', NULL, NULL),"
        " (7, 4, 7, '2007-01-01', NULL, NULL, NULL, NULL, NULL),"
        " (8, 4, 7, '2007-01-01', NULL, '2001-12-15', NULL, NULL, '2007-03-15'),"
        " (9, 8, 7, '2007-01-01', NULL, NULL, NULL, 501, NULL)"));
    // The order follows the IDs 1 to 9, as the loop reads element id - 1. A zero number is shown
    // as nothing, but a zero flag as a plain no.
    const char* expected[] = {
        "1.50", "", "15.12.2001", "Да", "Нет", "текст", "снята", "05л 03м 00д на 15.03.2007", "Капитан (12)"};
    for (int id = 1; id <= 9; ++id)
        EXPECT_EQ(Scalar(QStringLiteral("SELECT ZpValPrzStr(%1)").arg(id)), QString::fromUtf8(expected[id - 1])) << id;
}

TEST_F(PrzValues, the_program_shows_each_type_of_value_as_the_server_does)
{
    // The fields go by position: the type first, the date third, the integer fifth, then the name
    // and user code of a reference and the as-of date. A reference with integer 0 is blank even
    // when a name is present, and type 6 falls back to the integer.
    struct Case {
        TPrzValue value;
        const char* text;
    } cases[] = {
        {{4, 0, TDateTime(), {}, 0, {}, {}, D(2007, 3, 15)}, "снята"},
        {{4, 0, D(2001, 12, 15), {}, 0, {}, {}, D(2007, 3, 15)}, "05л 03м 00д на 15.03.2007"},
        {{2, 0, TDateTime(), {}, 1, {}, {}, TDateTime()}, "Да"},
        {{2, 0, TDateTime(), {}, 0, {}, {}, TDateTime()}, "Нет"},
        {{5, 0, TDateTime(), {}, 501, QStringLiteral("Капитан"), QStringLiteral("12"), TDateTime()}, "Капитан (12)"},
        {{5, 0, TDateTime(), {}, 0, QStringLiteral("Капитан"), QStringLiteral("12"), TDateTime()}, ""},
        {{1, 0, D(2001, 12, 15), {}, 0, {}, {}, TDateTime()}, "15.12.2001"},
        {{0, 0, TDateTime(), {}, 0, {}, {}, TDateTime()}, ""},
        {{6, 0, TDateTime(), {}, 42, {}, {}, TDateTime()}, "42"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrzValueText(c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(PrzValues, a_coefficient_is_stored_and_read_back_with_all_its_decimals)
{
    TValPrzRec rec(QStringLiteral("PayDb"));
    rec.Clear();
    rec.FieldByName(QStringLiteral("DefCode"))->SetAsInteger(1);
    rec.FieldByName(QStringLiteral("RecCode"))->SetAsInteger(7);
    rec.FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(D(2007, 3, 1));
    rec.FieldByName(QStringLiteral("NumVal"))->SetAsFloat(1.2345);
    rec.Stamping = true;
    // A failed insert ends the test here, as the rest reads the stored row; ReadByKey needs the ID
    // the record holds after the insert.
    ASSERT_TRUE(rec.Insert());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NumVal FROM ZpValPrz WHERE RecCode=7")), QStringLiteral("1.2345"));
    TValPrzRec back(QStringLiteral("PayDb"));
    ASSERT_TRUE(back.ReadByKey(rec.FieldByName(QStringLiteral("ID"))->GetAsInteger()));
    EXPECT_DOUBLE_EQ(back.FieldByName(QStringLiteral("NumVal"))->GetAsFloat(), 1.2345);
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT UserName FROM ZpValPrz WHERE RecCode=7")).isNull());
}

TEST_F(PrzValues, a_code_the_formulas_cannot_use_is_refused_with_its_reason)
{
    // An empty refusal means the code is accepted. The duplicate is definition 1 from SetUp.
    struct Case {
        const char* code;
        const char* refusal;
    } cases[] = {
        {"1A", "Шифр не может начинаться с цифры и символа \"_\""},
        {"Окл", "Шифр 'Окл' дублируется"},
        {"ПБ", "Шифр совпадает с именем параметра Н/У"},
        {"Надбавка", ""},
    };
    // ID 0 matches none of the stored definitions, so each of their codes counts as taken; with 1
    // below, definition 1 is left out of the search for duplicates.
    for (const Case& c : cases)
        EXPECT_EQ(TPrzRef::CodeRefusal(0, QString::fromUtf8(c.code)), QString::fromUtf8(c.refusal)) << c.code;
    // A definition keeps its own code.
    EXPECT_EQ(TPrzRef::CodeRefusal(1, QStringLiteral("Окл")), QString());
}

TEST_F(PrzValues, a_value_without_a_value_ends_it_and_a_yearly_one_stays_in_its_year)
{
    Value(10, 1, 7, "2024-01-01", 100);
    Value(11, 1, 7, "2024-05-01"); // the stop an order writes: no value
    Value(12, 3, 7, "2023-06-01", 70);
    Exec(QStringLiteral("INSERT INTO ZpValPrz (ID, DefCode, RecCode, Spr, BegDate, DateVal, YMDDate) VALUES"
                        " (13, 4, 7, 3, DATE '2024-01-01', DATE '2010-01-01', DATE '2024-01-01'),"
                        " (14, 4, 7, 3, DATE '2024-04-01', NULL, NULL)"));
    // A stop is still the row in force: on 15.05.2024 the lookup gives 11, not 10 and not 0, and
    // its text is blank. Row 12 holds to 31.12.2023 and is gone in January. Row 13 shows 14 years
    // on 01.03.2024 because the length is counted to its own YMDDate, 01.01.2024, not to the date
    // asked.
    struct Case {
        int def;
        TDateTime date;
        int id;
        const char* shown;
    } cases[] = {
        {1, D(2024, 3, 15), 10, "100.00"},
        {1, D(2024, 5, 15), 11, ""},
        {3, D(2023, 12, 31), 12, "70.00"},
        {3, D(2024, 1, 15), 0, nullptr},
        {4, D(2024, 3, 1), 13, "14л 00м 00д на 01.01.2024"},
        {4, D(2024, 4, 1), 14, "снята"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.def).arg(DateToStrDMY(c.date)).toStdString());
        EXPECT_EQ(ReadId(c.def, 7, c.date), c.id);
        EXPECT_EQ(ServerId(c.def, 7, c.date), c.id);
        // With no value in force there is no row whose text could be asked for.
        if (c.shown) {
            EXPECT_EQ(Scalar(QStringLiteral("SELECT ZpValPrzStr(%1)").arg(c.id)), QString::fromUtf8(c.shown));
        }
    }
}
