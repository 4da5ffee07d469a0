#include "payroll/calc/resultcodeindex.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Codes as results bring them: runs of neighbours, far apart ones, zero and
// negatives, and codes that differ only in high bits.
std::vector<int> Codes()
{
    std::vector<int> codes;
    for (int c = 900; c < 1300; ++c)
        codes.push_back(c);
    for (int c : {0, -1, -32768, 32767, 1 << 20, (1 << 20) + 1, 1 << 30, -(1 << 30), 65536, 131072, 196608})
        codes.push_back(c);
    for (int k = 1; k < 200; ++k)
        if (k % 16 != 0)
            codes.push_back(k * 4096);
    return codes;
}

TEST(TResultCodeIndex, keeps_every_code_apart_as_it_grows)
{
    TResultCodeIndex index;
    const std::vector<int> codes = Codes();
    for (int c : codes) {
        TResultCodeIndex::Entry& e = index.Get(c);
        EXPECT_EQ(e.First, -1) << c;
        e.Total += c * 2.0;
        e.First = c;
    }
    for (int c : codes) {
        // A second Get finds the same entry.
        index.Get(c).Last = c + 1;
    }
    const std::set<int> present(codes.begin(), codes.end());
    for (int c : codes) {
        const TResultCodeIndex::Entry* e = index.Find(c);
        ASSERT_NE(e, nullptr) << c;
        EXPECT_EQ(e->Total, c * 2.0);
        EXPECT_EQ(e->First, c);
        EXPECT_EQ(e->Last, c + 1);
    }
    for (int c = -5000; c < 5000; ++c) {
        if (!present.count(c)) {
            EXPECT_EQ(index.Find(c), nullptr) << c;
        }
    }
}

TEST(TResultCodeIndex, forgets_every_code_at_clear_and_serves_the_next_employee)
{
    TResultCodeIndex index;
    for (int c : Codes())
        index.Get(c).Total = 1;
    for (int employee = 0; employee < 3; ++employee) {
        index.Clear();
        for (int c : Codes())
            ASSERT_EQ(index.Find(c), nullptr) << c;
        // The next employee's codes start empty, whatever the last had.
        for (int c = 1000; c < 1022; ++c) {
            TResultCodeIndex::Entry& e = index.Get(c);
            EXPECT_EQ(e.Total, 0);
            EXPECT_EQ(e.First, -1);
            EXPECT_EQ(e.Last, -1);
            e.Total = employee;
        }
        for (int c = 1000; c < 1022; ++c)
            ASSERT_EQ(index.Find(c)->Total, employee);
        EXPECT_EQ(index.Find(999), nullptr);
    }
}

// A month holds a few codes and is asked for hundreds: codes that share a
// held code's last seven bits (its place in the quick sieve) must still be
// told from it, and a code whose place no held code shares is never found.
TEST(TResultCodeIndex, a_few_codes_are_found_and_no_code_that_merely_shares_their_place_in_the_sieve)
{
    const std::vector<int> held{5, 64, -1, 1000, 1 << 20};
    TResultCodeIndex index;
    for (int employee = 0; employee < 2; ++employee) {
        index.Clear();
        for (int c : held)
            index.Get(c).Total = c;
        const std::set<int> present(held.begin(), held.end());
        for (int c : {5 + 128, 5 - 128, 64 + 128 * 7, -1 - 128, 127, 1000 + 128, (1 << 20) + 128, 6, 0, 63, 65})
            EXPECT_EQ(index.Find(c), nullptr) << c;
        for (int c = -2000; c < 2000; ++c)
            EXPECT_EQ(index.Find(c) != nullptr, present.count(c) == 1) << c;
        for (int c : held)
            ASSERT_EQ(index.Find(c)->Total, c);
    }
}

} // namespace
