/*
 * Checks that an integer list answers -1 to a repeat while Unique is set, and appends it at the
 * next index once that is off.
 */
#include "libmain/containers/intlist.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

TEST(TIntList, refuses_a_repeat_while_unique)
{
    TIntList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(7), 1);
    EXPECT_EQ(list.Add(5), -1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(7), 1);
    EXPECT_EQ(list.IndexOf(8), -1);
    list.Unique = false;
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(list.GetCommaText(), QString("5,7,5"));
    EXPECT_THROW(list.GetItem(3), Exception);
}

} // namespace
