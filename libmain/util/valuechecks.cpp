/*
 * Checks typed values one kind at a time: each check clears msg, tests or converts the value and
 * refuses by filling msg and returning false. CheckMaskValue builds on CheckStrValue, while the
 * number and date checks lean on shared parsers. Several checks write the normalised text or the
 * converted value back to the caller, in some cases even when they refuse.
 */
#include "libmain/util/valuechecks.h"

#include "libmain/util/numbers.h"
#include "libmain/util/periods.h"
#include "libmain/util/strutils.h"
#include "platform/exception.h"

namespace {

const QString kInvalidValue = QStringLiteral("Недопустимое значение!");
const QString kRequiredValue = QStringLiteral("Обязательное значение");

// The result is false in every case, so a check can refuse in one expression; behind || it runs
// only when the value was not accepted before.
bool RefuseWith(QString& msg, const QString& text)
{
    msg = text;
    return false;
}

// The text of a date editor's mask with nothing typed, or the zero date.
bool IsNoDateText(const QString& text)
{
    // Without its blanks an untouched mask such as "  .  .  " shrinks to "..".
    QString t = text;
    t.remove(u' ');
    return t.isEmpty() || t == u".." || t == u"00.00.00" || t == u"00.00.0000";
}

} // namespace

bool CheckStrValue(QString& s, QString& msg, bool required, int maxLen)
{
    msg.clear();
    s = TrimBlanks(s);
    if (s.isEmpty())
        return !required || RefuseWith(msg, QStringLiteral("Обязательный ввод!"));
    if (maxLen > 0 && s.size() > maxLen)
        return RefuseWith(msg, QStringLiteral("Длина строки больше ") + QString::number(maxLen));
    return true;
}

bool CheckMaskValue(QString& s, QString& msg, bool allowTrailingStar, int maxLen, bool required)
{
    if (!CheckStrValue(s, msg, required, 0))
        return false;
    if (s.isEmpty())
        return true;
    // The star counts towards the length: "AB*" needs a maxLen of at least 3.
    if (maxLen > 0 && s.size() > maxLen)
        return RefuseWith(msg, QStringLiteral("Длина строки больше ") + QString::number(maxLen));
    const qsizetype star = s.indexOf(u'*');
    if (star < 0)
        return true;
    if (!allowTrailingStar)
        return RefuseWith(msg, QStringLiteral("Недопустимая звездочка"));
    // The first star decides. In "AB**" it is at 2 and the last position is 3, so the middle is
    // blamed; "**" blames the beginning, and a lone "*" passes.
    if (s.size() > 1 && star != s.size() - 1) {
        return RefuseWith(msg, star == 0 ? QStringLiteral("Недопустимая звездочка в начале строки")
                                         : QStringLiteral("Недопустимая звездочка в середине строки"));
    }
    return true;
}

bool CheckFloatValue(QString& s, double& x, QString& msg, int decimals, bool required)
{
    msg.clear();
    double value = 0;
    try {
        value = ParseAmount(s);
    } catch (const Exception&) {
        return RefuseWith(msg, kInvalidValue);
    }
    const QChar sep = SystemNumberFormat().decimalSeparator;
    QString shown = FloatToStrDot(value, decimals, false);
    if (shown.isEmpty())
        return RefuseWith(msg, kInvalidValue);
    shown.replace(u'.', sep);
    // x is read back from the rounded text so that both agree: 12.346 with 2 decimals gives
    // "12,35" and 12.35.
    x = StrToFloatSep(shown, sep);
    s = shown;
    // The test sees the rounded number, so 0.004 with 2 decimals is refused as 0, after s and x
    // have been rewritten.
    if (required && x == 0)
        return RefuseWith(msg, kRequiredValue);
    return true;
}

QString RemoveNumberBlanks(const QString& text)
{
    QString t = text;
    return t.remove(u' ').remove(SystemNumberFormat().thousandSeparator).remove(QChar(0x00A0));
}

bool CheckIntValue(const QString& text, int& n, QString& msg, bool required)
{
    msg.clear();
    n = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        // toInt tolerates blanks around the digits; the text here has none
        // left, and anything it still holds must make the number fail.
        if (!ok || text != text.trimmed())
            return RefuseWith(msg, kInvalidValue);
        n = value;
    }
    if (required && n == 0)
        return RefuseWith(msg, kRequiredValue);
    return true;
}

bool CheckDateValue(const QString& text, TDateTime& d, QString& msg, bool required)
{
    msg.clear();
    if (!IsNoDateText(text)) {
        // d is assigned before the test, so a refused text leaves the zero date in it.
        d = StrToDateDMY(text);
        return !d.IsZero() || RefuseWith(msg, QStringLiteral("Неправильная дата!"));
    }
    d = TDateTime();
    return !required || RefuseWith(msg, kRequiredValue);
}

bool CheckDateRequiredValue(TDateTime d, bool required, QString& msg)
{
    msg.clear();
    return !required || !d.IsZero() || RefuseWith(msg, QStringLiteral("Обязательная дата!"));
}

bool CheckDateRangeValue(TDateTime from, TDateTime to, QString& msg)
{
    msg.clear();
    // Equal dates pass, as a period of one day.
    if (from.IsZero() || to.IsZero() || from <= to)
        return true;
    return RefuseWith(msg, QStringLiteral("Начальная дата больше конечной!"));
}
