#pragma once

#include "davoruz/reports/esncalc.h"

#include <QDate>
#include <QStringList>

class TStrahRptLst;

// The report on pension insurance contributions of a month, computed from
// the tax cards like the unified social tax report, split by the two age
// groups of the pension law: born before 1967 (insurance part only) and
// born in 1967 or later (insurance and funded parts).

// One person: base of the month and of the year from January (the tax base
// and the disability relief lines), contributions of the month to the
// insurance and the funded part. A person without a birth date belongs to
// no group and goes to the protocol.
struct TStrahPerson : TRptPerson {
    QDate BirthDay;
    bool HasBaseG = false;
    Currency SumBase, SumBaseG, SumStrah, SumNakop;
};

// The first day of the younger group.
inline QDate StrahYoungerFrom()
{
    return QDate(1967, 1, 1);
}

// The codes of the persons in the order they are built (see EsnCodes).
QList<TEsnCode> StrahCodes(const QList<TStrahPerson>& persons, Currency limit1, Currency limit2,
                           const TEsnCalcSettings& settings, const std::function<bool(const QString&)>& known);
// The lines of the protocol: one per person without a birth date.
QStringList StrahProtocol(const QList<TStrahPerson>& persons);

// Reads the persons of the list's month, year and branch: only cards whose
// place the places book holds count, also for branch 0. False (shown) on
// failure.
bool FillStrahEmpTable(const TStrahRptLst& list, QList<TStrahPerson>& persons);
// Stores the persons' codes into the list (a code of this run replaces the
// list's value, zero removes it).
void CalcStrahReport(TStrahRptLst& list, const QList<TStrahPerson>& persons);
// Both at once; protocol, when given, gets the protocol's lines. False (the
// list then as it was) when the reading fails.
bool CalcStrahMonth(TStrahRptLst& list, QStringList* protocol = nullptr);
