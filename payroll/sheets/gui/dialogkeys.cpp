/*
 * Lets dialogs share one handling of F2 and F10; F2 counts as handled even when ok() refuses and
 * the dialog stays open.
 */
#include "payroll/sheets/gui/dialogkeys.h"

#include <QDialog>
#include <QKeyEvent>

bool HandleDialogKeys(QDialog& dialog, const QKeyEvent& event, const std::function<bool()>& ok)
{
    if (event.key() == Qt::Key_F2) {
        if (!ok || ok())
            dialog.accept();
        return true;
    }
    if (event.key() == Qt::Key_F10) {
        dialog.reject();
        return true;
    }
    return false;
}
