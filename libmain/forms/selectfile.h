#pragma once

#include <QString>

// Asks for a file through the dialog seam: the open choice when open is
// set, else the save choice (which asks before overwriting). The file name
// and the folder propose the start; the filter is "Описание|*.a;*.b|..."
// (a filter already written as "Описание (*.a *.b);;..." is taken as it
// stands); a chosen name without an extension gets defaultExt. True when a
// file was chosen; fileName takes it. The program's current folder is the
// same afterwards.
bool SelectFileDialog(QString& fileName, const QString& title, const QString& initialDir, bool open,
                      const QString& filter, const QString& defaultExt);

// "Описание|*.a;*.b|Все|*.*" → "Описание (*.a *.b);;Все (*)".
QString FileDialogFilter(const QString& filter);
