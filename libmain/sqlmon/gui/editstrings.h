#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// A small dialog that edits a list of lines in a memo.
class TFormEditStrings : public QDialog {
    Q_OBJECT
public:
    explicit TFormEditStrings(QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return memo_; }

private:
    QPlainTextEdit* memo_;
};

// Shows the list under the title; on OK the list takes the memo's lines, or
// becomes empty when the memo holds only blanks. True when OK was pressed.
bool EditStringListDialog(const QString& title, QStringList& list, QWidget* parent = nullptr);
