/*
 * A small dialog that edits one reference code through a lookup field and hands the number back.
 * EditTaxCode sets the mode, the code and the captions before it runs the form, and takes the code
 * over only when the form is accepted in an editing mode.
 */
#include "davoruz/core/gui/taxconfigform.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "payroll/refs/nuref.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

TFormTaxConfigRec::TFormTaxConfigRec(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormTaxConfigRec"));
    // The code goes back to the caller, who saves it into the catalogue.
    DbBound = false;
    FixedCaptions = true;
    gbTax_ = new QGroupBox(Body());
    gbTax_->setObjectName(QStringLiteral("gbTax"));
    auto* form = new QFormLayout(gbTax_);
    auto* row = new QWidget(gbTax_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    eNU_ = new TLwFldRefLookup(row);
    eNU_->setObjectName(QStringLiteral("eNU"));
    eNU_->SetSysNo(TNURef::kNumber);
    eNU_->setMinimumWidth(90);
    lNUName_ = new QLabel(row);
    lNUName_->setObjectName(QStringLiteral("lNUName"));
    lNUName_->setMinimumWidth(240);
    // The lookup shows its record in this label, which SetCode refreshes after setting a key.
    eNU_->SetDisplayControl(lNUName_);
    line->addWidget(eNU_);
    line->addWidget(lNUName_, 1);
    form->addRow(QStringLiteral("Код Н/У"), row);
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    // A widget can have only one layout, so an existing one is reused.
    if (!body) {
        body = new QVBoxLayout(Body());
        body->setContentsMargins(0, 0, 0, 0);
    }
    body->addWidget(gbTax_);
}

void TFormTaxConfigRec::SetCode(int code)
{
    // A code of 0 or less becomes a null key, and Code reads a null key as 0, so 0 stands for no
    // code both ways.
    eNU_->SetKeyValue(code > 0 ? QVariant(code) : QVariant());
    eNU_->UpdateDisplayControl();
}

int TFormTaxConfigRec::Code() const
{
    return eNU_->KeyValue().toInt();
}

bool TFormTaxConfigRec::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    // A typed code that was not yet resolved is resolved before the answer.
    return eNU_->UpdateRecordIfChanged();
}

bool EditTaxCode(int& code, const QString& name, const QString& caption, int mode, QWidget* parent)
{
    TFormTaxConfigRec form(parent);
    form.SetMode(mode);
    form.SetCode(code);
    form.GbTax()->setTitle(u' ' + name + u' ');
    form.setWindowTitle(caption);
    form.SetBaseCaption(caption);
    form.ENU()->setFocus();
    // Acceptance in a mode outside the editing set also returns false, and the caller's code stays
    // untouched.
    if (RunModal(form) != QDialog::Accepted || !form.InModeSet(mode, TModeSet::Edit))
        return false;
    code = form.Code();
    return true;
}
