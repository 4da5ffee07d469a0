#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QList>
#include <QString>

// What the quarterly return (6-NDFL) reads of its monthly records, for the
// Excel form and the file alike. A month may have several records of one
// branch (a correction is added once a record was sent): every figure over
// months takes each month's latest live correction only, so a corrected
// month is never counted twice.
//
// Periods: 1 the first quarter, 2 the half-year, 3 nine months, any other
// number the year.

// "21", "31", "33" or "34".
QString Ndfl6PeriodCode(int period);
// The last month of the period (3, 6, 9, 12) and the first month of its
// own quarter (1, 4, 7, 10).
int Ndfl6LastMonth(int period);
int Ndfl6QuarterFirstMonth(int period);

// The branch condition of the records (alias Nd) for the chosen branch
// code, with a leading " AND " when not empty.
QString Ndfl6RegCondition(int reg);

// The latest live record of each month and branch from month firstMonth to
// lastMonth of the year, as a FROM item aliased Nd.
QString Ndfl6LatestRecords(int year, int firstMonth, int lastMonth, int reg);

// The return's summary, as the statute counts it: from the beginning of the
// year to the period's end (persons counted once however many months they
// had income), with the correction number of the period's own quarter.
struct TNdfl6Totals {
    int Korr = 0;
    int Cnt = 0;
    Currency SumDox;
    Currency SumDed;
    Currency SumTax;
    // The tax withheld to date.
    Currency TaxWithheld;
};
TNdfl6Totals ReadNdfl6Totals(int period, int year, int reg);

// The payments of the period's own quarter: income and tax summed by the
// three dates, in the order of the dates.
struct TNdfl6Payment {
    TDateTime DateDox;
    TDateTime DateUd;
    TDateTime DatePer;
    Currency SumDox;
    Currency SumTax;
};
QList<TNdfl6Payment> ReadNdfl6Payments(int period, int year, int reg);

// A signer's name as the forms want it: a text with "." (a surname with
// initials) stays whole as the surname; otherwise surname, name and
// patronymic at the blanks (runs of blanks count as one); a single word
// is the surname alone.
struct TNdfl6Fio {
    QString Family;
    QString Name;
    QString Patronymic;
};
TNdfl6Fio SplitFio(const QString& text);
