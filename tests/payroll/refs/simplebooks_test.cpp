#include "payroll/refs/simplebooks.h"

#include "libmain/refs/refreglist.h"
#include "tests/libmain/refs/timesregistered.h"
#include "tests/payroll/refs/registryguard.h"

#include <gtest/gtest.h>

// A registration run again (the workstation registers the simple books
// each time it is made) throws nothing and leaves each book registered
// once, under its name.
TEST(SimpleBooksRegistration, a_second_registration_changes_nothing)
{
    struct Case {
        int number;
        const char* name;
    };
    const Case cases[] = {
        {250, "BankExp"},         {226, "SmpEmp"}, {227, "227"},      {213, "zpgroups"}, {214, "profess"},
        {215, "NCalc"},           {216, "cMet"},   {235, "EmpDoc"},   {3019, "ZpLpu"},   {3018, "Doctor"},
        {3020, "ZpLpuDoctorFio"}, {254, "kateg"},  {253, "StOrType"}, {259, "RPPType"},  {211, "VIDOPL"},
        {3017, "Банки"},          {225, "ZpShz"},  {120, "СКЛАДЫ"},
    };
    RegistryGuard registry;
    RegisterSimpleBooks();
    EXPECT_NO_THROW(RegisterSimpleBooks());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(TimesRegistered(c.number), 1);
        const TRefRegItem* item = RefRegList().FindByNumber(c.number);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name, QString::fromUtf8(c.name));
    }
}
