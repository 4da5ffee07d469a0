/*
 * Lets the user choose the current calculation, subdivision and calculation place. Each combo box
 * keeps the code of a row as its item data, with 0 in an empty first row, so choices are read and
 * set by code and not by position. The constructor fills the boxes and selects the present values;
 * the choice takes effect only in ApplyChoice, which the installed hook calls after "OK".
 */
#include "payroll/work/gui/formseldefault.h"

#include "libmain/comp/modalrunner.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/work/currentvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormSelDefault::TFormSelDefault(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelDefault"));
    setWindowTitle(QStringLiteral("Текущие значения"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    setLayout(layout);
    eCalc_ = AddLookup(QStringLiteral("eCalc"), QStringLiteral("Расчет"), MainCalcChoices());
    ePodr_ = AddLookup(QStringLiteral("ePodr"), QStringLiteral("Подразделение"), PodrChoices());
    ePlace_ = AddLookup(QStringLiteral("ePlace"), QStringLiteral("Расчетное место"), UserPlaceChoices());
    // The caption reaches this loop as a property of the box, set in AddLookup, so the labels need
    // no second list of texts.
    for (QComboBox* box : {eCalc_, ePodr_, ePlace_}) {
        auto* label = new QLabel(box->property("caption").toString(), this);
        label->setBuddy(box);
        form->addRow(label, box);
    }
    auto* buttons = new QHBoxLayout;
    selectAll_ = new QCheckBox(QStringLiteral("Вызывать всегда"), this);
    selectAll_->setObjectName(QStringLiteral("EZpSelectDefaultAll"));
    buttons->addWidget(selectAll_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BtnCancel"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->addWidget(box);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Comes last because it selects among rows and sets a check box that must already exist.
    LoadCurrent();
}

QComboBox* TFormSelDefault::AddLookup(const QString& name, const QString& caption, const QList<TCurrentChoice>& rows)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->setProperty("caption", caption);
    box->setMinimumWidth(260);
    // The empty first row is "none chosen".
    box->addItem(QString(), 0);
    for (const TCurrentChoice& row : rows)
        box->addItem(row.Name, row.Code);
    return box;
}

// A code no longer in the list gives -1 and falls back to the empty row 0. Code 0 finds row 0, but
// with a count of 2, the empty row and one real one, row 1 is taken; with a count of 3 it stays at
// 0.
void TFormSelDefault::SelectCode(QComboBox* box, int code)
{
    int index = box->findData(code);
    // A user who has chosen nothing yet, as at the first start on a new
    // database, is offered the one row there is: "OK" takes it.
    if (code == 0 && box->count() == 2)
        index = 1;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

int TFormSelDefault::CodeOf(const QComboBox* box)
{
    return box->currentData().toInt();
}

void TFormSelDefault::LoadCurrent()
{
    SelectCode(eCalc_, GetCurrentClcID());
    SelectCode(ePodr_, GetCurrentPodr());
    SelectCode(ePlace_, ZpCurrent().CurPlaceCode);
    selectAll_->setChecked(ZpSelectDefaultAll());
}

void TFormSelDefault::ApplyChoice()
{
    // The order is place, calculation, subdivision, unlike that of the boxes on the form. All
    // three are int, so a swap would compile unnoticed.
    ApplyCurrentValues(CodeOf(ePlace_), CodeOf(eCalc_), CodeOf(ePodr_), selectAll_->isChecked());
}

void InstallCurrentValuesDialog()
{
    // A new dialog is built on each call, so it starts from the values current at that moment.
    // False tells the caller that nothing was applied.
    SelectCurrentValuesHook() = [] {
        TFormSelDefault dialog;
        if (RunModal(dialog) != QDialog::Accepted)
            return false;
        dialog.ApplyChoice();
        return true;
    };
}
