/*
 * Maps the type number, precision and scale of a result column to a field type, and from that type
 * derives the number of decimals.
 */
#include "libmain/db/columntypes.h"

#include "platform/pg/pgresult.h"

namespace {
constexpr unsigned kUuidOid = 2950;
}

TFieldType ColumnFieldType(const PgResult& result, int column)
{
    switch (result.ColumnTypeOid(column)) {
    case PgOid::kInt2:
        return ftSmallint;
    case PgOid::kInt4:
        return ftInteger;
    case PgOid::kInt8:
        return ftLargeint;
    case PgOid::kNumeric:
        // Both numbers must match: numeric(19,4) is currency, while numeric(19,2) and
        // numeric(18,4) are ftBCD.
        return result.ColumnPrecision(column) == 19 && result.ColumnScale(column) == 4 ? ftCurrency : ftBCD;
    case PgOid::kFloat4:
    case PgOid::kFloat8:
        return ftFloat;
    case PgOid::kVarchar:
    case PgOid::kText:
        return ftString;
    case PgOid::kBpchar:
        return ftFixedChar;
    case PgOid::kDate:
        return ftDate;
    case PgOid::kTime:
        return ftTime;
    case PgOid::kTimestamp:
    case PgOid::kTimestampTz:
        return ftDateTime;
    case PgOid::kBool:
        return ftBoolean;
    case kUuidOid:
        return ftGuid;
    case PgOid::kBytea:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

int ColumnDecimals(const PgResult& result, int column)
{
    switch (ColumnFieldType(result, column)) {
    case ftCurrency:
        return 4;
    case ftBCD:
        // Zero counts as a declared scale: numeric(12,2) gives 2, numeric(10,0) gives 0, and only
        // a negative scale falls back to 10.
        return result.ColumnScale(column) >= 0 ? result.ColumnScale(column) : 10;
    default:
        return 3;
    }
}
