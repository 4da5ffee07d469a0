/*
 * Implements two libraries of functions that report templates call by name: a large general one
 * for strings, numbers, dates and SQL literals, and a small one for Russian document texts. Each
 * constructor registers names in a fixed order, and the position of a name comes back to
 * DoFunction as the index that its switch dispatches on. Arguments arrive as expression text, so a
 * case evaluates what it needs through the evaluator, converts it and stores the answer in result.
 * The reusable string and date work sits in namespace frfunc. DATEDIFF and SWAP also write report
 * variables, by running small assignment scripts in the same evaluator.
 */
#include "libmain/print/template/frfunctions.h"

#include "libmain/util/dates.h"
#include "libmain/util/numbers.h"
#include "libmain/util/numwords.h"
#include "libmain/util/periods.h"
#include "platform/codepage.h"
#include "platform/currency.h"
#include "platform/exception.h"

#include <cmath>

namespace {

// The category names are separate objects because the table below stores their addresses; the
// library constructor reads the texts through those pointers when it registers the functions.
const QString kStr = QStringLiteral("Строковые");
const QString kMath = QStringLiteral("Арифметические");
const QString kDate = QStringLiteral("Дата и время");
const QString kOther = QStringLiteral("Прочие");
const QString kSql = QStringLiteral("SQL");

// The order here must match kAddFunctions entry for entry, since DoFunction casts the registered
// position straight to this enum. For example DELETE is the tenth row, gets index 9, and fDelete
// is 9. Inserting a function in only one of the two lists shifts the calls of the functions after
// it to the wrong case.
enum TAddFunc {
    fAbs,
    fChr,
    fCompareStr,
    fCreateDate,
    fCreateNum,
    fCreateStr,
    fDateDiff,
    fDateToStr,
    fDaysPerMonth,
    fDelete,
    fEndPos,
    fExtractWord,
    fFirstDayOfNextMonth,
    fFirstDayOfPrevMonth,
    fIncDate,
    fIncDay,
    fIncMonth,
    fIncTime,
    fIncYear,
    fInsert,
    fIsLeapYear,
    fIsRangeDate,
    fIsRangeNum,
    fIsWordPresent,
    fLastDayOfPrevMonth,
    fLeftCopy,
    fNPos,
    fPadCenter,
    fPadLeft,
    fPadRight,
    fReplaceStr,
    fReplicate,
    fRightCopy,
    fStrToDateDef,
    fStrToFloat,
    fStrToFloatDef,
    fStrToInt,
    fStrToIntDef,
    fSwap,
    fTimeToStr,
    fTrimLeft,
    fTrimRight,
    fValidDate,
    fValidFloat,
    fValidInt,
    fWordCount,
    fWordPosition,
};

// One row of the function table. The category is a pointer and the texts are plain C strings, so
// QString copies are made only at registration.
struct TAddDesc {
    const char* name;
    const QString* category;
    const char* description;
};

// Row order gives the call numbers, see TAddFunc. The texts are read as Latin-1 by the
// constructor, so they must stay plain ASCII here.
const TAddDesc kAddFunctions[] = {
    {"ABS", &kMath, "ABS(<Number>)/Returns the absolute value of the number."},
    {"CHR", &kStr, "CHR(<Code>)/Returns the character of the given code."},
    {"COMPARESTR", &kStr,
     "COMPARESTR(<String1>,<String2>)/Returns the position of the first difference of two strings, 0 when they are "
     "equal."},
    {"CREATEDATE", &kSql, "CREATEDATE(<String>)/Returns the date as an SQL literal, or null."},
    {"CREATENUM", &kSql, "CREATENUM(<String>)/Returns the number as an SQL literal, or null."},
    {"CREATESTR", &kSql, "CREATESTR(<String>)/Returns the string as an SQL literal, or null."},
    {"DATEDIFF", &kDate,
     "DATEDIFF(<Date1>,<Date2>,<var String>)/Assigns the difference of two dates as days;months;years."},
    {"DATETOSTR", &kStr, "DATETOSTR(<Date>)/Returns the date as a string."},
    {"DAYSPERMONTH", &kDate, "DAYSPERMONTH(<Year>,<Month>)/Returns the number of days in the month."},
    {"DELETE", &kStr, "DELETE(<String>,<DelFrom>,<DelCount>)/Deletes characters from the string."},
    {"ENDPOS", &kStr, "ENDPOS(<String>,<SubStr>)/Returns the position of the last occurrence of the substring."},
    {"EXTRACTWORD", &kStr, "EXTRACTWORD(<WordNo>,<String>,<Delimiters>)/Returns the word with the given number."},
    {"FIRSTDAYOFNEXTMONTH", &kDate, "FIRSTDAYOFNEXTMONTH(<Date>)/Returns the first day of the next month."},
    {"FIRSTDAYOFPREVMONTH", &kDate, "FIRSTDAYOFPREVMONTH(<Date>)/Returns the first day of the previous month."},
    {"INCDATE", &kDate, "INCDATE(<Date>,<String>)/Adds days;months;years to the date."},
    {"INCDAY", &kDate, "INCDAY(<Date>,<Number>)/Adds days to the date."},
    {"INCMONTH", &kDate, "INCMONTH(<Date>,<Number>)/Adds months to the date."},
    {"INCTIME", &kDate, "INCTIME(<Time>,<String>)/Adds hours;minutes;seconds;milliseconds to the time."},
    {"INCYEAR", &kDate, "INCYEAR(<Date>,<Number>)/Adds years to the date."},
    {"INSERT", &kStr, "INSERT(<SubStr>,<String>,<InsertFrom>)/Inserts the substring into the string."},
    {"ISLEAPYEAR", &kDate, "ISLEAPYEAR(<Year>)/Returns true for a leap year."},
    {"ISRANGEDATE", &kDate,
     "ISRANGEDATE(<Date1>,<Date2>,<Date3>)/Returns true when Date3 lies between Date1 and Date2."},
    {"ISRANGENUM", &kMath,
     "ISRANGENUM(<Number1>,<Number2>,<Number3>)/Returns true when Number3 lies between Number1 and Number2."},
    {"ISWORDPRESENT", &kStr,
     "ISWORDPRESENT(<Word>,<String>,<Delimiters>)/Returns true when the word is one of the words of the string."},
    {"LASTDAYOFPREVMONTH", &kDate, "LASTDAYOFPREVMONTH(<Date>)/Returns the last day of the previous month."},
    {"LEFTCOPY", &kStr, "LEFTCOPY(<String>,<Count>)/Returns the first characters of the string."},
    {"NPOS", &kStr, "NPOS(<SubStr>,<String>,<SubStrNo>)/Returns the position of the n-th occurrence of the substring."},
    {"PADCENTER", &kStr, "PADCENTER(<String>,<Length>,<Symbol>)/Centres the string in the given length."},
    {"PADLEFT", &kStr, "PADLEFT(<String>,<Length>,<Symbol>)/Pads the string on the left."},
    {"PADRIGHT", &kStr, "PADRIGHT(<String>,<Length>,<Symbol>)/Pads the string on the right."},
    {"REPLACESTR", &kStr,
     "REPLACESTR(<String>,<SubStr1>,<SubStr2>)/Replaces every occurrence of SubStr1 with SubStr2."},
    {"REPLICATE", &kStr, "REPLICATE(<Symbol>,<Length>)/Returns the symbol repeated."},
    {"RIGHTCOPY", &kStr, "RIGHTCOPY(<String>,<Count>)/Returns the last characters of the string."},
    {"STRTODATEDEF", &kDate, "STRTODATEDEF(<String>,<DefDate>)/Converts the string to a date, or returns the default."},
    {"STRTOFLOAT", &kMath, "STRTOFLOAT(<String>)/Converts the string to a number."},
    {"STRTOFLOATDEF", &kMath,
     "STRTOFLOATDEF(<String>,<DefValue>)/Converts the string to a number, or returns the default."},
    {"STRTOINT", &kMath, "STRTOINT(<String>)/Converts the string to an integer."},
    {"STRTOINTDEF", &kMath,
     "STRTOINTDEF(<String>,<DefValue>)/Converts the string to an integer, or returns the default."},
    {"SWAP", &kOther, "SWAP(<var var1>,<var var2>)/Swaps the values of two variables."},
    {"TIMETOSTR", &kStr, "TIMETOSTR(<Time>)/Returns the time as a string."},
    {"TRIMLEFT", &kStr, "TRIMLEFT(<String>)/Removes leading blanks."},
    {"TRIMRIGHT", &kStr, "TRIMRIGHT(<String>)/Removes trailing blanks."},
    {"VALIDDATE", &kDate, "VALIDDATE(<String>)/Returns true when the string is a valid date."},
    {"VALIDFLOAT", &kMath, "VALIDFLOAT(<String>)/Returns true when the string is a valid number."},
    {"VALIDINT", &kMath, "VALIDINT(<String>)/Returns true when the string is a valid integer."},
    {"WORDCOUNT", &kStr, "WORDCOUNT(<String>,<Delimiters>)/Returns the number of words."},
    {"WORDPOSITION", &kStr,
     "WORDPOSITION(<WordNo>,<String>,<Delimiters>)/Returns the position of the word with the given number."},
};

// Control characters count as blank too, because TrimCtl strips character codes up to 32. A text
// holding only tabs or line breaks therefore becomes an SQL null in the callers.
bool IsBlank(const QString& s)
{
    return frfunc::TrimCtl(s).isEmpty();
}

// The parts of "a;b;c" as integers; every part is required.
QList<int> IntParts(const QString& text, int count)
{
    // Words skips empty parts, so "1;;2" yields two words and not three; with a count of 3 the
    // missing third one fails below. A zero has to be written out, as in "1;0;2". Parts beyond the
    // count are ignored.
    const QStringList words = frfunc::Words(text, QStringLiteral(";"));
    QList<int> parts;
    for (int i = 0; i < count; ++i) {
        // value() returns an empty string past the end of the list, which toInt rejects, so a
        // missing part and a malformed one raise the same error.
        const QString word = words.value(i);
        bool ok = false;
        const int n = word.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' не является целым числом").arg(word));
        parts.append(n);
    }
    return parts;
}

// Reports failure through the return value instead of an exception, so the VALID and DEF functions
// can share it with STRTOINT. Blanks around the number are accepted, "12.5" is not, and n is 0
// after a failure.
bool ReadsAsInt(const QString& text, qint64& n)
{
    bool ok = false;
    n = text.trimmed().toLongLong(&ok);
    return ok;
}

// Turns the conversion error of StrToFloatSep into false. Only Exception is caught; x keeps the
// caller's value when the conversion throws.
bool ReadsAsFloat(const QString& text, double& x)
{
    try {
        x = StrToFloatSep(text);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

// TDateTime is not a built-in QVariant type, so it has to be wrapped with fromValue before it can
// be stored in a result.
QVariant DateValue(TDateTime d)
{
    return QVariant::fromValue(d);
}

// A day inside the calendar's range; beyond it, the conversion error.
void CheckDateRange(TDateTime d)
{
    // The upper bound is exclusive, so a time of day on the last permitted day still passes.
    // Callers check before Decode, so that only values in range are split into year, month and
    // day.
    if (d.Value() < -693593 || d.Value() >= 2958466)
        throw Exception(QStringLiteral("Дата вне допустимого диапазона"));
}

} // namespace

// ---------------------------------------------------------------------------

namespace frfunc {

// Every character of delimiters separates on its own, and a run of them counts as one break, so no
// empty words arise. For "a, bc" with the delimiters ", " the words are "a" and "bc" at positions
// 1 and 4. Positions count from 1 and are appended, so the caller passes an empty list.
QStringList Words(const QString& text, const QString& delimiters, QList<int>* positions)
{
    QStringList words;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        while (i < n && delimiters.contains(text[i]))
            ++i;
        // Trailing delimiters end the text here; without this check an empty last word would be
        // added.
        if (i >= n)
            break;
        const int start = i;
        while (i < n && !delimiters.contains(text[i]))
            ++i;
        words.append(text.mid(start, i - start));
        if (positions)
            positions->append(start + 1);
    }
    return words;
}

// Moves years and months first, then clamps the day to the new month, and adds the days last. The
// order matters: 31.01.2024 plus 1 day and 1 month becomes 29.02.2024 after the clamp and
// 01.03.2024 after the day. All three amounts may be negative.
TDateTime IncDate(TDateTime d, int days, int months, int years)
{
    CheckDateRange(d);
    int year = 0;
    int month = 0;
    int day = 0;
    d.Decode(year, month, day);
    // Division and remainder both truncate towards zero, so they keep the sign of months and one
    // correction of 12 is enough. January 2024 minus 14 months gives year 2023 and month -1, which
    // the branch below turns into November 2022.
    year += years + months / 12;
    month += months % 12;
    if (month < 1) {
        month += 12;
        --year;
    } else if (month > 12) {
        month -= 12;
        ++year;
    }
    if (year < 1 || year > 9999)
        throw Exception(QStringLiteral("Дата вне допустимого диапазона"));
    day = std::min(day, DaysInMonthOf(year, month));
    // The fraction of the value is the time of day; FromDate builds a bare date, so the fraction
    // is saved and added back.
    const double time = d.Value() - std::trunc(d.Value());
    return TDateTime(TDateTime::FromDate(year, month, day).Value() + days + time);
}

TDateTime IncTime(TDateTime t, int hours, int minutes, int seconds, int msec)
{
    // Whole days are split off the hours by integer division and the rest is summed in
    // milliseconds as a fraction of a day. 30 hours add 1 day and 6 hours.
    double result =
        hours / 24 + t.Value() + ((hours % 24) * 3600000.0 + minutes * 60000.0 + seconds * 1000.0 + msec) / 86400000.0;
    // Going back past zero wraps to the previous day's clock: 06:00 is 0.25, minus 12 hours gives
    // -0.25, and adding 1 gives 0.75, which is 18:00. The day is added once only.
    if (result < 0)
        result += 1;
    return TDateTime(result);
}

QString DateDiffText(TDateTime a, TDateTime b)
{
    // Times of day are dropped first, so 23:00 and 01:00 of the next day are one day apart. The
    // swap below makes the result independent of argument order and keeps the parts from going
    // negative.
    TDateTime e = a.DatePart();
    TDateTime l = b.DatePart();
    if (l < e)
        std::swap(e, l);
    int ey = 0, em = 0, ed = 0, ly = 0, lm = 0, ld = 0;
    e.Decode(ey, em, ed);
    l.Decode(ly, lm, ld);
    int years = ly - ey;
    int months = lm - em;
    if (lm < em) {
        months += 12;
        --years;
    }
    int days = 0;
    if (ld < ed) {
        // Borrows a month with the length of the earlier date's month. From 31.01.2024 to
        // 01.03.2024 the days are 31 + 1 - 31 = 1, and the months drop from 2 to 1, giving
        // "1;1;0".
        days = DaysInMonthOf(ey, em) + ld - ed;
        // With no month left to borrow from, a year is broken up instead. From 20.03.2023 to
        // 10.03.2024 this gives "21;11;0". The year count is at least 1 here, since the dates are
        // ordered.
        if (months == 0) {
            months = 11;
            --years;
        } else {
            --months;
        }
    } else {
        days = ld - ed;
    }
    return QStringLiteral("%1;%2;%3").arg(days).arg(months).arg(years);
}

// Strips every character with a code up to 32, so tabs and line breaks go as well as spaces, while
// a non-breaking space stays.
QString TrimCtlLeft(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i].unicode() <= 32)
        ++i;
    return s.mid(i);
}

