#pragma once

#include "platform/currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class TSqlTStrings;

// What the Excel forms of the income certificate (2-NDFL) are filled with.
// The form changed over the years; each edition has its own report
// definition and template, and the program gives every edition the same
// kind of values: the header (QTitle), the parameters, the income lines by
// month in two halves side by side (QInc) and the deductions four to a row
// (QStd). The template decides the layout.

enum class TNdfl2Edition { Ndfl2, Y2006, Y2010, Y2013, Y2015 };

struct TNdfl2EditionInfo {
    TNdfl2Edition Edition;
    QString MenuCaption;
    QString DefinitionName;
    QString ReportCaption;
    // The definition a missing one is copied from; empty: none is made.
    QString CopiedFrom;
};
// The five editions, oldest first.
const QList<TNdfl2EditionInfo>& Ndfl2Editions();
const TNdfl2EditionInfo& Ndfl2EditionInfo(TNdfl2Edition edition);

// Makes the edition's report definition of the program "Davoruz" from the
// newest definition of the edition before it, when the edition has none
// and the one before exists; true when one was made. Editions that copy
// nothing answer false.
bool EnsureNdfl2Definition(TNdfl2Edition edition, int usrCode);

// An amount as the form prints it: "1 234 567.89" (a blank between
// thousands, "." for the kopecks), "#,##0.##" dropping zero kopecks when
// wholeWhenRound; a zero prints as nothing.
QString Ndfl2FormMoney(Currency sum, bool wholeWhenRound);

struct TNdfl2Form {
    QList<QPair<QString, QVariant>> Params;
    QStringList TitleFields;
    QVariantList Title;
    QStringList IncFields;
    QList<QVariantList> IncRows;
    QStringList StdFields;
    QList<QVariantList> StdRows;
};
// The values of the certificate for the edition. QInc has at least one row
// (empty without income lines); its left half holds lines 1 to h, the right
// h + 1 to n (h = (n + 1) / 2) of the lines summed by month, income code and
// deduction code. QStd holds the deductions summed by code, four to a row,
// at least one row. Sex is 1 for a man, else 2.
TNdfl2Form BuildNdfl2Form(TNdfl2Edition edition, int docKey, const TSqlTStrings& pars);
