/*
 * Checks an array of doubles: adding and summing, index errors, and how count and capacity change.
 * Slots that come into use through a new count must read as zero, whatever they held before.
 */
#include "libmain/containers/doublearray.h"

#include <gtest/gtest.h>

namespace {

TEST(TDoubleArray, add_returns_the_index_and_the_sum_covers_every_item)
{
    TDoubleArray a;
    EXPECT_EQ(DoubleArraySum(a), 0);
    EXPECT_EQ(a.Add(1.5), 0);
    EXPECT_EQ(a.Add(2.25), 1);
    EXPECT_EQ(a.Add(-0.75), 2);
    EXPECT_DOUBLE_EQ(DoubleArraySum(a), 3.0);
}

TEST(TDoubleArray, index_outside_the_items_raises)
{
    TDoubleArray a;
    a.Add(1);
    EXPECT_THROW(a.GetItem(1), EDoubleArrError);
    EXPECT_THROW(a.SetItem(-1, 0), EDoubleArrError);
    try {
        a.GetItem(5);
    } catch (const EDoubleArrError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Ошибка индекса в DoubleArray"));
    }
}

TEST(TDoubleArray, grown_and_counted_items_start_at_zero)
{
    TDoubleArray a;
    for (int i = 0; i < 4; ++i)
        a.Add(7.5);
    a.Grow();
    EXPECT_EQ(a.Capacity(), 8);
    // Slots 2 and 3 held 7.5 before the cut, and 4 to 7 came from Grow. All six must read 0,
    // leaving 2 × 7.5 = 15.
    a.SetCount(2);
    a.SetCount(8);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(a.GetItem(i), 0.0) << i;
    EXPECT_DOUBLE_EQ(DoubleArraySum(a), 15.0);
}

TEST(TDoubleArray, clear_releases_the_block)
{
    TDoubleArray a;
    a.SetCount(10);
    a.Clear();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

} // namespace
