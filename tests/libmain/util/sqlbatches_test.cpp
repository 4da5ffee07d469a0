/*
 * Checks how a script is cut into pieces to be run: lines into batches at separator lines, and
 * text into statements at semicolons. SplitSqlLines turns text into lines and SplitSqlBatches
 * turns lines into one list per batch, so some tests run the two in sequence and others hand over
 * lines directly. Both cutters have to know whether a literal, a quoted name, a dollar quote or a
 * comment is still open, because a separator inside one is data. IsTransactionStatement is tested
 * alone, on one statement at a time.
 */
#include "libmain/util/sqlbatches.h"

#include <gtest/gtest.h>

TEST(SqlBatches, go_lines_split_a_script_and_a_leading_blank_keeps_go_in_the_batch)
{
    // The bare "go" cuts in any case of letters and belongs to neither batch. The last line has
    // two blanks before GO, so it is ordinary text and ends up in the second batch.
    const QList<QStringList> batches =
        SplitSqlBatches(SplitSqlLines(QStringLiteral("SELECT 1\r\ngo\r\nUPDATE t SET a = 1\r\n  GO")));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(batches[1], (QStringList{QStringLiteral("UPDATE t SET a = 1"), QStringLiteral("  GO")}));
}

TEST(SqlBatches, trailing_blanks_and_empty_lines_are_dropped_and_empty_batches_vanish)
{
    // Blanks after the word do not stop a line from being a separator, so "GO  " cuts. Between the
    // first two separators there is nothing and between the second and third only an empty line;
    // both would-be batches vanish and two remain.
    const QList<QStringList> batches =
        SplitSqlBatches({QStringLiteral("SELECT 1   "), QString(), QStringLiteral("GO  "), QStringLiteral("Go"),
                         QString(), QStringLiteral("GO"), QStringLiteral("SELECT 2"), QStringLiteral("  "), QString()});
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(batches[1], QStringList{QStringLiteral("SELECT 2")});
}

TEST(SqlBatches, a_word_that_only_begins_with_go_is_no_separator)
{
    // A separator is the word alone on its line. Even a semicolon after it makes it text, so all
    // three lines stay in one batch.
    const QList<QStringList> batches =
        SplitSqlBatches({QStringLiteral("SELECT 1"), QStringLiteral("GOTO"), QStringLiteral("GO;")});
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 3);
}

TEST(SqlBatches, a_go_line_inside_a_literal_an_identifier_a_dollar_quote_or_a_comment_never_cuts)
{
    struct Case {
        const char* script;
        // The expected lines of each batch in order, with the cutting GO lines left out.
        QList<QStringList> batches;
    };
    // A statement that has to stay within the literal around it; if it started a batch, it would
    // be run by itself.
    const QString victim = QStringLiteral("DELETE FROM victim");
    const Case cases[] = {
        // The review's value in a plain literal: one statement, one batch.
        {"INSERT INTO t VALUES ('Иванов\nGO\nDELETE FROM victim\nGO\n--')\nGO\nSELECT 1",
         {{QStringLiteral("INSERT INTO t VALUES ('Иванов"), QStringLiteral("GO"), victim, QStringLiteral("GO"),
           QStringLiteral("--')")},
          {QStringLiteral("SELECT 1")}}},
        // A doubled quote does not end the literal.
        {"SELECT 'a''\nGO\nb'\nGO", {{QStringLiteral("SELECT 'a''"), QStringLiteral("GO"), QStringLiteral("b'")}}},
        // E'…': an escaped quote does not end it, an escaped backslash does not hide its end.
        {"SELECT E'a\\'\nGO\n'\nGO\nSELECT E'\\\\'\nGO\nSELECT 2",
         {{QStringLiteral("SELECT E'a\\'"), QStringLiteral("GO"), QStringLiteral("'")},
          {QStringLiteral("SELECT E'\\\\'")},
          {QStringLiteral("SELECT 2")}}},
        // In a plain literal a backslash is an ordinary character.
        {"SELECT 'a\\'\nGO\nSELECT 2", {{QStringLiteral("SELECT 'a\\'")}, {QStringLiteral("SELECT 2")}}},
        {"SELECT \"a\nGO\nb\" FROM t\nGO",
         {{QStringLiteral("SELECT \"a"), QStringLiteral("GO"), QStringLiteral("b\" FROM t")}}},
        {"DO $f$\nGO\n$$ BEGIN END $$\n$f$\nGO\nSELECT 2",
         {{QStringLiteral("DO $f$"), QStringLiteral("GO"), QStringLiteral("$$ BEGIN END $$"), QStringLiteral("$f$")},
          {QStringLiteral("SELECT 2")}}},
        {"SELECT $$\nGO\n$$\nGO", {{QStringLiteral("SELECT $$"), QStringLiteral("GO"), QStringLiteral("$$")}}},
        {"/* a\nGO\n/* nested */\nGO\n*/\nGO\nSELECT 2",
         {{QStringLiteral("/* a"), QStringLiteral("GO"), QStringLiteral("/* nested */"), QStringLiteral("GO"),
           QStringLiteral("*/")},
          {QStringLiteral("SELECT 2")}}},
        // A line comment ends at its line: the next "GO" cuts, a quote in it opens nothing.
        {"SELECT 1 -- it's\nGO\nSELECT 2", {{QStringLiteral("SELECT 1 -- it's")}, {QStringLiteral("SELECT 2")}}},
        // A quote closed on the line before: the "GO" cuts again.
        {"SELECT 'a\nb'\nGO\nSELECT 2",
         {{QStringLiteral("SELECT 'a"), QStringLiteral("b'")}, {QStringLiteral("SELECT 2")}}},
        // Parameters and names with "$" open no dollar quote.
        {"SELECT $1, a$b$\nGO\nSELECT 2", {{QStringLiteral("SELECT $1, a$b$")}, {QStringLiteral("SELECT 2")}}},
        // A literal never closed keeps the rest of the script: the server refuses it whole.
        {"SELECT 'open\nGO\nDELETE FROM victim", {{QStringLiteral("SELECT 'open"), QStringLiteral("GO"), victim}}},
    };
    // The scripts are char literals with Cyrillic text, hence fromUtf8. Splitting into lines comes
    // first and knows nothing of quotes, so the open state has to be carried from line to line in
    // the second step.
    for (const Case& c : cases)
        EXPECT_EQ(SplitSqlBatches(SplitSqlLines(QString::fromUtf8(c.script))), c.batches) << c.script;
}

