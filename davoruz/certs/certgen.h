#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TSqlTStrings;
struct TNewDocsParams;

// The generation of outgoing income certificates from tax cards. A
// certificate copies the person from the card and the sender from the
// enterprise parameters, sums the card's month lines into its income and
// deduction lines and computes its tax figures; it is written with its
// lines in one transaction, under a number no other certificate of the
// year has. Several cards' certificates share a transaction
// (certbatch.h): all of them are written or none. Problems are collected
// as protocol lines.

// The nine enterprise parameters a certificate cannot do without.
const QStringList& CertificateRequisiteNames();

// Makes at most one certificate of the card (its lines of branch ruz only
// when ruz is above 0) with params, whose NumReg then moves past the
// number written. False when an enterprise parameter is missing or the
// certificate failed its checks and erroneous ones are not wanted (the
// reasons in the protocol); true otherwise, also when the card needs no
// certificate or already has one (params.SkipCardsWithCertificate: an
// outgoing certificate of the year, of branch ruz when ruz is above 0,
// looked up under the numbering lock, so two clerks never both make it).
// Database errors leave as exceptions with nothing written.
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
    int Skipped = 0;      // items that had a certificate already
    bool Stopped = false; // the connection was lost and not reopened
    QStringList Protocol;
};

// The items that already have an outgoing certificate of the year (of
// their branch when it is above 0): what a run with
// SkipCardsWithCertificate leaves out.
int ItemsWithCertificate(const QList<TCardRuz>& items, int year);

// Items of a run, made together (MakeCertificates): their outcomes counted
// in run, each item's protocol lines followed by
// "-----------------------------" and an empty line. A database error goes
// to the protocol and the run may go on: the items are then made one by
// one, so the protocol names the card that failed and the others are
// made. When the connection was lost and the clerk reopened it (the query
// wrapper asks "Соединимся снова?"), the items, whose transaction went with
// the old session, are made once more; when the clerk declined, the first
// of them is told lost and false says that the run must stop. The run has
// checked the requisites (CertificateRequisiteNames) before its first
// items: a run without them writes nothing.
bool RunCertificateItems(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars, TCertRun& run);
// The lines a run ends its protocol with: the items left out as done
// before and, for a stopped run, what was left undone.
QStringList CertificateRunSummary(const TCertRun& run, int year, int items);

// Certificates a generation writes in one transaction: a run over
// thousands of cards costs a few statements for each of them instead of a
// dozen for each card, and shows its progress after each.
inline constexpr int kCertificatesPerTransaction = 500;

// Runs the generation for the items, in order, perTransaction at a time
// (RunCertificateItems): the requisites are checked once first (a run
// without them writes nothing). A run stopped by a lost connection is
// resumed by running it again. The wait window counts the cards.
TCertRun CreateCertificatesForCards(const QList<TCardRuz>& items, TNewDocsParams& params, const TSqlTStrings& pars,
                                    int perTransaction = kCertificatesPerTransaction);

// The proposal of the generation over places of the year: NumReg and
// Packet one above the year's largest outgoing ones.
void ProposePlacesParams(TNewDocsParams& params, int year);
// The cards of the generation over places: the cards of the year of the
// places in params.Places and the branch condition, of the employees the
// filter condition (on ZpEmp "Emp") lets through when there is one; with
// DelByReg one item per branch of the card's lines (a card without lines
// once, with branch 0). Ordered by card and branch.
QList<TCardRuz> CardsForPlaces(const TNewDocsParams& params);
