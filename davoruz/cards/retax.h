#pragma once

#include "libmain/records/tablerec.h"
#include "platform/currency.h"

#include <QList>
#include <QString>
#include <QStringList>

// Recalculations of the income tax of earlier years entered on a tax card
// (table IncReTax): for the recalculated year, the figures as its own card
// showed them and the figures after the recalculation. The card's page and
// the printed card both show each recalculation as two lines: the reflected
// figures, labelled with the recalculated year, then the results, labelled
// with the year of the card that holds them.

// The eight figures in the order of the lines' columns; the results are the
// same names with "Re" in front.
const QStringList& ReTaxFigureColumns();

struct TReTaxLine {
    int Key = 0;  // i_Key: both lines of a recalculation carry it
    int Dir = 0;  // 0 as reflected, 1 the results
    int Year = 0; // the recalculated year
    QString Label;
    QList<Currency> Figures; // by ReTaxFigureColumns
};

// The record of one recalculation (both of its lines).
class TIncReTaxRec : public TTableRec {
public:
    TIncReTaxRec();
};

// The card's list statement: i_Key, Dir,
// SDir (the label), iYear and the eight figures, ordered by the year, the
// key, then Dir.
QStringList ReTaxListSql(int cardKey);
// The card's lines in that order; the query wrapper's error leaves.
QList<TReTaxLine> ReadReTaxLines(int cardKey);
