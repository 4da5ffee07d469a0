#pragma once

#include <QList>
#include <QString>

#include <optional>

// "Изменение отмеченных" of the tax-card list: up to five columns of the
// marked cards set to one value each. A change of the country code, the
// index or the region code also rebuilds the postal address as the card
// editor composes it (RecomposeCardPostAddresses).
struct TCardMassChange {
    std::optional<int> CntrCode;
    std::optional<QString> Ind;
    std::optional<QString> RegCode;
    std::optional<QString> CountryCode;
    std::optional<int> Status;

    bool IsEmpty() const { return !CntrCode && !Ind && !RegCode && !CountryCode && !Status; }
};

// The SET list of the change ("CntrCode=643,…"); empty for an empty
// change. Values are literals; texts are cut to their columns.
QString CardChangeAssignments(const TCardMassChange& change);
// Changes the cards in one transaction (all or none); answers how many.
int ApplyCardMassChange(const TCardMassChange& change, const QList<int>& cardKeys);
