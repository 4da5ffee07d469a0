#pragma once

#include <QList>
#include <QString>

class TLwQuery;

// The packs of individual records: no table holds them, they are the
// records of a year (and period) that carry one PackNum, each with its
// place Num in the pack. The pack lists read them grouped, find people
// recorded twice and number the packs anew.

// The tables of one form: the records, their insurance periods and their
// month lines (each empty when the form has none).
struct TIndSvedPackTables {
    QString Records;
    QString Periods;
    QString Lines;
};
TIndSvedPackTables QuarterlyPackTables();
// The later quarterly form with its month lines.
TIndSvedPackTables LatePackTables();

// The list's condition on the records "s": the year; the chosen branch, or
// without one the head branches' own and those they lead (0, 20 and, for
// the regional head, 100) for a user of a head branch, else the user's own
// branch; the period from 0 when one is chosen (kvart >= 0) and the year
// has periods (2010 on).
QString IndSvedPackWhere(int year, int kvart, int reg, int userCou, bool userIsHead);

// The yearly statements' list condition: the year and the chosen branch,
// or without one the head branch's own and no branch for a user of the
// head branch, else the user's own branch.
QString IndSved3PackWhere(int year, int reg, int userCou, bool userIsHead, int headCou);
// One row per pack number, pack kind and branch of the yearly statements:
// their count (Amount), month lines (DetCnt), payments (AllSum) and base
// (StrSum) and the branch's name, by pack.
QStringList IndSved3PacksSql(const QString& where);
// The people with more than one statement in the year.
QStringList IndSved3DuplicatesSql(int year);
TIndSvedPackTables YearlyPackTables();

// One row per pack number, period (from 1), pack kind and branch: the
// records' count (Amount), their insurance periods (DetCnt; records with no
// stored period add none), their sums and the branch's name, by pack. A form
// with month lines counts its periods as DetStag and adds its lines (DetMes)
// and its payments and bases of the period and of the year.
QStringList IndSvedPacksSql(const TIndSvedPackTables& tables, const QString& where);

// The people recorded more than once in the year (and period, when one is
// chosen): period from 1, insurance number, name and count, under Russian
// column titles for the clerk's report.
QStringList IndSvedDuplicatesSql(const TIndSvedPackTables& tables, int year, int kvart);

// One record as the renumbering walks it.
struct TPackRow {
    int Id = 0;
    int Reg = 0;
    int PackType = 0;
    bool WithPeriods = false;
};
struct TPackPlace {
    int Id = 0;
    int Pack = 0;
    int Num = 0;
};
// The walk: the rows in their order fill a pack up to maxSize; a row of
// another branch, pack kind or with/without periods than the pack's opens
// the next pack (start, start + step, ...).
QList<TPackPlace> PlacePacks(const QList<TPackRow>& rows, int start, int step, int maxSize);

// Numbers the packs of the year (and period) anew, every branch apart, as
// one transaction under the year's pack lock, which the generation takes
// too. Another user holding it refuses with an Exception naming him
// (IndSvedPacksBusy); nothing is written then. The number of records.
int RenumberIndSvedPacks(const TIndSvedPackTables& tables, int year, int kvart, int start, int step, int maxSize);
QString IndSvedPacksBusy(int year, const QString& holder);
