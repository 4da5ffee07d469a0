/*
 * Turns program values into SQL literals for the server. SqlValue chooses the form by the type a
 * variant holds, VarToSqlByKind by a kind number from the caller, and both hand the work to the
 * functions for single types. Strings end up in AppendSqlStr, rounded fractions in SqlFloatDec and
 * dates in SqlDateTime. Dates are written month first, so a session needs the setting from
 * SqlSessionPrologue before it reads them.
 */
#include "libmain/util/sqltext.h"

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void NoLiteral(const QVariant& v)
{
    throw Exception(QStringLiteral("Значение типа %1 нельзя записать в SQL")
                        .arg(QString::fromLatin1(v.typeName() ? v.typeName() : "?")));
}

qlonglong IntegerOf(const QVariant& v)
{
    // Whole types skip the floating-point route, where a 64-bit value above 2^53 could lose its
    // last digits. Below, 2.5 gives 2 and 3.5 gives 4.
    if (VarIsSignedInteger(v) || VarIsUnsignedInteger(v) || VarHolds<bool>(v))
        return v.toLongLong();
    // A fraction rounds halves to even, as the system's variant conversion
    // always did.
    return static_cast<qlonglong>(std::nearbyint(VarToNumber(v)));
}

} // namespace

QString SqlSessionPrologue()
{
    // MDY matches the order SqlDateTime writes; under DMY its '02/03/2024' would be read as 2
    // March instead of February 3.
    return QStringLiteral("SET DateStyle = 'ISO, MDY'");
}

void AddSqlSetOptions(QStringList& lines)
{
    lines.append(SqlSessionPrologue());
}

QString SqlQuoteStr(const QString& s)
{
    QString result;
    result.reserve(s.size() + 2);
    AppendSqlStr(result, s);
    return result;
}

// Copies whole runs between special characters. A quote is doubled, so "it's" gives 'it''s', and a
// NUL is dropped because the server's text cannot hold one. Backslashes pass unchanged, which
// relies on standard_conforming_strings being on.
void AppendSqlStr(QString& out, const QString& s)
{
    out.append(u'\'');
    qsizetype from = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        if (ch.isNull() || ch == u'\'') {
            out.append(s.constData() + from, i - from);
            if (!ch.isNull())
                out.append(QLatin1String("''"));
            from = i + 1;
        }
    }
    out.append(s.constData() + from, s.size() - from);
    out.append(u'\'');
}

namespace {

bool BreaksScriptLine(QChar ch)
{
    return (ch.unicode() < 0x20 && ch != u'\t') || ch.unicode() == 0x7F || ch.unicode() == 0x85
           || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator;
}

} // namespace

QString SqlScriptStr(const QString& s)
{
    // NUL is left out of the test because both forms drop it; alone it is no reason for the E''
    // form.
    if (std::none_of(s.cbegin(), s.cend(), [](QChar ch) { return !ch.isNull() && BreaksScriptLine(ch); }))
        return SqlQuoteStr(s);
    QString result = QStringLiteral("E'");
    result.reserve(s.size() + 8);
    for (QChar ch : s) {
        if (ch.isNull())
            continue;
        // In an E'' literal a backslash starts an escape, so it is doubled; otherwise "C:\new"
        // would come back with a line break in it.
        if (ch == u'\\')
            result += QStringLiteral("\\\\");
        else if (ch == u'\'')
            result += QStringLiteral("''");
        else if (ch == u'\n')
            result += QStringLiteral("\\n");
        else if (ch == u'\r')
            result += QStringLiteral("\\r");
        else if (BreaksScriptLine(ch))
            result += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        else
            result += ch;
    }
    result += u'\'';
    return result;
}

QString SqlStr(const QString& s)
{
    return SqlQuoteStr(s);
}

QString SqlInt(int n)
{
    return QString::number(n);
}

