/*
 * Checks that a list of pointers owns its objects, by means of objects that count the living ones
 * in a shared integer.
 */
#include "libmain/containers/objlist.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    ~Counted() { --alive_; }
    int& alive_;
};

TEST(TObjList, frees_its_objects_on_clear_delete_and_destruction)
{
    int alive = 0;
    {
        TObjList<Counted> list;
        for (int i = 0; i < 3; ++i)
            list.Add(new Counted(alive));
        list.Delete(0);
        EXPECT_EQ(alive, 2);
        list.Clear();
        EXPECT_EQ(alive, 0);
        // This object is left for the list's destructor at the end of the block.
        list.Add(new Counted(alive));
        EXPECT_THROW(list.GetItem(1), Exception);
    }
    EXPECT_EQ(alive, 0);
}

} // namespace