QString TrimCtlRight(const QString& s)
{
    int i = s.size();
    while (i > 0 && s[i - 1].unicode() <= 32)
        --i;
    return s.left(i);
}

QString TrimCtl(const QString& s)
{
    return TrimCtlLeft(TrimCtlRight(s));
}

// The text is trimmed before it is measured, and a text already longer than length is returned
// whole, not cut. The symbol is repeated once per missing character, so the result has exactly the
// given length only with a one-character symbol.
QString PadLeft(const QString& s, int length, const QString& symbol)
{
    const QString t = TrimCtl(s);
    return length > t.size() ? symbol.repeated(length - t.size()) + t : t;
}

QString PadRight(const QString& s, int length, const QString& symbol)
{
    const QString t = TrimCtl(s);
    return length > t.size() ? t + symbol.repeated(length - t.size()) : t;
}

QString PadCenter(const QString& s, int length, const QString& symbol)
{
    const int l = int(s.size());
    return PadRight(PadLeft(s, l + (length - l) / 2, symbol), length, symbol);
}

} // namespace frfunc

// ---------------------------------------------------------------------------

TAddFunctionLibrary::TAddFunctionLibrary()
{
    // Registration in table order is what makes the index passed to DoFunction equal to the
    // TAddFunc value.
    for (const auto& f : kAddFunctions)
        AddFunction(QLatin1String(f.name), *f.category, QLatin1String(f.description));
}

