/*
 * Checks a list of named numbers that can each point to a component: lookup by name, component or
 * index, resetting the values, and clearing the pointer once the component dies.
 */
#include "libmain/containers/numericitems.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

TEST(TNumericItems, are_found_by_name_without_case_and_by_component)
{
    TNumericItems items;
    QObject label;
    TNumericItem* total = items.Add();
    total->Name = QString::fromUtf8("Итого");
    total->Value = 12.5;
    TNumericItem* bound = items.Add();
    bound->Name = "Sum";
    bound->Component = &label;
    bound->Value = 3;

    EXPECT_EQ(FindNumericItem(items, QString::fromUtf8("ИТОГО")), total);
    EXPECT_EQ(FindNumericItem(items, "none"), nullptr);
    EXPECT_EQ(FindNumericItemByComponent(items, &label), bound);
    // The first item has no component, so a search for null must not return it.
    EXPECT_EQ(FindNumericItemByComponent(items, nullptr), nullptr);
    EXPECT_EQ(GetNumericItem(items, 1), bound);
    EXPECT_THROW(GetNumericItem(items, 2), Exception);

    ResetNumericItems(items);
    EXPECT_EQ(total->Value, 0);
    EXPECT_EQ(bound->Value, 0);
}

TEST(TNumericItems, forget_a_destroyed_component)
{
    TNumericItems items;
    auto* label = new QObject;
    items.Add()->Component = label;
    // Deleting the component first would leave a dangling pointer if the item didn't track it.
    delete label;
    EXPECT_EQ(items.GetItem(0)->Component, nullptr);
}

} // namespace
