#pragma once

#include <QString>

class ILwDBGrid;

// The plain-text exports of a grid and the sums of its marked cells. Rows
// are read in place; the current row does not move.

// Titles of the visible columns that show a field (with withTitles), then
// one line per row (the marked rows in mark order when markedOnly, else all
// rows) of the same columns' display texts; cells joined by tabs, lines by
// CR LF. Empty without rows.
QString GridClipboardText(const ILwDBGrid* grid, bool withTitles, bool markedOnly);
// GridClipboardText onto the clipboard; nothing without rows.
void CopyGridToClipboard(const ILwDBGrid* grid, bool withTitles, bool markedOnly);

// Which rows an export writes: the marked ones in mark order when any are
// marked, else all; all of them; only the marked ones.
enum class TGridRows { MarkedOrAll, All, Marked };

// The grid as a fixed-width text: the title formatted "%10s", a header line
// and one line per row written, each column one blank and its text padded
// to the column's width (the longest of title and texts written, at least
// 1), every column hidden ones included; lines end with CR LF. Empty
// without rows.
QString GridAsText(const ILwDBGrid* grid, const QString& title, TGridRows rows = TGridRows::MarkedOrAll);
// Asks for a file (through the dialog seam) and writes GridAsText into it
// in the system's code page; false when there are no rows, the choice is
// cancelled or the file cannot be written (the error is shown).
bool SaveGridAsText(const ILwDBGrid* grid, const QString& title, const QString& folder,
                    TGridRows rows = TGridRows::MarkedOrAll);

// The sum of the current column over the marked rows, or over all rows when
// none is marked: a numeric field adds its value; any other field adds every
// number written in its display text (runs of digits and commas, with the
// system decimal comma). 0 without a field.
double GridColumnSum(const ILwDBGrid* grid);
// The numbers written in a text, added up.
double SumNumbersInText(const QString& text);

// Marks every row (invert: inverts every row's mark); the current row ends
// on the last row.
void MarkAllRows(ILwDBGrid* grid, bool invert);

// Positions (in the dataset's rows) of the marked rows in mark order, or of
// every row when markedOnly is false or (with allWhenNone) nothing is marked.
QList<int> GridRowsToWrite(const ILwDBGrid* grid, bool markedOnly, bool allWhenNone);
