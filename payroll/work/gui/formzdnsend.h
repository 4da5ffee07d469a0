#pragma once

#include "payroll/work/gui/formzdnbase.h"

class QCheckBox;

// The card of a transfer task ("Перечисление"): a sum withheld from the
// employee by percentage or fixed amount up to a debt, sent to a payment
// recipient under a document. Saving rewrites the task's flags from the two
// boxes, and leaves the month's sum empty unless "Отменить ежемесячное" is
// ticked.
class TFormZdnSend : public TFormZdnBase {
    Q_OBJECT

public:
    explicit TFormZdnSend(QWidget* parent = nullptr);

    QCheckBox* EPrzPost() const { return ePrzPost_; }
    QLineEdit* EPrcPost() const { return ePrcPost_; }
    QLineEdit* EPayRec() const { return ePayRec_; }

    void BindControls() override;
    void ApplyModeToControls() override;

protected:
    bool ReadControls() override;
    bool CalcRequired() const override;
    void FormShow() override;

private:
    QCheckBox* ePrzPost_ = nullptr;
    QLineEdit* ePrcPost_ = nullptr;
    QLineEdit* ePayRec_ = nullptr;
    QLineEdit* firstFocus_[3] = {};
};
