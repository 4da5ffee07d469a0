#pragma once

#include <QString>
#include <QStringList>

// The packs of the monthly list of insured persons: the records of a year
// and month that carry one PackNum. A pack never holds two months or two
// branches, and its number is unique in the year over all months.

// The list's condition on the records "s": the year, the branch as the
// quarterly packs choose it (IndSvedPackWhere), and the month when one is
// chosen (month >= 0; 0 takes the records without a month).
QString SvedMPackWhere(int year, int month, int reg, int userCou, bool userIsHead);

// One row per pack number, month, pack kind and branch: the records'
// count (Amount) and the branch's name, by pack.
QStringList SvedMPacksSql(const QString& where);

// The people recorded more than once in a month of the year (the chosen
// one when month > 0), under Russian column titles for the clerk's report.
QStringList SvedMDuplicatesSql(int year, int month);

// Numbers the packs of the year (the chosen month when month >= 0) anew, as
// one transaction under the year's pack lock, which the generation takes
// too: each month, branch and pack kind in packs of its own of at most
// maxSize records, by name, from start on by step. Another user holding the
// lock refuses with an Exception naming him; so does a number that a pack
// of another month of the year has (packs are unique in the year). Nothing
// is written then. The number of records.
int RenumberSvedMPacks(int year, int month, int start, int step, int maxSize);
