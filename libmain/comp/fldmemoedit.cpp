#include "libmain/comp/fldmemoedit.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/records/fldrec.h"

#include <QFocusEvent>

TFldMemoEdit::TFldMemoEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    // Tab moves on to the next control of the card, as in every editor.
    setTabChangesFocus(true);
    link_.OnDataChange = [this](TFieldsRecLink*) {
        if (link_.GetTableRec())
            ShowValue();
        else
            clear();
    };
}

TFldMemoEdit::~TFldMemoEdit()
{
    link_.OnDataChange = nullptr;
}

void TFldMemoEdit::ShowValue()
{
    if (OnDisplayValue)
        OnDisplayValue(this, link_.GetTableRec(), Field(), FieldName());
    if (const TFldRec* f = Field())
        PutToControl(*f, this);
}

bool TFldMemoEdit::Apply()
{
    if (!Required || !toPlainText().trimmed().isEmpty()) {
        if (OnUpdateRecord)
            OnUpdateRecord(this, link_.GetTableRec(), Field(), FieldName());
        TFldRec* f = Field();
        return !f || GetFromControl(*f, this, Required);
    }
    if (isVisible()) {
        ShowControlMessage(QStringLiteral("Обязательный ввод!"), this);
        if (!leaving_ && IsControlReachable(this))
            FocusControlShowPages(this);
    }
    return false;
}

void TFldMemoEdit::focusInEvent(QFocusEvent* event)
{
    // The memo starts from what the field holds now, unless it keeps a text
    // that was refused.
    if (const TFldRec* f = Field(); f && !document()->isModified())
        PutToControl(*f, this);
    QPlainTextEdit::focusInEvent(event);
}

void TFldMemoEdit::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!document()->isModified() || !IsControlReachable(this))
        return;
    // A refused text stays (still modified) for the user to correct.
    leaving_ = true;
    const bool ok = Apply();
    leaving_ = false;
    if (ok)
        document()->setModified(false);
    else
        FocusControlShowPages(this);
}
