#include "libmain/comp/colorchooser.h"

#include <QColorDialog>

namespace {

TColorChooser g_chooser;

} // namespace

TColorChooser SetColorChooser(TColorChooser chooser)
{
    TColorChooser previous = std::move(g_chooser);
    g_chooser = std::move(chooser);
    return previous;
}

bool ChooseColor(const QColor& start, QColor& chosen, QWidget* parent)
{
    if (g_chooser)
        return g_chooser(start, chosen);
    const QColor color = QColorDialog::getColor(start.isValid() ? start : QColor(Qt::white), parent);
    if (!color.isValid())
        return false;
    chosen = color;
    return true;
}
