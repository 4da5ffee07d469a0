/*
 * Checks a list of fixed-size raw records. The list knows only the record size, so a small
 * subclass passes it in and casts the pointers back to its own type.
 */
#include "libmain/containers/recslist.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
    int a;
    double b;
};

class PairList : public TRecsList {
public:
    PairList() : TRecsList(sizeof(Pair)) {}
    Pair& Rec(int i) { return *static_cast<Pair*>(GetRec(i)); }
};

TEST(TRecsList, adds_copies_and_zeroed_records)
{
    PairList list;
    const Pair p{3, 1.5};
    EXPECT_EQ(list.Add(&p), 0);
    // Without a source record, Add appends one filled with zeros.
    EXPECT_EQ(list.Add(), 1);
    EXPECT_EQ(list.Rec(0).a, 3);
    EXPECT_EQ(list.Rec(1).a, 0);
    EXPECT_EQ(list.Rec(1).b, 0.0);
    const Pair q{9, 2};
    list.SetRec(1, &q);
    EXPECT_EQ(list.Rec(1).a, 9);
    // Records lie in one block, and the first starts it.
    EXPECT_EQ(list.GetData(), list.GetRec(0));
}

TEST(TRecsList, index_outside_the_records_raises_a_plain_error)
{
    PairList list;
    list.Add();
    const Pair p{1, 1};
    for (int bad : {-1, 1}) {
        EXPECT_THROW(list.GetRec(bad), Exception);
        EXPECT_THROW(list.SetRec(bad, &p), Exception);
    }
    try {
        list.GetRec(1);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Ошибка индекса в EmpList"));
    }
}

TEST(TRecsList, grows_by_the_array_rule_and_clear_releases)
{
    PairList list;
    for (int i = 0; i < 9; ++i)
        list.Add();
    // Nine records pass the capacities 4 and 8, so the block stands at 16.
    EXPECT_EQ(list.Capacity(), 16);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.GetData(), nullptr);
}

} // namespace
