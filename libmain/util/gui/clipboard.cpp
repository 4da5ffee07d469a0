/*
 * Thin wrappers over QClipboard, with EditCopyText going through ClipboardSetText; a null edit,
 * like an empty text, leaves the clipboard as it was.
 */
#include "libmain/util/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>

void ClipboardSetText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

QString ClipboardGetText()
{
    return QGuiApplication::clipboard()->text();
}

void EditCopyText(const QLineEdit* edit)
{
    if (!edit)
        return;
    const QString text = edit->hasSelectedText() ? edit->selectedText() : edit->text();
    if (!text.isEmpty())
        ClipboardSetText(text);
}
