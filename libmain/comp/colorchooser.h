#pragma once

#include <QColor>

#include <functional>

class QWidget;

// The colour dialog of the program (any colour, custom colours offered and
// kept): true when a colour was chosen. Tests put a chooser of their own in
// its place, so that no test waits on the modal dialog; nullptr restores the
// dialog, and the previous chooser is returned.
using TColorChooser = std::function<bool(const QColor& start, QColor& chosen)>;
TColorChooser SetColorChooser(TColorChooser chooser);
bool ChooseColor(const QColor& start, QColor& chosen, QWidget* parent = nullptr);
