/*
 * Catches exceptions at two places, around Qt's delivery of each event and around a command run
 * from a slot. A std::exception from either goes to one program-wide handler, or to ShowQueryError
 * while none is set; EAbort from a command is dropped, and anything else leaves a line on stderr.
 */
#include "libmain/forms/lwapplication.h"

#include "libmain/db/runquery.h"
#include "platform/exception.h"

#include <cstdio>

namespace {

TLwApplication::TExceptionHandler g_handler;

} // namespace

TLwApplication::TLwApplication(int& argc, char** argv) : QApplication(argc, argv)
{}

bool TLwApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        std::fprintf(stderr, "unknown exception in an event handler\n");
    }
    return false;
}

void TLwApplication::RunCommand(const std::function<void()>& command) noexcept
{
    try {
        command();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // The function is noexcept, so a handler that throws in its turn must be caught here, or
        // std::terminate would end the program.
        try {
            HandleException(e);
        } catch (...) {
            std::fprintf(stderr, "exception while showing an error: %s\n", e.what());
        }
    } catch (...) {
        std::fprintf(stderr, "unknown exception in a command\n");
    }
}

void TLwApplication::SetExceptionHandler(TExceptionHandler handler)
{
    g_handler = std::move(handler);
}

void TLwApplication::HandleException(const std::exception& e)
{
    if (g_handler)
        g_handler(e);
    else
        ShowQueryError(e);
}
