/*
 * Rounds doubles and money by their decimal digits and converts them to and from text. A double is
 * tried by NearHalf first, unless truncating, then taken as 15 significant digits, which
 * ReduceMagnitude cuts to the wanted decimals. RoundDigits does this on integers and builds text
 * only where that fails, while FloatToStrDot lays out the digits themselves; money goes to
 * ReduceMagnitude straight from its raw integer. The text readers share ParseStrict and differ in
 * what they strip beforehand and do on failure. Display patterns are parsed into sections once and
 * then applied to FloatToStrDot's output.
 */
#include "libmain/util/numbers.h"
#include "libmain/util/typednumber.h"

#include "platform/exception.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int kSignificant = 15;
constexpr double kHalfEps = 1e-10;
// Beyond this many decimals either way a double has nothing left to round.
constexpr int kMaxDecimals = 340;
// The powers of ten a double holds exactly.
constexpr int kExactPowers = 22;
constexpr double kPow10[kExactPowers + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A magnitude as digits × 10^-decimals, with its sign apart.
struct Decimal {
    bool negative = false;
    std::string digits; // no leading zeros; "0" for zero
    int decimals = 0;
};

// 10^k for 0 <= k <= 38: 10^19 and beyond need the 128 bits.
constexpr auto kWidePow10 = [] {
    // 10^38 is the last power of ten below 2^128, so the table ends there.
    std::array<unsigned __int128, 39> p{};
    p[0] = 1;
    for (std::size_t k = 1; k < p.size(); ++k)
        p[k] = p[k - 1] * 10;
    return p;
}();

// 10^k for 0 <= k <= 19.
quint64 Pow10(int k)
{
    // 10^19 still fits 64 unsigned bits; a larger k would lose its high bits in the cast.
    return static_cast<quint64>(kWidePow10[static_cast<std::size_t>(k)]);
}

std::string StripLeadingZeros(std::string s)
{
    std::size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? std::string("0") : s.substr(i);
}

// mant × 10^-k reduced to an integer: rounded half away from zero, or
// truncated after adding 0.0001 of a unit (the slack that keeps 1.29999999
// from losing a unit). mant < 10^19.
quint64 ReduceMagnitude(quint64 mant, int k, bool truncate)
{
    if (k <= 0)
        return mant;
    // A mant below 10^19 is less than a tenth of 10^20, so nothing can round up to a unit.
    if (k > 19)
        return 0;
    const quint64 pow = Pow10(k);
    quint64 q = mant / pow;
    const unsigned __int128 r = mant % pow;
    // For k = 12 and 129999999000000, the 15 digits of 1.29999999, q is 129 and r is 999999000000.
    // r × 10000 + pow exceeds pow × 10000, so truncation gives 130, whereas a fraction of 0.99
    // stays at 129. The remainder is 128 bits wide because r × 10000 could overflow 64.
    bool up = truncate ? r * 10000 + pow >= static_cast<unsigned __int128>(pow) * 10000 : r * 2 >= pow;
    return up ? q + 1 : q;
}

// 10^k as a double: exact up to 10^22, beyond as pow makes it.
double Pow10Double(int k)
{
    return k >= 0 && k <= kExactPowers ? kPow10[k] : std::pow(10.0, k);
}

// ax (positive, in [1e-8, 1e15)) with 15 significant digits as mant ×
// 10^exp, worked out on the double's binary digits: ax × 10^s taken exactly
// in 128 bits and rounded to the nearest integer, a tie to the even one, as
// the text of 15 digits rounds it. False outside that range (the text does
// it there).
bool Decimal15Exact(double ax, quint64& mant, int& exp)
{
    if (!(ax >= 1e-8 && ax < 1e15))
        return false;
    // ax = m / 2^shift; in this range 3 <= shift <= 79.
    const auto bits = std::bit_cast<quint64>(ax);
    const int biased = static_cast<int>(bits >> 52);
    // The stored fraction lacks the leading 1 of a normal double, so bit 52 is set here. The 1075
    // below is the exponent bias 1023 plus the 52 fraction bits.
    const quint64 m = (bits & ((quint64(1) << 52) - 1)) | (quint64(1) << 52);
    const int shift = 1075 - biased;
    const quint64 low = Pow10(kSignificant - 1), high = Pow10(kSignificant);
    // s makes ax × 10^s a number of 15 digits before the point; the binary
    // exponent tells it within one.
    int s = kSignificant - 1 - (((biased - 1023) * 78913) >> 18);
    // The shift above multiplies the binary exponent by about log10(2) and rounds down. For 2.675
    // the exponent is 1, so s starts at 14.
    unsigned __int128 scaled = 0;
    for (int attempt = 0;; ++attempt) {
        // An s outside 0..22 gives up and leaves the value to the text path. Within that limit m ×
        // 10^s stays below 2^53 × 10^22, which is under 2^127, so the product cannot overflow.
        if (s < 0 || s > kExactPowers || attempt > 2)
            return false;
        scaled = static_cast<unsigned __int128>(m) * kWidePow10[static_cast<std::size_t>(s)];
        const unsigned __int128 whole = scaled >> shift;
        if (whole < low)
            ++s;
        else if (whole >= high)
            --s;
        else
            break;
    }
    unsigned __int128 q = scaled >> shift;
    // 2.675 × 10^14 comes out as about 267499999999999.98. The rest is above one half, so q
    // becomes 267500000000000, the digits as written.
    const unsigned __int128 rest = scaled - (q << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0))
        ++q;
    // Rounding up can reach 10^15, which has a sixteenth digit; 10^14 with one power of ten more
    // is the same value.
    if (q == high) {
        q = low;
        --s;
    }
    mant = static_cast<quint64>(q);
    exp = -s;
    return true;
}

