/*
 * Keeps one process-wide table of bank export actions by name, which registration changes and the
 * two queries read.
 */
#include "payroll/sheets/registries/bankexportactions.h"
#include "payroll/sheets/registries/bankexportnames.h"

#include <QHash>

namespace {

QHash<QString, TBankExportAction>& Actions()
{
    // Built on first use, so static initialisers of other source files can already register their
    // actions.
    static QHash<QString, TBankExportAction> actions;
    return actions;
}

} // namespace

void RegisterBankExportAction(const QString& name, TBankExportAction action)
{
    if (action)
        Actions().insert(name, std::move(action));
    else
        Actions().remove(name);
}

TBankExportAction FindBankExportAction(const QString& name)
{
    return Actions().value(name);
}

QStringList BankExportActionNames()
{
    return Actions().keys();
}
