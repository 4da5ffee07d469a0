#pragma once

#include <QFont>
#include <QString>

// The width in pixels of text, blanks at both ends dropped, drawn in font.
int TextWidthInFont(const QString& text, const QFont& font);
