#pragma once

#include "platform/currency.h"

#include <QList>
#include <QString>
#include <QStringList>

// The utilities of the certificate list over the certificates it shows or
// the clerk marked. Each change is one transaction: it is made whole or not
// at all.

// The joins of the list's query after "FROM IncDocs i": the calculation
// place (Plc, through the card when the current place is a payroll place)
// and its branch (Reg); none when the list is a page of a tax card.
QString CertListJoins(bool hostedByCard, bool zpPlace);

// Deletes the certificates with their lines; answers how many went.
int DeleteCertificates(const QList<int>& keys);
// Gives the certificates, in the order given, the numbers start, start +
// step, … under the next-code lock.
void RenumberCertificates(const QList<int>& keys, int start, int step);

// A certificate whose withheld tax differs from the calculated one.
struct TTaxDifference {
    int DocKey = 0;
    int NumReg = 0;
    QString Name;
    Currency TaxCalc;
    Currency Tax;
};
// The certificates of the list (joins and condition as the list's query
// has them; the condition may be empty) whose withheld and calculated tax
// differ by more than 0 and at most one rouble.
QList<TTaxDifference> SmallTaxDifferences(const QString& joins, const QString& where);
// The lines that show the differences to the clerk before he decides.
QStringList TaxDifferenceLines(const QList<TTaxDifference>& differences);
// Sets the withheld tax of each certificate to the calculated one and its
// debts to 0 — only where the withheld tax is still what was shown, so a
// figure another clerk changed meanwhile is never overwritten. Answers how
// many were changed.
int EqualiseWithheldTax(const QList<TTaxDifference>& differences);
// The SELECT of the certificates whose difference exceeds one rouble, with
// the captions the report shows.
QString LargeTaxDifferenceSql(const QString& joins, const QString& where);

// The protocol of negative income sums: per certificate its header and
// one line per month ("Март : -100,00"); empty when there is none.
QStringList NegativeSumsProtocol(const QString& joins, const QString& where);
// The protocol of the certificates' gaps (CheckCertificateFields); empty
// when none has any.
QStringList CheckCertificatesProtocol(const QList<int>& keys);
