#pragma once

#include "libmain/print/template/gui/formfrcust.h"

class QPushButton;

// "Печать расчетно-платежной ведомости": the payment-settlement sheet of
// the current place and calculation month, laid out (with its own query) in
// the template "RasP2.xml". "Печать" builds and shows the pages, "Дизайн"
// opens the template for editing.
class TprRasPlat : public TFormFrCust {
    Q_OBJECT

public:
    explicit TprRasPlat(QWidget* parent = nullptr);
    QPushButton* Button1() const { return button1_; } // "Дизайн"
    QPushButton* Button2() const { return BtnOk(); }  // "Печать"

protected:
    void BeforeRun() override;

private:
    QPushButton* button1_;
};

void RegisterRasPlatCommand();
