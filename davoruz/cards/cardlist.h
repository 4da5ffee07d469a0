#pragma once

#include <QString>
#include <QStringList>

class TLwQuery;

// The tax card list's figures: for every card of the list's condition the
// personal income tax calculated from its month lines, the tax withheld and,
// on request, the verdict of its address against the address classifier.
// They live in the working table IncCardsList, made inside the caller's
// transaction and dropped at its end, so that two lists of one connection
// never meet over a name.

inline const QString kCardListTable = QStringLiteral("IncCardsList");

// Verdicts of the address (column Kl): 0 found down to the street.
enum TAddressVerdict {
    kAddrCorrect = 0,
    kAddrRegion = 1,     // the region code is not in the classifier
    kAddrDistrict = 2,   // the region is, its district (or city) not
    kAddrCity = 3,       // never given: a city is only found below a region or district
    kAddrSettlement = 4, // the district is, the city or settlement in it not
    kAddrStreet = 5,     // the city or settlement is, the street not
};
// "Регион", "Район", "Город", "НасПункт", "Улица"; empty for a correct or
// unchecked address.
QString AddressVerdictText(int verdict);

// The joins every card selection may refer to: the document kind as Ref.
QString CardListJoins();

// Makes IncCardsList with one row per card of IncCards Card (joined as
// CardListJoins) that meets cardWhere (empty: every card): TaxCalc the tax
// at the basic rate of the card's year base (monthly bases summed without a
// floor, the year's sum taxed as the card does it), NULL without month
// lines; Tax the withheld tax, NULL without such lines; with verdicts, Kl the
// address verdict (NULL otherwise). Must run inside a transaction; throws
// the query wrapper's exception.
// With an account condition (over the payroll accounts, alias Emp) only the
// cards whose person has such an account stay, each bound to it (KeyEmp).
void BuildCardFigures(TLwQuery& query, const QString& cardWhere, bool verdicts,
                      const QString& accountCondition = QString());

// The list's statement over IncCardsList: the card columns, the figures
// (TaxCalc, Tax, RasPN), the verdict (Kla, Kl), the place (PlcName, Reg) and
// its branch (RegName). listWhere applies to it (empty: none); orderBy is
// the ORDER BY list (empty: none).
QStringList CardListSelect(const QString& listWhere, const QString& orderBy);
