#pragma once

#include "libmain/forms/childformavto.h"

#include <memory>

class QLabel;
class TLwFldRefLookup;
class TTableRec;

// The choice of one legal entity ("Реквизиты предприятия"): a look-up into
// the firm book on a record of its own with the one field FirmCode.
class TFormFirmCode : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormFirmCode(QWidget* parent = nullptr);
    ~TFormFirmCode() override;

    TLwFldRefLookup* EFirmCode() const { return eFirmCode_; }
    QLabel* LFirmCode() const { return lFirmCode_; }
    TTableRec* CodeRec() const { return rec_.get(); }

private:
    std::unique_ptr<TTableRec> rec_;
    QLabel* lFirmCode_;
    TLwFldRefLookup* eFirmCode_;
};

// Asks for a firm under the caption and label; true on OK, and code then
// holds the chosen one (0 when the user emptied an optional choice).
bool SelectFirmCode(int& code, bool required, const QString& caption, const QString& labelText,
                    QWidget* parent = nullptr);

// Asks for the current firm ("Реквизиты предприятия" / "Выбор юр.лица"); on
// OK it becomes current and is kept in the database settings.
bool ChooseCurFirm(QWidget* parent = nullptr);
