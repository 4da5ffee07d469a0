/*
 * Computes percentages of money in whole numbers, using a 128-bit product so that the
 * multiplication cannot overflow.
 */
#include "payroll/refs/gradepercent.h"

#include <cmath>

// Half to even: bands are computed as the tables were always computed.
Currency PercentOfAmount(Currency part, std::int64_t prcMicro)
{
    constexpr __int128 kDivisor = __int128(100) * 1000000;
    const __int128 product = __int128(part.Raw()) * prcMicro;
    __int128 quotient = product / kDivisor;
    const __int128 rest = product % kDivisor;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    // At 1 per cent, raw 50 is exactly half and stays at the even 0, while raw 150 (1.5) goes to
    // 2. The sign comes from the product because the quotient may be 0.
    if (twice > kDivisor || (twice == kDivisor && quotient % 2 != 0))
        quotient += product < 0 ? -1 : 1;
    return Currency::FromRaw(std::int64_t(quotient));
}

std::int64_t PercentMicro(double percent)
{
    return std::llround(percent * 1000000.0);
}
