/*
 * Implements date and month filters over two bounds, index 0 the lower and index 1 the upper,
 * stored as numeric day values. GetCondition decides which bounds apply and asks GetBoundSql for
 * row 0 (a single day or the whole period), 1 (lower) or 2 (upper); the period fields replace that
 * step with month arithmetic. Dates come in as typed text or from a calendar shared by all fields.
 * A zero date stands for no date throughout.
 */
#include "libmain/filter/fltdate.h"

#include "libmain/settings/programsettings.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

namespace {

// The function-local static is built on the first call, so a calendar can be installed at any
// time, even during static initialisation.
TFltCalendar& Calendar()
{
    static TFltCalendar calendar;
    return calendar;
}

// The month can arrive as 13 when GetBoundSql steps on from December, so MakeDate has to carry it
// into January of the next year.
QString MonthStart(int year, int month)
{
    return SqlDateTime(MakeDate(year, month, 1));
}

} // namespace

// Hands back the calendar used so far, so a caller can put it back later. An empty function makes
// the edit button do nothing.
TFltCalendar SetFltCalendar(TFltCalendar calendar)
{
    TFltCalendar previous = std::move(Calendar());
    Calendar() = std::move(calendar);
    return previous;
}

QString DateBoundSql(const QString& column, int row, TDateTime lower, TDateTime upper, bool incBounds, bool withTime)
{
    // A column with a time part is compared with midnights, as equality would miss every later
    // hour. The day 10.03 becomes >= 10.03 AND < 11.03; an excluded lower bound of 10.03 becomes
    // >= 11.03, and an included upper one < 11.03. Row 0 uses neither upper nor incBounds.
    if (withTime) {
        switch (row) {
        case 0:
            return column + QStringLiteral(">=") + SqlDateTime(lower) + QStringLiteral(" AND ") + column
                   + QStringLiteral("<") + SqlDateTime(lower + 1);
        case 1:
            return column + QStringLiteral(">=") + SqlDateTime(incBounds ? lower : lower + 1);
        default:
            return column + QStringLiteral("<") + SqlDateTime(incBounds ? upper + 1 : upper);
        }
    }
    switch (row) {
    case 0:
        // A relative date that names no day stands for no date: NULL.
        if (lower.IsZero())
            return column + QStringLiteral(" IS NULL");
        return column + u'=' + SqlDateTime(lower);
    case 1:
        return u'(' + column + (incBounds ? QStringLiteral(">=") : QStringLiteral(">")) + SqlDateTime(lower) + u')';
    default:
        return u'(' + column + (incBounds ? QStringLiteral("<=") : QStringLiteral("<")) + SqlDateTime(upper) + u')';
    }
}

TCustomFltDate::TCustomFltDate(QObject* owner) : TFltNumeric(owner), synchroDates_(GlbOptions().VarFltSynchroDates)
{
    kind_ = fkDate;
    EditMask = QStringLiteral("99/99/9999;1; ");
    const TDateTime today = Today();
    SetBoundValue(0, FirstDayOfMonth(today).Value());
    SetBoundValue(1, LastDayOfMonth(today).Value());
}

TDateTime TCustomFltDate::DateValue(int index) const
{
    return TDateTime(BoundValue(index).toDouble());
}

void TCustomFltDate::SetDateValue(int index, TDateTime value)
{
    // A zero date switches its bound off, but a real date does not switch it on; callers do that
    // themselves.
    if (value.IsZero())
        SetByIndex(index, false);
    SetBoundValue(index, value.Value());
}

QString TCustomFltDate::FormatValue(int index) const
{
    return DateToStrDMY(DateValue(index));
}

void TCustomFltDate::ParseValue(const QString& text, QVariant& value) const
{
    // A zero result means that the text is no date. The user gets a message and the value is left
    // empty.
    const TDateTime date = StrToDateDMY(text.trimmed());
    if (date.IsZero()) {
        ShowError(QStringLiteral("Неверная дата"));
        value = QVariant();
        return;
    }
    value = date.Value();
}

// Row 0 of a range covers both bounds, so there is no single date to pick; in a simple field it
// holds the only one.
bool TCustomFltDate::HasEditButton(int row) const
{
    return row > 0 || IsSimple();
}

