/*
 * Checks how the query list numbers its items: a new number is one above the largest still listed,
 * and a removed item's id finds nothing afterwards.
 */
#include "libmain/sqlexec/sqlexecdata.h"

#include <gtest/gtest.h>

TEST(SqlExecData, a_new_query_is_numbered_after_the_largest_number_and_ids_stay_unique)
{
    TSqlExecData data;
    const int first = data.Add().Id;
    const int second = data.Add().Id;
    EXPECT_EQ(data.Item(1).Number, 2);
    // Leaves one item, numbered 2, so a number taken from the count would be 2 again.
    data.Remove(first);
    TSqlExecItem& third = data.Add();
    EXPECT_EQ(third.Number, 3);
    EXPECT_NE(third.Id, second);
    EXPECT_EQ(data.IndexOfId(third.Id), 1);
    EXPECT_EQ(data.FindById(first), nullptr);
    data.Clear();
    EXPECT_EQ(data.Add().Number, 1);
}
