#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

#include <QWidget>

// What a main-menu item runs, registered by the library that owns the
// window (the calculator settings, the calculation order, the lists). An
// item whose command is not registered stays in the menu, disabled.
using TPayrollCommand = std::function<void(QWidget* mainForm)>;
void RegisterPayrollCommand(const QString& itemName, TPayrollCommand command);
// nullptr when none is registered.
const TPayrollCommand* FindPayrollCommand(const QString& itemName);
void UnregisterPayrollCommand(const QString& itemName);

// Menu items that open one list of an order kind each.
struct TKindCommand {
    const char* item;
    int kind;
};
void RegisterKindCommands(std::initializer_list<TKindCommand> items, std::function<void(QWidget* mainForm, int kind)> open);

// The main window's free list of the kind: the one open already comes to
// the front (same tells whether an open list is the one asked for),
// otherwise a new one of the kind opens.
template <class TList>
void ShowKindList(QWidget* mainForm, int kind, const std::function<bool(TList*)>& same)
{
    for (TList* open : mainForm->findChildren<TList*>())
        if (open->IsChild && same(open)) {
            open->BringToFront();
            return;
        }
    auto* list = new TList(mainForm);
    list->IsChild = true;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->SetKind(kind);
    list->Execute();
}
