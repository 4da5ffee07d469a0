#include "payroll/sheets/formtext.h"

TprLabel* AddFormText(TPrintPanel* panel, int x, int y, int w, int h, const QString& caption, int align,
                      TLwFrameTypes frame)
{
    auto* label = panel->Add<TprLabel>(x, y, w, h);
    label->Caption = caption;
    label->Alignment = align;
    label->FrameType = frame;
    label->AutoSize = false;
    label->WordWrap = true;
    label->HMargin = frame ? 2 : 0;
    return label;
}
