#pragma once

#include "libmain/print/engine/printpanel.h"

#include <QList>
#include <QString>

// The frame of a boxed cell of the sheets' printed forms.
inline constexpr TLwFrameTypes kFormBox = LwFrTop | LwFrBottom | LwFrLeft | LwFrRight;

// A fixed cell of a printed form: the text wraps inside its box and keeps a
// small margin from its frame.
TprLabel* AddFormText(TPrintPanel* panel, int x, int y, int w, int h, const QString& caption, int align = 0,
                      TLwFrameTypes frame = 0);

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
