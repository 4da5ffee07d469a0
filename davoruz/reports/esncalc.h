#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>

#include <functional>

class TEsnRptLst;

// The unified social tax report of a month, computed from the tax cards in
// two steps: the persons of the month with their bases, taxes and special
// sums (the unified social tax lines of their cards, kind 10 of the
// catalogue), then the report codes of the regressive-scale bands and the
// special sums, which the report line list takes. The recalculation window
// shows the persons before the user applies the codes.

// One person: the cards with the same personnel number, name and insurance
// number added up. A name with G is the year from January to the month, one
// without the month alone. A year base the cards have no line for is
// missing (HasBaseG, HasBaseGFSS false): such a person is in no band.
struct TEsnPerson {
    QString TabNum;
    QString iFamily;
    QString iName;
    QString iPatronymic;
    QString StNom;
    bool HasBaseG = false;
    bool HasBaseGFSS = false;
    Currency SumBase, SumBaseFSS, SumBaseG, SumBaseGFSS;
    Currency SumFB, SumFSS, SumFFOMS, SumTFOMS;
    Currency SumAdvantage, SumNoTax_2452, SumInsurance, SumSpendFSS, SumFromProfit, SumNoTax__238;
};

// A report code and its value.
struct TEsnCode {
    QString Shifr;
    Currency Val;
};

// The two report settings of the calculation ("Отч_РасчПоАвПлат" of the
// payroll's report section): split persons by the limits, and round every
// value to whole roubles.
struct TEsnCalcSettings {
    bool Regressive = false;
    bool Roubles = false;
};
TEsnCalcSettings ReadEsnCalcSettings();

// The part of a month's base that still lay below the limit for a person
// whose year base crossed it this month (0 for one already above), and the
// part above it (the whole month for one already above).
Currency EsnPartBelow(Currency yearBase, Currency monthBase, Currency limit);
Currency EsnPartAbove(Currency yearBase, Currency monthBase, Currency limit);

// The codes of the persons, in the order they are built; known tells
// whether the catalogue holds a code (the others are left out). Without
// limits (from 2010) the bands above the first are not built, and the
// regressive setting then leaves everybody in the first band.
QList<TEsnCode> EsnCodes(const QList<TEsnPerson>& persons, Currency limit1, Currency limit2,
                         const TEsnCalcSettings& settings, const std::function<bool(const QString&)>& known);

// Whether the session's catalogue holds a code of the kind.
std::function<bool(const QString&)> EsnKnownCode(int kind);

// Reads the persons of the list's month, year and branch (0: every card of
// the year), in the order of their names. The working sets live in one
// transaction and go with it. False (shown by the query wrapper) on failure.
bool FillEsnEmpTable(const TEsnRptLst& list, QList<TEsnPerson>& persons);
// Stores the persons' codes into the list: a code of this run replaces the
// list's value (zero removes it), other lines keep theirs.
void CalcEsnReport(TEsnRptLst& list, const QList<TEsnPerson>& persons);
// Both at once; false (the list then as it was) when the reading fails.
bool CalcEsnMonth(TEsnRptLst& list);
