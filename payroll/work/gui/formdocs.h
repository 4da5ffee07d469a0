#pragma once

#include "libmain/forms/childformavto.h"

class QLabel;
class TDateEdit;
class TLwEditCustom;

// "Приказ": the card of one order or input document header: number, dates
// and comment, with who changed it last. Input documents get their number
// when they are first saved, so the number is not typed there. A save
// stamps the row with the user and server time only when the clerk changed
// something (always for a new row).
class TFormDocs : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormDocs(QWidget* parent = nullptr);

    TLwEditCustom* ERegNum() const { return eRegNum_; }

    QString GetBaseCaption() const override;
    void BindControls() override;
    void ApplyModeToControls() override;
    bool InsertRec(TTableRec* rec) override;
    bool ApplyRec(int state, TTableRec* rec) override;

private:
    int Kind() const;

    TLwEditCustom* eRegNum_;
    TDateEdit* eRegDate_;
    TDateEdit* eBegDate_;
    TDateEdit* eEndDate_;
    TLwEditCustom* eComm_;
    QLabel* lChange_;
};
