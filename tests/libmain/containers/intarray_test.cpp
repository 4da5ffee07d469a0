/*
 * Exercises an integer array through small literal arrays that are changed and then compared as
 * plain lists. Much of it turns on the Sorted flag: sorting sets it, storing a value clears it,
 * and IndexOf searches by halves only while it is set. A flag left on over unordered items would
 * make searches miss values that are present. The rest covers growth, comma text and operations
 * between two arrays.
 */
#include "libmain/containers/intarray.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

TIntArray Of(const QList<int>& values)
{
    TIntArray a;
    a.AddValues(values);
    return a;
}

QList<int> Items(const TIntArray& a)
{
    QList<int> result;
    for (int i = 0; i < a.Count(); ++i)
        result << a.GetItem(i);
    return result;
}

TEST(TIntArray, index_outside_the_items_raises_and_changes_nothing)
{
    TIntArray a = Of({1, 2});
    for (int bad : {-1, 2, 100}) {
        EXPECT_THROW(a.GetItem(bad), EIntArrError);
        EXPECT_THROW(a.SetItem(bad, 5), EIntArrError);
        EXPECT_THROW(a.Delete(bad), EIntArrError);
    }
    EXPECT_EQ(Items(a), QList<int>({1, 2}));
    try {
        a.GetItem(2);
    } catch (const EIntArrError& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Ошибка индекса в IntArray"));
    }
}

TEST(TIntArray, grows_by_four_then_by_eight)
{
    TIntArray a;
    QList<int> capacities;
    for (int i = 0; i < 20; ++i) {
        a.Add(i);
        capacities << a.Capacity();
    }
    // The block goes 4, 8, then 16 and 24: a step of four while small, of eight after that.
    EXPECT_EQ(capacities, QList<int>({4, 4, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 24, 24, 24, 24}));
}

TEST(TIntArray, set_count_zeroes_the_new_items_even_where_deleted_ones_were)
{
    TIntArray a = Of({7, 8, 9});
    a.SetCount(1);
    // Slots 1 and 2 still held 8 and 9 when the count was cut, so growing again has to zero them.
    a.SetCount(5);
    EXPECT_EQ(Items(a), QList<int>({7, 0, 0, 0, 0}));
    EXPECT_THROW(a.SetCount(-1), EIntArrError);
}

TEST(TIntArray, deleting_the_only_item_releases_the_block)
{
    TIntArray a = Of({5});
    a.Delete(0);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
}

TEST(TIntArray, delete_moves_the_rest_down_and_remove_takes_the_first_equal)
{
    TIntArray a = Of({1, 2, 3, 2});
    a.Delete(0);
    EXPECT_EQ(Items(a), QList<int>({2, 3, 2}));
    // Of the two 2s only the one at index 0 goes; removing an absent value such as 42 does
    // nothing.
    a.Remove(2);
    EXPECT_EQ(Items(a), QList<int>({3, 2}));
    a.Remove(42);
    EXPECT_EQ(Items(a), QList<int>({3, 2}));
}

TEST(TIntArray, index_of_searches_binary_after_fill_sequence)
{
    TIntArray a;
    a.SetCount(5);
    a.FillSequence();
    EXPECT_TRUE(a.Sorted());
    EXPECT_EQ(a.IndexOf(3), 3);
    EXPECT_EQ(a.IndexOf(5), -1);
    EXPECT_EQ(TIntArray().IndexOf(0), -1);
}

TEST(TIntArray, storing_a_value_clears_sorted)
{
    TIntArray a = Of({3, 1, 2});
    a.Sort();
    ASSERT_TRUE(a.Sorted());
    // The items become 10, 2, 3, where halving would miss the 10 at the front, so the flag has to
    // drop.
    a.SetItem(0, 10);
    EXPECT_FALSE(a.Sorted());
    EXPECT_EQ(a.IndexOf(10), 0);
    a.Sort();
    // Add appends 0 after 2, 3, 10, which breaks the order again; the plain scan finds it at index
    // 3.
    a.Add(0);
    EXPECT_FALSE(a.Sorted());
    EXPECT_EQ(a.IndexOf(0), 3);
}

TEST(TIntArray, sorted_search_finds_the_first_of_equal_items)
{
    TIntArray a = Of({5, 1, 5, 5, 3});
    a.Sort();
    EXPECT_EQ(Items(a), QList<int>({1, 3, 5, 5, 5}));
    // A search by halves may hit any of the equal items at 2, 3 and 4, so it must step back to the
    // first.
    EXPECT_EQ(a.IndexOf(5), 2);
    a.Remove(5);
    EXPECT_EQ(Items(a), QList<int>({1, 3, 5, 5}));
}

