#pragma once

// The colour dialog is the program's own (SetColorChooser, ChooseColor).
#include "libmain/comp/colorchooser.h"

#include <QColor>
#include <QList>

#include <functional>

class QDialog;

// How the SQL tools run their modal dialogs (search, replace, the replace
// question, the editor settings, the text list, the monitor's filter): the
// framework's one modal seam (libmain/forms/modalrunner.h), under the names
// the SQL tools know.
using TSqlDialogRunner = std::function<int(QDialog& dialog)>;
TSqlDialogRunner SetSqlDialogRunner(TSqlDialogRunner runner);
int RunSqlDialog(QDialog& dialog);