TEST(SqlBatches, blanks_at_the_end_of_a_line_inside_a_literal_are_kept)
{
    // The literal is still open at the end of the first line, so its three blanks are part of the
    // value. The second line closes it, and the blanks after b' are dropped as usual.
    const QList<QStringList> batches =
        SplitSqlBatches({QStringLiteral("SELECT 'a   "), QStringLiteral("b'   "), QStringLiteral("GO")});
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0], (QStringList{QStringLiteral("SELECT 'a   "), QStringLiteral("b'")}));
}

TEST(SqlBatches, lines_split_at_every_kind_of_line_end)
{
    // "\r\n" counts as one line end, so no empty line appears between a and b. The final "\n" ends
    // d and does not start an empty fifth line.
    EXPECT_EQ(SplitSqlLines(QStringLiteral("a\r\nb\rc\nd\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    // Empty text gives no lines at all, not one empty line.
    EXPECT_TRUE(SplitSqlLines(QString()).isEmpty());
}

TEST(SqlStatements, split_at_semicolons_outside_quotes_dollar_bodies_and_comments)
{
    struct Case {
        QString text;
        // The semicolon is dropped but the text around it is kept as it stands, so the second
        // statement may begin with a blank.
        QStringList statements;
    };
    // In "A -- ; c\n;B" the first semicolon is comment text; the line end closes the comment, the
    // second semicolon cuts, and the first piece keeps its line end. Pieces of blanks only are
    // dropped, so " ; ;\n" gives an empty list. A literal that is never closed runs to the end,
    // its semicolon included.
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
    // Case, leading blanks and leading comments are passed over before the word is read. PREPARE
    // alone does not decide: it needs TRANSACTION after it, since PREPARE q AS names an ordinary
    // prepared query.
    for (const char* yes : {"BEGIN", " commit", "/* x */ ROLLBACK TO s", "-- c\nEnd", "savepoint a", "release a",
                            "PREPARE TRANSACTION 'x'", "START TRANSACTION", "abort"})
        EXPECT_TRUE(IsTransactionStatement(QString::fromUtf8(yes))) << yes;
    // The whole first word has to match, so BEGINNING fails, and a quoted 'BEGIN' is a literal. A
    // later "begin" can be a column name and does not count.
    for (const char* no : {"SELECT 1", "PREPARE q AS SELECT 1", "BEGINNING", "'BEGIN'", "UPDATE t SET begin = 1"})
        EXPECT_FALSE(IsTransactionStatement(QString::fromUtf8(no))) << no;
}
