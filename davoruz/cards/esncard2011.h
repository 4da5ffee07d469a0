#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TSqlTStrings;

namespace davoruz {

// What the Excel form "Карточка ЕСН-2011" of one tax card is filled with:
// the named values ("{Sum1}", "{inum}", "{Firm}" …) and the card's row of
// the data source "Hdr" ("{Hdr.iFamily}" …).
struct TEsnCard2011Form {
    QList<QPair<QString, QVariant>> Params;
    QStringList HdrFields;
    QVariantList Hdr;
};

// The prefixes of the form's twelve lines: line j of month m is the value
// Prefix(j) + m ("Sum1"), its figure from the start of the year "Y" +
// Prefix(j) + m ("YSum1").
const QStringList& EsnCard2011Prefixes();

// The form's values of the card: its unified-social-tax figures from every
// source and branch, money rounded to kopecks (a zero is an empty text, so
// the form shows it blank), the enterprise's name, INN, KPP and chief
// accountant from pars, the citizenship (the enterprise's default, else
// "643") and the earliest disability certificate valid in the card's year
// (a certificate without an end date stays valid), or empty "inum", "iDat"
// and "iSrok" without one. Throws the query wrapper's error when a
// statement fails, and Exception "Налоговая карточка не найдена" for a key
// without a card.
TEsnCard2011Form BuildEsnCard2011Form(int cardKey, const TSqlTStrings& pars);

} // namespace davoruz
