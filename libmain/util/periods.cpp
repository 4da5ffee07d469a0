/*
 * Converts between TDateTime values, typed date text and Russian wording. The date formatters
 * first ask IsGiven and return an empty or fill-in text for a missing date; otherwise they combine
 * QDate parts with names from fixed tables. Both parsers pass through ReadNumber, WindowYear and
 * ValidDate, so they share the same limits and report failure as a default TDateTime. PeriodToStr
 * moves from dates to months to years as far as the range allows. Today() is read only for a year
 * left out or a form left blank.
 */
#include "libmain/util/periods.h"

#include "libmain/util/dates.h"

#include <QDate>
#include <QStringList>
#include <cmath>

namespace {

QString NameFrom(const char16_t* const* names, int count, int index)
{
    // Names are numbered from 1 but stored from 0. count must match the array length, as it is the
    // only bound on the read.
    if (index < 1 || index > count)
        return QString();
    return QString::fromUtf16(names[index - 1]);
}

bool IsGiven(TDateTime d)
{
    // A bare time of day such as 0.75 truncates to 0 and so counts as no date.
    return std::trunc(d.Value()) != 0;
}

QDate QDateOf(TDateTime d)
{
    return d.ToQDate();
}

// Digits only, at least one; the value in n.
bool ReadNumber(const QString& s, int& n)
{
    // Nine digits at most keep toInt within range, since 999999999 fits an int. On failure n is
    // left untouched.
    if (s.isEmpty() || s.size() > 9)
        return false;
    // The digit check is needed because toInt alone would accept a sign.
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    n = s.toInt();
    return true;
}

// The century window of two-digit years (see StrToDateMDY).
int WindowYear(int year, qsizetype digits)
{
    // The typed length decides, not the value: "50" becomes 1950, while "0050" stays year 50.
    if (digits > 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

TDateTime ValidDate(int year, int month, int day)
{
    QDate q(year, month, day);
    // QDate rejects days such as 31 April; the year bounds are separate because QDate itself also
    // accepts years outside 1 to 9999.
    if (year < 1 || year > 9999 || !q.isValid())
        return TDateTime();
    return TDateTime::FromQDate(q);
}

QString LowerMonth(int month)
{
    // Used after "за", "на" and "по", which take the accusative; for month names it equals the
    // nominative that MonthName gives. After "с" the genitive MonthNameGen is needed.
    return MonthName(month).toLower();
}

QString YearStr(int year)
{
    return QString::number(year);
}

} // namespace

QString MonthName(int month)
{
    static const char16_t* const names[] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                            u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    return NameFrom(names, 12, month);
}

QString MonthNameGen(int month)
{
    static const char16_t* const names[] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                            u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
    return NameFrom(names, 12, month);
}

QString MonthShortName(int month)
{
    // Some months are cut and end in a point, others are written in full, so these cannot be
    // derived from MonthName.
    static const char16_t* const names[] = {u"Янв.", u"Фев.", u"Март",  u"Апр.", u"Май",   u"Июнь",
                                            u"Июль", u"Авг.", u"Сент.", u"Окт.", u"Нояб.", u"Дек."};
    return NameFrom(names, 12, month);
}

QString WeekDayName(int day)
{
    static const char16_t* const names[] = {u"Понедельник", u"Вторник", u"Среда",      u"Четверг",
                                            u"Пятница",     u"Суббота", u"Воскресенье"};
    return NameFrom(names, 7, day);
}

QString WeekDayShortName(int day)
{
    static const char16_t* const names[] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};
    return NameFrom(names, 7, day);
}

QString DayTwoDigits(int day)
{
    if (day < 1 || day > 31)
        return QString();
    return QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
}

QString DateToStrDMY(TDateTime d)
{
    if (!IsGiven(d))
        return QString();
    return QDateOf(d).toString(QStringLiteral("dd.MM.yyyy"));
}

TDateTime StrToDateDMY(const QString& text)
{
    // An empty text yields one empty part and fails the count check. A closing point, as in
    // "05.03.", yields an empty third part, which ReadNumber refuses.
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() < 2 || parts.size() > 3)
        return TDateTime();
    int day = 0;
    int month = 0;
    int year = 0;
    if (!ReadNumber(parts[0].trimmed(), day) || !ReadNumber(parts[1].trimmed(), month))
        return TDateTime();
    if (parts.size() == 3) {
        const QString y = parts[2].trimmed();
        if (!ReadNumber(y, year))
            return TDateTime();
        year = WindowYear(year, y.size());
    } else {
        // With the current year assumed, "29.02" is accepted only in a leap year.
        year = QDateOf(Today()).year();
    }
    return ValidDate(year, month, day);
}

