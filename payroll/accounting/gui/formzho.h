#pragma once

#include "libmain/refs/gui/formref.h"

class TFldComboBox;
class TLwEditCustom;

// The journal card: number and name, and where BUHZHO has them the kind
// ("Касса", "Банк", "Подотчет"), the account and the accounts of the
// journal; an account typed with "," takes ".".
class TFormZho : public TFormRef {
    Q_OBJECT

public:
    explicit TFormZho(QWidget* parent = nullptr);

    TFldComboBox* EKind() const { return eKind_; }
    TLwEditCustom* EPath() const { return ePath_; }
    TLwEditCustom* EAcc() const { return eAcc_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFldComboBox* eKind_;
    TLwEditCustom* ePath_;
    TLwEditCustom* eAcc_;
};
