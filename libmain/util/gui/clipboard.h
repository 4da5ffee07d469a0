#pragma once

#include <QString>

class QLineEdit;

// Text on the system clipboard (needs a running QGuiApplication).
void ClipboardSetText(const QString& text);
QString ClipboardGetText();
// Puts the selected text of edit on the clipboard, or all of it when nothing
// is selected; an empty text leaves the clipboard alone.
void EditCopyText(const QLineEdit* edit);
