/*
 * Lets the user bound a date column by days chosen by name and builds the SQL condition from them.
 * A bound holds just an index: ParseValue turns a name into it, FormatValue turns it back, and the
 * state text is the same number. The index becomes a real day through RelativeDate when
 * GetCondition runs, so the result follows the current date. The switch in RelativeDate and the
 * name list must therefore keep one order.
 */
#include "libmain/filter/fltdatelist.h"

#include "libmain/filter/fltdate.h"
#include "libmain/util/dates.h"

TDateTime RelativeDate(int index)
{
    const TDateTime today = Today();
    switch (index) {
    case 0:
        return FirstDayOfMonth(today);
    case 1:
        return LastDayOfMonth(today);
    case 2:
        return FirstDayOfPrevMonth(today);
    case 3:
        return LastDayOfPrevMonth(today);
    case 4:
        // One day past the month's end is the first of the next month, so December needs no
        // special case: 31.12 + 1 gives 01.01.
        return LastDayOfMonth(today) + 1;
    case 5:
        return LastDayOfMonth(LastDayOfMonth(today) + 1);
    case 6:
        return FirstDayOfYear(today);
    case 7:
        return LastDayOfYear(today);
    case 8:
        return today;
    default:
        return TDateTime();
    }
}

const QStringList& RelativeDateNames()
{
    static const QStringList names = {
        QStringLiteral("Первый день месяца"),
        QStringLiteral("Последний день месяца"),
        QStringLiteral("Первый день предыдущего месяца"),
        QStringLiteral("Последний день предыдущего месяца"),
        QStringLiteral("Первый день следующего месяца"),
        QStringLiteral("Последний день следующего месяца"),
        QStringLiteral("Начало года"),
        QStringLiteral("Окончание года"),
        QStringLiteral("Текущая дата"),
    };
    return names;
}

TFltCustomDateList::TFltCustomDateList(QObject* owner) : TFltNumeric(owner)
{
    kind_ = fkDateList;
    // The list is fixed: the field's own setter ignores any other.
    TFltField::SetChoiceList(RelativeDateNames());
    // 0 is a real choice, the first day of the month, so an empty bound has to be stored as -1.
    SetBoundValue(0, -1);
    SetBoundValue(1, -1);
}

QString TFltCustomDateList::FormatValue(int index) const
{
    // QStringList::value answers an empty string for -1, where operator[] would need a valid
    // index.
    return RelativeDateNames().value(IndexValue(index));
}

void TFltCustomDateList::ParseValue(const QString& text, QVariant& value) const
{
    const QString name = text.trimmed();
    const QStringList& names = RelativeDateNames();
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            value = i;
            return;
        }
    }
    value = -1;
}

bool TFltCustomDateList::HasPickList(int row) const
{
    return row > 0 || IsSimple();
}

bool TFltCustomDateList::IsValidChar(int row, QChar ch) const
{
    Q_UNUSED(row);
    Q_UNUSED(ch);
    return true;
}

QString TFltCustomDateList::GetCondition()
{
    const bool lowerOn = GetByIndex(0);
    const bool upperOn = GetByIndex(1);
    if (!lowerOn && !upperOn)
        return QString();
    const QString e = GetQualifiedName();
    const TDateTime lower = DateValue(0);
    const TDateTime upper = DateValue(1);
    const auto bound = [&](int row) { return DateBoundSql(e, row, lower, upper, IncBounds, WithTime); };
    QString part;
    // Indexes are compared, not days: on 1 January the first day of the month and of the year
    // coincide, yet 0 and 6 still give the two-sided form.
    if (IsSimple() || (lowerOn && upperOn && IndexValue(0) == IndexValue(1))) {
        part = bound(0);
    } else {
        if (lowerOn)
            part = bound(1);
        if (lowerOn && upperOn)
            part += QStringLiteral(" AND ");
        if (upperOn)
            part += bound(2);
    }
    return u'(' + part + u')';
}

QString TFltCustomDateList::ValueKey(int index) const
{
    return index == 0 ? QStringLiteral("MinValue") : QStringLiteral("MaxValue");
}

QString TFltCustomDateList::StateValueText(int index) const
{
    return QString::number(IndexValue(index));
}

QVariant TFltCustomDateList::StateTextValue(const QString& text) const
{
    return StateStrToInt(text);
}

TFltDateList::TFltDateList(QObject* owner) : TFltCustomDateList(owner)
{}

TFltDateListSimple::TFltDateListSimple(QObject* owner) : TFltCustomDateList(owner)
{
    SetSimple(true);
}
