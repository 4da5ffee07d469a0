#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class TLwQuery;

// What the monthly computations of the pension-fund report (2010-2013) and
// of the quarterly calculation (2014 on) share: their persons, each with or
// without a disability certificate over the months summed.
//
// A certificate counts when it is valid in the report month: issued by the
// month's end and not ended before its start (no end: open). A month line
// of the year is the certificate's when such a certificate of its card
// covers the line's month, so a card with several (overlapping)
// certificates counts each line once; a certificate that ended before the
// report month covers nothing, and its owner's months of the year to date
// count as without one, so that a person no longer disabled is counted
// among the disabled no more.

// One person of a computation: the card's identity and whether the
// certificate covers the months summed (Inv 1) or not (Inv 0).
struct TContribPerson {
    int Inv = 0;
    QString TabNum;
    QString iFamily;
    QString iName;
    QString iPatronymic;
    QString StNom;
    QDate BirthDay;
    QDate EndDate;

    // "Family Name Patronymic".
    QString Fio() const;
    // Reads the identity from the current row of a query over the persons.
    void Read(const TLwQuery& query);
};

// The statement that makes table (of the transaction) with the cards'
// certificates valid in the month of date: CardCode, BegM, EndM as month
// numbers (year × 12 + month), EndM NULL for no end.
QString ContribCertificatesSql(const QString& table, const QDate& date);
// The statement that makes table cards (of the transaction): per card and
// certificate state (CardCode, Inv) the sums, expressions over the month
// lines "l" each named with AS. The lines are those of the SELECT whose
// columns and FROM … (WHERE …) text are given, with the card's key
// cardColumn and the month number monthNumber (year × 12 + month); each is
// the certificate's (Inv 1) when a certificate of the table certificates
// covers its month.
QStringList ContribCardsSql(const QString& cards, const QStringList& sums, const QString& certificates,
                            const QString& cardColumn, const QString& monthNumber, const QString& columns,
                            const QStringList& from);
// The statement that makes table persons (of the transaction) from the
// cards' sums in cards (columns CardCode, Inv and the sums): one row per
// person and certificate state, cards of one person with the same
// attributes merged, with NN 0 and the latest EndDate.
QStringList ContribPersonsSql(const QString& persons, const QString& cards, const QStringList& sums);
