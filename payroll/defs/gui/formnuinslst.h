#pragma once

#include "payroll/defs/nuinslst.h"

#include <QDialog>

class QListWidget;
class QPushButton;

// "Таблица входимости": every summation list with a check box telling
// whether the code takes part in the version in force. The built-in lists
// of all accruals, deductions and transfers are shown but cannot be ticked.
// "Сохранить" writes the changed lists; it is there in change mode only.
class TFormNuInSLst : public QDialog {
    Q_OBJECT

public:
    TFormNuInSLst(int mode, int code, const QString& name, QWidget* parent = nullptr);

    // False when the lists could not be read.
    bool Load();
    QListWidget* LView() const { return list_; }
    QPushButton* BtnSave() const { return btnSave_; }

    void done(int result) override;

private:
    TNuInSLst table_;
    int mode_;
    int code_;
    QListWidget* list_;
    QPushButton* btnSave_;
};

// Shows the inclusion table of the code (mode 2: change, else view); true
// when it was closed with "Сохранить" and the lists were written.
bool ShowCodeInclusion(int mode, int code, const QString& name);
