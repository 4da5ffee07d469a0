#include "libmain/sqlmon/gui/sqldialogrunner.h"

#include <QDialog>

namespace {

TSqlDialogRunner g_runner;

} // namespace

TSqlDialogRunner SetSqlDialogRunner(TSqlDialogRunner runner)
{
    TSqlDialogRunner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

int RunSqlDialog(QDialog& dialog)
{
    return g_runner ? g_runner(dialog) : dialog.exec();
}
