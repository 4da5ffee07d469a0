/*
 * Checks that a component name is the class name without its leading T, plus the first number not
 * yet taken anywhere in the form's object tree, compared without regard to case; no form gives an
 * empty name.
 */
#include "libmain/util/componentname.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

QObject* Named(QObject* parent, const QString& name)
{
    auto* o = new QObject(parent);
    o->setObjectName(name);
    return o;
}

TEST(UniqueComponentName, appends_the_first_free_number)
{
    QObject form;
    Named(&form, "FltField");
    Named(Named(&form, "Panel"), "fltfield1");
    EXPECT_EQ(UniqueComponentName(&form, "TFltField"), "FltField2");
}

TEST(UniqueComponentName, drops_a_leading_t_of_either_case)
{
    QObject form;
    EXPECT_EQ(UniqueComponentName(&form, "tEdit"), "Edit");
    EXPECT_EQ(UniqueComponentName(&form, "Label"), "Label");
    EXPECT_EQ(UniqueComponentName(nullptr, "TEdit"), "");
}

} // namespace