TEST(TIntArray, sort_by_absolute_value_with_negatives_keeps_index_of_finding_every_item)
{
    TIntArray a = Of({-5, 3, -1, 4, 2});
    a.Sort(true);
    EXPECT_EQ(Items(a), QList<int>({-1, 2, 3, 4, -5}));
    // By value, -5 at the end is out of order, so the array doesn't count as sorted and IndexOf
    // scans.
    EXPECT_FALSE(a.Sorted());
    for (int v : {-5, 3, -1, 4, 2})
        EXPECT_GE(a.IndexOf(v), 0) << v;
}

TEST(TIntArray, sort_by_absolute_value_of_non_negatives_is_sorted)
{
    TIntArray a = Of({4, 0, 2});
    a.Sort(true);
    // Without negatives both orders agree, so the flag may be set; sorting an empty array leaves
    // it off.
    EXPECT_TRUE(a.Sorted());
    EXPECT_EQ(a.IndexOf(4), 2);
    TIntArray empty;
    empty.Sort();
    EXPECT_FALSE(empty.Sorted());
}

TEST(TIntArray, sort_by_absolute_value_handles_the_smallest_integer)
{
    // The absolute value of INT_MIN doesn't fit in an int, yet it has to rank as the largest.
    TIntArray a = Of({INT_MIN, 1, -2});
    a.Sort(true);
    EXPECT_EQ(Items(a), QList<int>({1, -2, INT_MIN}));
}

struct CommaCase {
    const char* text;
    QList<int> items;
};

// The case as CTest lists it.
void PrintTo(const CommaCase& c, std::ostream* os)
{
    *os << CaseText(c.text);
}

class TIntArrayCommaText : public testing::TestWithParam<CommaCase> {};

TEST_P(TIntArrayCommaText, reads_trimmed_items)
{
    // The 99 shows that the text replaces the old items instead of adding to them.
    TIntArray a = Of({99});
    a.SetCommaText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(Items(a), GetParam().items);
}

// One trailing comma is accepted, as in "1,2,", and so are blanks around a number and a leading
// plus.
INSTANTIATE_TEST_SUITE_P(Texts, TIntArrayCommaText,
                         testing::Values(CommaCase{"", {}}, CommaCase{"7", {7}}, CommaCase{"1, 2 ,3", {1, 2, 3}},
                                         CommaCase{"1,2,", {1, 2}}, CommaCase{"-4,+5", {-4, 5}},
                                         CommaCase{"2147483647,-2147483648", {INT_MAX, INT_MIN}}),
                         PrintedCaseName());

TEST(TIntArray, bad_comma_text_raises_and_leaves_the_array_empty)
{
    // A blank after the last comma makes an empty item, so "1,2, " fails where "1,2," passes;
    // 2147483648 is one past INT_MAX.
    for (const char* text : {"1,,2", ",1", "1,x", "1,2,,", "1,2, ", "2147483648", "1.5"}) {
        TIntArray a = Of({9, 8});
        EXPECT_THROW(a.SetCommaText(text), Exception) << text;
        EXPECT_EQ(a.Count(), 0) << text;
    }
}

TEST(TIntArray, comma_text_round_trips)
{
    EXPECT_EQ(Of({3, -1, 20}).GetCommaText(), QString("3,-1,20"));
    EXPECT_EQ(TIntArray().GetCommaText(), QString());
}

TEST(TIntArray, assign_takes_items_and_sorted_flag)
{
    TIntArray source = Of({3, 1});
    source.Sort();
    TIntArray target = Of({7});
    target.Assign(source);
    EXPECT_EQ(Items(target), QList<int>({1, 3}));
    EXPECT_TRUE(target.Sorted());
}

TEST(TIntArray, intersect_keeps_others_order_and_repeats)
{
    TIntArray a = Of({1, 2, 3});
    a.Sort();
    // The result is the argument's items that also occur in the array, so 3, 3, 5, 1 gives 3, 3,
    // 1, and the flag set by Sort must go.
    a.Intersect(Of({3, 3, 5, 1}));
    EXPECT_EQ(Items(a), QList<int>({3, 3, 1}));
    EXPECT_FALSE(a.Sorted());
}

TEST(TIntArray, add_and_remove_arrays)
{
    TIntArray a = Of({1, 2});
    a.AddArray(Of({2, 3}));
    EXPECT_EQ(Items(a), QList<int>({1, 2, 2, 3}));
    // Each value removes one equal item: from 1, 2, 2, 3 one 2 and the 1 go, and 4 matches
    // nothing.
    a.RemoveArray(Of({2, 4, 1}));
    EXPECT_EQ(Items(a), QList<int>({2, 3}));
    // Appending an array to itself must stop at the items it had at the start, so two become four.
    a.AddArray(a);
    EXPECT_EQ(Items(a), QList<int>({2, 3, 2, 3}));
}

} // namespace
