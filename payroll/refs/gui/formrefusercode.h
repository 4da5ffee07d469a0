#pragma once

#include "libmain/refs/gui/formref.h"

// The card of a book with user codes: the user code ("Код") below the
// code, unique within the book; a code another row of the book holds is
// refused with "Код <n> уже задействован".
class TFormRefUserCode : public TFormRef {
    Q_OBJECT

public:
    explicit TFormRefUserCode(QWidget* parent = nullptr);

    QLabel* LUsrCode() const { return lUsrCode_; }
    TRefFieldEdit* EUsrCode() const { return eUsrCode_; }

    void SetupControls() override;
    bool CanSave() override;

private:
    QLabel* lUsrCode_;
    TRefFieldEdit* eUsrCode_;
};

// Makes the list and card classes of the payroll's books known by name.
void RegisterPayrollRefWindows();
