#pragma once

#include "libmain/forms/childformavto.h"

class TFldComboBox;
class TFldMemoEdit;
class TTableRec;

// "Ввод ошибок реестра": the status of a registry record and the fund's
// error text (CauBad) of a record the fund sent back. The card holds the
// record's document lock while it is open; OK writes both in one update.
class TFormDovvBad : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDovvBad(QWidget* parent = nullptr);

    TFldComboBox* CbStatus() const { return cbStatus_; }
    TFldMemoEdit* MemoBad() const { return memoBad_; }

    // The memo's text goes into the record with the status (not in delete
    // mode), whether or not the clerk left the memo first.
    bool CanSave() override;

private:
    TFldComboBox* cbStatus_;
    TFldMemoEdit* memoBad_;
};

// "Возврат": the record (read again by the caller) gets status 2 and opens
// in the dialog in change mode; true when the user saved it.
bool EditRegistryErrors(TTableRec& rec, QWidget* owner = nullptr);
