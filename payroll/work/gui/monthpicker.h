#pragma once

#include "platform/datetime.h"

#include <QDialog>

class QComboBox;
class QSpinBox;

// A month of a year: the first day of the month chosen.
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