// Each case evaluates only the arguments it uses, so a failing argument throws out of the call and
// extra arguments are ignored. The cases keep evaluated arguments in locals where they need them
// more than once, because every use of a helper below evaluates the expression again.
void TAddFunctionLibrary::DoFunction(int index, const QStringList& args, QVariant& result, TFrEvaluator& ev)
{
    result = qint64(0);
    auto arg = [&](int i) -> QVariant {
        // The test is on the unevaluated text: an omitted argument is an error, while the literal
        // '' is two characters long and passes as an empty string.
        if (i >= args.size() || args[i].isEmpty())
            throw Exception(QStringLiteral("Функции %1 не хватает аргументов").arg(List().value(index)));
        return ev.Evaluate(args[i]);
    };
    auto str = [&](int i) { return TFrEvaluator::ToStr(arg(i)); };
    auto num = [&](int i) { return TFrEvaluator::ToFloat(arg(i)); };
    auto integer = [&](int i) { return TFrEvaluator::ToInt(arg(i)); };
    auto date = [&](int i) { return TFrEvaluator::ToDate(arg(i)); };
    // Returns the argument's own text without evaluating it, for parameters that name a variable
    // to be assigned.
    auto rawName = [&](int i) {
        if (i >= args.size() || args[i].isEmpty())
            throw Exception(QStringLiteral("Функции %1 не хватает аргументов").arg(List().value(index)));
        return args[i];
    };

    switch (TAddFunc(index)) {
    case fAbs:
        // The argument goes through ToFloat, so the result is a floating point number even for an
        // integer.
        result = std::fabs(num(0));
        break;
    case fChr: {
        // Only the low byte counts, so 321 gives the same character as 65. The byte is read in
        // code page 1251, which puts codes from 128 up on that page's characters rather than on
        // Unicode's.
        const char byte = char(integer(0) & 0xFF);
        result = FromCp1251(QByteArray(1, byte));
        break;
    }
    case fCompareStr: {
        const QString a = str(0);
        const QString b = str(1);
        const int n = int(std::max(a.size(), b.size()));
        int diff = 0;
        for (int i = 0; i < n; ++i) {
            // Running out of one string counts as a difference, so "ab" and "abc" differ at
            // position 3. The bounds checks must come before the character comparison, as the loop
            // runs to the longer length.
            if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
                diff = i + 1;
                break;
            }
        }
        result = qint64(diff);
        break;
    }
    case fCreateDate: {
        const QString text = str(0);
        TDateTime d;
        // A text that is no date becomes the bare word null, without quotes, so that SQL reads it
        // as a missing value and not as a string.
        if (!TFrEvaluator::TryParseDate(text, d)) {
            result = QStringLiteral("null");
        } else {
            // The FormatDate setting decides how the literal is written; when it is empty, the
            // evaluator's own text form of a date is used.
            const QString formatted = FormatDate.isEmpty() ? TFrEvaluator::ToStr(QVariant::fromValue(d))
                                                           : d.ToQDateTime().toString(FormatDate);
            result = QLatin1Char('\'') + formatted + QLatin1Char('\'');
        }
        break;
    }
    case fCreateNum: {
        QString text = str(0);
        if (IsBlank(text)) {
            result = QStringLiteral("null");
        } else {
            text.replace(SystemNumberFormat().decimalSeparator, QLatin1Char('.'));
            result = text;
        }
        break;
    }
    case fCreateStr: {
        // A quote inside the text is doubled: the literal stays one literal
        // whatever the text holds.
        QString text = str(0);
        result = IsBlank(text)
                     ? QStringLiteral("null")
                     : QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        break;
    }
    case fDateDiff: {
        const QString text = frfunc::DateDiffText(date(0), date(1));
        // The third argument is pasted in as the assignment target, so it must be a variable name.
        // The quoted text holds only digits, semicolons and possibly minus signs, so it needs no
        // doubling of quotes. The function itself returns 0.
        ev.RunScript(rawName(2) + QLatin1String(":='") + text + QLatin1Char('\''));
        result = qint64(0);
        break;
    }
    case fDateToStr:
        result = TFrEvaluator::ShortDateText(date(0));
        break;
    case fDaysPerMonth:
        result = qint64(DaysInMonthOf(int(integer(0)), int(integer(1))));
        break;
    case fDelete: {
        QString s = str(0);
        const qint64 from = integer(1);
        const qint64 count = integer(2);
        // A start outside the string or a count below 1 leaves the text unchanged. The count is
        // cut to what remains before it is narrowed to int: deleting 10 characters from position 5
        // of "abcdef" removes 2 and leaves "abcd".
        if (from >= 1 && from <= s.size() && count > 0)
            s.remove(int(from - 1), int(std::min<qint64>(count, s.size() - from + 1)));
        result = s;
        break;
    }
    case fEndPos: {
        const QString s = str(0);
        const QString sub = str(1);
        // An empty substring is answered with the length of the string, not with a search.
        if (sub.isEmpty())
            result = qint64(s.size());
        else if (sub.size() > s.size())
            result = qint64(0);
        else
            result = qint64(s.lastIndexOf(sub) + 1);
        break;
    }
    case fExtractWord: {
        const qint64 n = integer(0);
        const QStringList words = frfunc::Words(str(1), str(2));
        // Word numbers count from 1; a number outside the list gives an empty string, not an
        // error.
        result = n >= 1 && n <= words.size() ? words[int(n - 1)] : QString();
        break;
    }
    case fFirstDayOfNextMonth: {
        int y = 0, m = 0, d = 0;
        const TDateTime v = date(0);
        CheckDateRange(v);
        v.Decode(y, m, d);
        // The result is built from year, month and day alone, so the time of day of the argument
        // is lost. December has to roll over to January of the next year.
        result = m == 12 ? DateValue(TDateTime::FromDate(y + 1, 1, 1)) : DateValue(TDateTime::FromDate(y, m + 1, 1));
        break;
    }
    case fFirstDayOfPrevMonth:
    case fLastDayOfPrevMonth: {
        int y = 0, m = 0, d = 0;
        const TDateTime v = date(0);
        CheckDateRange(v);
        v.Decode(y, m, d);
        if (m == 1) {
            m = 12;
            --y;
        } else {
            --m;
        }
        // Both functions share the step back by one month and differ only in the day. For
        // 15.03.2024 they give 01.02.2024 and 29.02.2024; the length is taken after the step, so
        // it belongs to the previous month.
        d = TAddFunc(index) == fFirstDayOfPrevMonth ? 1 : DaysInMonthOf(y, m);
        result = DateValue(TDateTime::FromDate(y, m, d));
        break;
    }
    case fIncDate: {
        const TDateTime d = date(0);
        const QList<int> p = IntParts(str(1), 3);
        result = DateValue(frfunc::IncDate(d, p[0], p[1], p[2]));
        break;
    }
    case fIncDay: {
        const TDateTime d = date(0);
        // The value counts days, so a plain addition is enough and the time of day is kept.
        result = DateValue(d + double(integer(1)));
        break;
    }
    case fIncMonth: {
        const TDateTime d = date(0);
        // The day is clamped by IncDate, so one month after 31.01.2024 is 29.02.2024.
        result = DateValue(frfunc::IncDate(d, 0, int(integer(1)), 0));
        break;
    }
    case fIncTime: {
        const TDateTime t = date(0);
        const QList<int> p = IntParts(str(1), 4);
        result = DateValue(frfunc::IncTime(t, p[0], p[1], p[2], p[3]));
        break;
    }
    case fIncYear: {
        const TDateTime d = date(0);
        result = DateValue(frfunc::IncDate(d, 0, 0, int(integer(1))));
        break;
    }
    case fInsert: {
        const QString sub = str(0);
        QString s = str(1);
        // The position is forced into the range 1 to length + 1, where the last value appends.
        // Position 9 in "ab" becomes 3, so the substring lands at the end.
        const qint64 from = std::clamp<qint64>(integer(2), 1, s.size() + 1);
        s.insert(int(from - 1), sub);
        result = s;
        break;
    }
    case fIsLeapYear: {
        const qint64 y = integer(0);
        // Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
        result = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
        break;
    }
    case fIsRangeDate: {
        const double lo = date(0).Value();
        const double hi = date(1).Value();
        const double v = date(2).Value();
        // Both ends belong to the range, and the full values are compared, time of day included. A
        // moment at 14:00 on the closing day lies outside when the upper bound is that day's
        // midnight. Bounds in reverse order match nothing.
        result = lo <= v && v <= hi;
        break;
    }
    case fIsRangeNum: {
        const double lo = num(0);
        const double hi = num(1);
        const double v = num(2);
        result = lo <= v && v <= hi;
        break;
    }
    case fIsWordPresent: {
        const QString word = str(0);
        // The word must equal a whole word of the string, with case respected.
        result = frfunc::Words(str(1), str(2)).contains(word);
        break;
    }
    case fLeftCopy: {
        const QString s = str(0);
        const qint64 n = integer(1);
        // A count beyond the length gives the whole string. The minimum is taken in 64 bits so
        // that the narrowing to int cannot change it.
        result = n < 1 ? QString() : s.left(int(std::min<qint64>(n, s.size())));
        break;
    }
    case fNPos: {
        const QString sub = str(0);
        const QString s = str(1);
        const qint64 n = integer(2);
        qint64 found = 0;
        // An empty substring would match at every position, so it is answered with 0, like an
        // occurrence that does not exist.
        if (n >= 1 && !sub.isEmpty()) {
            qint64 count = 0;
            for (int from = 0;;) {
                const int at = int(s.indexOf(sub, from));
                if (at < 0)
                    break;
                if (++count == n) {
                    found = at + 1;
                    break;
                }
                // The search resumes one character after the last hit and not after its end, so
                // overlapping occurrences count. The second "aa" in "aaaa" is found at position 2.
                from = at + 1;
            }
        }
        result = found;
        break;
    }
    case fPadCenter: {
        const QString s = str(0);
        const int length = int(integer(1));
        result = frfunc::PadCenter(s, length, str(2));
        break;
    }
    case fPadLeft: {
        const QString s = str(0);
        const int length = int(integer(1));
        result = frfunc::PadLeft(s, length, str(2));
        break;
    }
    case fPadRight: {
        const QString s = str(0);
        const int length = int(integer(1));
        result = frfunc::PadRight(s, length, str(2));
        break;
    }
    case fReplaceStr: {
        QString s = str(0);
        const QString a = str(1);
        const QString b = str(2);
        // Qt would insert the replacement around every character if the searched text were empty,
        // so that case returns the string unchanged.
        if (!a.isEmpty())
            s.replace(a, b);
        result = s;
        break;
    }
    case fReplicate: {
        const QString symbol = str(0);
        const qint64 n = integer(1);
        result = n < 1 ? QString() : symbol.repeated(int(n));
        break;
    }
    case fRightCopy: {
        const QString s = str(0);
        const qint64 n = integer(1);
        // A count greater than the length gives an empty string here, while LEFTCOPY returns the
        // whole string in that case.
        result = n < 1 || n > s.size() ? QString() : s.right(int(n));
        break;
    }
    case fStrToDateDef: {
        TDateTime d;
        // The default is evaluated only when the text is no date, so an error in the default
        // expression does not show while the text converts. STRTOFLOATDEF and STRTOINTDEF work the
        // same way.
        if (TFrEvaluator::TryParseDate(str(0), d))
            result = DateValue(d);
        else
            result = DateValue(date(1));
        break;
    }
    case fStrToFloat:
        result = StrToFloatSep(str(0));
        break;
    case fStrToFloatDef: {
        double x = 0;
        result = ReadsAsFloat(str(0), x) ? x : num(1);
        break;
    }
    case fStrToInt: {
        const QString text = str(0);
        qint64 n = 0;
        if (!ReadsAsInt(text, n))
            throw Exception(QStringLiteral("'%1' не является целым числом").arg(text));
        result = n;
        break;
    }
    case fStrToIntDef: {
        qint64 n = 0;
        result = ReadsAsInt(str(0), n) ? n : integer(1);
        break;
    }
    case fSwap: {
        const QString a = rawName(0);
        const QString b = rawName(1);
        // Swaps through a helper report variable, and the order of the three scripts matters: the
        // first value must be saved before it is overwritten. With 1 and 2 the helper takes 1, the
        // first variable becomes 2 and the second becomes 1. The helper stays set afterwards, so a
        // template variable named MTV2FR would be overwritten.
        ev.RunScript(QLatin1String("MTV2FR := ") + a);
        ev.RunScript(a + QLatin1String(" := ") + b);
        ev.RunScript(b + QLatin1String(" := MTV2FR"));
        result = qint64(0);
        break;
    }
    case fTimeToStr:
        result = TFrEvaluator::LongTimeText(date(0));
        break;
    case fTrimLeft:
        result = frfunc::TrimCtlLeft(str(0));
        break;
    case fTrimRight:
        result = frfunc::TrimCtlRight(str(0));
        break;
    case fValidDate: {
        TDateTime d;
        // Only the success flag becomes the result; the parsed date is dropped.
        result = TFrEvaluator::TryParseDate(str(0), d);
        break;
    }
    case fValidFloat: {
        double x = 0;
        result = ReadsAsFloat(str(0), x);
        break;
    }
    case fValidInt: {
        qint64 n = 0;
        result = ReadsAsInt(str(0), n);
        break;
    }
    case fWordCount:
        result = qint64(frfunc::Words(str(0), str(1)).size());
        break;
    case fWordPosition: {
        const qint64 n = integer(0);
        QList<int> positions;
        // The call is made for the positions alone and the words are dropped. A word number
        // outside the list then gives 0, which no real position can be.
        frfunc::Words(str(1), str(2), &positions);
        result = n >= 1 && n <= positions.size() ? qint64(positions[int(n - 1)]) : qint64(0);
        break;
    }
    }
}

