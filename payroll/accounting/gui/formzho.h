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

class TLwFldRefLookup;

// The card of a journal-order or statement definition: the detail, the
// accounts (kept by credit for journal-orders, by debit for statements) and
// the journal.
class TFormOrv : public TFormRef {
    Q_OBJECT

public:
    explicit TFormOrv(QWidget* parent = nullptr);

    TFldComboBox* EDetail() const { return eDetail_; }
    TLwEditCustom* EFilter() const { return eFilter_; }
    TLwFldRefLookup* EZho() const { return eZho_; }
    void SetRef(TCustomRef* book) override;

private:
    TFldComboBox* eDetail_;
    TLwEditCustom* eFilter_;
    TLwFldRefLookup* eZho_;
    QWidget* filterLabel_;
};
