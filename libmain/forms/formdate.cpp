/*
 * Asks the user for one date in a small modal dialog. InputDateDialog puts the caller's date into
 * the editor, runs the dialog and writes the result back only after an accepted close. The chosen
 * date travels from the editor to the Date field in BtnOkClick, and from there to the caller. The
 * key handling sees to it that a plain Enter never closes the dialog, while Ctrl+Enter typed in
 * the editor is redirected to the dialog's own key handler.
 */
#include "libmain/forms/formdate.h"

#include "libmain/comp/controlvalues.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/modalrunner.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormDate::TFormDate(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormDate"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Ввод даты"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Введите дату:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    eDate_ = new TDateEdit(this);
    eDate_->setObjectName(QStringLiteral("eDate"));
    eDate_->Required = true;
    eDate_->SetLabelControl(label);
    label->setBuddy(eDate_);
    layout->addWidget(label);
    layout->addWidget(eDate_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = new QPushButton(QStringLiteral("Выбрать"), this);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnCancel_ = new QPushButton(QStringLiteral("Выход"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : {btnOk_, btnCancel_}) {
        // QDialog would otherwise let a plain Enter press an auto-default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    // A mouse press leaves the focus in the editor, so that a refused date
    // is told once, by the check of the click.
    btnOk_->setFocusPolicy(Qt::TabFocus);
    connect(btnOk_, &QPushButton::clicked, this, &TFormDate::BtnOkClick);
    // The dialog's keys come before the editor's (Ctrl+Enter chooses, the
    // editor would take it as Tab).
    eDate_->installEventFilter(this);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // The size hint is read after the layouts are filled, so the fixed size covers all the
    // controls; the width is at least 220.
    setFixedSize(sizeHint().expandedTo(QSize(220, 0)));
}

void TFormDate::BtnOkClick()
{
    // A refused date keeps the dialog open and leaves Date as it was.
    if (!eDate_->ValidateField())
        return;
    Date = eDate_->Date();
    accept();
}

void TFormDate::keyPressEvent(QKeyEvent* event)
{
    // The numeric keypad's Enter carries KeypadModifier. Without masking it, Ctrl with that Enter
    // would not compare equal to ControlModifier.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if ((event->key() == Qt::Key_F2 && mods == Qt::NoModifier) || (enter && mods == Qt::ControlModifier)) {
        event->accept();
        PressWhenFocused(btnOk_);
        return;
    }
    if (event->key() == Qt::Key_F10 && mods == Qt::NoModifier) {
        event->accept();
        if (btnCancel_->isVisible() && btnCancel_->isEnabled())
            btnCancel_->click();
        return;
    }
    // Enter belongs to the editor (Enter as Tab); it never closes the dialog.
    if (enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormDate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eDate_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::ControlModifier) {
            // Handled here by a direct call; returning true keeps the same key press from reaching
            // the editor as well.
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool InputDateDialog(const QString& caption, TDateTime& date, bool required)
{
    TFormDate dialog;
    dialog.Date = date;
    dialog.setWindowTitle(caption);
    // Replaces the Required = true set by the constructor, so an optional date can be asked for
    // too.
    dialog.EDate()->Required = required;
    dialog.EDate()->SetDate(date);
    // After a cancel the caller's date is untouched.
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    date = dialog.Date;
    return true;
}

bool InputRequiredDateDialog(const QString& caption, TDateTime& date)
{
    return InputDateDialog(caption, date, true);
}
