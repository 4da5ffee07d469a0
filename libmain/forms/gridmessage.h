#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TLwFormIni;
class TProgressLog;

// The progress window of long processes (libmain/util/progress.h): the log
// of the process's messages, newest first, each with the time its step
// took; "Отмена" (Enter, Alt+F4 or the window's close box) hides the window
// and marks the process cancelled, so that its next message stops it. The
// box "По завершении закрывать" says whether the window goes at the end of
// the process or stays for the user to read the log; its tick is kept in the
// program settings (section "TGridMessage", key "Close"). Without the
// buttons panel the window cannot be closed by the user.
class TGridMessage : public QDialog {
    Q_OBJECT

public:
    explicit TGridMessage(QWidget* parent = nullptr);
    ~TGridMessage() override;

    QLabel* LProcess() const { return lProcess_; }
    QLabel* LBreak() const { return lBreak_; }
    QPlainTextEdit* EMess() const { return eMess_; }
    QWidget* PBtn() const { return pBtn_; }
    QPushButton* BtnBreak() const { return btnBreak_; }
    QCheckBox* EClose() const { return eClose_; }

    // The log whose lines the window shows (not owned); the cancel goes to it.
    void SetLog(TProgressLog* log) { log_ = log; }
    // Shows the lines of the log the window has not shown yet: the new ones
    // on top, and the time the previous top line got.
    void ShowLog(TProgressLog& log);
    // The lines of the memo, top first.
    QStringList Lines() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* lProcess_;
    QLabel* lBreak_;
    QPlainTextEdit* eMess_;
    QWidget* pBtn_;
    QPushButton* btnBreak_;
    QCheckBox* eClose_;
    TLwFormIni* formIni_;
    TProgressLog* log_ = nullptr;
};

// Makes the progress messages of the framework show this window.
void InstallProgressWindow();
// The open progress window, or nullptr.
TGridMessage* ProgressWindow();