QString SqlIntArrayText(const QList<int>& values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (int value : values)
        texts << QString::number(value);
    // An empty list gives '{}'::int[], still a valid array, where an empty IN list would be a
    // syntax error.
    return QStringLiteral("'{") + texts.join(u',') + QStringLiteral("}'::int[]");
}

QString SqlIntStr(int n)
{
    return SqlInt(n);
}

QString SqlBool(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

QString SqlFloatExact(double x)
{
    // to_chars would write "nan" or "inf" here, which SQL does not read as number literals.
    if (!std::isfinite(x))
        throw Exception(QStringLiteral("Число %1 нельзя записать в SQL").arg(x));
    char buf[32];
    // Without a precision, to_chars gives the shortest text that reads back as the same double: at
    // most 24 characters, so the buffer suffices.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    Q_UNUSED(ec);
    return QString::fromLatin1(buf, end - buf);
}

QString SqlFloatDec(double x, int n)
{
    if (!std::isfinite(x))
        throw Exception(QStringLiteral("Число %1 нельзя записать в SQL").arg(x));
    if (n < 0)
        n = 0;
    // Round the value's 15 significant decimal digits, not its binary form,
    // so 2.675 keeps its visible half and rounds up.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    Q_UNUSED(ec);
    const std::string text(buf, end);
    const std::size_t e = text.find('e');
    // Drops the dot, leaving bare digits with point as the place of the decimal point. 2.675
    // arrives as "2.67500000000000e+00" and gives digits "267500000000000" and point 1.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    int point = std::stoi(text.substr(e + 1)) + 1; // digits before the decimal point
    // For 2.675 and n = 2 keep is 3; the digit after "267" is 5, so the result is 2.68.
    const int keep = point + n;
    // A negative keep means the first digit lies beyond the place that decides rounding, so the
    // value is zero. At keep 0 it can still round up: 0.0005 with n = 3 gives 0.001.
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            // The carry ran through every kept digit, so the number grows by one place: 9.9996
            // with n = 3 becomes "10000" with point 2, and finally 10.
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            } else {
                ++digits[i];
            }
        }
    }
    // Stops at the decimal point, since zeros before it carry the size of the number.
    while (static_cast<int>(digits.size()) > std::max(point, 0) && digits.back() == '0')
        digits.pop_back();
    // Tested before the sign is added, so a small negative that rounds away gives "0" and not
    // "-0".
    if (digits.find_first_not_of('0') == std::string::npos)
        return QStringLiteral("0");
    std::string whole = point <= 0 ? std::string("0") : digits.substr(0, std::min<std::size_t>(point, digits.size()));
    // Beyond 15 digits the rest is filled with zeros: 1e20 has point 21 and gets six more.
    if (point > static_cast<int>(digits.size()))
        whole.append(point - digits.size(), '0');
    std::string result = x < 0 ? "-" + whole : whole;
    // A negative point stands for zeros after the dot: 0.05 has digits "5" and point -1, giving
    // 0.05.
    if (static_cast<int>(digits.size()) > point)
        result += '.' + std::string(std::max(-point, 0), '0') + digits.substr(std::max(point, 0));
    return QString::fromLatin1(result);
}

QString SqlFloat(double x)
{
    // Three decimals are kept, so 1.23456 becomes 1.235; SqlFloatExact is the one that keeps the
    // whole value.
    return SqlFloatDec(x, 3);
}

QString SqlCurr(Currency c)
{
    return c.ToShortString();
}

QString SqlMoney(Currency c)
{
    return SqlCurr(c);
}

