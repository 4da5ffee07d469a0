/*
 * Converts text to an integer strictly, and joins integers into comma-separated text, empty for an
 * empty list.
 */
#include "libmain/containers/intconv.h"

#include "platform/exception.h"

#include <QStringList>

int StrToIntStrict(const QString& S)
{
    bool ok = false;
    // ok also turns false for empty text and for values beyond 32 bits, such as 2147483648.
    const int value = S.toInt(&ok, 10);
    // toInt tolerates surrounding blanks; the strict conversion does not.
    if (!ok || S.trimmed().size() != S.size())
        throw Exception("'" + S + "' не является целым числом");
    return value;
}

QString IntsToCommaText(const QList<int>& Values)
{
    QStringList parts;
    parts.reserve(Values.size());
    for (int v : Values)
        parts << QString::number(v);
    return parts.join(',');
}
