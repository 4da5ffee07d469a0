/*
 * Builds a small dialog from a month list and a year box and offers it as two functions that hand
 * back the first day of the chosen month. Both construct the picker on the stack, run it modally
 * and write to the caller's date only after it was accepted. ChooseMonthYear reuses the same
 * dialog with other button texts, so it depends on the object name the constructor gives the OK
 * button.
 */
#include "payroll/work/gui/monthpicker.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/util/dates.h"
#include "libmain/util/periods.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFormMonthPicker::TFormMonthPicker(const QString& caption, TDateTime month, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMonthPicker"));
    setWindowTitle(caption);
    int year = 0, m = 0, day = 0;
    month.Decode(year, m, day);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Выберите период"), this);
    text->setObjectName(QStringLiteral("lText"));
    layout->addWidget(text);
    auto* row = new QHBoxLayout;
    eMonth_ = new QComboBox(this);
    eMonth_->setObjectName(QStringLiteral("eMonth"));
    for (int i = 1; i <= 12; ++i)
        eMonth_->addItem(MonthName(i), i);
    // List indexes start at 0, so March (3) selects index 2; a month outside 1 to 12 falls back to
    // January.
    eMonth_->setCurrentIndex(m >= 1 && m <= 12 ? m - 1 : 0);
    eYear_ = new QSpinBox(this);
    eYear_->setObjectName(QStringLiteral("eYear"));
    // The range has to be set before the value, because a new spin box ends at 99 and would cut
    // 2024 down to that.
    eYear_->setRange(1990, 2100);
    // A year before 1990 shows as 2000, while one after 2100 is held at 2100 by the range.
    eYear_->setValue(year >= 1990 ? year : 2000);
    row->addWidget(eMonth_);
    row->addWidget(eYear_);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TDateTime TFormMonthPicker::Month() const
{
    return TDateTime::FromDate(eYear_->value(), eMonth_->currentData().toInt(), 1);
}

bool AskMonth(const QString& caption, TDateTime& month)
{
    TFormMonthPicker dialog(caption, month);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    month = dialog.Month();
    return true;
}

bool ChooseMonthYear(const QString& caption, TDateTime& date, bool required)
{
    Q_UNUSED(required);
    const QDate today = Today().ToQDate();
    // A zero date has no month to show, so the picker then starts at the current one.
    const TDateTime start = date.IsZero() ? TDateTime::FromDate(today.year(), today.month(), 1) : date;
    TFormMonthPicker dialog(caption.isEmpty() ? QStringLiteral("Выбор периода") : caption, start);
    dialog.findChild<QPushButton*>(QStringLiteral("BtnOk"))->setText(QStringLiteral("Выбрать"));
    if (auto* cancel = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel))
        cancel->setText(QStringLiteral("Отказ"));
    const bool chosen = RunModal(dialog) == QDialog::Accepted;
    if (chosen)
        date = dialog.Month();
    // Waiting events are handled before the caller goes on, after a cancel too, so other slots can
    // run inside this call.
    QCoreApplication::processEvents();
    return chosen;
}
