#pragma once

#include <QString>
#include <QStringList>

class TLwDataSet;

// What the console writes for a statement that returned no rows.
inline constexpr const char* kSqlNoDataMessage = "This command did not return data, and it did not return any rows";
// Columns a text table shows at most.
inline constexpr int kSqlTextMaxColumns = 256;

// "(<n> row(s) affected)".
QString SqlRowsAffectedText(int rows);

// One set of rows as a fixed-width text table: the header, a line of "-",
// one line per row, then an empty line, the rows-affected line and another
// empty line. Columns are separated by one blank and as wide as their widest
// text. A column without a name (the server's "?column?", or a label that
// begins with "COLUMN") has a blank header. Byte, blob and memo columns show
// "(BLOB)", or "(blob)" when null; a null elsewhere shows "(null)". Only the
// first kSqlTextMaxColumns columns are shown.
QStringList FormatResultTable(const TLwDataSet& rows);
