#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TSqlTStrings;
struct TNewDocsParams;

// The generation of outgoing income certificates from tax cards. A
// certificate copies the person from the card and the sender from the
// enterprise parameters, sums the card's month lines into its income and
// deduction lines and computes its tax figures; it is written in one
// transaction with its lines, under a number no other certificate of the
// year has. Problems are collected as protocol lines.

// The nine enterprise parameters a certificate cannot do without.
const QStringList& CertificateRequisiteNames();

// Makes at most one certificate of the card (its lines of branch ruz only
// when ruz is above 0) with params, whose NumReg then moves past the
// number written. False when an enterprise parameter is missing or the
// certificate failed its checks and erroneous ones are not wanted (the
// reasons in the protocol); true otherwise, also when the card needs no
// certificate. Database errors leave as exceptions with nothing written.
bool CreateCertificateFromCard(int cardKey, TNewDocsParams& params, QStringList& protocol, int ruz,
                               const TSqlTStrings& pars);

// One item of a generation: a card and the branch of its lines (0: all).
struct TCardRuz {
    int Card = 0;
    int Ruz = 0;
    bool operator==(const TCardRuz&) const = default;
};

// The outcome of a run over several cards.
struct TCertRun {
    bool Ok = true;
    int Made = 0;
    QStringList Protocol;
};

// Runs the generation for each item, in order: the requisites are checked
// once first (a run without them writes nothing); a database error of one
// card is added to the protocol and the run goes on with the next. Every
// card's protocol lines are followed by "-----------------------------"
// and an empty line. The wait window counts the cards.
TCertRun CreateCertificatesForCards(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars);

// The proposal of the generation over places of the year: NumReg and
// Packet one above the year's largest outgoing ones.
void ProposePlacesParams(TNewDocsParams& params, int year);
// The cards of the generation over places: the cards of the year of the
// places in params.Places and the branch condition, of the employees the
// filter condition (on ZpEmp "Emp") lets through when there is one; with
// DelByReg one item per branch of the card's lines (a card without lines
// once, with branch 0). Ordered by card and branch.
QList<TCardRuz> CardsForPlaces(const TNewDocsParams& params);
