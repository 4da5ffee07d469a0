#pragma once

#include "libmain/forms/custommainform.h"

// The payroll program's main window.
class TWagebookMainForm : public TCustomMainForm {
    Q_OBJECT
public:
    explicit TWagebookMainForm(QWidget* parent = nullptr);

protected:
    void AfterStart() override;
};
