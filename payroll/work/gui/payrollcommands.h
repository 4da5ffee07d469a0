#pragma once

#include <QString>

#include <functional>

class QWidget;

// What a main-menu item runs, registered by the library that owns the
// window (the calculator settings, the calculation order, the lists). An
// item whose command is not registered stays in the menu, disabled.
using TPayrollCommand = std::function<void(QWidget* mainForm)>;
void RegisterPayrollCommand(const QString& itemName, TPayrollCommand command);
// nullptr when none is registered.
const TPayrollCommand* FindPayrollCommand(const QString& itemName);
void UnregisterPayrollCommand(const QString& itemName);
