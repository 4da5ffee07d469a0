#pragma once

#include "libmain/util/fieldtype.h"

class PgResult;

// The field type that serves a result column of the server:
// smallint → ftSmallint, integer → ftInteger, bigint → ftLargeint,
// numeric(19,4) → ftCurrency, other numeric → ftBCD, real and double →
// ftFloat, varchar and text → ftString, char(n) → ftFixedChar, date → ftDate,
// time → ftTime, timestamp → ftDateTime, boolean → ftBoolean, uuid → ftGuid,
// bytea → ftBlob; anything else ftUnknown (no field is made for it).
TFieldType ColumnFieldType(const PgResult& result, int column);

// Decimals of a float column: the scale of numeric(p,s), 3 for real and
// double, 4 for money, 10 for numeric without a declared scale.
int ColumnDecimals(const PgResult& result, int column);
