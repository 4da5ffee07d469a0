#include "libmain/comp/modalrunner.h"

#include <QDialog>

namespace {

TModalRunner g_runner;

} // namespace

TModalRunner SetModalRunner(TModalRunner runner)
{
    TModalRunner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

int RunModal(QDialog& dialog)
{
    // A runner may run a dialog that opens another one (the folder chooser's
    // name dialog): the nested run must see the same runner.
    return g_runner ? g_runner(dialog) : dialog.exec();
}