bool TCustomFltDate::IsValidChar(int row, QChar ch) const
{
    if (ch.isDigit() || ch == u'.')
        return true;
    return row == 0 && (ch == u' ' || ch == u'д' || ch == u'о' || ch == u'т');
}

void TCustomFltDate::EditButtonClick(int row, const QPoint& screenPoint, const QString& text)
{
    Q_UNUSED(text);
    if (row == 0 && !IsSimple())
        return;
    // A simple field keeps its date at index 0, which the code below reaches as row 1.
    if (row == 0)
        row = 1;
    const TFltCalendar& calendar = Calendar();
    if (!calendar)
        return;
    TDateTime date = DateValue(row - 1);
    // False leaves the field untouched, whereas a returned zero date clears the check of the row.
    if (!calendar(screenPoint, date))
        return;
    if (date.IsZero()) {
        SetChecked(row, false);
        return;
    }
    // Read before the bound is overwritten, because LowerChosen measures the shift from the old
    // lower date to the new one.
    const TDateTime old = DateValue(0);
    SetBoundValue(row - 1, date.Value());
    if (row == 1 && !IsSimple())
        LowerChosen(old);
    SetChecked(row, true);
}

QString TCustomFltDate::GetCondition()
{
    const bool lowerOn = GetByIndex(0);
    const bool upperOn = GetByIndex(1);
    if (!lowerOn && !upperOn)
        return QString();
    QString part;
    // Two equal bounds are treated as one day. For plain dates this also means that IncBounds does
    // not matter there, where two strict comparisons with the same day would select nothing.
    if (IsSimple() || (lowerOn && upperOn && DateValue(0) == DateValue(1))) {
        part = GetBoundSql(0);
    } else {
        if (lowerOn)
            part = GetBoundSql(1);
        if (lowerOn && upperOn)
            part += QStringLiteral(" AND ");
        if (upperOn)
            part += GetBoundSql(2);
    }
    return part.isEmpty() ? QString() : u'(' + part + u')';
}

QString TCustomFltDate::GetBoundSql(int row)
{
    return WithTime ? GetDateTimeBoundSql(row) : GetDateBoundSql(row);
}

QString TCustomFltDate::GetDateBoundSql(int row)
{
    return DateBoundSql(GetQualifiedName(), row, DateValue(0), DateValue(1), IncBounds, false);
}

QString TCustomFltDate::GetDateTimeBoundSql(int row)
{
    return DateBoundSql(GetQualifiedName(), row, DateValue(0), DateValue(1), IncBounds, true);
}

// The trailing blank gives both titles the same length of nine characters.
QString TCustomFltDate::BoundTitle(int row) const
{
    return row == 1 ? QStringLiteral("Мин.дата ") : QStringLiteral("Макс.дата");
}

QString TCustomFltDate::StateValueText(int index) const
{
    return DateToStrDMY(DateValue(index));
}

QVariant TCustomFltDate::StateTextValue(const QString& text) const
{
    return StateStrToDate(text).Value();
}

// Moves the upper date without touching its check. Two months turn 15.01.2024 into 15.03.2024; an
// empty upper date stays empty.
void TCustomFltDate::MoveUpper(int months)
{
    const TDateTime upper = DateValue(1);
    if (months != 0 && !upper.IsZero())
        SetBoundValue(1, IncMonthEx(months, upper).Value());
}

TFltDate::TFltDate(QObject* owner) : TCustomFltDate(owner)
{}

void TFltDate::SetRowText(int row, const QString& text)
{
    // Taken before the base class parses the text. Comparing afterwards shows whether the lower
    // date really changed, so posting the same text again does not shift the upper one.
    const TDateTime old = DateValue(0);
    TCustomFltDate::SetRowText(row, text);
    if (row == 1 && DateValue(0) != old)
        LowerChosen(old);
}

// A bound that is off is passed as a zero date, although its stored value remains.
QString TFltDate::GetPeriodCaption()
{
    return PeriodToStr(false, GetByIndex(0) ? DateValue(0) : TDateTime(), GetByIndex(1) ? DateValue(1) : TDateTime());
}

void TFltDate::LowerChosen(TDateTime old)
{
    const TDateTime lower = DateValue(0);
    // The shift needs a date at both ends, so filling in an empty lower date, or clearing it,
    // leaves the upper one alone.
    if (synchroDates_ && !old.IsZero() && !lower.IsZero())
        MoveUpper(MonthsBetween(old, lower));
}

