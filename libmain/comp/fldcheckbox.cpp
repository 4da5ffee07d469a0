/*
 * Keeps a check box and an integer field in step. Record changes arrive through link_ and end in
 * ShowValue, while a click goes through SetValue, which writes and then shows the field again, so
 * the box ends on what the field holds.
 */
#include "libmain/comp/fldcheckbox.h"

#include "libmain/comp/lweditcustom.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/programsettings.h"

#include <QKeyEvent>

TFldCheckBox::TFldCheckBox(QWidget* parent) : QCheckBox(parent)
{
    link_.OnDataChange = [this](TFieldsRecLink*) { DataChanged(); };
    // toggled would not do here: setChecked emits it as well, and showing a value would then
    // write.
    connect(this, &QAbstractButton::clicked, this, [this] { SetValue(isChecked() ? MaxValue : MinValue); });
}

TFldCheckBox::~TFldCheckBox()
{
    link_.OnDataChange = nullptr;
}

void TFldCheckBox::Fire(const TUpdateEvent& event)
{
    if (event)
        event(this, link_.GetTableRec(), Field(), FieldName());
}

void TFldCheckBox::DataChanged()
{
    if (Field()) {
        ShowValue();
        return;
    }
    value_ = 0;
    Fire(OnDisplayValue);
}

void TFldCheckBox::ShowValue()
{
    Fire(OnDisplayValue);
    const TFldRec* f = Field();
    if (!f)
        return;
    value_ = f->GetAsInteger();
    // Not a click: setChecked never writes.
    setChecked(value_ != MinValue);
}

void TFldCheckBox::SetValue(int value)
{
    value_ = value;
    WriteToField();
    ShowValue();
}

void TFldCheckBox::SetChecked(bool on)
{
    setChecked(on);
    WriteToField();
}

bool TFldCheckBox::WriteToField()
{
    TFldRec* f = Field();
    if (!f)
        return true;
    // States are compared, not numbers: with 0 and 1 as the limits, a field holding 5 shows
    // checked, and a checked box leaves the 5 alone.
    if (isChecked() == (f->GetAsInteger() != MinValue))
        return true;
    try {
        Fire(OnBeforeUpdateRecord);
        f->SetAsInteger(isChecked() ? MaxValue : MinValue);
        Fire(OnAfterUpdateRecord);
        return true;
    } catch (...) {
        return false;
    }
}

void TFldCheckBox::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric keypad carries KeypadModifier, so that one is masked out.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && GlbOptions().GlbControlEnterAsTab) {
        event->accept();
        if (hasFocus())
            PressTabKey();
        return;
    }
    QCheckBox::keyPressEvent(event);
}
