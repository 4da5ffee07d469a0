#pragma once

#include "libmain/comp/modalrunner.h"
#include "tests/support/modalwatchdog.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <functional>

// Plays the user of the modal dialogs run while the guard lives: each
// dialog is shown and made active, then drive(dialog) types and clicks; the
// dialog's result comes back (0 when the driver left it open). A driver
// that opens nothing can be left empty (the dialog is cancelled). A window
// that steps of the test wait for (modalsteps.h) runs for them instead.
class ModalDriver {
public:
    using Drive = std::function<void(QDialog& dialog)>;

    explicit ModalDriver(Drive drive = nullptr) : drive_(std::move(drive))
    {
        previous_ = SetModalRunner([this](QDialog& dialog) {
            // A window the test's steps wait for is theirs to answer, and a
            // list run modally goes on to the runner in place before (a
            // test's chooser of rows) or runs as it really does.
            if (ModalWatchdog::Claimed(&dialog))
                return dialog.exec();
            if (dialog.inherits("TFormDataSet"))
                return previous_ ? previous_(dialog) : dialog.exec();
            ++runs_;
            dialog.setResult(0);
            dialog.show();
            dialog.activateWindow();
            (void)QTest::qWaitForWindowActive(&dialog);
            if (drive_)
                drive_(dialog);
            else
                dialog.reject();
            QApplication::processEvents();
            const int result = dialog.result();
            dialog.hide();
            return result;
        });
    }
    ~ModalDriver() { SetModalRunner(std::move(previous_)); }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void SetDrive(Drive drive) { drive_ = std::move(drive); }
    int Runs() const { return runs_; }

    // Keys go where the focus is, as a user's would.
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : QApplication::activeWindow(), key, mods);
    }
    // Types text key by key into the focused widget (Cyrillic too).
    static void Type(const QString& text) { TypeText(QApplication::focusWidget(), text); }
    // Clears the editor as a user would and types the text from its start.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        Key(Qt::Key_Delete);
        edit->setCursorPosition(0);
        Type(text);
    }

private:
    Drive drive_;
    TModalRunner previous_;
    int runs_ = 0;
};
