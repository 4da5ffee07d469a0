#pragma once

#include "libmain/refs/books/gui/bookextras.h"

class TFldCheckBox;

// The doctors: identification number, medical institution, post and the
// chairman-of-commission mark beside the name.
class TGridDoctorFio : public TGridBookExtras {
    Q_OBJECT

public:
    explicit TGridDoctorFio(QWidget* parent = nullptr);
};

// "Врач": the institution (book 3019) and the post (book 3018) chosen from
// their books, the identification number and the chairman mark.
class TFormDoctorFio : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormDoctorFio(QWidget* parent = nullptr);
    TFldCheckBox* EIS_VK() const { return eIsVk_; }
    void SetupControls() override;

private:
    TFldCheckBox* eIsVk_;
};

// A bank of the card accounts: its contract number and date and its BIK.
class TFormZpBankRef : public TFormBookExtras {
    Q_OBJECT

public:
    explicit TFormZpBankRef(QWidget* parent = nullptr);
};

void RegisterMedBookWindows();
