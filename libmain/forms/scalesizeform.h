#pragma once

#include "libmain/forms/childformavto.h"

class QLineEdit;

// "Пропорциональное изменение": the scale pair of the common style. OK
// stores and saves both values; the window closes only when neither is 0
// ("Нельзя задавать нулевые значения!"). A text that is no number is
// refused with the conversion's message.
class TScaleSizeForm : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TScaleSizeForm(QWidget* parent = nullptr);

    QLineEdit* EOld() const { return eOld_; }
    QLineEdit* ENew() const { return eNew_; }

    bool ApplyRec(int state, TTableRec* rec) override;
    bool FormCloseQuery() override;

private:
    QLineEdit* eOld_;
    QLineEdit* eNew_;
};