// |x| with 15 significant digits as mant × 10^exp; x must be finite.
void ToDecimal15(double x, quint64& mant, int& exp)
{
    if (Decimal15Exact(std::fabs(x), mant, exp))
        return;
    char buf[40];
    // Zero and very small or very large values come here. 1e20 prints as 1.00000000000000e+20;
    // without the point that is 10^14, and the exponent 20 - 14 = 6 makes up for the shift.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, kSignificant - 1);
    std::string s(buf, res.ptr);
    std::size_t e = s.find('e');
    std::string m = s.substr(0, e);
    m.erase(m.find('.'), 1);
    mant = std::stoull(m);
    exp = std::stoi(s.substr(e + 1)) - (kSignificant - 1);
}

// The units of 10^-decimals that rounding half away from zero gives |x|
// when |x| × 10^decimals lies within kHalfEps of a half: the half beyond
// the noise of the computation that made x.
bool NearHalf(double x, int decimals, quint64& units)
{
    const double scaled = std::fabs(x) * Pow10Double(decimals);
    // Negated so that a NaN, from zero times an infinite power, is refused along with large and
    // infinite products.
    if (!(scaled < 1e15))
        return false;
    const double whole = std::floor(scaled);
    // 1.005 to 2 decimals scales to about 100.49999999999999. Its distance from 100.5 is far below
    // kHalfEps, so units becomes 101.
    if (std::fabs(scaled - whole - 0.5) > kHalfEps)
        return false;
    units = static_cast<quint64>(whole) + 1;
    return true;
}

// x rounded to `decimals` decimals, see the header for the method.
Decimal RoundDecimal(double x, int decimals, bool truncate)
{
    Decimal d;
    d.negative = std::signbit(x);
    d.decimals = decimals;
    quint64 units = 0;
    if (!truncate && NearHalf(x, decimals, units)) {
        d.digits = std::to_string(units);
        return d;
    }
    quint64 mant = 0;
    int exp = 0;
    ToDecimal15(x, mant, exp);
    // k is how many decimal places of the mantissa must go. When it is negative there is nothing
    // to round and zeros are appended: 1.5 to 20 decimals has exp -14, so k is -6 and six zeros
    // follow. The digits can then outgrow 64 bits, hence the string.
    int k = -(exp + decimals);
    if (k >= 0)
        d.digits = std::to_string(ReduceMagnitude(mant, k, truncate));
    else
        d.digits = StripLeadingZeros(std::to_string(mant) + std::string(-k, '0'));
    // A value rounded away to nothing loses its sign: -0.001 to 2 decimals is 0, not -0.
    if (d.digits == "0")
        d.negative = false;
    return d;
}

