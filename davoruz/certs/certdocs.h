#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;
class TTableRec;
struct TNewDocsParams;

// Small routines over the income certificates (IncDocs with its lines
// IncDocLst and IncDocLst1) that the generation, the list, the editor and
// the files share.

// Certificate directions.
inline constexpr int kDocOutgoing = 0;
inline constexpr int kDocIncoming = 1;

// The number a new certificate of the year and direction would get: the
// largest one + 1, 1 for the first. A proposal only: the number written is
// taken by TakeDocNumReg.
int NextDocNumReg(int direction, int year);
// The number a certificate being inserted gets: wanted when no certificate
// of the year and direction has it yet, else the largest number + 1. Takes
// the next-code lock, so two users never write the same number; must run
// inside the inserting transaction (throws outside one).
int TakeDocNumReg(TLwQuery& query, int direction, int year, int wanted);
// The numbers of count certificates being inserted one after another, as
// TakeDocNumReg would give them one by one: each the wanted one when free,
// else the largest + 1, the next one wanting the number after it. Same lock
// and transaction as TakeDocNumReg.
QList<int> TakeDocNumRegs(TLwQuery& query, int direction, int year, int wanted, int count);
// The numbers TakeDocNumRegs gives, for a caller whose transaction holds
// the next-code lock already (BeginNextCode): the lock is not asked again.
QList<int> DocNumRegsUnderLock(TLwQuery& query, int direction, int year, int wanted, int count);

// Whether the live IncDocs has the column (asked of the table's record).
bool IncDocsHasColumn(const QString& name);
// The income of the card's incoming certificates (0 when none).
Currency CardIncomingBasicIncome(TLwQuery& query, int cardKey);

// " AND iMonth >=b AND iMonth <=e" (each part only when its month is above
// 0, each month qualified by the alias when one is given); empty without months.
QString MonthRangeCondition(const QString& alias, const TNewDocsParams& params);
// The branch condition of a generation: column=<current branch> when the
// user's branch is not the head branch, else column IN (<list>) when the
// list is not empty, else empty; a condition is preceded by the prefix and
// a blank. The list must be comma-separated whole numbers (throws otherwise).
QString CouCondition(const QString& prefix, const QString& column, const QString& list);
// A comma-separated list of whole numbers, or Exception naming the text.
QString CheckedKeyList(const QString& list);

// The tax calculated from the taxable income: 13 % rounded to the money
// grid, 0.0001 added, then rounded to whole roubles (halves to even: the
// added 0.0001 makes an exact half go up).
Currency CertificateTaxCalc(Currency taxBase);

// The gaps of the person's data, as lines "Не заполнен "<caption>"", in
// the order of the surname, first name, patronymic, status, sex, document
// kind, document number, birth date, citizenship, index and region code.
QStringList CheckCertificateFields(const TTableRec& doc);

// The sums of a certificate's lines. Deductions of type 1 count as
// standard, of type 3 as property; deductions attached to income lines
// reduce the base whatever their type.
struct TCertLineSums {
    Currency Income;
    Currency IncomeDeductions;
    Currency Standard;
    Currency Property;
    // A line (or the sums of lines) of the kind (0 income, 2 deduction)
    // whose deduction has the type subKind.
    void Add(int kind, int subKind, Currency lstSum, Currency dedSum);
};
// BasicInc, BasicTaxBase, AllSumDedStd, AllSumDedProp and TaxCalc of the
// record from the sums.
void SetCertificateTotals(TTableRec& doc, const TCertLineSums& sums);
// SetCertificateTotals of the certificate's lines read from the database
// by its DocKey.
void ComputeCertificateTotals(TTableRec& doc);
