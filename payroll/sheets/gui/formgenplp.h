#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QSpinBox;
class TGridAlimToBank;

// "Генерация платежных поручений": the numbering (start, step), kind of
// payment, purpose and accounting workplace of the payment orders that
// "Выполнить" writes for the marked positions of a bank or cash list. The
// start is the largest order number, so the first order gets the next one.
class TFormGenPlp : public QDialog {
    Q_OBJECT

public:
    explicit TFormGenPlp(QWidget* parent = nullptr);

    void Bind(TGridAlimToBank* list);
    // Shows the dialog modally; true when orders were written.
    bool Run();
    // "Выполнить": writes the orders and closes; a refusal keeps the dialog.
    void Execute();

    QSpinBox* EBeginNum() const { return eBeginNum_; }
    QSpinBox* EStep() const { return eStep_; }
    QComboBox* EPost() const { return ePost_; }
    QLineEdit* EFix() const { return eFix_; }
    QLineEdit* EPlace() const { return ePlace_; }

private:
    TGridAlimToBank* list_ = nullptr;
    QSpinBox* eBeginNum_;
    QSpinBox* eStep_;
    QComboBox* ePost_;
    QLineEdit* eFix_;
    QLineEdit* ePlace_;
};
