#include "platform/pg/pgvaluetext.h"

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QByteArray>

#include <cmath>

namespace {

// A number field of a date or time text: the server writes digits, read
// here at once; anything else is read as toInt reads it.
int NumberField(QByteArrayView s, bool& ok)
{
    int v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return s.toInt(&ok);
        v = v * 10 + (c - '0');
    }
    ok = true;
    return v;
}

// The text of a day as DateStyle 'ISO, MDY' writes it: YYYY-MM-DD, with
// more digits after the year 9999; end is where it ends. A day before
// Christ carries " BC" at the end of the whole text (after a time and its
// zone), which the caller strips and passes as beforeChrist: the server's
// year Y before Christ is QDate's year -Y, as neither counts a year 0.
TDateTime ParseDay(QByteArrayView s, bool beforeChrist, qsizetype& end, bool& ok)
{
    ok = false;
    const qsizetype dash = s.indexOf('-');
    if (dash < 4 || s.size() < dash + 6 || s[dash + 3] != '-')
        return TDateTime();
    for (qsizetype i = 0; i < dash; ++i)
        if (s[i] < '0' || s[i] > '9')
            return TDateTime();
    int y = NumberField(s.first(dash), ok);
    if (!ok)
        return TDateTime();
    int m = NumberField(s.sliced(dash + 1, 2), ok);
    if (!ok)
        return TDateTime();
    int d = NumberField(s.sliced(dash + 4, 2), ok);
    if (!ok)
        return TDateTime();
    end = dash + 6;
    TDateTime date;
    ok = TDateTime::TryFromDate(beforeChrist ? -y : y, m, d, date);
    return date;
}

// Strips the mark of a day before Christ from the end of the text.
bool StripBeforeChrist(QByteArrayView& s)
{
    if (!s.endsWith(" BC"))
        return false;
    s = s.chopped(3);
    return true;
}

// The server's text of an integer, read up to the NUL that ends it:
// optional minus, digits.
bool ParseInteger(const char* s, qint64& out)
{
    const bool negative = *s == '-';
    if (negative)
        ++s;
    qint64 v = 0;
    int digits = 0;
    for (; s[digits] >= '0' && s[digits] <= '9'; ++digits) {
        if (digits == 18)
            return false; // more than certainly fit
        v = v * 10 + (s[digits] - '0');
    }
    if (digits == 0 || s[digits] != '\0')
        return false;
    out = negative ? -v : v;
    return true;
}

// The server's text of a numeric of at most four decimals, as exact money:
// what Currency::TryParse makes of it, for the texts the server writes.
// A whole part of more than fourteen digits is declined.
bool ParseMoney(const char* s, Currency& out)
{
    const bool negative = *s == '-';
    if (negative)
        ++s;
    qint64 units = 0;
    int digits = 0;
    for (; s[digits] >= '0' && s[digits] <= '9'; ++digits) {
        if (digits == 14)
            return false;
        units = units * 10 + (s[digits] - '0');
    }
    if (digits == 0)
        return false;
    s += digits;
    qint64 fraction = 0;
    int decimals = 0;
    if (*s == '.')
        for (++s; *s >= '0' && *s <= '9'; ++s, ++decimals) {
            if (decimals == 4)
                return false;
            fraction = fraction * 10 + (*s - '0');
        }
    if (*s != '\0')
        return false;
    for (; decimals < 4; ++decimals)
        fraction *= 10;
    const qint64 raw = units * Currency::kScale + fraction;
    out = Currency::FromRaw(negative ? -raw : raw);
    return true;
}

// The server's text of a real or double precision value, as ValueAt reads it.
bool ParseFloat(const char* s, double& out)
{
    bool ok = false;
    const double v = QByteArrayView(s).toDouble(&ok);
    if (ok)
        out = v;
    return ok;
}

// Reads a value with parse, which leaves out alone when it declines the
// text; an empty text is NULL, read as zero.
template <typename T, typename Parse>
bool ReadValue(const char* text, T& out, Parse parse)
{
    if (*text == '\0') {
        out = T();
        return true;
    }
    return parse(text, out);
}

} // namespace

namespace PgValueText {

TDateTime ParseDate(QByteArrayView s, bool& ok)
{
    const bool beforeChrist = StripBeforeChrist(s);
    qsizetype end = 0;
    const TDateTime date = ParseDay(s, beforeChrist, end, ok);
    ok = ok && end == s.size();
    return date;
}

// "HH:MM:SS[.ffffff]" → fraction of a day.
double ParseTime(QByteArrayView s, bool& ok)
{
    ok = false;
    if (s.size() < 8 || s[2] != ':' || s[5] != ':')
        return 0;
    int h = NumberField(s.sliced(0, 2), ok);
    if (!ok)
        return 0;
    int mi = NumberField(s.sliced(3, 2), ok);
    if (!ok)
        return 0;
    int sec = NumberField(s.sliced(6, 2), ok);
    if (!ok)
        return 0;
    double frac = 0;
    if (s.size() > 9 && s[8] == '.') {
        qsizetype end = 9;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9')
            ++end;
        frac = QByteArray("0.").append(s.sliced(9, end - 9)).toDouble();
    }
    // Milliseconds are the precision the system keeps.
    double ms = std::round((h * 3600.0 + mi * 60.0 + sec + frac) * 1000.0);
    return ms / 86400000.0;
}

// A date with its time of day when the text has one.
TDateTime ParseTimestamp(QByteArrayView s, bool& ok)
{
    const bool beforeChrist = StripBeforeChrist(s);
    qsizetype end = 0;
    TDateTime date = ParseDay(s, beforeChrist, end, ok);
    if (!ok || s.size() <= end + 1)
        return date;
    if (s[end] != ' ') {
        ok = false;
        return date;
    }
    double t = ParseTime(s.sliced(end + 1), ok);
    return date.Value() < 0 ? date - t : date + t;
}

bool IntegerOf(const char* text, PgResult::Kind kind, qint64& out)
{
    return kind == PgResult::Kind::Integer && ReadValue(text, out, ParseInteger);
}

bool CurrencyOf(const char* text, PgResult::Kind kind, Currency& out)
{
    return kind == PgResult::Kind::Numeric && ReadValue(text, out, ParseMoney);
}

bool FloatOf(const char* text, PgResult::Kind kind, double& out)
{
    return kind == PgResult::Kind::Float && ReadValue(text, out, ParseFloat);
}

bool DateTimeOf(const char* text, PgResult::Kind kind, TDateTime& out)
{
    if (kind != PgResult::Kind::Date && kind != PgResult::Kind::Timestamp)
        return false;
    return ReadValue(text, out, [kind](const char* s, TDateTime& value) {
        bool ok = false;
        const TDateTime d =
            kind == PgResult::Kind::Date ? ParseDate(QByteArrayView(s), ok) : ParseTimestamp(QByteArrayView(s), ok);
        if (ok)
            value = d;
        return ok;
    });
}

} // namespace PgValueText
