/*
 * Keeps one registry, shared by the whole program, that maps main-menu item names to the commands
 * they run. Names match exactly, letter case included, and registering a name again replaces its
 * command.
 */
#include "payroll/core/payrollcommands.h"
#include "payroll/core/payrollcommandnames.h"

#include <QHash>

namespace {

QHash<QString, TPayrollCommand>& Commands()
{
    static QHash<QString, TPayrollCommand> commands;
    return commands;
}

} // namespace

void RegisterPayrollCommand(const QString& itemName, TPayrollCommand command)
{
    Commands().insert(itemName, std::move(command));
}

const TPayrollCommand* FindPayrollCommand(const QString& itemName)
{
    // The pointer returned leads into the hash, so it must not be kept across a later registration
    // or removal.
    auto it = Commands().constFind(itemName);
    return it == Commands().constEnd() ? nullptr : &it.value();
}

void UnregisterPayrollCommand(const QString& itemName)
{
    Commands().remove(itemName);
}

QStringList PayrollCommandNames()
{
    return Commands().keys();
}

std::function<bool()>& AccountingMenuAllowed()
{
    static std::function<bool()> allowed;
    return allowed;
}

void RegisterKindCommands(std::initializer_list<TKindCommand> items,
                          std::function<void(QWidget* mainForm, int kind)> open)
{
    for (const TKindCommand& item : items) {
        // Copied into the lambda, because the command runs long after the list of items is gone.
        const int kind = item.kind;
        RegisterPayrollCommand(QString::fromLatin1(item.item), [kind, open](QWidget* main) { open(main, kind); });
    }
}
