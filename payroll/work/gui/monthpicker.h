#pragma once

#include "platform/datetime.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// "Выберите период": a month of a year, the first day of the month chosen.
class TFormMonthPicker : public QDialog {
    Q_OBJECT
public:
    explicit TFormMonthPicker(const QString& caption, TDateTime month, QWidget* parent = nullptr);
    TDateTime Month() const;

private:
    QComboBox* eMonth_ = nullptr;
    QSpinBox* eYear_ = nullptr;
};

// Asks for a month starting at month; on OK month is the first day of the
// chosen one.
bool AskMonth(const QString& caption, TDateTime& month);

// Asks for a month under the caption ("Выбор периода" when empty), starting
// at date or, for no date, at the current month: "Выбрать" stores the
// first day of the chosen month in date, "Отказ" or Esc leave it as it was.
// The picker always holds a month, so a required answer is always given.
bool ChooseMonthYear(const QString& caption, TDateTime& date, bool required);
