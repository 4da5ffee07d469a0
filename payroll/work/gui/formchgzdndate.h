#pragma once

#include "libmain/forms/childformavto.h"
#include "payroll/work/zdnrules.h"

class QLabel;
class QLineEdit;

// "Изменение даты задания": new dates for one task, written on OK with the
// same checks as any change of the task (closed calculation, the user's
// place and branch, an end not before the start) and stamped.
class TFormChgZdnDate : public TChildFormAvto {
    Q_OBJECT

public:
    TFormChgZdnDate(int keyZdn, const TZdnEditContext& context, QWidget* parent = nullptr);

    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    QLineEdit* EBegDate() const { return eBegDate_; }
    QLineEdit* EEndDate() const { return eEndDate_; }
    void SetDates(TDateTime begin, TDateTime end);

    bool CheckAll() override;

private:
    int keyZdn_;
    TZdnEditContext context_;
    QLabel* label1_;
    QLabel* label2_;
    QLineEdit* eBegDate_;
    QLineEdit* eEndDate_;
};
