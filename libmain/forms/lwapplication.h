#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The application object of the programs: an exception that escapes an event
// handler reaches the program-wide handler (the workstation's) instead of
// ending the program.
class TLwApplication : public QApplication {
    Q_OBJECT
public:
    TLwApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    using TExceptionHandler = std::function<void(const std::exception&)>;
    // nullptr removes the handler (exceptions are then shown as text).
    static void SetExceptionHandler(TExceptionHandler handler);
    static void HandleException(const std::exception& e);
};
