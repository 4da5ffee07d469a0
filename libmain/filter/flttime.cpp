/*
 * Filters a column by time of day, using the two bounds of the numeric range field to hold times
 * as fractions of a day. GetCondition looks at which bounds are on and how they compare, then has
 * GetTimeBoundSql write the matching form. The column is cut to whole seconds there, in one place
 * for all the forms.
 */
#include "libmain/filter/flttime.h"

#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

namespace {

const QString kMask = QStringLiteral("90:00;1; ");
const QString kMaskSeconds = QStringLiteral("90:00:00;1; ");

} // namespace

TCustomFltTime::TCustomFltTime(QObject* owner) : TFltNumeric(owner)
{
    kind_ = fkTime;
    EditMask = kMask;
    SetBoundValue(0, 0.0);
    SetBoundValue(1, TDateTime::FromTime(23, 59).Value());
}

void TCustomFltTime::SetWithSeconds(bool on)
{
    withSeconds_ = on;
    // Only the two standard masks are swapped for each other; a mask assigned from outside stays
    // as it is.
    if (on && EditMask == kMask)
        EditMask = kMaskSeconds;
    else if (!on && EditMask == kMaskSeconds)
        EditMask = kMask;
}

TDateTime TCustomFltTime::TimeValue(int index) const
{
    // An invalid bound converts to 0.0 and so reads as midnight, which is why FormatValue tests
    // validity before it comes here.
    return TDateTime(BoundValue(index).toDouble());
}

void TCustomFltTime::SetTimeValue(int index, TDateTime value)
{
    if (value.IsZero())
        SetByIndex(index, false);
    SetBoundValue(index, value.Value());
}

QString TCustomFltTime::FormatValue(int index) const
{
    if (!BoundValue(index).isValid())
        return QString();
    return TimeValue(index).ToQTime().toString(withSeconds_ ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

void TCustomFltTime::ParseValue(const QString& text, QVariant& value) const
{
    const QString t = text.trimmed();
    // The longer form is tried first: "8:30" fails it and is read by the second. When both fail,
    // the value is left invalid and FormatValue shows it as empty.
    QTime time = QTime::fromString(t, u"H:mm:ss");
    if (!time.isValid())
        time = QTime::fromString(t, u"H:mm");
    if (!time.isValid()) {
        ShowError(QStringLiteral("Неверное время!"));
        value = QVariant();
        return;
    }
    value = TDateTime::FromTime(time.hour(), time.minute(), time.second()).Value();
}

bool TCustomFltTime::IsValidChar(int row, QChar ch) const
{
    if (ch.isDigit() || ch == u':')
        return true;
    // Row 0 shows the whole range as text, so it also takes the blank and the letters of the words
    // "с" and "до".
    return row == 0 && (ch == u' ' || ch == u'д' || ch == u'о' || ch == u'с');
}

QString TCustomFltTime::FormatSqlTime(TDateTime value) const
{
    if (value.IsZero())
        return QStringLiteral("'00:00:00'");
    // The column side is a time, so a date the value may carry is cut off first.
    return SqlDateTime(value.TimePart());
}

QString TCustomFltTime::GetTimeBoundSql(int row)
{
    // The time of day to the second, compared as a time: text would put
    // '08:30:00' before the literal '08:30:00.000' and lose the row at the
    // lower bound.
    const QString t = QStringLiteral("CAST(date_trunc('second', CAST(%1 AS time)) AS time)").arg(GetQualifiedName());
    const QString lowerOp = IncBounds ? QStringLiteral(">=") : QStringLiteral(">");
    const QString upperOp = IncBounds ? QStringLiteral("<=") : QStringLiteral("<");
    const QString lower = FormatSqlTime(TimeValue(0));
    const QString upper = FormatSqlTime(TimeValue(1));
    switch (row) {
    // An exact time ignores IncBounds, since strict limits around one moment would match nothing.
    case 0:
        return t + QStringLiteral(" = ") + lower;
    case 1:
        return t + lowerOp + lower;
    case 2:
        return t + upperOp + upper;
    default:
        // Across midnight: from the lower bound up to the day's end, or from
        // its start up to the upper bound. The day's own ends belong to the
        // range whatever the bounds do.
        return QStringLiteral("(") + t + lowerOp + lower + QStringLiteral(" OR ") + t + upperOp + upper
               + QStringLiteral(")");
    }
}

QString TCustomFltTime::GetCondition()
{
    const bool lowerOn = GetByIndex(0);
    const bool upperOn = GetByIndex(1);
    if (!lowerOn && !upperOn)
        return QString();
    QString part;
    // Equal bounds mean one moment. A lower bound above the upper one runs across midnight: 22:00
    // to 06:00 is 0.917 against 0.25 and takes the OR form, because no time is both after 22:00
    // and before 06:00. A range such as 08:00 to 17:00 is joined with AND.
    if (lowerOn && upperOn && TimeValue(0) == TimeValue(1)) {
        part = GetTimeBoundSql(0);
    } else if (lowerOn && upperOn && TimeValue(0) > TimeValue(1)) {
        part = GetTimeBoundSql(3);
    } else {
        if (lowerOn)
            part = GetTimeBoundSql(1);
        if (lowerOn && upperOn)
            part += QStringLiteral(" AND ");
        if (upperOn)
            part += GetTimeBoundSql(2);
    }
    return u'(' + part + u')';
}

QString TCustomFltTime::BoundTitle(int row) const
{
    return row == 1 ? QStringLiteral("Мин.время ") : QStringLiteral("Макс.время");
}

void TCustomFltTime::RangeWords(bool inverted, QString& lower, QString& upper) const
{
    lower = inverted ? QStringLiteral("до ") : QStringLiteral("с ");
    // The inverted joiner keeps the Latin "c" the system has always shown.
    upper = inverted ? QStringLiteral(" и c ") : QStringLiteral(" до ");
}

QString TCustomFltTime::StateValueText(int index) const
{
    return StateTimeToStr(TimeValue(index));
}

QVariant TCustomFltTime::StateTextValue(const QString& text) const
{
    // Reads back what StateValueText writes, so the two must keep to the same format.
    return StateStrToTime(text).Value();
}

TFltTime::TFltTime(QObject* owner) : TCustomFltTime(owner)
{}

TFltTimeSimple::TFltTimeSimple(QObject* owner) : TCustomFltTime(owner)
{
    SetSimple(true);
    SetBoundValue(0, 0.0);
}
