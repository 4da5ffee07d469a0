#pragma once

#include <QColor>

class QWidget;

// The colour dialog of the program (any colour, custom colours offered and
// kept), run through the modal seam: true when a colour was chosen.
bool ChooseColor(const QColor& start, QColor& chosen, QWidget* parent = nullptr);
