#pragma once

#include "davoruz/core/formboxes.h"
#include "platform/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TSqlTStrings;

// What the Excel form "Форма 6-НДФЛ" is filled with: the return's figures
// as the paper form writes them, one character per box, and its payment
// lines.

// An amount as the form's boxes take it: the roubles (with kopecks the
// whole part, without them rounded; a zero gives "-") padded on the right
// with "-" to 15 characters, then with kopecks "." and two kopeck digits.
// A negative amount keeps its sign and gets ".00" for the kopecks.
QString FormatNdfl6Amount(Currency amount, bool withKopecks);

// The boxes of the form's fields (AddCharParams).
using TNdfl6Params = TFormBoxParams;
// The phone's 21 boxes: its last character in box 14, "0" before its
// first, boxes 15 to 20 empty.
void AddPhoneParams(TNdfl6Params& params, const QString& phone);

struct TNdfl6Form {
    TNdfl6Params Params;
    // DateDox, DateUd, DatePer ("dd.mm.yyyy"), SumDox (with kopecks) and
    // SumTax (without), the boxes' texts.
    QStringList Fields;
    QList<QVariantList> Rows;
};
// The form of a period, year and branch from the monthly records and the
// enterprise parameters.
TNdfl6Form BuildNdfl6Form(int period, int year, int reg, const TSqlTStrings& pars);