// RoundDecimal's result as a double without its text, where the decimal
// form is worked out exactly (0 <= decimals <= 22, 1e-8 <= |x| < 1e15, and
// zero): the rounded magnitude is units × 10^-p with units below 2^53 and
// 10^p exact, so one division rounds it to the double nearest to the
// decimal, as reading the text does. False elsewhere.
bool RoundWithoutText(double x, int decimals, bool truncate, double& out)
{
    if (decimals < 0 || decimals > kExactPowers)
        return false;
    quint64 units = 0;
    int scale = decimals; // the value is units / 10^scale
    // NearHalf has filled units when it returns true, so the 15 digits are worked out only
    // otherwise. -1.25 to 1 decimal scales to 12.5, gives 13 units and ends as -(13 / 10) = -1.3.
    if ((truncate || !NearHalf(x, decimals, units)) && x != 0) {
        quint64 mant = 0;
        int exp = 0;
        if (!Decimal15Exact(std::fabs(x), mant, exp))
            return false;
        const int k = -(exp + decimals);
        if (k >= 0) {
            units = ReduceMagnitude(mant, k, truncate);
        } else {
            // Nothing to round: the 15 digits themselves.
            units = mant;
            scale = -exp;
        }
    }
    if (units == 0) {
        out = 0;
        return true;
    }
    const double magnitude = static_cast<double>(units) / kPow10[scale];
    out = std::signbit(x) ? -magnitude : magnitude;
    return true;
}

double DecimalToDouble(const Decimal& d)
{
    // 1250 rounded to hundreds arrives as digits 13 with decimals -2 and is read back from 13e2.
    // from_chars does not depend on the locale.
    std::string s = d.digits + "e" + std::to_string(-d.decimals);
    double v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return d.negative ? -v : v;
}

// The strict number syntax of StrToFloatSep; out gets the value.
bool ParseStrict(const QString& text, QChar sep, double& out)
{
    const QString t = text.trimmed();
    std::string s;
    s.reserve(t.size());
    int i = 0;
    const int n = t.size();
    // A leading plus is accepted but not copied, because from_chars rejects it.
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-')
            s += '-';
        ++i;
    }
    int mantDigits = 0;
    bool seenSep = false;
    // A second separator or a foreign character ends the loop, and unless an exponent follows, the
    // i != n test refuses the text. Digits may stand on one side only: with a comma as separator,
    // "5," and ",5" pass, a lone comma does not.
    for (; i < n; ++i) {
        QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            s += static_cast<char>(c.unicode());
            ++mantDigits;
        } else if (c == sep && !seenSep) {
            s += '.';
            seenSep = true;
        } else {
            break;
        }
    }
    if (mantDigits == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        s += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            if (t[i] == u'-')
                s += '-';
            ++i;
        }
        int expDigits = 0;
        for (; i < n && t[i] >= u'0' && t[i] <= u'9'; ++i, ++expDigits)
            s += static_cast<char>(t[i].unicode());
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    // A number outside the range of a double is reported in ec, so 1e999 is refused.
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(out);
}

[[noreturn]] void NotANumber(const QString& text)
{
    throw Exception(QStringLiteral("'%1' не является правильным числом").arg(text));
}

// Money rounded to kopecks, split into its sign, roubles and kopecks.
void SplitKopecks(Currency sum, bool& negative, quint64& roubles, int& kopecks)
{
    // The sign is read after rounding, so -0.004 becomes a plain 0. -12.345 has the raw value
    // -123450, rounds to -123500 and splits into 12 and 35.
    std::int64_t raw = RoundDigits(sum, 2, false).Raw();
    negative = raw < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, which has no
    // positive counterpart.
    quint64 mag = negative ? 0ULL - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    roubles = mag / Currency::kScale;
    kopecks = static_cast<int>(mag % Currency::kScale / 100);
}

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

