#pragma once

// The colour dialog is the program's own (SetColorChooser, ChooseColor).
#include "libmain/comp/colorchooser.h"

#include <QColor>
#include <QList>

#include <functional>

class QDialog;

// How the SQL tools run their modal dialogs (search, replace, the replace
// question, the editor settings, the text list, the monitor's filter):
// exec() unless replaced. Tests install a runner that drives the dialog as a
// user would and answers its result, so none of them waits. nullptr restores
// exec(); the previous runner is returned.
using TSqlDialogRunner = std::function<int(QDialog& dialog)>;
TSqlDialogRunner SetSqlDialogRunner(TSqlDialogRunner runner);
int RunSqlDialog(QDialog& dialog);
