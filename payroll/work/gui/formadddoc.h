#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QLineEdit;

// "Добавить приказ": the employee card and the employee list start an
// order of any kind for their employee through it — "Изменение
// характеристик", "Перевод", "Прием на работу" or "Увольнение".
class TFormAddDoc : public QDialog {
    Q_OBJECT

public:
    TFormAddDoc(int empKey, bool admittanceAllowed, QWidget* parent = nullptr);

    // The kind chosen (ZpDocs.Kind).
    int Kind() const;
    QGroupBox* KindBox() const { return kindBox_; }

private:
    void KindChanged();

    int empKey_ = 0;
    QString empText_;
    QLineEdit* eEmp_ = nullptr;
    QGroupBox* kindBox_ = nullptr;
    QButtonGroup* kinds_ = nullptr;
};

// Shows "Добавить приказ" for the employee and, when "Выполнить" is
// pressed, runs the wizard of the kind chosen; false when it was not
// pressed. The "Прием на работу" kind is offered only when
// admittanceAllowed; after a hiring the new employee's key is put in empKey.
bool ShowAddOrderDialog(int& empKey, bool admittanceAllowed, QWidget* parent = nullptr);
