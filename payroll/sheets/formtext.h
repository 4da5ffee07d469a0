#pragma once

#include "libmain/print/engine/printpanel.h"

#include <QList>
#include <QString>

// The boxed cells of the forms (kFormBox, AddFormText) are the print
// engine's.

class TPrForm;

// A column of a printed form's table: its place, width and caption.
struct TFormColumn {
    int X = 0;
    int W = 0;
    QString Caption;
};

// The page header of a form's table (70 high, the panel made borderless):
// "<pageCaption>" and the page number at the top right from the second page
// of the report on, then the column captions and their numbers 1, 2, ...
void AddNumberedPageHeader(TPrForm& form, TPrintPanel* header, const QString& pageCaption,
                           const QList<TFormColumn>& columns);
