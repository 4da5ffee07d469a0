/*
 * Fixes the rules by which an SQL script is cut up. A text is split into lines and the lines into
 * batches at GO; separately, a text is split into statements at semicolons, and a statement is
 * recognised as transaction control or not. All of it works on plain strings, with no database.
 */
#include "libmain/sqlexec/sqlbatches.h"

#include <gtest/gtest.h>

TEST(SqlBatches, go_lines_split_a_script_and_a_leading_blank_keeps_go_in_the_batch)
{
    // Four lines give two batches: go separates in either case, but the blanks before the last GO
    // make it ordinary text.
    const QList<QStringList> batches =
        SplitSqlBatches(SplitSqlLines(QStringLiteral("SELECT 1\r\ngo\r\nUPDATE t SET a = 1\r\n  GO")));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(batches[1], (QStringList{QStringLiteral("UPDATE t SET a = 1"), QStringLiteral("  GO")}));
}

TEST(SqlBatches, trailing_blanks_and_empty_lines_are_dropped_and_empty_batches_vanish)
{
    // Blanks after GO do not matter. The three separators enclose two batches without text, and
    // both are left out.
    const QList<QStringList> batches =
        SplitSqlBatches({QStringLiteral("SELECT 1   "), QString(), QStringLiteral("GO  "), QStringLiteral("Go"),
                         QString(), QStringLiteral("GO"), QStringLiteral("SELECT 2"), QStringLiteral("  "), QString()});
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(batches[1], QStringList{QStringLiteral("SELECT 2")});
}

TEST(SqlBatches, a_word_that_only_begins_with_go_is_no_separator)
{
    const QList<QStringList> batches =
        SplitSqlBatches({QStringLiteral("SELECT 1"), QStringLiteral("GOTO"), QStringLiteral("GO;")});
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 3);
}

TEST(SqlBatches, lines_split_at_every_kind_of_line_end)
{
    // CRLF counts as one line end, and the one after d adds no empty line, so there are four
    // lines.
    EXPECT_EQ(SplitSqlLines(QStringLiteral("a\r\nb\rc\nd\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_TRUE(SplitSqlLines(QString()).isEmpty());
}

TEST(SqlStatements, split_at_semicolons_outside_quotes_dollar_bodies_and_comments)
{
    struct Case {
        QString text;
        QStringList statements;
    };
    // The separating semicolon is dropped, but blanks after it stay with the next statement.
    // Doubled quotes, and a backslash in an E string, do not end the string. $1 is a parameter and
    // opens no dollar body, comments nest, pieces of blanks alone vanish, and an unclosed quote
    // runs to the end of the text, semicolon included.
    const Case cases[] = {
        {QStringLiteral("SELECT 1; SELECT 2;"), {QStringLiteral("SELECT 1"), QStringLiteral(" SELECT 2")}},
        {QStringLiteral("SELECT 'a;b'';c'; X"), {QStringLiteral("SELECT 'a;b'';c'"), QStringLiteral(" X")}},
        {QStringLiteral("SELECT E'a\\';b'; X"), {QStringLiteral("SELECT E'a\\';b'"), QStringLiteral(" X")}},
        {QStringLiteral("SELECT \"a;\"\"b\"; X"), {QStringLiteral("SELECT \"a;\"\"b\""), QStringLiteral(" X")}},
        {QStringLiteral("DO $f$ BEGIN; END $f$; X"), {QStringLiteral("DO $f$ BEGIN; END $f$"), QStringLiteral(" X")}},
        {QStringLiteral("SELECT $$;$$;X"), {QStringLiteral("SELECT $$;$$"), QStringLiteral("X")}},
        {QStringLiteral("SELECT $1;X"), {QStringLiteral("SELECT $1"), QStringLiteral("X")}},
        {QStringLiteral("A -- ; c\n;B"), {QStringLiteral("A -- ; c\n"), QStringLiteral("B")}},
        {QStringLiteral("A /* x /* ; */ ; */;B"), {QStringLiteral("A /* x /* ; */ ; */"), QStringLiteral("B")}},
        {QStringLiteral(" ; ;\n"), {}},
        {QStringLiteral("SELECT 'open;"), {QStringLiteral("SELECT 'open;")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSqlStatements(c.text), c.statements) << c.text.toStdString();
}

TEST(SqlStatements, transaction_statements_are_told_by_their_first_word)
{
    // Leading blanks and comments are skipped and case is ignored.
    for (const char* yes : {"BEGIN", " commit", "/* x */ ROLLBACK TO s", "-- c\nEnd", "savepoint a", "release a",
                            "PREPARE TRANSACTION 'x'", "START TRANSACTION", "abort"})
        EXPECT_TRUE(IsTransactionStatement(QString::fromUtf8(yes))) << yes;
    // PREPARE counts only when TRANSACTION follows, and the first word must match as a whole, so
    // BEGINNING does not.
    for (const char* no : {"SELECT 1", "PREPARE q AS SELECT 1", "BEGINNING", "'BEGIN'", "UPDATE t SET begin = 1"})
        EXPECT_FALSE(IsTransactionStatement(QString::fromUtf8(no))) << no;
}
