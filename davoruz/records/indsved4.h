#pragma once

#include "platform/currency.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

// What the later quarterly form adds to the records' common part: the
// protocol's month figures of a pack, and the reconciliation of its packs
// with the payments and bases the tax cards hold.

// The later form's own figures of one pack's protocol: the pack's payments
// and base, the people with a negative month sum or with a month's payments
// below its base (surnames in order, each once), and by month of the
// quarter (index 0 for its first month) the people insured in it and the
// sums of its month lines. A month without lines has no sums (HasSums false),
// whatever the order the lines are read in.
struct TIndSved4Protocol {
    Currency AllSum;
    Currency BaseSum;
    QStringList Negative;
    QStringList BelowBase;
    std::array<int, 3> Insured{};
    std::array<bool, 3> HasSums{};
    std::array<Currency, 3> MonthAll;
    std::array<Currency, 3> MonthBase;
    std::array<Currency, 3> MonthPrev;
};
// The records of the year, quarter (from 1), branch (0: those without one)
// and pack. Throws on a database error.
TIndSved4Protocol ReadIndSved4Protocol(int year, int quarter, int reg, int pack);

// The reconciliation of the year's records of the quarter (from 0) with the
// tax cards ("Сверка пачек с РСВ"): one row per person and month of the
// quarter whose payments or base in the cards differ from the record's month
// line. The cards' payments leave out those of certified workplaces, and are
// taken as 0 for a month without a base. regCond: the branch condition on
// "Lst.Reg", or empty. The rows: surname, month, the cards' payments, the
// pack's, the cards' base, the pack's, then the record's pack, number and
// insurance number, under Russian titles for the clerk's report.
QStringList IndSved4ReconcileSql(int year, int kvart, const QString& regCond);
