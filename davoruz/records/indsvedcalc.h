#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The arithmetic of one person's individual record for the pension fund,
// apart from where its figures come from: the days of disability and of
// leave without pay, the insurance periods, the dates and the pack type.
// Pure functions, so that every rule has its table of cases.

// Kinds of special periods, as the settings name their payroll codes.
enum class TSpecialKind { None = 0, Dekret = 1, Deti = 2, Bol = 3, Prog = 4 };

// The code a special period carries in the records ("ДЕКРЕТ", "ДЕТИ",
// "ВРНЕТРУД", "АДМИНИСТР"); empty for an ordinary period.
QString SpecialPeriodCode(TSpecialKind kind);

// One payroll task that marks a special period. A child-care task may lack
// its dates: it then stands for the record's whole period (a missing begin
// is the record's first day, a missing end its last).
struct TSpecialTask {
    TSpecialKind Kind = TSpecialKind::None;
    QDate Beg;
    QDate End;
};

// One insurance period of a record; CodUsl empty for an ordinary one.
struct TInsurancePeriod {
    QDate Beg;
    QDate End;
    QString CodUsl;
    friend bool operator==(const TInsurancePeriod&, const TInsurancePeriod&) = default;
};

struct TRecordDays {
    int BolDays = 0; // distinct days of temporary disability
    int BezDays = 0; // distinct days of leave without pay
    QList<TInsurancePeriod> Periods;
    bool HasSpecial = false;

    // Whole months of 30 days and the days left, as the records keep them.
    int BolMonthsPart() const { return BolDays / 30; }
    int BolDaysPart() const { return BolDays % 30; }
    int BezMonthsPart() const { return BezDays / 30; }
    int BezDaysPart() const { return BezDays % 30; }
};

// The days and insurance periods of a record from recBeg to recEnd:
// - of maternity and of child-care tasks only the latest (by begin) counts;
// - a task that does not overlap the record is dropped before it is cut to
//   the record's dates, so that no count ever goes negative;
// - tasks of one kind that repeat, overlap or follow each other day by day
//   become one special period, and each day counts once;
// - the days not covered by a special period become ordinary periods, before,
//   between and after them; a record without special periods has none.
// An empty or reversed record period gives nothing.
TRecordDays CalcRecordDays(const QDate& recBeg, const QDate& recEnd, const QList<TSpecialTask>& tasks);

// The record's dates within the reporting period from first to last:
// a begin outside it becomes the first day, an end outside it the last day
// (a missing date counts as outside).
void ClipRecordDates(QDate& beg, QDate& end, const QDate& first, const QDate& last);
// The same for the later form: a begin before the period (or missing) becomes
// the first day, an end after it (or missing) the last; a person who left
// before the period then has an end before the begin, and both are emptied.
void ClipRecordDatesLate(QDate& beg, QDate& end, const QDate& first, const QDate& last);

// 0 (initial pack) when both sums are zero or more, else 1 (corrective).
int PackTypeOf(Currency a, Currency b);

// The address as the fund reads it: ten parts joined by "," — country,
// index, region, district, city, settlement, street, house, block, flat.
// Russia (country 643) is written as an empty country.
struct TCardAddress {
    QString Country;
    QString Ind;
    QString Region;
    QString Rajon;
    QString City;
    QString NasPunkt;
    QString Street;
    QString BldNum;
    QString KorpNum;
    QString AprNum;
};
QString CardAddressText(const TCardAddress& address);

// The pack size setting as text: a positive integer, else the default 200.
int PackSizeFromText(const QString& text);
constexpr int kDefaultPackSize = 200;
