#pragma once

#include "libmain/print/template/frevaluator.h"

// The two function libraries of the report templates.

// General functions on texts, numbers and dates, three that turn values
// into SQL literals, and a swap of two variables; 47 functions, in
// alphabetical order.
class TAddFunctionLibrary : public TFrFunctionLibrary {
public:
    TAddFunctionLibrary();
    // The date format of CREATEDATE (a QDateTime format); empty: the short
    // date, with the time when the time of day is not zero.
    QString FormatDate;

    void DoFunction(int index, const QStringList& args, QVariant& result, TFrEvaluator& ev) override;
};

// Months, dates and sums in Russian words for certificates (category
// "Lw"): MR1, DatePropWord, SumProp.
class TLwFunctionLibrary : public TFrFunctionLibrary {
public:
    TLwFunctionLibrary();
    void DoFunction(int index, const QStringList& args, QVariant& result, TFrEvaluator& ev) override;
};

// The program's one instance of each.
TAddFunctionLibrary& AddFunctionLibrary();
TLwFunctionLibrary& LwFunctionLibrary();

// The rules the functions are made of, for the code that needs them too.
namespace frfunc {
// The words of text: maximal runs of characters not in delimiters.
QStringList Words(const QString& text, const QString& delimiters, QList<int>* positions = nullptr);
// Adds days, months and years by the calendar rule: a day beyond the new
// month's end becomes its last day; the time of day stays.
TDateTime IncDate(TDateTime d, int days, int months, int years);
// Adds hours, minutes, seconds and milliseconds to a time value.
TDateTime IncTime(TDateTime t, int hours, int minutes, int seconds, int msec);
// The span between two dates (either order) as "days;months;years".
QString DateDiffText(TDateTime a, TDateTime b);
QString PadLeft(const QString& s, int length, const QString& symbol);
QString PadRight(const QString& s, int length, const QString& symbol);
QString PadCenter(const QString& s, int length, const QString& symbol);
// Trims characters up to the blank at both ends (or one end).
QString TrimCtl(const QString& s);
QString TrimCtlLeft(const QString& s);
QString TrimCtlRight(const QString& s);
} // namespace frfunc
