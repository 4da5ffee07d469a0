#pragma once

#include "davoruz/core/formboxes.h"
#include "platform/currency.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TSqlTStrings;

// What the printed quarterly calculation of contributions is filled with,
// in its two editions: the form of 2014 from the quarterly calculation's
// line lists (IncRsvRptLst) and the form of 2010 from the pension-fund
// report's (IncPfrRptLst). Both take the year from January to the quarter's
// last month and each month of the quarter, for one branch; the template
// decides where each value stands.

enum class TRsvFormEdition { Rsv2014, Pfr2010 };

struct TRsvFormEditionInfo {
    TRsvFormEdition Edition;
    // The report definition of the program "Davoruz" holding the template.
    QString ReportName;
    // The menu item and the report's caption.
    QString Caption;
    // The item of the menu "Отчеты" the form's item follows.
    QString AfterItem;
};
const TRsvFormEditionInfo& RsvFormEditionInfo(TRsvFormEdition edition);

// An amount as the forms print it: a zero (at the kopeck) as "-", a whole
// amount without kopecks, any other with two decimals and ","; with
// thousands blanks (U+00A0) between the thousands.
QString RsvFormMoney(Currency amount, bool thousands);

struct TRsvForm {
    // The heading's boxes (one character each, right-aligned), its named
    // values and the sections' amounts s<line>_<column>, all as text.
    TFormBoxParams Params;
    // The disability certificates of the year's cards, one row each: ID1
    // (from 1), FIO, Num, Dat and Srok ("dd.mm.yy"), then the payments
    // (income "01" of the cards) from January to the quarter's end (AllSum),
    // of the quarter (Kv) and of its months (Mes1 to Mes3), as Currency.
    QStringList InvFields;
    QList<QVariantList> InvRows;
};

// Fills form for the quarter (1 to 4), year and branch (reg) from the
// stored lines and the branch's enterprise parameters; thousands is the
// report setting "Отч_РазделРазряд". False (shown by the query wrapper)
// when a statement fails.
bool BuildRsvForm(TRsvFormEdition edition, int quarter, int year, int reg, const TSqlTStrings& pars, bool thousands,
                  TRsvForm& form);
