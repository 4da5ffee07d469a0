/*
 * Registers reference books under numbers and checks lookups and the exact error texts. Each test
 * has a registry of its own, so the program's shared one is not touched.
 */
#include "libmain/refs/refreglist.h"

#include "libmain/refs/customref.h"
#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

// Returns the text of the Exception that the call throws. A call that throws nothing gives "<no
// error>", so the comparison fails with a readable text; exceptions of other types pass through to
// the test.
QString MessageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(RefRegList, refuses_a_second_book_under_one_number_and_the_number_zero)
{
    TRefRegList reg;
    reg.Register(5, QStringLiteral("Nomenclature"), QStringLiteral("Номенклатура"));
    // After both refusals the first book must still be the sole entry, with its name unchanged.
    EXPECT_EQ(MessageOf([&] { reg.Register(5, QStringLiteral("Other"), QStringLiteral("Другое")); }),
              QStringLiteral("Ошибка регистрации описания справочника с номером: 5!"));
    EXPECT_EQ(MessageOf([&] { reg.Register(0, QStringLiteral("Zero"), QString()); }),
              QStringLiteral("Ошибка регистрации описания справочника с номером: 0!"));
    EXPECT_EQ(reg.Count(), 1);
    EXPECT_EQ(reg.FindByNumber(5)->Name, QStringLiteral("Nomenclature"));
}

TEST(RefRegList, finds_by_number_and_by_name_in_any_case_and_reports_unknown_numbers)
{
    TRefRegList reg;
    reg.Register(108, QStringLiteral("города"), QStringLiteral("Населенные пункты"));
    // The name is Cyrillic, so ignoring case must work beyond ASCII.
    EXPECT_EQ(reg.FindByName(QStringLiteral("ГОРОДА"))->Number, 108);
    EXPECT_EQ(reg.FindByName(QStringLiteral("села")), nullptr);
    EXPECT_EQ(reg.FindByNumber(109), nullptr);
    EXPECT_EQ(reg.ItemByNumber(108)->Caption, QStringLiteral("Населенные пункты"));
    EXPECT_EQ(MessageOf([&] { reg.ItemByNumber(109); }), QStringLiteral("Справочник с номером 109 не зарегистрирован"));
    // Setting a class for an unknown number is an error and does not create an entry.
    EXPECT_EQ(MessageOf([&] { reg.SetRefClass(RefClassOf<TCustomRef>(), 109); }),
              QStringLiteral("Описание справочника с номером: 109\r не найдено!"));
    reg.SetRefClass(RefClassOf<TCustomRef>(), 108);
    EXPECT_TRUE(bool(reg.FindByNumber(108)->RefClass));
}
