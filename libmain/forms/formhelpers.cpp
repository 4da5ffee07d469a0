/*
 * Measures text with font metrics; an all-blank text gives 0.
 */
#include "libmain/forms/formhelpers.h"

#include <QFontMetrics>

int TextWidthInFont(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text.trimmed());
}
