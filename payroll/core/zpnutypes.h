#pragma once

#include <QString>
#include <QStringList>

// Code types (ZpNu.NuType).
namespace NuType {
enum : int { Accrual = 1, Deduction = 2, Transfer = 3, Other = 4, System = 5 };
inline constexpr int kCount = 5;
} // namespace NuType

// A set of code types: bit i stands for NuType i + 1.
using TNuTypeSet = unsigned;
inline constexpr TNuTypeSet AllNuTypes = 0x1F;
inline constexpr TNuTypeSet NonSystemNuTypes = 0x0F;
constexpr TNuTypeSet NuTypeBit(int nuType)
{
    return 1u << (nuType - 1);
}

// Flag bits of ZpNu.Prz.
namespace NuFlag {
enum : int {
    LongTerm = 1,
    NoTaskInput = 2,
    Accumulator = 4,
    AllCards = 8,
    CountCurrentMonth = 16,
    DatesRequired = 32,
    CalcOptional = 64,
    SlipAsInteger = 128,
    PrintInSlip = 256,
    ResetAtYear = 512,
    NegativeToZero = 1024,
    NoFormulas = 2048,
    KeepZeroAccumulators = 4096,
};
} // namespace NuFlag

// The flags a new code starts with: a transfer is long-term, optional,
// printed and never negative; other codes have none.
int NewCodeFlags(int nuType);
// A new code's rounding: 2 digits after the point.
inline constexpr int kNewCodeRound = 2;

// "Начисление" ... "Системный"; empty outside 1..5.
QString NuTypeName(int nuType);
// "Нач" ... "Сист".
QString NuTypeShortName(int nuType);
// The caption and hint of the code list's type toggle: "Н"/"Начисления" ...
QString NuTypeToggleCaption(int nuType);
QString NuTypeToggleHint(int nuType);

// Empty for AllNuTypes (and for no type); "=N" for one type; " IN (a,b)" for several,
// ascending. The caller puts the column in front.
QString MakeNuTypeCond(TNuTypeSet types);

// The task format of the three parameter indexes (0..15 each).
constexpr int MakeZdFmt(int p1, int p2, int p3)
{
    return (p1 & 0xF) | (p2 & 0xF) << 4 | (p3 & 0xF) << 8;
}
// The index of parameter number parNum (0..2) in a task format.
constexpr int ZdFmtIndex(int zdFmt, int parNum)
{
    return (zdFmt >> (4 * parNum)) & 0xF;
}
// The SQL expression of that index over a column such as "nu.ZdFmt".
QString ZdFmtIndexSql(const QString& column, int parNum);

// The thirteen "caption;value" lines of the flag choice lists.
void GetNuFlagChoices(QStringList& list);

// The codes whose names make the three totals.
inline constexpr char16_t kTotalAccrued[] = u"Итого начислено";
inline constexpr char16_t kTotalDeducted[] = u"Итого удержано";
inline constexpr char16_t kTotalToPay[] = u"К выдаче";
