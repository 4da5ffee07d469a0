/*
 * Runs a table of field types through the five classifying functions, so that a type put into a
 * wrong group, or into two groups at once, fails with its number printed.
 */
#include "libmain/util/fieldtype.h"

#include <gtest/gtest.h>

TEST(FieldType, classifies_every_kind_of_field)
{
    struct Case {
        TFieldType t;
        bool string, integer, floating, date;
    };
    // ftBoolean and ftAutoInc count as integers. ftTimeStamp belongs to no group, not even the
    // dates, and ftFmtMemo is no string although ftMemo is; code that branches on these functions
    // has to handle types for which all of them answer false.
    const Case cases[] = {
        {ftString, true, false, false, false},     {ftMemo, true, false, false, false},
        {ftFixedChar, true, false, false, false},  {ftWideString, true, false, false, false},
        {ftGuid, true, false, false, false},       {ftSmallint, false, true, false, false},
        {ftInteger, false, true, false, false},    {ftWord, false, true, false, false},
        {ftBoolean, false, true, false, false},    {ftAutoInc, false, true, false, false},
        {ftLargeint, false, true, false, false},   {ftFloat, false, false, true, false},
        {ftCurrency, false, false, true, false},   {ftBCD, false, false, true, false},
        {ftFMTBcd, false, false, true, false},     {ftDate, false, false, false, true},
        {ftTime, false, false, false, true},       {ftDateTime, false, false, false, true},
        {ftTimeStamp, false, false, false, false}, {ftBlob, false, false, false, false},
        {ftUnknown, false, false, false, false},   {ftFmtMemo, false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsStringFieldType(c.t), c.string) << c.t;
        EXPECT_EQ(IsIntegerFieldType(c.t), c.integer) << c.t;
        EXPECT_EQ(IsFloatFieldType(c.t), c.floating) << c.t;
        // Numeric has no column of its own because it is the union of the integer and floating
        // groups.
        EXPECT_EQ(IsNumericFieldType(c.t), c.integer || c.floating) << c.t;
        EXPECT_EQ(IsDateFieldType(c.t), c.date) << c.t;
    }
}
