#pragma once

#include "libmain/print/engine/printpanel.h"

#include <QString>

// The frame of a boxed cell of the sheets' printed forms.
inline constexpr TLwFrameTypes kFormBox = LwFrTop | LwFrBottom | LwFrLeft | LwFrRight;

// A fixed cell of a printed form: the text wraps inside its box and keeps a
// small margin from its frame.
TprLabel* AddFormText(TPrintPanel* panel, int x, int y, int w, int h, const QString& caption, int align = 0,
                      TLwFrameTypes frame = 0);
