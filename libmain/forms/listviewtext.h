#pragma once

#include <QString>
#include <QStringList>

class QTreeWidget;

// The lines of a check list written as text: the title right-aligned in 10
// characters ("%10s"), an empty line, "Выбран Название" (with check marks)
// or "Название", an empty line, then one line per item: with check marks
// "  да  " or six blanks right-aligned in 10 characters, a blank and the
// caption; without, the caption right-aligned in 10 characters.
QStringList ListViewTextLines(const QTreeWidget* view, bool withChecks, const QString& title);

// Asks for a text file (in the reports folder, "*.txt", overwriting asked)
// and writes ListViewTextLines into it in the system's code page. Nothing
// for a list without items; false when nothing was written.
bool SaveListViewToText(const QTreeWidget* view, bool withChecks, const QString& title,
                        const QString& folder = QString());
