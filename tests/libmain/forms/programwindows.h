#pragma once

#include "libmain/forms/formlog.h"
#include "libmain/forms/formsqlcall.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/lwpreviewbox.h"
#include "libmain/print/gui/previewform.h"
#include "tests/libmain/forms/modaldriver.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <optional>

// Reads a window the framework shows for an installed program and closes it
// as the clerk does, with its "Выход": the window of a failed statement
// ("Ошибка выполнения запроса") gives its error message, the protocol
// ("Протокол") its lines joined by line ends. Any other window is left
// alone and gives nothing.
inline std::optional<QString> ReadProgramWindow(QDialog& dialog)
{
    QString text;
    if (qobject_cast<TFormSQLcall*>(&dialog)) {
        if (auto* error = dialog.findChild<QPlainTextEdit*>(QStringLiteral("mError")))
            text = error->toPlainText();
    } else if (auto* log = qobject_cast<TFormLog*>(&dialog)) {
        text = log->Lines().join(QStringLiteral("\r\n"));
    } else {
        return std::nullopt;
    }
    if (auto* exit = dialog.findChild<QPushButton*>(QStringLiteral("btnCancel")); exit && exit->isVisible())
        QTest::mouseClick(exit, Qt::LeftButton);
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);
    if (dialog.isVisible())
        dialog.reject();
    return text;
}

// The clerk in front of the modal windows while the guard lives: the
// framework's error and protocol windows are read and closed
// (ReadProgramWindow) and what they showed is kept in Texts(); every other
// window goes to other (cancelled when there is none).
class ProgramWindowsReader {
public:
    explicit ProgramWindowsReader(ModalDriver::Drive other = nullptr)
        : driver_([this, other = std::move(other)](QDialog& dialog) {
              if (std::optional<QString> text = ReadProgramWindow(dialog))
                  texts_ << *text;
              else if (other)
                  other(dialog);
              else
                  dialog.reject();
          })
    {}

    const QStringList& Texts() const { return texts_; }

private:
    QStringList texts_;
    ModalDriver driver_;
};

// Frees the recorder a test took from GetPrinterPreview to read the prints
// from. An installed program makes its recorder inside a preview window,
// which owns it: that window goes with it, as when the clerk closes it.
inline void FreeTakenPrinterPreview()
{
    // The window's own pop-ups are top-level widgets too and go with it:
    // the windows are found before any goes.
    QList<TPreviewForm*> previews;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<TPreviewForm*>(window))
            previews << preview;
    for (TPreviewForm* preview : previews) {
        if (PrinterPreviewIfAny() == preview->PreviewBox()->Recorder())
            SetPrinterPreview(nullptr);
        delete preview;
    }
    FreePrinterPreview();
}
