/*
 * Checks that a byte set answers by byte value, up to the highest, 0xFF.
 */
#include "libmain/containers/charinset.h"

#include <gtest/gtest.h>

namespace {

TEST(CharInSet, tests_the_bit_of_the_byte)
{
    TCharSet set;
    set.set('0').set(0xFF);
    EXPECT_TRUE(CharInSet('0', set));
    EXPECT_TRUE(CharInSet(0xFF, set));
    EXPECT_FALSE(CharInSet('1', set));
}

} // namespace
