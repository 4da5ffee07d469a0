#pragma once

#include "libmain/forms/childformavto.h"

class QCheckBox;
class QLineEdit;

// "Настройка печати" of a fixed-template report: the number of copies and
// whether the print dialog comes first. A plain dialog: the caller reads
// the editors after OK and keeps the values itself.
// Component names: ECopies, EDialogPrint, BtnOk, BtnCancel.
class TFormXLCfg : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormXLCfg(QWidget* parent = nullptr);

    QLineEdit* ECopies() const { return eCopies_; }
    QCheckBox* EDialogPrint() const { return eDialogPrint_; }

private:
    QLineEdit* eCopies_;
    QCheckBox* eDialogPrint_;
};
