#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class PgConnection;

// The attributes a mass change gives the chosen employee cards: each one
// that holds a value is changed. The budget goes where its targets say: the
// cards, the tasks of the calculation month, the results of that month.
struct TEmpMassChange {
    std::optional<int> GrpCode;
    std::optional<int> VidOpl;
    std::optional<int> Clndr;
    std::optional<int> Place;
    std::optional<int> Kat;
    std::optional<int> IsEmpty;
    std::optional<int> FlgMain;
    std::optional<int> Bud;
    bool BudInCards = false;
    bool BudInTasks = false;
    bool BudInResults = false;
    // Above 0: a transfer history row keeps each card's values before the
    // change, dated so.
    TDateTime DateMove;

    // Nothing would be written: no attribute, or a budget without a target.
    bool IsEmptyChange() const;
};

// A task or result of the month that a card held open for a change when the
// mass change ran: left to its holder.
struct TEmpMassHeldRow {
    QString Table; // ZpZdn or ZpRez
    int Key = 0;
    int NuCode = 0;
    QString TabNum;
    QString Fio;
    QString User;
    QString Workstation;
    TDateTime LockDate;
    bool Here = false; // held by this very session
};

struct TEmpMassChangeResult {
    int Changed = 0;
    QList<int> Skipped; // cards of another place (or gone) left as they were
    QList<TEmpMassHeldRow> Held;
};

// Changes the cards of keys that belong to place, in one transaction: the
// cards are locked first, so a card another user is changing at the same
// moment is changed after him, and its history row holds what he left. The
// tasks and results of month whose calculation is closed by a payment sheet
// keep their budget, and so do the tasks and results a card holds open for
// a change (its save would write the old budget back unseen): they are
// listed in Held. Throws on a server error: then nothing is written.
TEmpMassChangeResult ApplyEmpMassChange(PgConnection& connection, const std::vector<int>& keys,
                                        const TEmpMassChange& change, int place, TDateTime month);
