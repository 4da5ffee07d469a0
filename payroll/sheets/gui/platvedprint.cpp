/*
 * Asks for the print options in a modal dialog, then runs one of three sheet reports. Each print
 * function fills its form with what to print, a sheet key or ready rows, and hands it to Run,
 * which adds the options, the sort order and the organisation. The options accepted last live in
 * one static object that all three share.
 */
#include "payroll/sheets/gui/platvedprint.h"

#include "libmain/comp/modalrunner.h"
#include "payroll/sheets/gui/dialogkeys.h"
#include "payroll/sheets/lssection.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Runs the form with the dialog's options; false when the user cancelled.
bool Run(TPlatVedForm& form)
{
    TPlatVedSetForm dialog;
    dialog.SetOptions(RememberedPlatVedOptions());
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    // Stored only after acceptance, so a cancelled dialog leaves the remembered options as they
    // were.
    RememberedPlatVedOptions() = dialog.Options();
    form.Options = dialog.Options();
    // The sort order comes from the section, not from the dialog, and has to be set after the
    // whole Options assignment above, which would overwrite it. If reading it throws, order 0 is
    // used and printing goes on.
    try {
        form.Options.SortedBy = GetLsSection()->SortedBy;
    } catch (const std::exception&) {
        form.Options.SortedBy = 0;
    }
    form.Org = CurrentPlatVedOrg();
    return RunFormReport(form, true);
}

} // namespace

TPlatVedSetForm::TPlatVedSetForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PlatVedSetForm"));
    setWindowTitle(QStringLiteral("Печать платежной ведомости"));
    auto* layout = new QVBoxLayout(this);
    cbDocument_ = new QCheckBox(QStringLiteral("Печатать документ"), this);
    cbDocument_->setObjectName(QStringLiteral("CbDocument"));
    cbFullNames_ = new QCheckBox(QStringLiteral("Печатать полные Ф.И.О."), this);
    cbFullNames_->setObjectName(QStringLiteral("CbFullFio"));
    btnPrint_ = new QPushButton(QStringLiteral("Печать"), this);
    btnPrint_->setObjectName(QStringLiteral("BtnPrint"));
    btnPrint_->setDefault(true);
    layout->addWidget(cbDocument_);
    layout->addWidget(cbFullNames_);
    layout->addWidget(btnPrint_);
    connect(btnPrint_, &QPushButton::clicked, this, &QDialog::accept);
}

TPlatVedOptions TPlatVedSetForm::Options() const
{
    TPlatVedOptions options;
    options.PrintDocument = cbDocument_->isChecked();
    options.FullNames = cbFullNames_->isChecked();
    return options;
}

void TPlatVedSetForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleDialogKeys(*this, *event))
        QDialog::keyPressEvent(event);
}

void TPlatVedSetForm::SetOptions(const TPlatVedOptions& options)
{
    cbDocument_->setChecked(options.PrintDocument);
    cbFullNames_->setChecked(options.FullNames);
}

TPlatVedOptions& RememberedPlatVedOptions()
{
    // Created on the first call; the returned reference is what lets Run write the accepted
    // options back.
    static TPlatVedOptions options;
    return options;
}

void PrintSheet(int sheetKey)
{
    TPlatVedFormByVed form;
    form.SheetKey = sheetKey;
    Run(form);
}

void PrintSheetByResults(const QList<TPlatVedRow>& rows)
{
    TPlatVedFormByRes form;
    form.Rows = rows;
    Run(form);
}

void PrintSheetByRecipients(const QList<TPlatVedRow>& rows)
{
    TPlatVedFormByKas form;
    form.Rows = rows;
    Run(form);
}
