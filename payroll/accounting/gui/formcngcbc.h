#pragma once

#include "libmain/forms/childformavto.h"

class TLwEditCustom;

// "Новое КВК": the code the marked balance rows are to get. "Заменить" takes
// it only when the КБК book has it with 20 characters, valid on the balance
// date, and the field's button chooses among those codes; "Отказ" leaves
// everything as it was.
class TFormCngCbc : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormCngCbc(QWidget* parent = nullptr);

    TLwEditCustom* ECbc() const { return eCbc_; }
    QString GetOkCaption() const override;
    bool CheckAll() override;

private:
    TLwEditCustom* eCbc_;
};

// Shows the window with the caption; true with the code in cbc after
// "Заменить", false (cbc as it was) after "Отказ".
bool AskNewCbcDialog(const QString& caption, QString& cbc);
