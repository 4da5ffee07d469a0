#pragma once

#include "libmain/comp/modalrunner.h"

#include <QDialog>

#include <functional>

// Lets the test's user answer the dialogs of class T (and of classes derived
// from it) that reach the modal seam; any other dialog goes on to the runner
// that was in place (exec() when none), so that the steps a test set up for
// those still meet them. Answers that runner, for the test to put back with
// SetModalRunner.
template <class T>
TModalRunner SetModalRunnerFor(std::function<int(T&)> run)
{
    TModalRunner previous = SetModalRunner(nullptr);
    SetModalRunner([run = std::move(run), next = previous](QDialog& dialog) {
        if (auto* wanted = dynamic_cast<T*>(&dialog))
            return run(*wanted);
        return next ? next(dialog) : dialog.exec();
    });
    return previous;
}
