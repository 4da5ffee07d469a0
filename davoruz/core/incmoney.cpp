#include "davoruz/core/incmoney.h"

#include <cstdint>

namespace {

// numerator / denominator in whole units of the denominator, rounded as asked.
std::int64_t DivideRounded(std::int64_t numerator, std::int64_t denominator, bool toEven)
{
    const bool negative = numerator < 0;
    const std::int64_t magnitude = negative ? -numerator : numerator;
    std::int64_t quotient = magnitude / denominator;
    const std::int64_t twice = (magnitude % denominator) * 2;
    if (twice > denominator || (twice == denominator && (!toEven || quotient % 2 != 0)))
        ++quotient;
    return negative ? -quotient : quotient;
}

} // namespace

Currency PercentInRoubles(Currency amount, int percent, bool toEven)
{
    // The product stays exact: a percentage below 100 of an amount the money
    // type holds fits the 64 bits with room to spare.
    const std::int64_t roubles = DivideRounded(amount.Raw() * percent, Currency::kScale * 100, toEven);
    return Currency::FromInt(roubles);
}

Currency RoundToRoubles(Currency amount, bool toEven)
{
    return Currency::FromInt(DivideRounded(amount.Raw(), Currency::kScale, toEven));
}

QString PercentInRoublesSql(const QString& base, int percent)
{
    // The server's ROUND of a numeric takes halves away from zero, as
    // DivideRounded does; numeric division keeps the product exact enough
    // for the halves to be seen.
    return QStringLiteral("CASE WHEN (%1) IS NULL THEN NULL ELSE ROUND(GREATEST((%1)::numeric,0)*%2/100.0,0) END")
        .arg(base)
        .arg(percent);
}
