#pragma once

#include <functional>

class QDialog;

// How the framework's small dialogs (and the SQL tools' dialogs) run
// modally: exec() unless replaced. Tests install a runner that drives the
// dialog as a user would and answers its result, so that none of them waits
// on a modal window. nullptr restores exec(); the previous runner comes back.
using TModalRunner = std::function<int(QDialog& dialog)>;
TModalRunner SetModalRunner(TModalRunner runner);
int RunModal(QDialog& dialog);