using DisplaySection = TDisplayNumberPattern::Section;

QStringList SplitPatternSections(const QString& pattern)
{
    QStringList sections{QString()};
    QChar quote;
    // Quote marks stay in the sections for ParseDisplaySection to read; here they only shield a
    // semicolon. An unclosed quote takes in the rest of the pattern.
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

DisplaySection ParseDisplaySection(const QString& section)
{
    DisplaySection d;
    bool afterPoint = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        // Text goes to the prefix until a digit place or the point has been seen, then to the
        // suffix.
        QString& literal = d.hasNumber ? d.suffix : d.prefix;
        if (c == u'"' || c == u'\'') {
            qsizetype end = section.indexOf(c, i + 1);
            if (end < 0)
                end = section.size();
            literal += section.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == u'0' || c == u'#') {
            if (!d.suffix.isEmpty()) { // digits after text: copied as text
                d.suffix += c;
                continue;
            }
            d.hasNumber = true;
            if (afterPoint) {
                ++d.maxDecimals;
                // A 0 makes the decimals up to it compulsory: ".#0" sets minimum and maximum to 2,
                // while "#,##0.###" gives minInt 1, minDecimals 0 and maxDecimals 3.
                if (c == u'0')
                    d.minDecimals = d.maxDecimals;
            } else if (c == u'0') {
                ++d.minInt;
            }
        } else if (c == u',' && d.suffix.isEmpty()) {
            d.grouping = true;
        } else if (c == u'.' && d.suffix.isEmpty() && !afterPoint) {
            afterPoint = true;
            d.hasNumber = true;
        } else {
            literal += c;
        }
    }
    return d;
}

// The magnitude laid out by the section, without its literals.
QString LayOutNumber(const DisplaySection& d, double magnitude)
{
    if (!d.hasNumber)
        return QString();
    const NumberFormat& f = SystemNumberFormat();
    const QString dot = FloatToStrDot(magnitude, d.maxDecimals, false);
    const qsizetype point = dot.indexOf(u'.');
    QString whole = point < 0 ? dot : dot.left(point);
    QString frac = point < 0 ? QString() : dot.mid(point + 1);
    if (frac.size() < d.minDecimals)
        frac += QString(d.minDecimals - frac.size(), u'0');
    // Without a 0 before the point, 0.5 shows as ",5", and a zero with no compulsory decimals as
    // empty text.
    if (whole == QStringLiteral("0") && d.minInt == 0)
        whole.clear();
    if (whole.size() < d.minInt)
        whole.prepend(QString(d.minInt - whole.size(), u'0'));
    // Working from the right keeps the remaining positions valid: 1234567 gets separators at 4 and
    // then at 1.
    if (d.grouping)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, f.thousandSeparator);
    return frac.isEmpty() ? whole : whole + f.decimalSeparator + frac;
}

bool IsZeroText(const QString& number)
{
    // Separators are skipped, and empty text counts as zero too, as LayOutNumber returns it when
    // there is no digit to show.
    return std::all_of(number.begin(), number.end(), [](QChar c) { return !c.isDigit() || c == u'0'; });
}

} // namespace

const NumberFormat& SystemNumberFormat()
{
    static const NumberFormat format{QChar(u','), QChar(0x00A0), QStringLiteral("р."), 2};
    return format;
}

double RoundToInt(double x)
{
    // nearbyint follows the current rounding mode; the default one sends ties to the even
    // neighbour.
    return std::nearbyint(x);
}

qint64 RoundHalfUp(double x)
{
    if (!std::isfinite(x))
        throw Exception(QStringLiteral("Недопустимое число для округления"));
    double r = RoundDigits(x, 0, false);
    // 2^63 itself must be refused: the largest 64-bit integer has no double of its own, and
    // casting a double beyond the range is undefined.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw Exception(QStringLiteral("Переполнение при округлении числа"));
    return static_cast<qint64>(r);
}

