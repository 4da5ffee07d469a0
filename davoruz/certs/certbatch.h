#pragma once

#include "davoruz/certs/certgen.h"

#include <QList>
#include <QString>
#include <QStringList>

class TSqlTStrings;
struct TNewDocsParams;

// The making of the certificates of several cards at once, the road of
// every generation: the cards, their lines and their tax withheld are read
// for all the items in two statements, and the certificates with their
// lines are written in one transaction of a few statements. The
// transaction writes all of them or none, so each certificate is whole or
// absent whatever stops the making.

enum class TCardOutcome { Made, NotNeeded, HadOne, Refused };

// What became of one item, and its protocol lines.
struct TCardResult {
    TCardOutcome Outcome = TCardOutcome::NotNeeded;
    QStringList Protocol;
};

// Makes at most one certificate of each item, as CreateCertificateFromCard
// does, the numbers given in the items' order; one result per item, in
// that order. params.NumReg moves past the last number written. A database
// error, or a card that is not there, leaves as an exception with nothing
// written. The caller has checked the requisites
// (CertificateRequisiteNames) once for its whole run.
QList<TCardResult> MakeCertificates(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars);

// The condition that the card (an SQL expression) has an outgoing
// certificate of the year, of the branch reg (an expression) unless it is 0.
QString HasCertificateCondition(const QString& card, const QString& reg, int year);
