#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class TMonthYearEdit;

// "Выберите расчетный период": a month and year and the button
// "Выполнить"; Enter answers OK, Escape Cancel.
class TPeriodForm : public QDialog {
    Q_OBJECT
public:
    explicit TPeriodForm(QWidget* parent = nullptr);

    TMonthYearEdit* EMY() const { return eMY_; }
    QPushButton* BtnRun() const { return btnRun_; }
    // With fixYear only the month can change.
    void SetPeriod(int year, int month, bool fixYear);

protected:
    void keyPressEvent(QKeyEvent* event) override;

    TMonthYearEdit* eMY_;
    QPushButton* btnRun_;
};

// "Импорт данных из вагебука": the period and whether to import every
// place and every branch. "По всем RUZ" is shown to the head branch only
// and can be ticked only while "По всем рабочим местам" is.
class TImpZpForm : public TPeriodForm {
    Q_OBJECT
public:
    TImpZpForm(bool headCou, QWidget* parent = nullptr);

    QCheckBox* ChkAllPlace() const { return chkAllPlace_; }
    QCheckBox* ChkAllCou() const { return chkAllCou_; }

private:
    QCheckBox* chkAllPlace_;
    QCheckBox* chkAllCou_;
};

// The dialogs themselves (modal through the framework's runner).
bool SelectPeriod(int& year, int& month, bool fixYear, QWidget* parent = nullptr);
bool AskImportParams(int& year, int& month, bool& allPlaces, bool& allCou, bool headCou, QWidget* parent = nullptr);
