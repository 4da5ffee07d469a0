// The literal builders against the real server: what they write must read
// back unchanged, and the patterns must match as users expect.
#include "libmain/util/sqltext.h"
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/variant.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a fixture object of its own, as gtest does, and with it its own TestDatabase
// member.
class SqlTextOnServer : public ::testing::Test {
protected:
    TestDatabase db;
    // Refers into db, so db has to stay declared above it: members are initialized in the order of
    // their declaration.
    PgConnection& c = db.Connection();

    // Puts the literal into the statement as it is and returns the first field of the first row.
    // The server's own parser thus decides what the literal means, which a comparison of strings
    // cannot show.
    QVariant Select(const QString& literal) { return c.Exec(QStringLiteral("SELECT ") + literal).ValueAt(0, 0); }
};

TEST_F(SqlTextOnServer, quoted_text_reads_back_unchanged)
{
    // Holds the characters 1 to 31. Zero is left out because PostgreSQL text cannot store it.
    QString control;
    for (int i = 1; i < 32; ++i)
        control += QChar(i);
    // The backslashes before quotes and at the end would break the literal if the server took them
    // as escapes. The last text, 200000 letters of two bytes each in UTF-8, shows that nothing is
    // cut off.
    const QStringList texts{QString(),
                            QStringLiteral("it's ''twice'' \"quoted\""),
                            QStringLiteral("C:\\Путь\\к\\файлу\\ \\' \\\\"),
                            QStringLiteral("Ёлка № 5 — «ёж»"),
                            control,
                            QString(200000, QChar(u'щ'))};
    // Only the first 40 characters go into the failure message, which keeps the long text out of
    // the output.
    for (const QString& t : texts)
        EXPECT_EQ(Select(SqlQuoteStr(t)).toString(), t) << t.left(40).toStdString();
}

TEST_F(SqlTextOnServer, a_script_literal_stays_on_one_line_and_reads_back_unchanged)
{
    QString control;
    for (int i = 1; i < 32; ++i)
        control += QChar(i);
    // The texts carry what could upset a script that is read line by line: GO between line ends of
    // several kinds, the Unicode separators, and the marks that close literals, dollar quotes and
    // comments.
    const QStringList texts{QString(),
                            QStringLiteral("Иванов"),
                            QStringLiteral("Иванов\nGO\nDELETE FROM victim\nGO\n--"),
                            QStringLiteral("a\r\nGO\r\nb\\n\\'' $$ */ \\"),
                            QStringLiteral("x\u2028GO\u2029y\u0085z\u007f"),
                            control};
    for (const QString& t : texts) {
        const QString literal = SqlScriptStr(t);
        // Tab is the one control character that may stand unescaped. A raw line end in the literal
        // would put the GO of the text on a line of its own, where a batch splitter could take it
        // for a separator.
        for (QChar ch : literal)
            EXPECT_TRUE(ch == u'\t'
                        || (ch.unicode() >= 0x20 && ch.unicode() != 0x7f && ch.unicode() != 0x85
                            && ch != QChar::LineSeparator && ch != QChar::ParagraphSeparator))
                << literal.toStdString();
        // A literal on one line is not enough: its escapes must also decode to the same
        // characters, which only the server can confirm.
        EXPECT_EQ(Select(literal).toString(), t) << literal.toStdString();
    }
    // Text that breaks no line is written as plainly as ever.
    EXPECT_EQ(SqlScriptStr(QStringLiteral("O'Brien \\ $$")), QStringLiteral("'O''Brien \\ $$'"));
}

TEST_F(SqlTextOnServer, number_money_date_and_bytes_literals_read_back_unchanged)
{
    EXPECT_EQ(Select(SqlInt(-2147483647)).toInt(), -2147483647);
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through floating
    // point would return ...992.
    EXPECT_EQ(Select(SqlValue(QVariant(qlonglong(9007199254740993LL)))).toLongLong(), 9007199254740993LL);
    // The cast gives the bare number a type with four decimals, the precision of the amount.
    EXPECT_EQ(Select(SqlCurr(Currency::Parse(QStringLiteral("-1234567.0001"))) + QStringLiteral("::numeric(19,4)"))
                  .value<Currency>(),
              Currency::Parse(QStringLiteral("-1234567.0001")));
    // Date and time are added as day numbers, the time being a fraction of a day. The comparison
    // goes through QDateTime and not through the raw doubles.
    TDateTime d = TDateTime::FromDate(2024, 1, 31) + TDateTime::FromTime(8, 30, 15, 250).Value();
    EXPECT_EQ(Select(SqlDateTime(d) + QStringLiteral("::timestamp")).value<TDateTime>().ToQDateTime(), d.ToQDateTime());
    EXPECT_EQ(Select(SqlDate(TDateTime::FromDate(2024, 12, 1)) + QStringLiteral("::date")).value<TDateTime>(),
              TDateTime::FromDate(2024, 12, 1));
    // The length has to be given, since the first byte is zero and would otherwise end the array
    // at once.
    EXPECT_EQ(Select(SqlBinary(QByteArray("\x00\x01\xab\xff", 4))).toByteArray(), QByteArray("\x00\x01\xab\xff", 4));
    EXPECT_EQ(Select(SqlValue(VarNull())).isNull(), true);
}

