#pragma once

#include "libmain/forms/editform.h"

#include <QStringList>

class QPlainTextEdit;

// The text window: a list of lines in a memo in a fixed-pitch font, to edit
// or only to read.
class TFormEditStrings : public TEditForm {
    Q_OBJECT
public:
    explicit TFormEditStrings(QWidget* parent = nullptr);
    QPlainTextEdit* Memo() const { return memo_; }

private:
    QPlainTextEdit* memo_;
};

// Shows the list under the caption. Not editable: BtnOk is hidden and
// BtnCancel says "Выход". On OK (editable) the list takes the memo's lines,
// or becomes empty when the memo holds only blanks. True when OK was pressed.
bool EditStringsDialog(const QString& caption, QStringList& list, bool editable, QWidget* parent = nullptr);
