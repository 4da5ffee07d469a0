#pragma once

#include <QList>

class TLwQuery;

// The postal address (IncCards.PostAddress) of the cards, composed anew
// from their address columns as the card editor composes it
// (ComposeKlPostAddress: country code, index, the region's name, district,
// city, settlement, street, house, building, flat), cut to the column's
// width. Every writer that changes a card's address parts outside the
// editor calls it in its own transaction, so a card's address has one
// layout whoever wrote it last. Throws the query wrapper's exception on a
// database error.
void RecomposeCardPostAddresses(TLwQuery& query, const QList<int>& cardKeys);

// The width of IncCards.PostAddress.
inline constexpr int kCardPostAddressWidth = 255;
