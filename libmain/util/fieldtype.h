#pragma once

// The kinds of dataset fields, in the order the system's code knows them.
enum TFieldType {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftVariant,
};

// Classification that chooses NULL defaults and literal forms.
bool IsStringFieldType(TFieldType t);  // string, memo, fixed char, wide string, GUID
bool IsIntegerFieldType(TFieldType t); // smallint, integer, word, Boolean, autoinc, largeint
bool IsFloatFieldType(TFieldType t);   // float, currency, BCD, FMTBcd
bool IsNumericFieldType(TFieldType t); // integer or float kinds
bool IsDateFieldType(TFieldType t);    // date, time, date-time
