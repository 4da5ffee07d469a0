#pragma once

#include "libmain/forms/editstrings.h"

class QPushButton;

// "Протокол" (object name "_TFormLog"): the text window over a protocol's
// lines with the caret at the start. BtnOk reads "Файл" and saves the memo's
// lines to a text file without closing the window, BtnPrint ("Печать")
// prints them as a one-column list, BtnCancel ("Выход") closes.
class TFormLog : public TFormEditStrings {
    Q_OBJECT

public:
    explicit TFormLog(QWidget* parent = nullptr);

    void SetLines(const QStringList& lines);
    QStringList Lines() const;
    QPushButton* BtnPrint() const { return btnPrint_; }

    // Asks the file (the last folder kept in the settings under "SaveDir")
    // and writes the lines as UTF-8 text, one a line. False when cancelled or
    // not written (the error shown; the window stays).
    bool SaveToFile();
    // The lines as a list under the window's caption through the grid print
    // (its preview or printer); false when nothing was printed.
    bool Print();

protected:
    void BtnOkClick() override;

private:
    QPushButton* btnPrint_;
};

// Shows the lines modally in a TFormLog; nothing for none.
void ShowProtocolWindow(const QStringList& lines);
// Makes ShowProtocol (libmain/util/protocol.h) open the window.
void InstallProtocolWindow();
