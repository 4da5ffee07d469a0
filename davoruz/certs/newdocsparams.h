#pragma once

#include "platform/datetime.h"

#include <QString>

// The parameters of a generation of outgoing income certificates from tax
// cards: proposed by the caller, confirmed or changed by the clerk in the
// generation dialog, then used by the generation.
struct TNewDocsParams {
    TDateTime DateReg;        // the certificates' date
    int NumReg = 0;           // the number of the first certificate
    int Packet = 0;           // the packet (register) number, 0 none
    int Year = 0;             // the tax year
    bool CreateEmpty = false; // also certificates whose sums are all zero
    bool SetInn = false;      // fill the person's INN
    bool CreateBad = false;   // also certificates that fail the checks, marked erroneous
    QString Filter;           // the employee filter's condition on ZpEmp "Emp"; empty in the one-card mode
    QString Places;           // comma-separated ZpPlace keys
    bool DelByReg = false;    // one certificate per branch (RUZ) of the card's lines
    QString CouList;          // comma-separated branch ids; empty: no branch condition
    int BegMonth = 0;         // 1..12, 0 from the start of the year
    int EndMonth = 0;         // 1..12, 0 to the end of the year
    // A card (with DelByReg: a card's branch) that already has an outgoing
    // certificate of the year gets no second one: a run cut off midway is
    // resumed by running it again.
    bool SkipCardsWithCertificate = true;
};

// The records the dialog proposes again during the program's run: for one
// card and the marked cards, and for the generation over places.
TNewDocsParams& CardCertificateParams();
TNewDocsParams& PlacesCertificateParams();
// Puts both back to their start values (the date is today).
void ResetCertificateParams();