TDateTime StrToDateMDY(const QString& text)
{
    int month = 0;
    int day = 0;
    int year = 0;
    // Columns are fixed and the text is not trimmed: "03/05/24" yields "24" and goes through the
    // century window, while "03/05/24 10:00" yields "24 1" and is rejected.
    const QString y = text.mid(6, 4);
    if (!ReadNumber(text.mid(0, 2), month) || !ReadNumber(text.mid(3, 2), day) || !ReadNumber(y, year))
        return TDateTime();
    // A year typed as "00" passes because it means 2000; "0000" does not.
    if (month == 0 || day == 0 || (year == 0 && y.size() > 2))
        return TDateTime();
    return ValidDate(WindowYear(year, y.size()), month, day);
}

QString MonthYearStr(TDateTime d)
{
    if (!IsGiven(d))
        return QString();
    const QDate q = QDateOf(d);
    return MonthName(q.month()) + u' ' + YearStr(q.year());
}

QString DateToLongStr(TDateTime d)
{
    if (!IsGiven(d))
        return QString();
    const QDate q = QDateOf(d);
    return DayTwoDigits(q.day()) + u' ' + MonthNameGen(q.month()) + u' ' + YearStr(q.year()) + QStringLiteral("г.");
}

QString DateToQuotedStr(TDateTime d)
{
    if (!IsGiven(d))
        return QString();
    const QDate q = QDateOf(d);
    return u'"' + DayTwoDigits(q.day()) + QStringLiteral("\" ") + MonthNameGen(q.month()) + u' ' + YearStr(q.year())
           + QStringLiteral("г.");
}

QString DateToQuotedStrOr(const QString& yearText, TDateTime d)
{
    if (!IsGiven(d))
        return u'"' + QString(4, u' ') + u'"' + QString(18, u' ') + yearText + QStringLiteral("г.");
    return DateToQuotedStr(d);
}

QString DateToDocStr(TDateTime d)
{
    if (!IsGiven(d)) {
        // The first two digits of the current year are printed in advance, leaving a gap for the
        // rest.
        const QString century = YearStr(QDateOf(Today()).year()).left(2);
        return QStringLiteral("«    »") + QString(12, u' ') + century + QString(4, u' ') + QStringLiteral("г.");
    }
    const QDate q = QDateOf(d);
    return QStringLiteral("« %1 » %2 %3 г.").arg(DayTwoDigits(q.day()), MonthNameGen(q.month()), YearStr(q.year()));
}

QString PeriodToStr(bool monthsOnly, TDateTime dateFrom, TDateTime dateTo)
{
    const bool hasFrom = IsGiven(dateFrom);
    const bool hasTo = IsGiven(dateTo);
    if (!hasFrom && !hasTo)
        return QString();
    // Either of these may come from a missing date; it is not used until the branches below have
    // ruled that case out.
    const QDate from = QDateOf(dateFrom);
    const QDate to = QDateOf(dateTo);
    if (!hasFrom) {
        if (monthsOnly)
            return QStringLiteral("на ") + LowerMonth(to.month()) + u' ' + YearStr(to.year()) + QStringLiteral(" г.");
        return QStringLiteral("на ") + DateToStrDMY(dateTo);
    }
    if (!hasTo) {
        if (monthsOnly)
            return QStringLiteral("с ") + MonthNameGen(from.month()) + u' ' + YearStr(from.year())
                   + QStringLiteral(" г.");
        return QStringLiteral("с ") + DateToStrDMY(dateFrom);
    }
    if (!monthsOnly) {
        // Without this check a single day would be written as a range from that date to itself.
        if (from == to)
            return QStringLiteral("за ") + DateToStrDMY(dateFrom);
        // Only a range from the first day of a month to the last day of a month goes on to the
        // month wording: 01.02.2024 to 29.02.2024 becomes "за февраль 2024 г.", but ending on
        // 28.02.2024 it keeps its dates.
        if (from.day() != 1 || to.day() != to.daysInMonth())
            return QStringLiteral("с ") + DateToStrDMY(dateFrom) + QStringLiteral(" по ") + DateToStrDMY(dateTo);
    }
    // From here days no longer matter: either monthsOnly ignores them or the range is made of
    // whole months.
    if (from.year() == to.year()) {
        const QString year = YearStr(to.year());
        if (from.month() == 1 && to.month() == 12)
            return QStringLiteral("за ") + year + QStringLiteral(" г.");
        if (from.month() == to.month())
            return QStringLiteral("за ") + LowerMonth(to.month()) + u' ' + year + QStringLiteral(" г.");
        return QStringLiteral("с ") + MonthNameGen(from.month()) + QStringLiteral(" по ") + LowerMonth(to.month())
               + u' ' + year + QStringLiteral(" г.");
    }
    // Whole years drop their months: January 2022 to December 2024 reads "с 2022 г. по 2024 г.".
    if (from.month() == 1 && to.month() == 12)
        return QStringLiteral("с ") + YearStr(from.year()) + QStringLiteral(" г. по ") + YearStr(to.year())
               + QStringLiteral(" г.");
    return QStringLiteral("с ") + MonthNameGen(from.month()) + u' ' + YearStr(from.year()) + QStringLiteral(" г. по ")
           + LowerMonth(to.month()) + u' ' + YearStr(to.year()) + QStringLiteral(" г.");
}
