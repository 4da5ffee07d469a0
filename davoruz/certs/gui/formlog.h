#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// "Протокол": the lines of an operation's protocol, read-only with the
// caret at the start, to be saved to a text file ("Файл"), printed
// ("Печать") or closed ("Выход").
class TFormLog : public QDialog {
    Q_OBJECT

public:
    explicit TFormLog(const QStringList& lines, QWidget* parent = nullptr);

    QPlainTextEdit* Memo() const { return memo_; }
    // Asks the file (its folder remembered) and writes the lines; false
    // when cancelled or not written (the error shown).
    bool SaveToFile();
    void Print();

private:
    QStringList lines_;
    QPlainTextEdit* memo_;
};

// Shows the lines modally; nothing for none. Installed as the income
// program's protocol window by InstallProtocolWindow.
void ShowProtocolWindow(const QStringList& lines);
void InstallProtocolWindow();
