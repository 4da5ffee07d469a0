#pragma once

#include "libmain/books/gui/bookextras.h"

class QLineEdit;
class TFldCheckBox;
class TKlAddress;
class TLwEditCustom;

// "Лечебное учреждение": the OGRN as its code, the name and the address,
// whose region, district, city, settlement and street are chosen from the
// address classifier.
class TFormZpLpu : public TFormRef {
    Q_OBJECT

public:
    explicit TFormZpLpu(QWidget* parent = nullptr);
    TKlAddress* Address() const { return address_; }
    TLwEditCustom* Editor(const char* name) const;

private:
    TKlAddress* address_;
    QLineEdit* ePhone_;
};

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
