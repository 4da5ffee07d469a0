#pragma once

#include "davoruz/reports/contribpersons.h"
#include "platform/currency.h"

#include <QDate>
#include <QList>
#include <QString>

class TRsvRptLst;

// The quarterly calculation's lines of one month and branch, computed from
// the individual records of the insured persons (IncIndSved4 and their month
// lines IncIndSvedLst4): payments, the base, the amounts over its limit, the
// contributions at 22 % (pension), 10 % (over the limit) and 5.1 % (medical),
// the additional assessments of the additional records and the head counts,
// separately for the months a person holds a disability certificate valid
// in the report month (see contribpersons.h).

// One person of the month, with (Inv 1) or without (Inv 0) a certificate
// covering the month; a name with G is the year from January to the month,
// one without the month alone (SumStrahGDop and SumFFOMSGDop: the month's
// additional records). An empty sum is 0.
struct TRsvPerson : TContribPerson {
    Currency SumAll, SumAllG;
    Currency SumPrev, SumPrevG;
    Currency SumBase, SumBaseG;
    Currency SumStrah, SumStrahG;
    Currency SumStrahPrev, SumStrahPrevG;
    Currency SumFFOMS, SumFFOMSG;
    Currency SumNoTax1, SumNoTax1G;
    Currency SumStrahGDop, SumFFOMSGDop;
};

// Fills the list's lines of the catalogue's calculation keys for its month
// and branch (Reg): a non-zero value replaces a line, zero removes it; other
// lines (balances, payments) stay. With the report setting "Отч_ОкрДоРуб"
// on, values are whole roubles. The working sets live in one transaction
// and go with it. persons, when given, gets the month's persons in the
// order of their names. False (shown by the query wrapper, the list then as
// it was) when a statement fails.
bool CalcRsvMonth(TRsvRptLst& list, QList<TRsvPerson>* persons = nullptr);

// Whether the report lines are rounded to whole roubles (the payroll report
// setting "Отч_ОкрДоРуб" of "Отч_РасчПоАвПлат" is not 0).
bool RsvRoundsToRoubles();
