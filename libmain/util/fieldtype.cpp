/*
 * Sorts field types into families by listing the members of each, so a kind in no list, such as
 * ftBlob or ftTimeStamp, gets false from every function here.
 */
#include "libmain/util/fieldtype.h"

bool IsStringFieldType(TFieldType t)
{
    return t == ftString || t == ftMemo || t == ftFixedChar || t == ftWideString || t == ftGuid;
}

bool IsIntegerFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftBoolean || t == ftAutoInc || t == ftLargeint;
}

bool IsFloatFieldType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

bool IsNumericFieldType(TFieldType t)
{
    return IsIntegerFieldType(t) || IsFloatFieldType(t);
}

bool IsDateFieldType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime;
}
