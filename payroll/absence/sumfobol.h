#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QHash>
#include <QList>
#include <QString>

// The certificate of average daily earnings: a person's earnings of two
// earlier calendar years, each year capped by its maximum base, divided by
// 730 (the average daily earnings) and by the days actually worked (the
// average for maternity benefits). Earnings come from the results of every
// employee card of the person, unworked days from the person's absence tasks;
// a previous employer's sums and days are typed on the certificate.
//
// The recalculation reads and computes only; the certificate's save writes
// its row, its lines and the two characteristic values in one transaction
// (SaveSumFoBolResults joins the caller's).

// Which settings play which role (sections "Prz" and "NU").
struct TSumFoBolRoles {
    int MaxSumFoBol = 0;   // characteristic whose dated values hold a year's maximum base
    int SListBol = 0;      // summation list of the codes left out of the earnings
    int ListNerabDeti = 0; // summation list of the task codes whose days are unworked
    int MidDaySum = 0;     // characteristic that receives MidSum
    int MidDaySumDeti = 0; // characteristic that receives MidSumDeti
    int KatV_S = 0;        // the two categories whose results and tasks are left out
    int KatMlN_S = 0;
    QList<int> Deduct; // codes whose amounts are taken off the earnings
};

// The certificate's own values the recalculation reads.
struct TSumFoBolHdr {
    int MainSpr = 0;
    int MainCode = 0;
    int Year1 = 0;
    int Year2 = 0;
    Currency MSum1, MSum2;         // maximum bases
    Currency OtherSum1, OtherSum2; // earnings at a previous employer
    int Nerab1 = 0;                // unworked days at a previous employer
    int Nerab2 = 0;
};

// One line of the breakdown: kind 0 earnings, 1 deductions (negative), 2
// unworked days. Amount lines have no days, day lines no amounts.
struct TSumFoBolLine {
    int TypeCode = 0;
    int EmpCode = 0;
    int NuCode = 0;
    Currency Sum1, Sum2;
    int NeRab1 = 0;
    int NeRab2 = 0;
    bool operator==(const TSumFoBolLine&) const = default;
};

struct TSumFoBolTotals {
    Currency Sum1, Sum2; // deductions already negative
    int NeRab1 = 0;
    int NeRab2 = 0;
};

struct TSumFoBolAverages {
    QString Error;       // "Неотработанных дней слишком много", else empty
    int Days = 0;        // the days worked of the two years (D)
    Currency S1, S2;     // each year's earnings with the previous employer's, capped
    Currency MidSum;     // (S1 + S2) / 730
    Currency MidSumDeti; // (S1 + S2) / D, 0 when D is 0
};

// 365 or 366.
int YearDays(int year);
// The amount divided, rounded to 1/10 000 halves away from zero; the divisor
// must not be 0.
Currency DivideRounded(Currency amount, int divisor);

// The checks before a recalculation, in order; the first failing one's
// message, else empty. calcYear is the year of the current calculation month.
QString SumFoBolCheck(const TSumFoBolHdr& hdr, int calcYear, const TSumFoBolRoles& roles);
TSumFoBolTotals SumFoBolTotals(const QList<TSumFoBolLine>& lines);
TSumFoBolAverages SumFoBolAverages(const TSumFoBolHdr& hdr, const TSumFoBolTotals& totals);

// Database (databaseName empty: the current database). Reading only.

// The newest value in that year of the maximum base characteristic; 0 when
// there is none or no characteristic is set.
Currency SumFoBolMaxBase(const QString& databaseName, int maxSumFoBol, int year);
// The codes of a summation list (ZpSLst); none for an unknown list.
QList<int> SumFoBolListCodes(const QString& databaseName, int listId);
// The lines of the person's earnings, deductions and unworked days of the
// two years, grouped by employee card, code and kind (kind, card, code order).
QList<TSumFoBolLine> SumFoBolFillLines(const QString& databaseName, const TSumFoBolHdr& hdr,
                                       const TSumFoBolRoles& roles);
// The names of the lines' codes (ZpNu), by code.
QHash<int, QString> SumFoBolCodeNames(const QString& databaseName, const QList<TSumFoBolLine>& lines);
// The stored lines of a certificate, in the same order.
QList<TSumFoBolLine> SumFoBolReadLines(const QString& databaseName, int id);

// Writing, inside the caller's transaction: replaces the certificate's lines
// and stores MidSum and MidSumDeti as values of the roles' characteristics for
// the person's main employee card: the newest value of the calculation month's
// year up to that month is changed, else one dated 1 January of that year is
// added (an unset characteristic stores nothing).
void SaveSumFoBolResults(const QString& databaseName, int id, const TSumFoBolHdr& hdr,
                         const QList<TSumFoBolLine>& lines, const TSumFoBolRoles& roles, Currency midSum,
                         Currency midSumDeti, TDateTime calcMY);

// The roles as the workstation's sections "Prz" and "NU" hold them.
TSumFoBolRoles SumFoBolRolesFromSettings();
