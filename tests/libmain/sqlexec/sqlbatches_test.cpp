#include "libmain/sqlexec/sqlbatches.h"

#include <gtest/gtest.h>

TEST(SqlBatches, go_lines_split_a_script_and_a_leading_blank_keeps_go_in_the_batch)
{
    const QList<QStringList> batches =
        SplitSqlBatches(SplitSqlLines(QStringLiteral("SELECT 1\r\ngo\r\nUPDATE t SET a = 1\r\n  GO")));
    ASSERT_EQ(batches.size(), 2);
    EXPECT_EQ(batches[0], QStringList{QStringLiteral("SELECT 1")});
    EXPECT_EQ(batches[1], (QStringList{QStringLiteral("UPDATE t SET a = 1"), QStringLiteral("  GO")}));
}

TEST(SqlBatches, trailing_blanks_and_empty_lines_are_dropped_and_empty_batches_vanish)
{
    const QList<QStringList> batches = SplitSqlBatches(
        {QStringLiteral("SELECT 1   "), QString(), QStringLiteral("GO  "), QStringLiteral("Go"), QString(),
         QStringLiteral("GO"), QStringLiteral("SELECT 2"), QStringLiteral("  "), QString()});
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
    EXPECT_EQ(SplitSqlLines(QStringLiteral("a\r\nb\rc\nd\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_TRUE(SplitSqlLines(QString()).isEmpty());
}
