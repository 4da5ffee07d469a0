#pragma once

#include "libmain/books/firmbank.h"
#include "libmain/forms/childformavto.h"

#include <QList>

#include <memory>

class QLineEdit;

// "Замена банка": the bank the chosen firms share, and the new name, BIK
// and correspondent account for all of them. A BIK the bank book knows
// offers its bank; the ellipsis of the name chooses one there. Only what the
// user typed and what differs from the old bank is written.
class TFormChgBank : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormChgBank(QWidget* parent = nullptr);
    ~TFormChgBank() override;

    TTableRec* DialogRec() const { return rec_.get(); }
    const QList<int>& Codes() const { return codes_; }
    const TFirmBank& OldBank() const { return old_; }
    // The new values as typed.
    TFirmBank NewBank() const;

    // Reads the firms' bank into the old values; firms of several banks
    // are refused with "Нужно выделить фирмы только с одним банком" and the
    // dialog can then only be closed.
    void SetCodes(const QString& databaseName, const QList<int>& codes);
    bool CanSave() override;

private:
    QLineEdit* AddPair(int row, const char* oldName, const char* newName, const QString& caption);
    void FindBankByMfo();
    void ChooseBank();

    std::unique_ptr<TTableRec> rec_;
    QString databaseName_;
    QList<int> codes_;
    TFirmBank old_;
    QList<QLineEdit*> old_edits_;
    QLineEdit* eNameBank_;
    QLineEdit* eMFO_;
    QLineEdit* eKabank_;
    QString lookedMfo_;
};
