#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The values of a workbook's cells as text, read from a file a user brings:
// an .xlsx workbook (its zipped XML parts) or an .xls one of the old binary
// format, told apart by their first bytes, not by the name.
//
// A cell's text is what its value says: text as it is, a whole number
// without a decimal part ("12", "771234567890"), another number with the
// decimal point, a date (a number under a date format, or a date cell of
// an .xls book) as dd.mm.yyyy, yes/no as 1/0; an error cell and an empty
// one give nothing.
struct TWorkbookSheet {
    QString Name;
    bool Visible = true; // hidden and very hidden sheets are not
    int LastRow = 0;     // the last row that holds a cell, from 1

    // Rows and columns count from 1 (A1 is 1, 1).
    QString Cell(int row, int column) const { return cells_.value(Key(row, column)); }
    bool IsNumber(int row, int column) const { return numbers_.contains(Key(row, column)); }
    void SetCell(int row, int column, const QString& text, bool number);

private:
    static qint64 Key(int row, int column) { return qint64(row) << 20 | column; }
    QHash<qint64, QString> cells_;
    QHash<qint64, bool> numbers_;
};

// The sheets in the workbook's order. Throws Exception with a Russian
// message that names the file for a file that cannot be read, is no
// workbook, is protected by a password or is damaged.
QList<TWorkbookSheet> ReadWorkbook(const QString& path);
