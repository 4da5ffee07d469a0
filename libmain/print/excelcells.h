#pragma once

#include "libmain/util/fieldtype.h"

#include <QString>
#include <QVariant>

class TLwDataSet;

// What the spreadsheet exports share: number formats derived from the
// lists' display patterns, alignment and orientation codes, and the text of
// a field for a tab-separated transfer.

// The separators a number format is written with: the invariant codes a
// workbook stores, or the regional notation the user reads (the system's
// decimal comma, a blank for thousands, the system's currency string).
struct TExcelNotation {
    QChar Decimal;
    QString Group;
    QString Currency;
};
const TExcelNotation& ExcelInvariant();
TExcelNotation ExcelLocal();

// The spreadsheet's codes of a list's alignment (1 right, 2 centre, else
// left), of a vertical layout (1 centre, 2 bottom, else top) and of the page
// orientation.
int ExcelHAlign(int alignment);
int ExcelVAlign(int layout);
int ExcelOrientation(bool landscape);

// A number (or date) with a part after the point; a format chosen for a
// value depends on nothing else of it.
bool HasFraction(const QVariant& value);

// The number format of a display pattern for a value: its first section
// with the thousands grouping and the decimals of the notation; a pattern
// whose decimals are all optional ("#,##0.##") shows a whole value without
// them; the currency string stays at the end, quoted. The result is that
// section, ";-", the same section, ";" and the pattern's third (zero)
// section with its leading blanks removed. Empty for an empty pattern.
QString ExcelFormatFromDisplay(const QString& displayFormat, const QVariant& value,
                               const TExcelNotation& notation = ExcelInvariant());
// "# ###" with the decimals after the separator, for both signs.
QString ExcelDigitsFormat(const QString& decimals, const TExcelNotation& notation = ExcelInvariant());
// By the field's kind: "@" for text, three decimals for floats, two and the
// currency for money, else empty (the general format).
QString ExcelTypeFormat(TFieldType type, const TExcelNotation& notation = ExcelInvariant());
// The format of a field's value at a row: "@" for a field with its own
// display texts (with useDisplayText), the display pattern's format for a
// number, else its kind's.
QString ExcelFieldFormat(const TLwDataSet& data, int row, int column, bool useDisplayText,
                         const TExcelNotation& notation = ExcelInvariant());

// The value at a row as a cell of tab-separated text: texts (and display
// texts of a field with its own, with useDisplayText) quoted with inner
// quotes doubled and CR LF turned into LF; numbers, dates and Booleans
// quoted as they are; other kinds empty.
QString FieldCsvText(const TLwDataSet& data, int row, int column, bool useDisplayText);
