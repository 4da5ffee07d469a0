/*
 * Declares the main window, which overrides two steps of the common form: gathering reference book
 * numbers and finishing the start.
 */
#pragma once

#include "libmain/forms/custommainform.h"

// The payroll program's main window.
class TWagebookMainForm : public TCustomMainForm {
    Q_OBJECT
public:
    explicit TWagebookMainForm(QWidget* parent = nullptr);

    void GetRefNumbers(QMenu* menu, QList<int>& numbers) override;

protected:
    void AfterStart() override;
};
