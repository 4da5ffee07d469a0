#pragma once

#include <functional>

class QDialog;

// How every modal dialog of the programs and the framework runs: exec()
// unless replaced. It is the one place a dialog waits for its user, so a
// test meets any dialog here: its runner drives the real dialog as a user
// would and answers its result, and no test waits on a modal window.
// nullptr restores exec(); the previous runner comes back.
using TModalRunner = std::function<int(QDialog& dialog)>;
TModalRunner SetModalRunner(TModalRunner runner);
int RunModal(QDialog& dialog);
