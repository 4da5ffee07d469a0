#include "payroll/calc/calcnumbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kMaxExactPow10 = 22;

double RoundTo15DigitsSlow(double a)
{
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof(buf), a, std::chars_format::scientific, 14);
    double r = a;
    std::from_chars(buf, written.ptr, r);
    return r;
}

} // namespace

double RoundFractionTo15Digits(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = int((bits >> 52) & 0x7ff);
    // Infinities and NaN, which only a faulty function could give, count as 0.
    if (biased == 0x7ff)
        return 0;
    if (biased == 0)
        return x == 0 ? x : std::copysign(RoundTo15DigitsSlow(std::fabs(x)), x);
    const double a = std::fabs(x);
    // floor(log10(2) * binary exponent): the decimal exponent or one less.
    const int e10 = ((biased - 1023) * 78913) >> 18;
    // Scale so that 15 digits stand before the point: y in [1e14, 1e15).
    int k = 14 - e10;
    double y = 0;
    for (int attempt = 0;; ++attempt) {
        if (k > kMaxExactPow10 || k < -kMaxExactPow10 || attempt > 2)
            return std::copysign(RoundTo15DigitsSlow(a), x);
        y = k >= 0 ? a * kPow10[k] : a / kPow10[-k];
        if (y >= 1e15)
            --k;
        else if (y < 1e14)
            ++k;
        else
            break;
    }
    // y is the scaled value correctly rounded, and a half lies on the grid
    // of doubles near y: unless y ends in exactly .5, the exact value lies
    // on the same side of the half as y. At .5 the exact remainder decides.
    // Adding and taking away 2^52 rounds y to a whole number in two steps.
    constexpr double kShift = 4503599627370496.0;
    double r = (y + kShift) - kShift;
    const double d = y - r;
    if (d == 0.5 || d == -0.5) [[unlikely]] {
        const double remainder = k >= 0 ? std::fma(a, kPow10[k], -y) : std::fma(-y, kPow10[-k], a);
        if (remainder == 0)
            return std::copysign(RoundTo15DigitsSlow(a), x);
        r = remainder > 0 ? y + 0.5 : y - 0.5;
    }
    // r and the power of ten are exact, so one correctly rounded operation
    // gives the double nearest to the 15-digit decimal.
    const double result = k >= 0 ? r / kPow10[k] : r * kPow10[-k];
    return std::copysign(result, x);
}

bool ParseNumberLiteral(QStringView text, double& value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype mantissa = i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        int expDigits = 0;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    QByteArray latin;
    latin.reserve(n);
    if (mantissa > 0 && text[0] == u'-')
        latin.append('-');
    for (qsizetype j = mantissa; j < n; ++j)
        latin.append(char(text[j].unicode()));
    double v = 0;
    const auto res = std::from_chars(latin.constData(), latin.constData() + latin.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small reads as 0; too large is no number the language can hold.
        const qsizetype e = latin.indexOf('e') >= 0 ? latin.indexOf('e') : latin.indexOf('E');
        // The exponent saturates far beyond any magnitude a double holds.
        long long exponent = 0;
        if (e >= 0) {
            qsizetype k = e + 1;
            const bool negative = k < latin.size() && latin[k] == '-';
            if (k < latin.size() && (latin[k] == '-' || latin[k] == '+'))
                ++k;
            for (; k < latin.size(); ++k)
                exponent = std::min(exponent * 10 + (latin[k] - '0'), 1000000000LL);
            if (negative)
                exponent = -exponent;
        }
        const qsizetype point = latin.indexOf('.');
        QByteArray whole = latin.left(point >= 0 ? point : (e >= 0 ? e : latin.size()));
        while (!whole.isEmpty() && (whole[0] == '0' || whole[0] == '-'))
            whole.remove(0, 1);
        if (whole.size() + exponent > 0)
            return false;
        v = 0;
    } else if (res.ec != std::errc() || res.ptr != latin.constData() + latin.size()) {
        return false;
    }
    value = v;
    return true;
}

bool ParseIntegerLiteral(QStringView text, int& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i >= text.size())
        return false;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const int d = QChar(text[i]).digitValue();
        int digit = -1;
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            digit = d;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        if (digit < 0)
            return false;
        v = v * base + digit;
        if (v > qint64(0x80000000LL))
            return false;
    }
    if (negative)
        v = -v;
    if (v > 0x7fffffffLL || v < -0x80000000LL)
        return false;
    value = int(v);
    return true;
}

QString FormatPrintValue(double x)
{
    QString s = QString::number(x, 'f', 2);
    s.replace(u'.', u',');
    if (s == u"-0,00")
        s = QStringLiteral("0,00");
    return s;
}
