/*
 * Checks the text of PostgreSQL literals written from C++ values, first by the writers for one
 * type and then by those that choose: SqlValue goes by the type a variant holds, VarToSqlByKind by
 * a number from the caller. Dates are written month first, which agrees with the DateStyle set by
 * the session prologue, so that setting has to be in force when such literals are run. Values
 * without a literal raise an exception in the typed writers and in SqlValue.
 */
#include "libmain/util/sqltext.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <QSize>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Adds a day number and a fraction of a day; with the defaults the result is midnight. The one
// date used here from before day zero, in the year 812, has no time, so the sign of the time part
// does not matter.
TDateTime At(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0, int ms = 0)
{
    return TDateTime(TDateTime::FromDate(y, m, d).Value() + TDateTime::FromTime(hh, mm, ss, ms).Value());
}

} // namespace

TEST(SqlText, doubles_quotes_inside_literals_and_keeps_backslashes)
{
    struct Case {
        QString text, literal;
    };
    // A text of two quotes becomes six: each is doubled and two more enclose them. Backslashes,
    // control characters and semicolons go through as they are.
    const Case cases[] = {
        {"", "''"},
        {"x'y", "'x''y'"},
        {"''", "''''''"},
        {"C:\\A\\B\\", "'C:\\A\\B\\'"},
        {"Иванов Ёж", "'Иванов Ёж'"},
        {"a\tb\r\nc\x01", "'a\tb\r\nc\x01'"},
        {"O'Brien; DROP TABLE x; --", "'O''Brien; DROP TABLE x; --'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SqlQuoteStr(c.text), c.literal);
        EXPECT_EQ(SqlStr(c.text), c.literal);
    }
}

TEST(SqlText, drops_nul_characters_that_postgresql_text_cannot_hold)
{
    // The zero is added as a QChar because a C string would end there. What is left, ab', is
    // written with its quote doubled and then closed.
    const QString text = QString("a") + QChar(u'\0') + QString("b'");
    EXPECT_EQ(SqlQuoteStr(text), "'ab'''");
}

TEST(SqlText, quotes_very_long_values_whole)
{
    const QString text = QString("ж'").repeated(100000);
    const QString literal = SqlQuoteStr(text);
    // 100000 letters, 200000 quotes after doubling and the two around them make 300002.
    EXPECT_EQ(literal.size(), 300002);
    EXPECT_TRUE(literal.startsWith("'ж''ж"));
    EXPECT_TRUE(literal.endsWith("ж'''"));
}

TEST(SqlText, writes_integers_and_booleans)
{
    EXPECT_EQ(SqlInt(-12), "-12");
    // The lowest int has no positive counterpart, so a writer that negated first and then added a
    // sign would overflow.
    EXPECT_EQ(SqlIntStr(std::numeric_limits<int>::min()), "-2147483648");
    // Truth values are written as numbers, not as TRUE and FALSE.
    EXPECT_EQ(SqlBool(true), "1");
    EXPECT_EQ(SqlBool(false), "0");
}

TEST(SqlText, formats_floats_with_a_point_and_halves_away_from_zero)
{
    struct Case {
        double x;
        // The most decimals that are written; trailing zeros are dropped.
        int n;
        QString text;
    };
    // Rounding can carry into the whole part, as 9.9996 gives 10, and can leave nothing: -0.0004
    // becomes 0 without its sign. Large and small numbers are written out without an exponent, so
    // 1.25e-7 needs nine decimals to show as 0.000000125.
    const Case cases[] = {
        {0, 3, "0"},
        {1.5, 3, "1.5"},
        {2.675, 2, "2.68"}, // the decimal half, not the binary value below it
        {-2.675, 2, "-2.68"},
        {0.0005, 3, "0.001"},
        {-0.0004, 3, "0"},
        {0.5, 0, "1"},
        {9.9996, 3, "10"},
        {123456789.125, 2, "123456789.13"},
        {1e20, 3, "100000000000000000000"},
        {1.25e-7, 3, "0"},
        {1.25e-7, 9, "0.000000125"},
        {-1234.5, 3, "-1234.5"},
        {100, 3, "100"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlFloatDec(c.x, c.n), c.text) << c.x << " " << c.n;
    // Without a count of decimals the number is rounded to three.
    EXPECT_EQ(SqlFloat(3.14159), "3.142");
}

TEST(SqlText, refuses_floats_without_a_literal)
{
    EXPECT_THROW(SqlFloat(std::numeric_limits<double>::quiet_NaN()), Exception);
    EXPECT_THROW(SqlFloat(std::numeric_limits<double>::infinity()), Exception);
}

TEST(SqlText, writes_amounts_exactly_with_all_four_decimals)
{
    struct Case {
        QString amount, text;
    };
    // The last amount is the largest 64-bit integer counted in ten-thousandths. It has 19 digits,
    // more than a double can carry, so it comes out right only if no double is involved.
    const Case cases[] = {
        {"12.3456", "12.3456"},
        {"12.3450", "12.345"},
        {"12.5", "12.5"},
        {"12", "12"},
        {"-0.0001", "-0.0001"},
        {"0", "0"},
        {"922337203685477.5807", "922337203685477.5807"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SqlCurr(Currency::Parse(c.amount)), c.text);
        EXPECT_EQ(SqlMoney(Currency::Parse(c.amount)), c.text);
    }
}

TEST(SqlText, writes_dates_month_first)
{
    struct Case {
        TDateTime d;
        QString text;
    };
    // The parts present decide the form: midnight drops the time, a time without a day drops the
    // date, and an empty value is NULL. Years are padded to four digits, so 812 becomes 0812.
    const Case cases[] = {
        {At(2024, 1, 31), "'01/31/2024'"},
        {TDateTime::FromTime(8, 30), "'08:30:00.000'"},
        {TDateTime(), "NULL"},
        {At(2024, 1, 31, 8, 30, 15, 250), "'01/31/2024 08:30:15.250'"},
        {At(812, 3, 5), "'03/05/0812'"},
        {At(2024, 12, 31, 23, 59, 59, 999), "'12/31/2024 23:59:59.999'"},
    };
    // Both writers have to give the same text; SqlDate therefore keeps a time of day if the value
    // has one.
    for (const Case& c : cases) {
        EXPECT_EQ(SqlDateTime(c.d), c.text);
        EXPECT_EQ(SqlDate(c.d), c.text);
    }
}

TEST(SqlText, writes_bytes_as_a_bytea_literal)
{
    EXPECT_EQ(SqlBinary(QByteArray("\x01\xab", 2)), "'\\x01ab'::bytea");
    // An empty array is a value of no bytes and stays apart from NULL, which only an empty or null
    // variant gives.
    EXPECT_EQ(SqlBinary(QByteArray()), "'\\x'::bytea");
    EXPECT_EQ(SqlBinary(QVariant()), "NULL");
    EXPECT_EQ(SqlBinary(VarNull()), "NULL");
    EXPECT_THROW(SqlBinary(QVariant(5)), Exception);
}

TEST(SqlText, writes_a_value_by_its_type)
{
    struct Case {
        QVariant v;
        QString text;
    };
    // Integers keep the full range of their own type: the qulonglong here would not fit into a
    // signed 64-bit number. Fractions go to three decimals, amounts included, so 1.2345 becomes
    // 1.235; SqlCurr is the writer that keeps all four.
    const Case cases[] = {
        {QVariant(), "NULL"},
        {VarNull(), "NULL"},
        {QVariant(-7), "-7"},
        {QVariant::fromValue<short>(-3), "-3"},
        {QVariant::fromValue<unsigned char>(200), "200"},
        {QVariant::fromValue<unsigned>(4000000000u), "4000000000"},
        {QVariant::fromValue<qlonglong>(-9000000000LL), "-9000000000"},
        {QVariant::fromValue<qulonglong>(18000000000000000000ULL), "18000000000000000000"},
        {QVariant(2.5), "2.5"},
        {QVariant(1.0f / 3), "0.333"},
        {QVariant::fromValue(Currency::Parse("1.2345")), "1.235"},
        {QVariant::fromValue(At(2024, 1, 31)), "'01/31/2024'"},
        {QVariant(QDate(2024, 2, 29)), "'02/29/2024'"},
        {QVariant(QDateTime(QDate(2024, 2, 29), QTime(10, 5))), "'02/29/2024 10:05:00.000'"},
        {QVariant(QString("it's")), "'it''s'"},
        {QVariant(true), "1"},
        {QVariant(QByteArray("\x0f", 1)), "'\\x0f'::bytea"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlValue(c.v), c.text) << c.v.typeName();
}

TEST(SqlText, refuses_a_value_that_has_no_literal)
{
    // The text of the message is checked as well as the throw, hence the try block; FAIL reports a
    // call that returns.
    try {
        SqlValue(QVariant(QStringList{"a"}));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Значение типа QStringList нельзя записать в SQL");
    }
    // One value without a literal makes the whole list fail, although the first item could be
    // written.
    EXPECT_THROW(SqlValueList({1, QVariant(QSize(1, 1))}), Exception);
}

TEST(SqlText, writes_null_for_an_empty_text)
{
    // Null and empty strings both become NULL here, while SqlQuoteStr writes '' for empty text. A
    // text of two quotes is not empty and is quoted as usual.
    EXPECT_EQ(SqlValueOrNull(QString()), "NULL");
    EXPECT_EQ(SqlValueOrNull(QString("")), "NULL");
    EXPECT_EQ(SqlValueOrNull(true), "1");
    EXPECT_EQ(SqlValueOrNull(QString("''")), "''''''");
}

TEST(SqlText, joins_value_lists_without_blanks)
{
    // An empty variant still takes its place as NULL, so the values keep their positions.
    EXPECT_EQ(SqlValueList({1, QString("a"), QVariant(), 2.5}), "1,'a',NULL,2.5");
    EXPECT_EQ(SqlValueList({}), "");
}

TEST(SqlText, writes_a_value_as_the_given_kind)
{
    struct Case {
        QVariant v;
        int kind;
        QString text;
    };
    // Kind 1 rounds halves to the even neighbour, 2.5 to 2 and 3.5 to 4, unlike SqlFloatDec, which
    // turns 0.5 into 1. Kind 3 reads a plain number as a day number: 45322 is January 31, 2024.
    // Kind 6 turns any non-zero number here into 1. The kinds 0 and 9 give empty text, not NULL
    // and not an exception.
    const Case cases[] = {
        {QVariant(12), 1, "12"},
        {QVariant(2.5), 1, "2"},
        {QVariant(3.5), 1, "4"},
        {QVariant::fromValue<qlonglong>(9000000000123LL), 1, "9000000000123"},
        {QVariant(QString("7")), 1, "7"},
        {QVariant(2), 2, "2"},
        {QVariant::fromValue(Currency::Parse("1.5")), 2, "1.5"},
        {QVariant::fromValue(At(2024, 1, 31)), 3, "'01/31/2024'"},
        {QVariant(45322.0), 3, "'01/31/2024'"},
        {QVariant(QString("O'K")), 4, "'O''K'"},
        {QVariant(5), 4, "'5'"},
        {QVariant(5), 5, "NULL"},
        {QVariant(7), 6, "1"},
        {QVariant(0), 6, "0"},
        {QVariant(true), 6, "1"},
        {QVariant(7), 0, ""},
        {QVariant(7), 9, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToSqlByKind(c.v, c.kind), c.text) << c.v.typeName() << " kind " << c.kind;
}

TEST(SqlText, adds_the_postgresql_session_prologue)
{
    EXPECT_EQ(SqlSessionPrologue(), "SET DateStyle = 'ISO, MDY'");
    QStringList lines{"first"};
    // The setting is added after the lines already there, which stay in place.
    AddSqlSetOptions(lines);
    EXPECT_EQ(lines, QStringList({"first", "SET DateStyle = 'ISO, MDY'"}));
}

TEST(SqlText, takes_the_message_of_any_exception)
{
    QString msg;
    // The message comes back through msg and the result is 0 both times. The same variable serves
    // both calls, so the second has to replace the text, not add to it.
    EXPECT_EQ(GetExceptionError(Exception("Ошибка вставки"), msg), 0);
    EXPECT_EQ(msg, "Ошибка вставки");
    EXPECT_EQ(GetExceptionError(std::runtime_error("plain"), msg), 0);
    EXPECT_EQ(msg, "plain");
}
