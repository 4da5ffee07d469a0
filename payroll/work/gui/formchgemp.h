#pragma once

#include "libmain/forms/childformavto.h"

class QWidget;
class TDateEdit;
class TFldCheckBox;
class TFldComboBox;
class TFldEdit;

// "Изменение данных о работнике": the person's data of an employee card
// (name, sex, dates, numbers, flags, account). The name and the personnel
// number are required.
class TFormChgEmp : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormChgEmp(QWidget* parent = nullptr);

    TFldEdit* EFio() const { return eFio_; }
    TFldEdit* ETabNum() const { return eTabNum_; }
    TDateEdit* EBegDate() const { return eBegDate_; }
    QWidget* PanelAccount() const { return panelAccount_; }

    void SetCheckRequired(bool on) override;

private:
    TFldEdit* eFio_;
    TFldComboBox* eSex_;
    TDateEdit* eBirthDay_;
    TDateEdit* eBegDate_;
    TDateEdit* eEndDate_;
    TFldCheckBox* eFlgMain_;
    TFldCheckBox* eIsEmpty_;
    TFldEdit* eTabNum_;
    TFldEdit* ePersNum_;
    QWidget* panelAccount_;
};