// ---------------------------------------------------------------------------

TLwFunctionLibrary::TLwFunctionLibrary()
{
    // The three registrations below must keep the order of cases 0, 1 and 2 in DoFunction.
    const QString category = QStringLiteral("Lw");
    AddFunction(QStringLiteral("MR1"), category,
                QStringLiteral("MR1(<Номер месяца>)/Возвращает месяц в родительном падеже по номеру."));
    AddFunction(QStringLiteral("DatePropWord"), category, QStringLiteral("DatePropWord(<Дата>)/Дата в формате Word."));
    AddFunction(QStringLiteral("SumProp"), category, QStringLiteral("SumProp(<Сумма>)/Возвращает сумму прописью."));
}

void TLwFunctionLibrary::DoFunction(int index, const QStringList& args, QVariant& result, TFrEvaluator& ev)
{
    result = qint64(0);
    // Each function here takes exactly one argument, so it is checked and evaluated once before
    // the switch; later arguments are ignored.
    if (args.isEmpty() || args[0].isEmpty())
        throw Exception(QStringLiteral("Функции %1 не хватает аргументов").arg(List().value(index)));
    const QVariant value = ev.Evaluate(args[0]);
    switch (index) {
    case 0:
        result = MonthNameGen(int(TFrEvaluator::ToInt(value)));
        break;
    case 1:
        result = DateToDocStr(TFrEvaluator::ToDate(value));
        break;
    case 2:
        // The amount is rounded to a Currency value first, so the words are formed from that and
        // not from the floating point number.
        result = SumInWords(Currency::FromDoubleRounded(TFrEvaluator::ToFloat(value)));
        break;
    default:
        break;
    }
}

TAddFunctionLibrary& AddFunctionLibrary()
{
    // Built on the first call and kept until the program ends. Registration does not take
    // ownership, so the object has to outlive its use by the evaluators.
    static TAddFunctionLibrary library;
    return library;
}

TLwFunctionLibrary& LwFunctionLibrary()
{
    static TLwFunctionLibrary library;
    return library;
}
