#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QWidget;

// What a main-menu item runs, registered by the library that owns the
// window (the calculator settings, the calculation order, the lists). An
// item whose command is not registered stays in the menu, disabled. The
// registry stands below every folder's windows: each registers its own
// items without knowing the main window that runs them.
using TPayrollCommand = std::function<void(QWidget* mainForm)>;
void RegisterPayrollCommand(const QString& itemName, TPayrollCommand command);
// nullptr when none is registered.
const TPayrollCommand* FindPayrollCommand(const QString& itemName);
void UnregisterPayrollCommand(const QString& itemName);

// Whether the user may open the accounting ("Бухгалтерия" of the main menu):
// budget accounting installs the test of its right; without it the menu is
// not there.
std::function<bool()>& AccountingMenuAllowed();

// Menu items that open one list of an order kind each.
struct TKindCommand {
    const char* item;
    int kind;
};
void RegisterKindCommands(std::initializer_list<TKindCommand> items,
                          std::function<void(QWidget* mainForm, int kind)> open);
