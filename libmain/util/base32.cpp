/*
 * Writes ints as base-32 text, with a leading minus for negatives, and reads them back, singly or
 * as comma-separated lists. ConvertBase32List splits a list and converts it item by item in either
 * direction; a bad item throws, so no partial list is returned.
 */
#include "libmain/util/base32.h"

#include "libmain/util/strutils.h"
#include "platform/exception.h"

#include <cstdint>

namespace {

const QString kDigits = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUV");

} // namespace

QString IntToBase32(int n)
{
    // The magnitude in 64 bits, so the most negative int has one too.
    std::int64_t magnitude = n < 0 ? -static_cast<std::int64_t>(n) : n;
    QString digits;
    // The body runs at least once, so 0 yields "0". For 1000 the remainders are 8 and then 31,
    // which gives "V8".
    do {
        digits.prepend(kDigits[static_cast<int>(magnitude % 32)]);
        magnitude /= 32;
    } while (magnitude > 0);
    return n < 0 ? u'-' + digits : digits;
}

int Base32ToInt(const QString& text)
{
    const QString s = TrimBlanks(text);
    qsizetype i = 0;
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        ++i;
    }
    // Unsigned, so overflow wraps modulo 2^32 and "-2000000" comes back as the most negative int.
    // Lower-case letters are rejected; an empty text or a lone sign gives 0.
    std::uint32_t value = 0;
    for (; i < s.size(); ++i) {
        const qsizetype digit = kDigits.indexOf(s[i]);
        if (digit < 0)
            throw Exception(text + QStringLiteral(": неверно задано спец.представление."));
        value = value * 32u + static_cast<std::uint32_t>(digit);
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

QString ConvertBase32List(const QString& text, bool fromBase32)
{
    const QString s = TrimBlanks(text);
    if (s.isEmpty())
        return QString();
    QStringList items;
    SplitToStrings(s, items, QStringLiteral(","));
    QString result;
    for (int i = 0; i < items.size(); ++i) {
        const QString& item = items[i];
        QString converted;
        if (fromBase32) {
            converted = QString::number(Base32ToInt(item));
        } else {
            bool ok = false;
            // This also fails for numbers outside the int range.
            const int n = TrimBlanks(item).toInt(&ok);
            if (!ok)
                throw Exception(item + QStringLiteral(": неверно задано целое выражение."));
            converted = IntToBase32(n);
        }
        if (i > 0)
            result += u',';
        result += converted;
    }
    return result;
}

QString IntListToBase32(const QString& text)
{
    return ConvertBase32List(text, false);
}
