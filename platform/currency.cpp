/*
 * Keeps money amounts as a signed 64-bit count of 1/10 000 and does the arithmetic, rounding and
 * text conversion on that count. Integer operations go through overflow-checking built-ins, and
 * operations on a double go through CheckedRound, so a result that does not fit ends in an
 * Exception. Text is read into a wider 128-bit value and range-checked before an amount is made.
 * WriteText is the one formatter behind both string methods.
 */
#include "platform/currency.h"

#include "platform/exception.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void Overflow()
{
    throw Exception(QStringLiteral("Переполнение денежной величины"));
}

// Rounds halves away from zero by working on the magnitude: 2.5 gives 3 and -2.5 gives -3.
std::int64_t CheckedRound(long double value)
{
    long double r = value < 0 ? -std::floor(-value + 0.5L) : std::floor(value + 0.5L);
    // The range test is negated as a whole so that NaN, for which both comparisons are false, also
    // ends in Overflow. It must come before the cast, which is undefined for a value out of range.
    if (!(r >= static_cast<long double>(std::numeric_limits<std::int64_t>::min())
          && r <= static_cast<long double>(std::numeric_limits<std::int64_t>::max())))
        Overflow();
    return static_cast<std::int64_t>(r);
}

} // namespace

Currency Currency::FromInt(std::int64_t units)
{
    std::int64_t raw = 0;
    if (__builtin_mul_overflow(units, kScale, &raw))
        Overflow();
    return Currency(raw);
}

Currency Currency::FromDoubleRounded(double value)
{
    if (!std::isfinite(value))
        Overflow();
    // Round the decimal representation, not the binary one: 0.00005 must
    // round up although its double is a hair below.
    long double scaled = static_cast<long double>(value) * kScale;
    // Rounding to a thousandth of a unit first absorbs the binary error: 0.00005 scales to just
    // under 0.5, becomes 500 / 1000 = 0.5 here, and CheckedRound then makes it 1, that is 0.0001.
    long double nearest = std::nearbyint(scaled * 1000) / 1000;
    return Currency(CheckedRound(nearest));
}

// Takes an optional sign, digits, and optionally a point or comma with decimals. "12." and ".5"
// are accepted, "." alone is not. On false, out keeps its old value.
bool Currency::TryParse(const QString& text, Currency& out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    int i = 0;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        ++i;
    }
    unsigned __int128 units = 0;
    int digits = 0;
    for (; i < s.size() && s[i].isDigit(); ++i, ++digits) {
        units = units * 10 + static_cast<unsigned>(s[i].digitValue());
        // Tested after each digit, so a long run of digits is refused before the 128-bit value
        // could overflow.
        if (units > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()))
            return false;
    }
    std::int64_t fraction = 0;
    int fracDigits = 0;
    bool roundUp = false;
    if (i < s.size() && (s[i] == u'.' || s[i] == u',')) {
        ++i;
        for (; i < s.size() && s[i].isDigit(); ++i, ++digits) {
            if (fracDigits < 4) {
                fraction = fraction * 10 + s[i].digitValue();
                // The count goes on to 5 with the first surplus digit, so that digit alone decides
                // the rounding and later ones are only checked to be digits.
                ++fracDigits;
            } else if (fracDigits == 4) {
                roundUp = s[i].digitValue() >= 5;
                ++fracDigits;
            }
        }
    }
    if (i != s.size() || digits == 0)
        return false;
    while (fracDigits < 4) {
        fraction *= 10;
        ++fracDigits;
    }
    // The rounding unit is added to the combined value so that it carries: "1.99995" gives 10000 +
    // 9999 + 1 = 20000, which is 2.0000.
    unsigned __int128 raw = units * kScale + static_cast<unsigned>(fraction) + (roundUp ? 1 : 0);
    // The least amount's magnitude is one more than the greatest's: it is
    // written as text, so it reads back.
    if (raw > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0))
        return false;
    const auto magnitude = static_cast<unsigned long long>(raw);
    // The sign is applied in unsigned arithmetic, because the least amount's magnitude, 2^63, has
    // no positive signed counterpart.
    out = Currency(static_cast<std::int64_t>(negative ? 0ULL - magnitude : magnitude));
    return true;
}

Currency Currency::Parse(const QString& text)
{
    Currency c;
    if (!TryParse(text, c))
        throw Exception(QStringLiteral("'%1' не является денежной величиной").arg(text));
    return c;
}

// No terminating zero is written, so callers must use the returned end. The longest text,
// "-922337203685477.5808", takes 21 characters.
char* Currency::WriteText(char* text, bool shortened) const
{
    // Written from the right in one pass: every amount the programs send to
    // the server or write into a file comes through here.
    const unsigned long long mag =
        raw_ < 0 ? 0ULL - static_cast<unsigned long long>(raw_) : static_cast<unsigned long long>(raw_);
    char digits[kMaxText];
    char* const end = digits + kMaxText;
    char* p = end;
    unsigned long long fraction = mag % kScale;
    int decimals = 4;
    if (shortened)
        for (; decimals > 0 && fraction % 10 == 0; --decimals)
            fraction /= 10;
    // Writes by count rather than until the fraction is zero, which keeps leading zeros: 12.0500
    // shortened leaves fraction 5 with two decimals, giving ".05".
    for (int digit = 0; digit < decimals; ++digit, fraction /= 10)
        *--p = char('0' + fraction % 10);
    if (decimals > 0)
        *--p = '.';
    unsigned long long whole = mag / kScale;
    // Runs at least once, so an amount below one still gets its "0" before the point.
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (raw_ < 0)
        *--p = '-';
    const auto size = end - p;
    std::memcpy(text, p, size_t(size));
    return text + size;
}

QString Currency::ToString() const
{
    char text[kMaxText];
    return QString::fromLatin1(text, WriteText(text, false) - text);
}

QString Currency::ToShortString() const
{
    char text[kMaxText];
    return QString::fromLatin1(text, WriteText(text, true) - text);
}

Currency Currency::operator-() const
{
    if (raw_ == std::numeric_limits<std::int64_t>::min())
        Overflow();
    return Currency(-raw_);
}

Currency& Currency::operator+=(Currency other)
{
    // The sum goes to a local first, so the amount is unchanged when Overflow throws.
    std::int64_t sum = 0;
    if (__builtin_add_overflow(raw_, other.raw_, &sum))
        Overflow();
    raw_ = sum;
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    std::int64_t diff = 0;
    if (__builtin_sub_overflow(raw_, other.raw_, &diff))
        Overflow();
    raw_ = diff;
    return *this;
}

Currency Currency::MulInt(std::int64_t factor) const
{
    std::int64_t r = 0;
    if (__builtin_mul_overflow(raw_, factor, &r))
        Overflow();
    return Currency(r);
}

// The raw count is already scaled, so the product needs no further scaling: 1.2345 times 0.5 is
// 12345 * 0.5 = 6172.5, rounded to 6173, or 0.6173.
Currency Currency::MulRounded(double factor) const
{
    if (!std::isfinite(factor))
        Overflow();
    return Currency(CheckedRound(static_cast<long double>(raw_) * factor));
}
