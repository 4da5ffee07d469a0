#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>

#include <functional>

class TEsnRptLst;
class TLwQuery;

// The unified social tax report of a month, computed from the tax cards in
// two steps: the persons of the month with their bases, taxes and special
// sums (the unified social tax lines of their cards, kind 10 of the
// catalogue), then the report codes of the regressive-scale bands and the
// special sums, which the report line list takes. The recalculation window
// shows the persons before the user applies the codes.

// Who a person of a report is: the cards with the same personnel number,
// name and insurance number are one person.
struct TRptPerson {
    QString TabNum;
    QString iFamily;
    QString iName;
    QString iPatronymic;
    QString StNom;
    // "Surname Name Patronymic" without the padding of the card's columns.
    QString FullName() const;
};

// One person of the unified social tax: the cards added up. A name with G is
// the year from January to the month, one without the month alone. A year
// base the cards have no line for is missing (HasBaseG, HasBaseGFSS false):
// such a person is in no band.
struct TEsnPerson : TRptPerson {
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

// The codes of one run, built one by one; a code the catalogue lacks
// (known says no) is left out.
class TRptCodeList {
public:
    explicit TRptCodeList(std::function<bool(const QString&)> known) : known_(std::move(known)) {}

    // The sum of value over the persons that pass pred.
    template <class Person, class Pred, class Value>
    void Sum(const char* shifr, const QList<Person>& persons, Pred pred, Value value)
    {
        Currency total;
        for (const Person& p : persons)
            if (pred(p))
                total += value(p);
        Add(shifr, total);
    }
    template <class Person, class Pred>
    void Count(const char* shifr, const QList<Person>& persons, Pred pred)
    {
        Sum(shifr, persons, pred, [](const Person&) { return Currency::FromInt(1); });
    }
    void Add(const char* shifr, Currency value);
    TEsnCode* Find(const char* shifr);
    QList<TEsnCode>& Codes() { return codes_; }
    // With the rounding setting on, every value to whole roubles.
    void Round(bool roubles);

private:
    std::function<bool(const QString&)> known_;
    QList<TEsnCode> codes_;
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

// A person's sum of card lines: the column it is read as, the quoted
// unified social tax shifrs of the lines, and whether it takes the year from
// January to the month or the month alone.
struct TCardSum {
    const char* column;
    const char* shifrs;
    bool year;
};
// Reads the persons of the tax cards of a year up to a month: the cards of
// one personnel number, name and insurance number (and the personColumns of
// the card, e.g. "Card.BirthDay") added up, in the order of their names; a
// sum without lines is NULL. A branch (reg not 0), or placeRequired, takes
// only cards whose place the places book holds. The working set lives in one
// transaction and goes with it. False (shown by the query wrapper) on failure.
bool ReadCardPersons(const QList<TCardSum>& sums, int year, int month, int reg, bool placeRequired,
                     const QString& personColumns, const std::function<void(const TLwQuery&)>& row);
void ReadCardPersonNames(const TLwQuery& query, TRptPerson& person);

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