TFltDateSimple::TFltDateSimple(QObject* owner) : TCustomFltDate(owner)
{
    // Makes the field a single date: GetCondition then asks for row 0 regardless of the upper
    // bound's check.
    SetSimple(true);
    SetBoundValue(0, FirstDayOfMonth(Today()).Value());
}

TFltDateBounds::TFltDateBounds(QObject* owner) : TFltDateSimple(owner)
{
    CanInvert = false;
}

// Selects the rows in force on the chosen day: begun by then and not yet ended. The end is
// exclusive, so for 10.03 a row ending on 10.03 is left out and one ending on 11.03 is in; a NULL
// end means still open. With WithTime a row that begins during the day counts as well.
QString TFltDateBounds::GetCondition()
{
    if (!IsOn())
        return QString();
    const TDateTime day = DateValue(0);
    const QString begin = GetQualifiedName();
    QString text = WithTime ? begin + u'<' + SqlDateTime(day + 1) : begin + QStringLiteral("<=") + SqlDateTime(day);
    if (!EndFieldName.isEmpty()) {
        const QString prefix = GetPrefix();
        const QString end = prefix.isEmpty() ? EndFieldName : prefix + u'.' + EndFieldName;
        text += QStringLiteral(" AND (") + SqlDateTime(day) + u'<' + end + QStringLiteral(" OR ") + end
                + QStringLiteral(" IS NULL)");
    }
    return text;
}

TCustomFltPeriod::TCustomFltPeriod(QObject* owner) : TCustomFltDate(owner)
{
    EditMask = QStringLiteral("99/9999;1; ");
}

QString TCustomFltPeriod::FormatValue(int index) const
{
    const TDateTime d = DateValue(index);
    if (d.IsZero())
        return QString();
    int year = 0;
    int month = 0;
    int day = 0;
    d.Decode(year, month, day);
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
}

void TCustomFltPeriod::ParseValue(const QString& text, QVariant& value) const
{
    // The first of the month is put in front, so "03.2024" is stored as 01.03.2024.
    const TDateTime date = StrToDateDMY(QStringLiteral("01.") + text.trimmed());
    if (date.IsZero()) {
        ShowError(QStringLiteral("Неверный период"));
        value = QVariant();
        return;
    }
    value = date.Value();
}

// Only year and month of the bounds count, and the range runs from one month start up to another,
// which suits columns with or without a time. With IncBounds, 03.2024 to 05.2024 gives >=
// 01.03.2024 and < 01.06.2024; without it >= 01.04.2024 and < 01.05.2024, so just April remains.
QString TCustomFltPeriod::GetBoundSql(int row)
{
    int y1 = 0;
    int m1 = 0;
    int y2 = 0;
    int m2 = 0;
    int day = 0;
    DateValue(0).Decode(y1, m1, day);
    DateValue(1).Decode(y2, m2, day);
    const QString e = GetQualifiedName();
    const QString from = e + QStringLiteral(">=") + MonthStart(y1, m1 + (IncBounds ? 0 : 1));
    const QString to = e + u'<' + MonthStart(y2, m2 + (IncBounds ? 1 : 0));
    switch (row) {
    case 0:
        return u'(' + from + QStringLiteral(" AND ") + to + u')';
    case 1:
        return from;
    default:
        return to;
    }
}

QString TCustomFltPeriod::BoundTitle(int row) const
{
    return row == 1 ? QStringLiteral("Мин.период ") : QStringLiteral("Макс.период");
}

TFltPeriod::TFltPeriod(QObject* owner) : TCustomFltPeriod(owner)
{}

// EditButtonClick calls this with the previous lower date after storing the new one, so
// DateValue(0) is already the new month.
void TFltPeriod::LowerChosen(TDateTime old)
{
    const TDateTime lower = DateValue(0);
    if (synchroDates_ && !old.IsZero() && !lower.IsZero())
        MoveUpper(MonthDiff(old, lower));
}

TFltPeriodSimple::TFltPeriodSimple(QObject* owner) : TCustomFltPeriod(owner)
{
    SetSimple(true);
    SetBoundValue(0, FirstDayOfMonth(Today()).Value());
}
