/*
 * Forwards to the shared modal runner, so a runner installed here serves RunModal too.
 */
#include "libmain/sqlmon/gui/sqldialogrunner.h"

#include "libmain/comp/modalrunner.h"

TSqlDialogRunner SetSqlDialogRunner(TSqlDialogRunner runner)
{
    return SetModalRunner(std::move(runner));
}

int RunSqlDialog(QDialog& dialog)
{
    return RunModal(dialog);
}
