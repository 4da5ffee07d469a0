#pragma once

#include "davoruz/reports/contribpersons.h"
#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

class TPfrRptLst;

// The month's figures of the report on contributions to the pension fund
// and the medical insurance funds (2010-2013), summed from the tax cards'
// month lines of the unified social tax incomes: payments ("01"), the base
// ("08"), the non-taxed sums ("02", "04", "15"; "06" apart), the insurance
// and accumulative parts ("18", "19") and the federal and territorial
// medical funds ("11", "12"), split by age (born before 1967 or not) and by
// whether a disability certificate valid in the report month covers the
// month line (see contribpersons.h).

// One person of the computation, with (Inv 1) or without (Inv 0) a
// certificate over the months summed; a name with G is January to the
// report month, one without the month alone. An empty sum is 0. The "15"
// sums are already taken out of the payments and the non-taxed sums, and a
// person with neither a month's nor a year's base shows no payments.
struct TPfrPerson : TContribPerson {
    Currency SumAll, SumAllG;
    Currency SumBase, SumBaseG;
    Currency SumNoTax_1, SumNoTax_1G;
    Currency SumNoTax_Att, SumNoTax_AttG;
    Currency SumNoTax_2, SumNoTax_2G;
    Currency SumStrah, SumStrahG;
    Currency SumNakop, SumNakopG;
    Currency SumFFOMS, SumFFOMSG;
    Currency SumTFOMS, SumTFOMSG;
};

// What one computation found: the persons (in the order of their names)
// and the report lines by key, in the order the report lists them.
struct TPfrCalcResult {
    QList<TPfrPerson> Persons;
    QList<QPair<QString, Currency>> Lines;
};

// Computes the list's month and branch (Reg) without touching the list. The
// working sets live in one transaction and go with it, also after an error.
// With the report setting "Отч_ОкрДоРуб" on, lines are whole roubles. False
// (shown by the query wrapper) when a statement fails.
bool ComputePfrMonth(const TPfrRptLst& list, TPfrCalcResult& result);
// Stores the computed lines into the list (a key the catalogue lacks is
// skipped); typed lines (balances, charges, payments) stay.
void ApplyPfrResult(TPfrRptLst& list, const TPfrCalcResult& result);
// Both at once; persons, when given, gets the persons.
bool CalcPfrMonth(TPfrRptLst& list, QList<TPfrPerson>* persons = nullptr);

// The report keys in the order the report lists them.
QStringList PfrCalcKeys();
