/*
 * Asks the user for one string in a modal dialog. The two free functions pass a caller's form, or
 * a new one on the stack, to RunStringDialog, which sets the mode, loads the texts and runs the
 * form. Key presses on the editor and both buttons pass through eventFilter to DialogKey, which
 * turns the dialog's keys into button clicks. An accepted OK leaves the result in Value, and the
 * caller's string changes only after that.
 */
#include "libmain/forms/formstring.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwfldlookup.h"
#include "libmain/comp/modalrunner.h"
#include "platform/dialogs.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

TFormString::TFormString(QWidget* parent) : TEditForm(parent)
{
    setObjectName(QStringLiteral("FormString"));
    auto* layout = new QVBoxLayout(Body());
    layout->setContentsMargins(4, 4, 4, 4);
    lValue_ = new QLabel(Body());
    lValue_->setObjectName(QStringLiteral("LValue"));
    eValue_ = new TLwFldLookup(Body());
    eValue_->setObjectName(QStringLiteral("EValue"));
    eValue_->DropDownCount = 10;
    eValue_->SetLabelControl(lValue_);
    lValue_->setBuddy(eValue_);
    layout->addWidget(lValue_);
    layout->addWidget(eValue_);
    layout->addStretch(1);
    BtnOk()->setToolTip(QStringLiteral("F2"));
    BtnCancel()->setToolTip(QStringLiteral("F10"));
    // The dialog sees the keys before the editor does.
    eValue_->installEventFilter(this);
    BtnOk()->installEventFilter(this);
    BtnCancel()->installEventFilter(this);
    resize(360, 110);
}

void TFormString::SetMode(int mode)
{
    mode_ = mode;
    QString ok = QStringLiteral("Сохранить");
    if (mode == kOpAdd || mode == kOpCopy)
        ok = QStringLiteral("Добавить");
    else if (mode == kOpDelete)
        ok = QStringLiteral("Удалить");
    else if (mode == kOpPrint)
        ok = QStringLiteral("Печать");
    BtnOk()->setText(ok);
    BtnOk()->setVisible(mode != kOpView);
    eValue_->setEnabled(mode != kOpDelete && mode != kOpView);
}

void TFormString::Setup(const QString& caption, const QString& label, const QString& value, const QStringList& choices)
{
    setWindowTitle(caption);
    lValue_->setText(label);
    eValue_->SetButtonEditStyle(choices.isEmpty() ? TLwButtonEditStyle::LwBESNone : TLwButtonEditStyle::LwBESCustom);
    eValue_->SetDropDownStrings(QStringList());
    eValue_->SetDropDownStrings(choices);
    eValue_->setText(value);
    // Starting Value from the initial text matters for delete and view: their editor is disabled,
    // so BtnOkClick never overwrites it.
    Value = value;
}

void TFormString::BtnOkClick()
{
    // A disabled editor skips the check, so deleting an entry with an empty value is accepted even
    // when Required is set.
    if (eValue_->isEnabled()) {
        const QString text = eValue_->text();
        if (Required && text.trimmed().isEmpty()) {
            ShowMessage(QStringLiteral("Обязательное значение"));
            eValue_->setFocus();
            return;
        }
        // Trimming serves the check alone: " a " is stored with its blanks.
        Value = text;
    }
    accept();
}

bool TFormString::DialogKey(QKeyEvent* event)
{
    const int key = event->key();
    // F2 presses OK even while the list is open; Enter is then left to the list.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
        // An open list of choices takes Enter itself.
        if (eValue_->Dropped() && key != Qt::Key_F2)
            return false;
        // In view mode the button is hidden, so the key is swallowed without effect.
        if (BtnOk()->isVisible()) {
            // Taking the focus makes the editor finish its focus-out handling before the click. If
            // the focus does not arrive in an active window, nothing is clicked; an inactive
            // window cannot give it, so there the click goes ahead.
            BtnOk()->setFocus();
            if (BtnOk()->hasFocus() || !isActiveWindow())
                BtnOk()->click();
        }
        return true;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_F10) {
        // Esc goes to an open list first, while F10 cancels the dialog regardless.
        if (eValue_->Dropped() && key == Qt::Key_Escape)
            return false;
        BtnCancel()->click();
        return true;
    }
    return false;
}

bool TFormString::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && DialogKey(static_cast<QKeyEvent*>(event)))
        return true;
    return TEditForm::eventFilter(watched, event);
}

void TFormString::keyPressEvent(QKeyEvent* event)
{
    if (!DialogKey(event))
        TEditForm::keyPressEvent(event);
}

namespace {

bool RunStringDialog(TFormString& form, const QString& caption, const QString& label, QString& value,
                     const QStringList& choices, bool required, int mode)
{
    // A reused form keeps its state between runs, so mode, texts and Required are set anew before
    // it is shown.
    form.SetMode(mode);
    form.Setup(caption, label, value, choices);
    form.Required = required;
    if (RunModal(form) != QDialog::Accepted)
        return false;
    value = form.Value;
    return true;
}

} // namespace

bool EditStringDialog(const QString& caption, const QString& label, TFormString* form, QString& value, bool required,
                      int mode)
{
    if (form)
        return RunStringDialog(*form, caption, label, value, {}, required, mode);
    TFormString own;
    return RunStringDialog(own, caption, label, value, {}, required, mode);
}

bool EditStringWithChoices(const QString& caption, const QString& label, QString& value, const QStringList& choices,
                           bool required, int mode)
{
    TFormString form;
    return RunStringDialog(form, caption, label, value, choices, required, mode);
}
