/*
 * Shows a field as a choice among lines and writes the choice back. Each line is parsed into a
 * shown item, a value and, in numeric mode, a code; choices_ and the combo's items share one
 * index, which is how the current choice is turned into something to store. Loading runs from
 * DataChanged through ShowValue to SelectValue. A pick from a drop-down list is stored at once
 * without CheckValue, while Apply, also run when the focus leaves, checks first and then stores.
 */
#include "libmain/comp/fldcombobox.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/records/fldrec.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QFocusEvent>
#include <QLineEdit>

namespace {

bool IsIntegerCodeType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord;
}

bool IsTextType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString;
}

} // namespace

TFldComboBox::TFldComboBox(QWidget* parent) : QComboBox(parent)
{
    link_.OnDataChange = [this](TFieldsRecLink*) { DataChanged(); };
    connect(this, &QComboBox::activated, this, [this] { Changed(); });
}

TFldComboBox::~TFldComboBox()
{
    // The callback captures this object and link_ is destroyed only after this body, so it is
    // cleared first.
    link_.OnDataChange = nullptr;
}

void TFldComboBox::Fire(const TUpdateEvent& event)
{
    if (event)
        event(this, link_.GetTableRec(), Field(), FieldName());
}

// "Yes;Y;1" gives item Yes, value Y and code text 1. "Yes;1" uses 1 as both value and code text,
// and a line without a semicolon serves as all three.
TFldComboBox::TChoice TFldComboBox::ParseChoice(const QString& line, bool numeric)
{
    TChoice c;
    QString codeText;
    const qsizetype first = line.indexOf(u';');
    if (first < 0) {
        c.item = line;
        c.value = line;
        codeText = line;
    } else {
        c.item = line.left(first);
        const QString rest = line.mid(first + 1);
        const qsizetype second = rest.indexOf(u';');
        c.value = second < 0 ? rest : rest.left(second);
        codeText = second < 0 ? rest : rest.mid(second + 1);
    }
    // "Yes;;1" therefore stands for the value Yes with the code 1.
    if (c.value.trimmed().isEmpty())
        c.value = c.item;
    if (numeric) {
        bool ok = false;
        c.code = codeText.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Неверно задан код %1!").arg(codeText));
    }
    return c;
}

void TFldComboBox::ApplyChoiceList(const QStringList& lines)
{
    // All lines are parsed before anything is replaced, so a bad line leaves the old choices and
    // items in place. The caller still gets the exception after the message.
    QList<TChoice> parsed;
    try {
        for (const QString& line : lines)
            parsed.append(ParseChoice(line, isNumeric_));
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        throw;
    }
    choices_ = parsed;
    clear();
    for (const TChoice& c : choices_)
        addItem(c.item);
    // Qt selects the first item added to an empty combo, which would look like a choice the user
    // never made.
    setCurrentIndex(-1);
}

void TFldComboBox::SetChoiceList(const QStringList& lines)
{
    ApplyChoiceList(lines);
    // The raw lines are kept because SetIsNumeric parses them again under the other rule, and only
    // after they have been accepted.
    choiceList_ = lines;
    if (Field())
        ShowValue();
}

void TFldComboBox::SetIsNumeric(bool on)
{
    if (on == isNumeric_)
        return;
    isNumeric_ = on;
    ApplyChoiceList(choiceList_);
    // The style is reset in both directions, so an editable style has to be set again after
    // numeric mode is switched off.
    SetStyle(TComboBoxStyle::csDropDownList);
}

void TFldComboBox::SetStyle(TComboBoxStyle style)
{
    // A code can only come from a chosen line, so numeric mode overrides a request for an editable
    // combo.
    if (isNumeric_)
        style = TComboBoxStyle::csDropDownList;
    style_ = style;
    setEditable(style == TComboBoxStyle::csDropDown);
}

void TFldComboBox::DataChanged()
{
    TFldRec* f = Field();
    if (!f) {
        setCurrentIndex(-1);
        SelectValue(-1, QString());
        return;
    }
    if (auto* s = dynamic_cast<const TFldString*>(f); s && lineEdit())
        SetControlMaxLength(this, s->Size());
    ShowValue();
}

void TFldComboBox::ShowValue()
{
    Fire(OnDisplayValue);
    const TFldRec* f = Field();
    if (!f)
        return;
    setCurrentIndex(-1);
    // A null field shows no choice; a numeric list on a text field finds the
    // code the text holds.
    int code = -1;
    if (!f->IsNull()) {
        if (IsIntegerCodeType(f->DataType()) || f->DataType() == ftAutoInc) {
            code = f->GetAsInteger();
        } else if (isNumeric_) {
            bool ok = false;
            const int n = f->GetAsString().trimmed().toInt(&ok);
            code = ok ? n : -1;
        }
    }
    SelectValue(code, f->GetAsString());
}

