#include "payroll/refs/goodsbooks.h"

#include "libmain/refs/refreglist.h"
#include "tests/libmain/refs/timesregistered.h"
#include "tests/payroll/refs/registryguard.h"

#include <gtest/gtest.h>

// A registration run again (a second start of the books' registration)
// throws nothing and leaves each of the four goods books registered once.
TEST(GoodsBooksRegistration, a_second_registration_changes_nothing)
{
    RegistryGuard registry;
    RegisterGoodsBooks();
    EXPECT_NO_THROW(RegisterGoodsBooks());
    for (const int number : {kEdIzmRefNumber, kNomRefNumber, kDragMetRefNumber, kTaxRefNumber}) {
        EXPECT_EQ(TimesRegistered(number), 1) << number;
    }
}
