#pragma once

#include <QList>
#include <QStringList>

class TLwQuery;

// The checks the card list runs over the cards it shows, and the bulk
// correction of their address names. A check answers its protocol: per card
// found, its header line "Налоговая карточка: №<n> Таб.№<t> <ФИО> за <год>
// год" with the findings, blocks separated by "-----------------------------"
// and an empty line; an empty protocol means nothing was found. Cards are
// taken by number (then key), so the protocol reads the same on every run.
// Each throws the query wrapper's exception when a statement fails.

// Passport cards (the identity document of Shifr 21) whose number does not
// fit the kind's format; an empty number does not fit a format.
QStringList PassportFormatProtocol(const QList<int>& cardKeys);
// Income lines below zero by at least a whole rouble (-0.40 is not reported).
QStringList NegativeIncomeProtocol(const QList<int>& cardKeys);
// Cards whose postal index is not the classifier's: the street's index, or
// for a street without one the index of the house entry whose number list
// holds the card's house.
QStringList PostIndexProtocol(const QList<int>& cardKeys);

// Rewrites the district, city, settlement and street of the cards in the
// classifier's spelling (a name it does not know stays) and, for the cards
// whose names changed, the postal address from its parts (an empty part
// stays empty, it does not empty the address). One transaction; answers how
// many cards changed.
int SpellAddressesAsClassifier(const QList<int>& cardKeys);
// The classifier's spelling of a name: the first entry whose name equals it
// ignoring case, else the name itself.
QString ClassifierSpelling(TLwQuery& query, const QString& name);
