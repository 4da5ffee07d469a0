/*
 * Edits one summation list: its shifr, name, codes and start date. BindControls fills the editors
 * and keeps the loaded texts, CanSave checks the typed values and puts them into the record, and
 * ApplyRec then compares the record with the loaded texts to decide whether the save is stamped.
 * The code here moves values between editors and record by hand, so a new field needs a place in
 * kFields, BindControls and CanSave alike.
 */
#include "payroll/defs/gui/formzpslst.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "payroll/core/zprights.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/defs/nucodetext.h"
#include "payroll/defs/sumlistshifr.h"
#include "platform/dialogs.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// The order matters: loadedValues_ is filled in this order, BindControls reads it by index 0 to 3,
// and ApplyRec pairs the two by position.
const QString kFields[] = {QStringLiteral("Shifr"), QStringLiteral("Name"), QStringLiteral("Codes"),
                           QStringLiteral("InpDate")};

QLineEdit* NewLineEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TFormZpSLst::TFormZpSLst(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormZpSLst"));
    setWindowTitle(QStringLiteral("Список суммирования"));
    LockEnabled = true;
    RightCalcSettings = ZpRights().GetCalcSettings();
    RightLists = ZpRights().Value(TZpRights::ListsAndGradeTables);

    auto* form = new QFormLayout(Body());
    eShifr_ = NewLineEdit(Body(), QStringLiteral("eShifr"));
    eShifr_->setMaxLength(20);
    // The formulas read the list by this name; it is kept in capitals.
    connect(eShifr_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText moves the caret to the end, so its position is put back; otherwise a letter
        // typed mid-word would throw the caret out of place. setText does not emit textEdited, so
        // the handler does not call itself.
        const int caret = eShifr_->cursorPosition();
        eShifr_->setText(text.toUpper());
        eShifr_->setCursorPosition(caret);
    });
    form->addRow(QStringLiteral("Шифр"), eShifr_);
    eName_ = NewLineEdit(Body(), QStringLiteral("eName"));
    eName_->setMaxLength(100);
    form->addRow(QStringLiteral("Название"), eName_);
    auto* codesRow = new QHBoxLayout();
    eCodes_ = NewLineEdit(Body(), QStringLiteral("eCodes"));
    eCodes_->installEventFilter(this);
    btnCodes_ = new QToolButton(Body());
    btnCodes_->setObjectName(QStringLiteral("btnCodes"));
    btnCodes_->setText(QStringLiteral("..."));
    // Keeping the focus in eCodes_ avoids a FocusOut, which would open the chooser from
    // eventFilter before the click does.
    btnCodes_->setFocusPolicy(Qt::NoFocus);
    connect(btnCodes_, &QToolButton::clicked, this, [this] { ChooseCodes(true); });
    codesRow->addWidget(eCodes_, 1);
    codesRow->addWidget(btnCodes_);
    form->addRow(QStringLiteral("Коды Н/У"), codesRow);
    eInpDate_ = NewLineEdit(Body(), QStringLiteral("eInpDate"));
    form->addRow(QStringLiteral("Дата ввода в действие"), eInpDate_);
    lastChange_ = new QLabel(Body());
    lastChange_->setObjectName(QStringLiteral("lLastChange"));
    form->addRow(lastChange_);
}

QString TFormZpSLst::GetBaseCaption() const
{
    return QStringLiteral("Список суммирования");
}

int TFormZpSLst::BeginEdit(int mode, TTableRec* rec)
{
    // A new list reaches the table only when it is saved: a row without a
    // shifr cannot be stored, nor read by a calculation meanwhile.
    if (InModeSet(mode, TModeSet::Add))
        return mode;
    return TChildFormAvto::BeginEdit(mode, rec);
}

void TFormZpSLst::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    if (!rec)
        return;
    loadedValues_.clear();
    for (const QString& field : kFields)
        loadedValues_ << rec->FieldByName(field)->GetAsText();
    // An added list has no earlier shifr even when its record arrives filled in, so
    // SumListShifrRefusal gets an empty old value for it.
    loadedShifr_ = Mode() == kOpAdd ? QString() : loadedValues_[0];
    eShifr_->setText(loadedValues_[0]);
    eName_->setText(loadedValues_[1]);
    eCodes_->setText(loadedValues_[2]);
    checkedCodes_ = loadedValues_[2];
    eInpDate_->setText(loadedValues_[3]);
    const QString changed = rec->FieldByName(QStringLiteral("ChgDate"))->GetAsText();
    const int user = rec->FieldByName(QStringLiteral("UsrCode"))->GetAsInteger();
    lastChange_->setText(changed.isEmpty() ? QString()
                                           : QStringLiteral("Изменено: %1, пользователь %2").arg(changed).arg(user));
}