void TFldComboBox::SelectValue(int code, const QString& text)
{
    // Numeric mode looks at the code alone and ignores the text. With duplicate codes the first
    // line wins.
    if (isNumeric_) {
        for (int i = 0; i < choices_.size(); ++i)
            if (choices_.at(i).code == code) {
                setCurrentIndex(i);
                return;
            }
        setCurrentIndex(-1);
    } else if (style_ == TComboBoxStyle::csDropDownList) {
        for (int i = 0; i < choices_.size(); ++i)
            if (choices_.at(i).value.compare(text, Qt::CaseInsensitive) == 0) {
                setCurrentIndex(i);
                return;
            }
        setCurrentIndex(-1);
    } else {
        setEditText(text);
    }
}

// -1 means no choice, and StoreValue turns it into null, so a line must not use -1 as its code.
int TFldComboBox::GetCode() const
{
    const int i = currentIndex();
    if (style_ != TComboBoxStyle::csDropDownList || i < 0 || i >= choices_.size())
        return -1;
    return choices_.at(i).code;
}

QString TFldComboBox::GetValueText() const
{
    if (style_ != TComboBoxStyle::csDropDownList)
        return currentText();
    const int i = currentIndex();
    return i >= 0 && i < choices_.size() ? choices_.at(i).value : QString();
}

void TFldComboBox::CheckValue() const
{
    const bool empty = style_ == TComboBoxStyle::csDropDownList ? currentIndex() < 0 : currentText().isEmpty();
    if (Required && empty)
        throw Exception(QStringLiteral("Обязательный ввод!"));
    const TFldRec* f = Field();
    if (!f)
        return;
    const TFieldType t = f->DataType();
    if (IsIntegerCodeType(t)) {
        if (Required && GetCode() == -1)
            throw Exception(QStringLiteral("Обязательное значение!"));
        return;
    }
    // ftAutoInc ends here as well: ShowValue can display it, but StoreValue has no branch that
    // writes it.
    if (!IsTextType(t))
        throw Exception(QStringLiteral("Недопустимый тип=%1 Name=%2").arg(int(t)).arg(f->FieldName()));
    // Two typed spaces pass the isEmpty test above and are caught here by the trimming.
    const bool none = isNumeric_ ? GetCode() == -1 : GetValueText().trimmed().isEmpty();
    if (Required && none)
        throw Exception(QStringLiteral("Обязательное значение!"));
}

void TFldComboBox::StoreValue()
{
    TFldRec* f = Field();
    if (!f) {
        Fire(OnUpdateRecord);
        return;
    }
    const TFieldType t = f->DataType();
    // A drop-down list without a choice shows a value that none of its lines
    // stands for; the user has chosen nothing, so the value stays.
    if (style_ == TComboBoxStyle::csDropDownList && currentIndex() < 0) {
        Fire(OnUpdateRecord);
        return;
    }
    if (IsIntegerCodeType(t)) {
        const int code = GetCode();
        // A null field differs from every code but "none".
        const bool differs = f->IsNull() ? code != -1 : code != f->GetAsInteger();
        if (differs) {
            if (code == -1)
                f->SetNull();
            else
                f->SetAsInteger(code);
        }
    } else if (IsTextType(t)) {
        const int code = GetCode();
        const QString text = isNumeric_ ? (code == -1 ? QString() : QString::number(code)) : GetValueText().trimmed();
        // Case alone is no difference, as in SelectValue: a field holding "y" that was matched to
        // the line value "Y" is not rewritten.
        if (text.compare(f->GetAsString(), Qt::CaseInsensitive) != 0) {
            if (text.isEmpty())
                f->SetNull();
            else
                f->SetAsString(text);
        }
    }
    Fire(OnUpdateRecord);
}

bool TFldComboBox::Apply()
{
    try {
        CheckValue();
        StoreValue();
        return true;
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        // While the focus is leaving, focusOutEvent brings it back itself once this method has
        // answered false.
        if (!leaving_ && IsControlReachable(this))
            FocusControlShowPages(this);
        return false;
    }
}

void TFldComboBox::Changed()
{
    // A handler replaces the storing below; the choice then reaches the field through a later
    // Apply or through the handler.
    if (OnChange) {
        OnChange(this);
        return;
    }
    // Text of an editable combo waits for Apply.
    if (style_ != TComboBoxStyle::csDropDownList || !isEnabled())
        return;
    try {
        StoreValue();
    } catch (const Exception& e) {
        // The exception stops here because Qt does not support exceptions passing through a
        // signal's call.
        ShowMessage(e.Message());
    }
}

void TFldComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    // Switching to another window or opening a popup, such as the combo's own list, does not count
    // as leaving the editor.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    leaving_ = true;
    // A control that IsControlReachable rejects passes with neither a check nor a store.
    const bool ok = !IsControlReachable(this) || Apply();
    leaving_ = false;
    if (!ok)
        FocusControlShowPages(this);
}
