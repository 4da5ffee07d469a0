/*
 * Lets the user pick a colour, starting from white when the given one is invalid; chosen stays
 * untouched unless a valid colour is accepted.
 */
#include "libmain/comp/colorchooser.h"

#include "libmain/comp/modalrunner.h"

#include <QColorDialog>

bool ChooseColor(const QColor& start, QColor& chosen, QWidget* parent)
{
    QColorDialog dialog(start.isValid() ? start : QColor(Qt::white), parent);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    const QColor color = dialog.selectedColor();
    if (!color.isValid())
        return false;
    chosen = color;
    return true;
}