double RoundDigits(double x, int digits, bool truncate)
{
    if (!std::isfinite(x) || digits > kMaxDecimals)
        return x;
    // The largest double is about 1.8e308, far less than half of such a unit.
    if (digits < -kMaxDecimals)
        return 0;
    double rounded = 0;
    if (RoundWithoutText(x, digits, truncate, rounded))
        return rounded;
    // Negative digits and more than 22 decimals come here, as do values that Decimal15Exact turns
    // down.
    return DecimalToDouble(RoundDecimal(x, digits, truncate));
}

Currency RoundDigits(Currency c, int digits, bool truncate)
{
    if (digits >= 4)
        return c;
    const std::int64_t raw = c.Raw();
    const quint64 mag = raw < 0 ? 0ULL - static_cast<quint64>(raw) : static_cast<quint64>(raw);
    // The raw value counts ten-thousandths, so 4 - digits places must go. For 12.345, raw 123450,
    // and 2 digits, k is 2, q is 1235, and multiplying by 100 gives 123500.
    const int k = 4 - digits;
    const quint64 q = ReduceMagnitude(mag, k, truncate);
    if (q == 0)
        return Currency();
    // With k = 19 one unit can still be left, but 10^19 does not fit a signed 64-bit number.
    if (k > 18)
        throw Exception(QStringLiteral("Переполнение денежной величины"));
    Currency r = Currency::FromRaw(static_cast<std::int64_t>(q)).MulInt(static_cast<std::int64_t>(Pow10(k)));
    return raw < 0 ? -r : r;
}

bool SameFloat(double a, double b, double eps)
{
    // A NaN compares as different, and so do two equal infinities, whose difference is NaN.
    return std::fabs(a - b) <= eps;
}

bool SameRounded(int digits, double a, double b)
{
    return RoundDigits(a, digits, false) == RoundDigits(b, digits, false);
}

bool IsFloatText(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar sep = SystemNumberFormat().decimalSeparator;
    // A minus may stand anywhere for this test; ParseStrict then allows it only in front. Plus
    // signs, exponents and blanks are refused here already.
    for (QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && c != u'-' && c != sep)
            return false;
    }
    double v = 0;
    return ParseStrict(text.left(63), sep, v);
}

double StrToFloatSep(const QString& text, QChar sep)
{
    double v = 0;
    if (!ParseStrict(text, sep.isNull() ? SystemNumberFormat().decimalSeparator : sep, v))
        NotANumber(text);
    return v;
}

double StrToFloatDot(const QString& text)
{
    double v = 0;
    return ParseStrict(text, u'.', v) ? v : 0;
}

double ParseAmount(const QString& text)
{
    const NumberFormat& f = SystemNumberFormat();
    QString t = text;
    // "1 234,50 р." is cut down to "1234,50" before the strict reading; trimmed then takes other
    // white space, such as tabs, from the ends.
    t.remove(u' ').remove(f.thousandSeparator).remove(QChar(0x00A0));
    if (!f.currencyString.isEmpty())
        t.remove(f.currencyString);
    t = t.trimmed();
    if (t.isEmpty())
        return 0;
    return StrToFloatSep(t, f.decimalSeparator);
}

bool ReadTypedNumber(const QString& text, double& x)
{
    QString t = text;
    t.remove(u' ').remove(SystemNumberFormat().thousandSeparator).remove(QChar(0x00A0)).remove(QChar(0x202F));
    if (t.isEmpty()) {
        x = 0;
        return true;
    }
    double v = 0;
    // A comma anywhere makes the comma the separator, otherwise the point is: "1,5" and "1.5" both
    // read as 1.5, while "1,234.5" is refused. On refusal x keeps its old value.
    if (!ParseStrict(t, t.contains(u',') ? u',' : u'.', v))
        return false;
    x = v;
    return true;
}

