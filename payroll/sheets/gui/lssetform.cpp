/*
 * Shows a modal dialog for the default values of a payroll sheet section and stores them on
 * confirmation. The field controls work on a separate record made from the section's one, so the
 * section changes only when Save succeeds. One check box stands apart from that record: it is read
 * from and written to a program-wide flag and the user's settings by hand.
 */
#include "payroll/sheets/gui/lssetform.h"

#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/comp/modalrunner.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/sheets/gui/dialogkeys.h"
#include "payroll/sheets/lssection.h"
#include "payroll/work/wgbkarm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kStaffRefNumber = 3;
constexpr int kCodesRefNumber = 210;

// Builds one grid row of caption, lookup and name display, and ties both labels to the lookup. All
// three widgets are children of the page, which deletes them, so the returned pointer must not be
// deleted.
TLwFldRefLookup* AddLookup(QGridLayout* grid, QWidget* page, int row, const char* name, const QString& caption,
                           const QString& field, int book)
{
    auto* label = new QLabel(caption, page);
    auto* lookup = new TLwFldRefLookup(page);
    lookup->setObjectName(QLatin1String(name));
    lookup->SetFieldName(field);
    lookup->SetLabelControl(label);
    lookup->SetSysNo(book);
    auto* display = new QLabel(page);
    display->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
    display->setMinimumWidth(220);
    lookup->SetDisplayControl(display);
    grid->addWidget(label, row, 0);
    grid->addWidget(lookup, row, 1);
    grid->addWidget(display, row, 2);
    return lookup;
}

} // namespace

TLSSetForm::TLSSetForm(TLSSection& section, QWidget* parent)
    : QDialog(parent), section_(section), rec_(std::make_unique<TTableRec>(static_cast<const TFldsRec&>(section.Rec())))
{
    setObjectName(QStringLiteral("LSSetForm"));
    setWindowTitle(QStringLiteral("Настройка платежных ведомостей"));
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget(pages_);
    page->setObjectName(QStringLiteral("TabDefaults"));
    auto* grid = new QGridLayout(page);
    eMakeCode_ = AddLookup(grid, page, 0, "EMakeCode", QStringLiteral("Составитель"), QStringLiteral("MakeCode"),
                           kStaffRefNumber);
    eCheckCode_ = AddLookup(grid, page, 1, "ECheckCode", QStringLiteral("Проверяющий"), QStringLiteral("CheckCode"),
                            kStaffRefNumber);
    eNuCode_ = AddLookup(grid, page, 2, "ENuCode", QStringLiteral("Код Н/У к выдаче"), QStringLiteral("NuCode"),
                         kCodesRefNumber);
    grid->addWidget(new QLabel(QStringLiteral("Порядок сортировки"), page), 3, 0);
    eSortedBy_ = new TFldComboBox(page);
    eSortedBy_->setObjectName(QStringLiteral("ESortedBy"));
    eSortedBy_->SetFieldName(QStringLiteral("SortedBy"));
    eSortedBy_->SetIsNumeric(true);
    eSortedBy_->SetChoiceList({QStringLiteral("По ФИО;1")});
    grid->addWidget(eSortedBy_, 3, 1, 1, 2);
    cbCurPodr_ = new QCheckBox(QStringLiteral("Копировать текущее подразделение из фильтра работников"), page);
    cbCurPodr_->setObjectName(QStringLiteral("CbCurPodrFromFltEmp"));
    // This box has no field name, so its state is set here and taken back in Save instead of
    // travelling with the record.
    cbCurPodr_->setChecked(CurPodrFromFltEmp());
    grid->addWidget(cbCurPodr_, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
    pages_->addTab(page, QStringLiteral("Значения по умолчанию"));
    layout->addWidget(pages_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    auto* cancel = buttons->addButton(QStringLiteral("Отказ"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // The dialog closes only when Save returns true; after a failed validation it stays open with
    // the typed values.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Binding comes last, when the controls exist and have their field names. The record is passed
    // as a plain pointer and stays owned by the form.
    BindControls(page, rec_.get());
}

TLSSetForm::~TLSSetForm() = default;

bool TLSSetForm::Save()
{
    if (!ValidateFieldControls(pages_))
        return false;
    // Nothing is copied before validation has passed, so a refused entry leaves the section and
    // the flag as they were. The record is loaded first because TakeValues is called on the
    // section that holds it.
    section_.Rec().LoadFrom(*rec_);
    section_.TakeValues();
    CurPodrFromFltEmp() = cbCurPodr_->isChecked();
    // Without a settings store the flag still changes for the running program, but it is not
    // written for later.
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteBool(QStringLiteral("ПараметрыПользователя"), QStringLiteral("CurPodrFromFltEmp"),
                       cbCurPodr_->isChecked());
    return true;
}

void TLSSetForm::keyPressEvent(QKeyEvent* event)
{
    // Save goes in as a callback, so confirming by key can use the same validation and storing as
    // the OK button. Keys not handled there keep the usual QDialog behaviour.
    if (!HandleDialogKeys(*this, *event, [this] { return Save(); }))
        QDialog::keyPressEvent(event);
}

bool EditLsSettings(TLSSection& section)
{
    TLSSetForm form(section);
    return RunModal(form) == QDialog::Accepted;
}
