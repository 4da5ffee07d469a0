#pragma once

#include <QString>

#include <functional>

class QLineEdit;

// Chooses a КБК in the КБК book's window, starting from the editor's text.
// extraWhere (when given) narrows the book for this choice only, with the
// condition it makes for the book's columns behind the prefix given: the
// book's own condition comes back however the choice ends. On a choice the
// editor shows the code's first 20 characters and the answer is true; the
// book's record then holds the chosen row (its validity dates), until the
// book is used again. Nothing is written into a field here: a field editor
// takes the text as typed text when it is next validated.
bool PickCbc(QLineEdit* editor, const std::function<QString(const QString& aliasPrefix)>& extraWhere = nullptr);
