/*
 * Asks for a payroll month and year, in a plain dialog and in one with two extra import choices.
 * SelectPeriod and AskImportParams wrap them: they preset the form with the caller's values, run
 * it modally and copy the answer back through the references. The caller may use the values when
 * the result is true; Cancel leaves them untouched, while an accepted period that fails the range
 * check has already been written.
 */
#include "davoruz/cards/gui/formperiod.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/comp/monthyearedit.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPeriodForm::TPeriodForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PeriodForm"));
    setWindowTitle(QStringLiteral("Выберите расчетный период"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Выберите период"), this);
    label->setObjectName(QStringLiteral("Label1"));
    eMY_ = new TMonthYearEdit(this);
    eMY_->setObjectName(QStringLiteral("eMY"));
    // The list loses its first entry, and SetFirstMonth says that the entry now in front is month
    // 1. The two calls belong together: changing one alone would shift the month numbers.
    eMY_->SetMonthList(TMonthYearEdit::DefaultMonthList().mid(1));
    eMY_->SetFirstMonth(1);
    btnRun_ = new QPushButton(QStringLiteral("Выполнить"), this);
    btnRun_->setObjectName(QStringLiteral("BtnRun"));
    btnRun_->setDefault(true);
    connect(btnRun_, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(eMY_);
    layout->addStretch();
    layout->addWidget(btnRun_, 0, Qt::AlignRight);
    resize(300, 130);
}

void TPeriodForm::SetPeriod(int year, int month, bool fixYear)
{
    // Equal bounds pin the year: for 2020 both become 2020. They are set before the year itself. A
    // later call without fixYear does not lift them.
    if (fixYear) {
        eMY_->SetMaxYear(year);
        eMY_->SetMinYear(year);
    }
    eMY_->SetYear(year);
    eMY_->SetMonth(month);
}

void TPeriodForm::keyPressEvent(QKeyEvent* event)
{
    // Enter answers OK wherever the focus stands, the month list included.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Other keys keep the dialog's usual handling, Escape as Cancel among them.
    QDialog::keyPressEvent(event);
}

TImpZpForm::TImpZpForm(bool headCou, QWidget* parent) : TPeriodForm(parent)
{
    setObjectName(QStringLiteral("ImpZpForm"));
    setWindowTitle(QStringLiteral("Импорт данных из вагебука"));
    chkAllPlace_ = new QCheckBox(QStringLiteral("По всем рабочим местам"), this);
    chkAllPlace_->setObjectName(QStringLiteral("ChkAllPlace"));
    chkAllCou_ = new QCheckBox(QStringLiteral("По всем RUZ"), this);
    chkAllCou_->setObjectName(QStringLiteral("ChkAllCou"));
    chkAllCou_->setVisible(headCou);
    // Starts disabled to match the unticked box above it; the connection then keeps the two in
    // step.
    chkAllCou_->setEnabled(false);
    connect(chkAllPlace_, &QCheckBox::toggled, chkAllCou_, &QCheckBox::setEnabled);
    // The cast relies on the base constructor having installed a QVBoxLayout; another layout there
    // must be changed here too.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Positions 0 and 1 are the label and the period editor, so the boxes land at 2 and 3, above
    // the stretch and the button.
    layout->insertWidget(2, chkAllPlace_);
    layout->insertWidget(3, chkAllCou_);
    resize(320, 180);
}

bool SelectPeriod(int& year, int& month, bool fixYear, QWidget* parent)
{
    TPeriodForm form(parent);
    form.SetPeriod(year, month, fixYear);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    year = form.EMY()->GetYear();
    month = form.EMY()->GetMonth();
    return month >= 1 && month <= 12 && year > 0;
}

bool AskImportParams(int& year, int& month, bool& allPlaces, bool& allCou, bool headCou, QWidget* parent)
{
    TImpZpForm form(headCou, parent);
    form.SetPeriod(year, month, false);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    year = form.EMY()->GetYear();
    month = form.EMY()->GetMonth();
    allPlaces = form.ChkAllPlace()->isChecked();
    // Unticking the places box disables this one but leaves its tick. Tick both, then untick the
    // first: isChecked is still true, isEnabled is false, and allCou comes out false.
    allCou = form.ChkAllCou()->isChecked() && form.ChkAllCou()->isEnabled();
    return month >= 1 && month <= 12 && year > 0;
}
