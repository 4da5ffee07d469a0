/*
 * Stacks an empty body over a right-aligned row of two buttons, and ties the stored window size to
 * the dialog's showing and ending. The constructor creates the settings helper switched off,
 * showEvent switches it on and done saves through it, so a descendant can fill the body and set
 * its title in between. Both buttons run virtual handlers that accept or reject, and QDialog
 * routes either one into done.
 */
#include "libmain/forms/editform.h"

#include "libmain/comp/lwformini.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TEditForm::TEditForm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body"));
    layout->addWidget(body_, 1);
    panelBtn_ = new QWidget(this);
    panelBtn_->setObjectName(QStringLiteral("PanelBtn"));
    panelLayout_ = new QHBoxLayout(panelBtn_);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    panelLayout_->addStretch(1);
    btnOk_ = new QPushButton(QStringLiteral("Сохранить"), panelBtn_);
    btnOk_->setObjectName(QStringLiteral("BtnOk"));
    btnCancel_ = new QPushButton(QStringLiteral("Отказ"), panelBtn_);
    btnCancel_->setObjectName(QStringLiteral("BtnCancel"));
    // Without this a button would become the default just by having the focus; a descendant that
    // wants one calls setDefault itself.
    btnOk_->setAutoDefault(false);
    btnCancel_->setAutoDefault(false);
    panelLayout_->addWidget(btnOk_);
    panelLayout_->addWidget(btnCancel_);
    layout->addWidget(panelBtn_);
    connect(btnOk_, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // The stored size is restored only once the dialog shows, after its
    // owner has set it up (caption, sub-type).
    formIni_ = new TLwFormIni(this, false);
}

void TEditForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!formIni_->AutoSave())
        formIni_->SetAutoSave(true);
    // The dialog's own controls come first: its buttons were made before
    // them, and the focus would start on OK.
    if (!body_->isAncestorOf(focusWidget()))
        for (QWidget* w : body_->findChildren<QWidget*>())
            if (w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus)) {
                // The first usable control in the search order wins; a focus already inside the
                // body is left alone.
                w->setFocus(Qt::TabFocusReason);
                break;
            }
}

void TEditForm::done(int result)
{
    formIni_->SaveIfAutoSave();
    QDialog::done(result);
}

void TEditForm::BtnOkClick()
{
    accept();
}

void TEditForm::BtnCancelClick()
{
    reject();
}
