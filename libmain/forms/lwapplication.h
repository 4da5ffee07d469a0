#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object of the programs: an exception that escapes an event
// handler reaches the program-wide handler (the workstation's) instead of
// ending the program. That is the last resort only: Qt's event dispatch and
// signal emission are built without unwinding, so an exception that crosses
// them skips their clean-up (a guard of QAction::activate leaks, a state
// flag stays set). Commands therefore run through RunCommand, which ends
// what they throw at the slot's edge.
class TLwApplication : public QApplication {
    Q_OBJECT
public:
    TLwApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    using TExceptionHandler = std::function<void(const std::exception&)>;
    // nullptr removes the handler (exceptions are then shown as text).
    static void SetExceptionHandler(TExceptionHandler handler);
    static void HandleException(const std::exception& e);
    // Runs a command of a menu, button or key: what it throws ends here, at
    // the edge of the slot, and reaches HandleException; EAbort (the user
    // was told already) ends it silently. The one helper every command
    // goes through.
    static void RunCommand(const std::function<void()>& command) noexcept;
};
