#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The named values of a printed form whose fields stand in boxes, one
// character a box, in the order they were added.
using TFormBoxParams = QList<QPair<QString, QString>>;

// The boxes of a field: parameters name + "0" ... name + (cells - 1), one
// character each. Left-aligned boxes take the text from its start (empty
// past its end); right-aligned boxes end with its last character and get
// "0" before its first (a longer text keeps its last cells characters). An
// empty text leaves every box empty.
void AddCharParams(TFormBoxParams& params, const QString& name, const QString& text, int cells, bool right);
