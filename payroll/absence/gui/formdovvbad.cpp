/*
 * A small dialog for the status and the error text of one registry record. EditRegistryErrors
 * opens the card on the caller's record, presets the status, binds the controls and runs the
 * dialog modally.
 */
#include "payroll/absence/gui/formdovvbad.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldmemoedit.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/absence/reefss.h"
#include "platform/exception.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFormDovvBad::TFormDovvBad(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormDovvBad"));
    SetBaseCaption(QStringLiteral("Ввод ошибок реестра"));
    LockEnabled = true;
    resize(520, 340);
    auto* layout = new QVBoxLayout(Body());
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(QStringLiteral("Статус ЛН"), Body()));
    cbStatus_ = new TFldComboBox(Body());
    cbStatus_->setObjectName(QStringLiteral("EcStatus"));
    cbStatus_->SetFieldName(QStringLiteral("Status"));
    cbStatus_->SetIsNumeric(true);
    cbStatus_->SetChoiceList(ReeFssChoiceList(TReeFssList::Status));
    top->addWidget(cbStatus_);
    top->addStretch(1);
    layout->addLayout(top);
    auto* group = new QGroupBox(QStringLiteral("Ошибки реестра"), Body());
    auto* groupLayout = new QVBoxLayout(group);
    memoBad_ = new TFldMemoEdit(group);
    memoBad_->setObjectName(QStringLiteral("MemoBad"));
    memoBad_->SetFieldName(QStringLiteral("CauBad"));
    groupLayout->addWidget(memoBad_);
    layout->addWidget(group, 1);
}

// The memo's text has to be applied before saving, and a refusal blocks it. Deleting needs no
// text, so the memo is passed over.
bool TFormDovvBad::CanSave()
{
    return Mode() == kOpDelete || memoBad_->Apply();
}

bool EditRegistryErrors(TTableRec& rec, QWidget* owner)
{
    TFormDovvBad dialog(owner);
    dialog.OwnerForm = owner;
    // An EAbort while the record is being opened ends the call quietly with false; other
    // exceptions go on to the caller.
    try {
        dialog.InitCard(kOpChange, &rec);
    } catch (const EAbort&) {
        return false;
    }
    // Another user holds the record: the dialog opens for viewing only.
    if (dialog.Mode() == kOpChange)
        if (TFldRec* status = rec.FindField(QStringLiteral("Status")))
            status->SetAsInteger(2);
    // Binding comes after the status is set to 2, so the list already shows the new value.
    dialog.BindControls();
    dialog.UpdateButtons();
    // An accepted dialog that was open for viewing still gives false, since nothing was changed.
    return RunModal(dialog) == QDialog::Accepted && dialog.Mode() == kOpChange;
}
