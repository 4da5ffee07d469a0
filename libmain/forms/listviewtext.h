#pragma once

#include <QString>
#include <QStringList>

class QTreeWidget;
class QWidget;
struct TGridPrintParms;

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

// Prints the items of a check list as a table (all of them, or only the
// checked ones) under the caption, with the print parameters: a grid over a
// table of the list's columns, named "PrintGrid", lives under owner while
// the print runs. False when nothing is printed (no items, none checked, or
// the user cancels the printer dialog).
bool PrintListView(const QTreeWidget* view, bool checkedOnly, const QString& caption, const TGridPrintParms& parms,
                   QWidget* owner);