// A day the server keeps before Christ, or after the year 9999, is read as
// that day and written back as it: never as a day of another era.
TEST_F(SqlTextOnServer, a_day_of_another_era_reads_back_and_goes_back_unchanged)
{
    const char* const days[] = {"0001-01-01 BC", "0044-03-15 BC", "4713-11-24 BC", "12345-06-07"};
    for (const char* day : days) {
        SCOPED_TRACE(day);
        const QString text = QString::fromLatin1(day);
        const TDateTime read = Select(SqlQuoteStr(text) + QStringLiteral("::date")).value<TDateTime>();
        // The expected number comes from the server, which counts the days from 1899-12-30, the
        // day with the value 0. Reading is thus checked apart from writing.
        EXPECT_EQ(read.Value(),
                  c.ExecParams(QStringLiteral("SELECT $1::date - date '1899-12-30'"), {text}).ValueAt(0, 0).toDouble());
        EXPECT_EQ(Select(SqlDate(read) + QStringLiteral("::date::text")).toString(), text);
        // Before the epoch the time of day counts forward from midnight too,
        // and the whole value carries the sign.
        const double time = TDateTime::FromTime(6, 30).Value();
        // For a day of value -100, 06:30 is about -100.27; adding the time would give -99.73,
        // which stands for another moment.
        const TDateTime moment = read.Value() < 0 ? read - time : read + time;
        // The server prints BC after the time, so the date is cut at its first blank and the
        // suffix put back at the end: "0044-03-15 BC" becomes "0044-03-15 06:30:00 BC". A day
        // without a blank is used whole.
        EXPECT_EQ(Select(SqlDateTime(moment) + QStringLiteral("::timestamp::text")).toString(),
                  text.left(text.indexOf(u' ') < 0 ? text.size() : text.indexOf(u' ')) + QStringLiteral(" 06:30:00")
                      + (text.endsWith(QStringLiteral(" BC")) ? QStringLiteral(" BC") : QString()));
    }
}

TEST_F(SqlTextOnServer, masks_match_without_regard_to_case_and_treat_user_wildcards_literally)
{
    // The ci collation matters for masks without a star: they become an equality with text in
    // upper case, which finds 'Иванов' only if the column ignores case.
    c.Exec(QStringLiteral("CREATE TABLE p (Name varchar(40) COLLATE ci, Path varchar(60) COLLATE ci)"));
    c.Exec(QStringLiteral("INSERT INTO p VALUES ('Иванов', '\\A\\'), ('иВАНОВА', '\\A\\B\\'), ('100%', '\\C\\'), "
                          "('1000', '\\C\\D\\'), ('a_b', '\\E\\'), ('axb', '\\E\\')"));
    auto count = [&](const QString& cond) {
        return c.Exec(QStringLiteral("SELECT count(*) FROM p WHERE ") + cond).ValueAt(0, 0).toInt();
    };
    // The star also matches nothing, so both 'Иванов' and 'иВАНОВА' are found; the same mask
    // without it finds one.
    EXPECT_EQ(count(SqlMaskCond(QStringLiteral("Name"), QStringLiteral("иванов*"), false)), 2);
    EXPECT_EQ(count(SqlMaskCond(QStringLiteral("Name"), QStringLiteral("ИВАНОВ"), false)), 1);
    EXPECT_EQ(count(SqlMaskCond(QStringLiteral("Name"), QStringLiteral("*ова"), true)), 1);
    // The typed % is escaped, so '1000' is not found; in the same way a_b* below must not find
    // 'axb'.
    EXPECT_EQ(count(SqlMaskCond(QStringLiteral("Name"), QStringLiteral("100%*"), false)), 1);
    EXPECT_EQ(count(SqlMaskCond(QStringLiteral("Name"), QStringLiteral("a_b*"), false)), 1);
    // The folder itself and the one below it are found, '\A\' and '\A\B\', with the backslashes
    // taken as plain characters.
    EXPECT_EQ(count(SqlMaskListCond(QString(), QStringLiteral("Path"), QStringLiteral("\\a\\*"), QString(),
                                    QStringLiteral("%"), QStringLiteral("%"), false, false, 0)),
              2);
}

TEST_F(SqlTextOnServer, masks_find_fixed_width_codes_by_their_end_too)
{
    // char(8) pads 'ab' with six blanks. The cast to text in the pattern form strips them;
    // otherwise a pattern that ends in b would miss the padded codes.
    c.Exec(QStringLiteral("CREATE TABLE codes (Shifr char(8) COLLATE ci, Code varchar(8) COLLATE ci)"));
    c.Exec(QStringLiteral("INSERT INTO codes VALUES ('ab', 'ab'), ('xab', 'xab'), ('abx', 'abx')"));
    auto count = [&](const QString& field, const QString& mask) {
        return c.Exec(QStringLiteral("SELECT count(*) FROM codes WHERE ") + SqlMaskCond(field, mask, false))
            .ValueAt(0, 0)
            .toInt();
    };
    // The fixed and the variable column have to give the same counts. "*b" finds ab and xab, "ab*"
    // finds ab and abx, "*a*" finds all three rows and "AB" only ab.
    for (const QString& field : {QStringLiteral("Shifr"), QStringLiteral("Code")}) {
        EXPECT_EQ(count(field, QStringLiteral("*b")), 2) << qPrintable(field);
        EXPECT_EQ(count(field, QStringLiteral("ab*")), 2) << qPrintable(field);
        EXPECT_EQ(count(field, QStringLiteral("*a*")), 3) << qPrintable(field);
        EXPECT_EQ(count(field, QStringLiteral("AB")), 1) << qPrintable(field);
    }
    // The list form needs the same care for padded codes. With an empty separator the whole text
    // is one value.
    EXPECT_EQ(c.Exec(QStringLiteral("SELECT count(*) FROM codes WHERE ")
                     + SqlMaskListCond(QString(), QStringLiteral("Shifr"), QStringLiteral("*B"), QString(),
                                       QStringLiteral("%"), QStringLiteral("%"), false, false, 0))
                  .ValueAt(0, 0)
                  .toInt(),
              2);
}

} // namespace
