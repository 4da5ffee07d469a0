#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// The command-line help: the workstation's help lines in a read-only memo;
// any key closes it.
class TFormCmdInfo : public QDialog {
    Q_OBJECT
public:
    // arguments: the command line, the program's path first (the caption).
    TFormCmdInfo(const QStringList& lines, const QStringList& arguments, QWidget* parent = nullptr);

    QPlainTextEdit* eInfo() const { return eInfo_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* eInfo_;
};

// Shows the help window modally.
void ShowCmdInfo(const QStringList& lines, const QStringList& arguments);
