#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/accounting/buhrefs.h"

class QComboBox;
class QLineEdit;

// "Настройка на план счетов": the chart the workstation works in, its
// workplace, its base account and its current КБК. A user without the right
// to change the chart (or the workplace) cannot change it once it is set.
class TFormIniBuh : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormIniBuh(QWidget* parent = nullptr);

    QComboBox* EPlan() const { return ePlan_; }
    QComboBox* EPlace() const { return ePlace_; }
    QLineEdit* EAcc() const { return eAcc_; }
    QLineEdit* ECBC() const { return eCbc_; }

    // The values as the user left them.
    TBuhIniValues Values() const;
    void ApplyModeToControls() override;
    bool CheckAll() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyRights();

    QComboBox* ePlan_;
    QComboBox* ePlace_;
    QLineEdit* eAcc_;
    QLineEdit* eCbc_;
    TBuhIniValues start_;
};

// Shows the window; true when it was closed with OK (the values are then
// the workstation's). On cancel the chart current before stays current.
bool ShowIniBuh();

// The accounting windows: the books' list and card classes, the lookups'
// behaviour, the settings window at the section's start and the menu
// commands of the books and the settings. Each call registers all of it
// again, the books included.
void RegisterBuhWindows();