QString FloatToStrDot(double x, int n, bool zeroPad)
{
    if (!std::isfinite(x))
        return QString();
    n = std::clamp(n, 0, kMaxDecimals);
    Decimal d = RoundDecimal(x, n, false);
    std::string digits = d.digits;
    // Zeros in front guarantee a digit before the point: 0.05 to 2 decimals has the digits 5,
    // padded to 005 and split into 0 and 05.
    if (digits.size() <= static_cast<std::size_t>(n))
        digits.insert(0, n + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - n);
    std::string frac = digits.substr(digits.size() - n);
    if (!zeroPad) {
        std::size_t last = frac.find_last_not_of('0');
        frac = last == std::string::npos ? std::string() : frac.substr(0, last + 1);
    }
    std::string s = d.negative ? "-" + whole : whole;
    if (!frac.empty())
        s += "." + frac;
    return QString::fromLatin1(s);
}

QString FloatToStrDot3(double x)
{
    return FloatToStrDot(x, 3, false);
}

QString FormatMoneyDisplay()
{
    const NumberFormat& f = SystemNumberFormat();
    QString s = QStringLiteral("#,##0");
    if (f.currencyDecimals > 0)
        s += u'.' + QString(f.currencyDecimals, u'0');
    if (!f.currencyString.trimmed().isEmpty())
        s += u'"' + f.currencyString + u'"';
    return s + QStringLiteral(";; ");
}

QString FormatFloatDisplay()
{
    return QStringLiteral("#,##0.###;; ");
}

QString FormatDisplayNumber(const QString& pattern, double x)
{
    return TDisplayNumberPattern(pattern).Format(x);
}

TDisplayNumberPattern::TDisplayNumberPattern(const QString& pattern)
{
    const QStringList sections = SplitPatternSections(pattern);
    positive_ = ParseDisplaySection(sections.value(0));
    hasNegative_ = sections.size() >= 2 && !sections.at(1).isEmpty();
    if (hasNegative_)
        negative_ = ParseDisplaySection(sections.at(1));
    hasZero_ = sections.size() >= 3;
    if (hasZero_) {
        // Only the literals of the zero section are kept; its digit places have no effect.
        const DisplaySection zero = ParseDisplaySection(sections.at(2));
        zero_ = zero.prefix + zero.suffix;
    }
}

QString TDisplayNumberPattern::Format(double x) const
{
    if (!std::isfinite(x))
        return QString();
    // Zero is judged on the rounded text, not on x: under "#,##0.###;; " the value -0.0004 lays
    // out as 0 and shows the zero text. Without a zero section it appears as 0 with no minus.
    const QString number = LayOutNumber(positive_, std::fabs(x));
    if (hasZero_ && IsZeroText(number))
        return zero_;
    if (x >= 0 || IsZeroText(number))
        return positive_.prefix + number + positive_.suffix;
    // The negative section brings its own literals and digit places and gets no automatic minus.
    if (hasNegative_)
        return negative_.prefix + LayOutNumber(negative_, std::fabs(x)) + negative_.suffix;
    return u'-' + positive_.prefix + number + positive_.suffix;
}

QString SumRubKop(Currency sum)
{
    bool negative = false;
    quint64 roubles = 0;
    int kopecks = 0;
    SplitKopecks(sum, negative, roubles, kopecks);
    // The sign is added apart because roubles may be 0: -0.50 must still start with "-0".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(roubles) + QStringLiteral(" руб. ")
           + TwoDigits(kopecks) + QStringLiteral(" коп. ");
}

QString SumToStrShort(QChar sep, const QString& suffix, Currency sum)
{
    bool negative = false;
    quint64 roubles = 0;
    int kopecks = 0;
    SplitKopecks(sum, negative, roubles, kopecks);
    QString s = (negative ? QStringLiteral("-") : QString()) + QString::number(roubles);
    // The suffix stands in place of the kopecks: with "-" as sep and "=" as suffix, 12 gives "12="
    // and 12.05 gives "12-05".
    return kopecks == 0 ? s + suffix : s + sep + TwoDigits(kopecks);
}
