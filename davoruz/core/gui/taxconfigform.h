#pragma once

#include "libmain/forms/childformavto.h"

class QGroupBox;
class QLabel;
class TLwFldRefLookup;

// "Настройка налогов": the payroll code of one tax figure, chosen in the book
// of accrual and deduction codes (210) with its name beside it.
class TFormTaxConfigRec : public TChildFormAvto {
    Q_OBJECT
public:
    explicit TFormTaxConfigRec(QWidget* parent = nullptr);

    QGroupBox* GbTax() const { return gbTax_; }
    TLwFldRefLookup* ENU() const { return eNU_; }
    QLabel* LNUName() const { return lNUName_; }

    // The code shown at start (0: none).
    void SetCode(int code);
    // The code chosen (0: none).
    int Code() const;

    bool CheckAll() override;

private:
    QGroupBox* gbTax_;
    TLwFldRefLookup* eNU_;
    QLabel* lNUName_;
};

// Shows the dialog in the card mode (listoperations.h) with the group box
// captioned by the figure's name and the window by caption; on OK the chosen
// code goes into code and the answer is true, otherwise code stays. Saving the
// code into the catalogue is the caller's (TIncType::SaveCode).
bool EditTaxCode(int& code, const QString& name, const QString& caption, int mode, QWidget* parent = nullptr);