QString SqlDateTime(TDateTime d)
{
    if (d.IsZero())
        return QStringLiteral("NULL");
    const QDate date = d.ToQDate();
    const QTime time = d.ToQTime();
    QString text;
    // This is day zero of TDateTime, which a bare time carries, so only the time is written for
    // it.
    if (date != QDate(1899, 12, 30))
        text = QStringLiteral("%1/%2/%3")
                   .arg(date.month(), 2, 10, QLatin1Char('0'))
                   .arg(date.day(), 2, 10, QLatin1Char('0'))
                   .arg(std::abs(date.year()), 4, 10, QLatin1Char('0'));
    if (time.msecsSinceStartOfDay() != 0) {
        if (!text.isEmpty())
            text += u' ';
        text += QStringLiteral("%1:%2:%3.%4")
                    .arg(time.hour(), 2, 10, QLatin1Char('0'))
                    .arg(time.minute(), 2, 10, QLatin1Char('0'))
                    .arg(time.second(), 2, 10, QLatin1Char('0'))
                    .arg(time.msec(), 3, 10, QLatin1Char('0'));
    }
    // The server writes a year before Christ as its number and " BC" (QDate's
    // year -Y is its year Y BC), and reads it so.
    if (date.year() < 0)
        text += QStringLiteral(" BC");
    return u'\'' + text + u'\'';
}

QString SqlDate(TDateTime d)
{
    return SqlDateTime(d);
}

QString SqlBinary(const QVariant& v)
{
    if (VarIsEmptyOrNull(v))
        return QStringLiteral("NULL");
    if (!VarHolds<QByteArray>(v))
        NoLiteral(v);
    return QStringLiteral("'\\x") + QString::fromLatin1(v.toByteArray().toHex()) + QStringLiteral("'::bytea");
}

QString SqlValue(const QVariant& v)
{
    if (VarIsEmptyOrNull(v))
        return QStringLiteral("NULL");
    if (VarIsSignedInteger(v))
        return QString::number(v.toLongLong());
    // Kept apart from the signed case because toLongLong cannot hold the upper half of the
    // unsigned 64-bit range.
    if (VarIsUnsignedInteger(v))
        return QString::number(v.toULongLong());
    switch (v.metaType().id()) {
    case QMetaType::Float:
    case QMetaType::Double:
        return SqlFloat(v.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return SqlDateTime(VarToDateTime(v));
    case QMetaType::QString:
        return SqlQuoteStr(v.toString());
    case QMetaType::Bool:
        return SqlBool(v.toBool());
    case QMetaType::QByteArray:
        return SqlBinary(v);
    default:
        break;
    }
    // Custom types get their metatype ids at run time, so they cannot be case labels above.
    if (VarHolds<Currency>(v))
        return SqlFloat(VarToNumber(v));
    if (VarHolds<TDateTime>(v))
        return SqlDateTime(VarToDateTime(v));
    NoLiteral(v);
}

QString SqlValueOrNull(const QVariant& v)
{
    // Compares the finished literal, so a string of NULs alone, which quoting empties, becomes
    // NULL too.
    const QString text = SqlValue(v);
    return text == QStringLiteral("''") ? QStringLiteral("NULL") : text;
}

QString SqlValueList(const QVariantList& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const QVariant& v : values)
        parts.append(SqlValue(v));
    return parts.join(u',');
}

// The caller's kind decides the form, not the type held: an invalid variant gives '' under kind 4,
// where SqlValue gives NULL. An unknown kind gives empty text rather than an exception, so the
// caller has to check for it.
QString VarToSqlByKind(const QVariant& v, int kind)
{
    switch (kind) {
    case 1:
        return QString::number(IntegerOf(v));
    case 2:
        return SqlFloat(VarToNumber(v));
    case 3:
        return SqlDateTime(VarToDateTime(v));
    case 4:
        return SqlQuoteStr(VarHolds<Currency>(v) ? SqlCurr(v.value<Currency>()) : v.toString());
    case 5:
        return QStringLiteral("NULL");
    case 6:
        return SqlInt(VarToNumber(v) != 0 ? 1 : 0);
    default:
        return QString();
    }
}

// The answer is 0 for every exception; what the caller learns is in msg.
int GetExceptionError(const std::exception& e, QString& msg)
{
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        msg = ex->Message();
    else
        msg = QString::fromUtf8(e.what());
    return 0;
}
