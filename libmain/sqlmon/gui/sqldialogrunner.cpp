#include "libmain/sqlmon/gui/sqldialogrunner.h"

#include <QColorDialog>
#include <QDialog>

namespace {

TSqlDialogRunner g_runner;
TColorChooser g_chooser;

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

TColorChooser SetColorChooser(TColorChooser chooser)
{
    TColorChooser previous = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return previous;
}

bool ChooseColor(const QColor& start, QColor& chosen)
{
    if (g_chooser)
        return g_chooser(start, chosen);
    const QColor color = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white));
    if (!color.isValid())
        return false;
    chosen = color;
    return true;
}