// The name and date need just an editing mode; the shifr also needs RightCalcSettings, and the
// codes also need RightLists. Without the right to the shifr the focus starts on the name.
void TFormZpSLst::ApplyModeToControls()
{
    TChildFormAvto::ApplyModeToControls();
    const bool editing = InModeSet(Mode(), TModeSet::Edit);
    eShifr_->setReadOnly(!(editing && RightCalcSettings));
    eName_->setReadOnly(!editing);
    eCodes_->setReadOnly(!(editing && RightLists));
    btnCodes_->setEnabled(editing && RightLists);
    eInpDate_->setReadOnly(!editing);
    if (editing)
        (eShifr_->isReadOnly() ? eName_ : eShifr_)->setFocus();
}

bool TFormZpSLst::ChooseCodes(bool alwaysShow)
{
    if (eCodes_->isReadOnly())
        return false;
    QString codes = eCodes_->text().trimmed();
    const bool accepted =
        SelectNuCodes(QStringLiteral("Настройка кодов Н/У для списка суммирования ") + eShifr_->text().trimmed(),
                      alwaysShow, codes, QString(), NonSystemNuTypes);
    if (accepted) {
        eCodes_->setText(codes);
        checkedCodes_ = codes;
    }
    return accepted;
}

// A declined chooser leaves both the text and checkedCodes_ alone, so leaving the field again asks
// again. CanSave parses the codes itself and does not rely on this check.
bool TFormZpSLst::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eCodes_ && event->type() == QEvent::FocusOut && !eCodes_->isReadOnly()
        && eCodes_->text().trimmed() != checkedCodes_)
        ChooseCodes(false);
    return TChildFormAvto::eventFilter(watched, event);
}

bool TFormZpSLst::RequireText(QLineEdit* edit, const QString& message)
{
    if (!edit->text().trimmed().isEmpty())
        return true;
    edit->setFocus();
    ShowMessage(message);
    return false;
}

// Shifr, name and codes reach the record after all checks have passed. Outside the editing modes
// the method agrees at once and leaves the record alone.
bool TFormZpSLst::CanSave()
{
    if (!TChildFormAvto::CanSave())
        return false;
    TTableRec* rec = GetRec();
    if (!rec || !InModeSet(Mode(), TModeSet::Edit))
        return true;
    if (!RequireText(eShifr_, QStringLiteral("Не задан шифр списка"))
        || !RequireText(eName_, QStringLiteral("Не задано название списка")))
        return false;
    const QString shifr = eShifr_->text().trimmed().toUpper();
    const QString codesText = eCodes_->text().trimmed();
    QList<int> codes;
    if (!ParseNuCodeText(codesText, codes)) {
        eCodes_->setFocus();
        ShowMessage(BadNuCodeTextMessage(codesText));
        return false;
    }
    QString refusal;
    try {
        refusal = SumListShifrRefusal(shifr, loadedShifr_);
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
    if (!refusal.isEmpty()) {
        eShifr_->setFocus();
        ShowMessage(refusal);
        return false;
    }
    TFldRec* date = rec->FieldByName(QStringLiteral("InpDate"));
    const QString dateText = eInpDate_->text().trimmed();
    if (dateText.isEmpty())
        date->SetNull();
    else {
        try {
            // The field's own parser serves as the check, so the date goes into the record ahead
            // of the other fields; an exception refuses the save before they are written.
            date->SetAsText(dateText);
        } catch (const std::exception&) {
            eInpDate_->setFocus();
            ShowMessage(QStringLiteral("Неверная дата: '%1'").arg(dateText));
            return false;
        }
    }
    rec->FieldByName(QStringLiteral("Shifr"))->SetAsString(shifr);
    rec->FieldByName(QStringLiteral("Name"))->SetAsString(eName_->text().trimmed());
    rec->FieldByName(QStringLiteral("Codes"))->SetAsString(codesText);
    return true;
}

bool TFormZpSLst::ApplyRec(int state, TTableRec* rec)
{
    if (auto* log = dynamic_cast<TLogRecCustom*>(rec)) {
        // In change mode a save that alters none of the four fields is not stamped; other modes
        // always count as changed. The comparison sees the values as CanSave wrote them, so a
        // loaded "abc" saved as "ABC" is a change.
        bool changed = !InModeSet(state, TModeSet::Change);
        for (int i = 0; !changed && i < loadedValues_.size(); ++i)
            changed = rec->FieldByName(kFields[i])->GetAsText() != loadedValues_[i];
        log->Stamping = changed;
    }
    return TChildFormAvto::ApplyRec(state, rec);
}
