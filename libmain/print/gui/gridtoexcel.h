#pragma once

#include "libmain/print/engine/gridprintparms.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class ILwDBGrid;
class TMTable;
class TLwGridColumn;
class TXlsxSheet;
struct TXlsxStyle;

// A list as a new spreadsheet workbook. Export writes the workbook into the
// program's temporary folder and hands it to the desktop's spreadsheet
// program; ExportToFile writes it where the caller says. Nothing is left
// half-written: a failure leaves no workbook behind.
class TDataToExcel {
public:
    virtual ~TDataToExcel();

    QString Caption;

    // The workbook's file; empty when there was nothing to write. visible:
    // the desktop's spreadsheet program shows it.
    QString Export(bool visible);
    // False when PrepareData refuses. Errors throw Exception.
    bool ExportToFile(const QString& path);

    // What a derived exporter fills instead of a grid: two fields a sheet
    // column, the cell's text and then its number format (a workbook's
    // invariant code; "@" keeps the text as text). The base FillSheet writes
    // it from the first sheet row: a text that reads as a number under a
    // number format (or the general one) becomes a number cell, as a paste
    // into the sheet would make it; columns are as wide as their texts.
    TMTable& Table() { return *table_; }

protected:
    TDataToExcel();
    virtual QString GetCaption() const { return Caption; }
    virtual bool PrepareData() { return true; }
    virtual void FillSheet(TXlsxSheet& sheet);

private:
    std::unique_ptr<TMTable> table_;
};

// The rows of a grid: a title row with the caption (merged over the
// columns, one default row height a line, twice that with a large caption),
// a header row of the visible columns' captions framed on every side, then
// the rows, the marked ones in mark order with SelectedOnly, each visible
// column that shows a field one sheet column. Numbers and dates are cells of
// their kind with the format of the column's display pattern; texts are
// text. Lines around the data cells follow the print settings' DrawType
// (1 rows, 2 columns, 3 both, 0 none); the page takes their orientation and
// margins, and the header repeats on every printed page.
class TGridToExcel : public TDataToExcel {
public:
    TGridToExcel(ILwDBGrid* grid, const TGridPrintParms& parms) : grid_(grid), parms_(parms) {}

    bool SelectedOnly = false;
    // The title and the header are written.
    bool WithCaption = false;
    // Columns take the width of their longest text.
    bool AutoFitColumns = true;

    const TGridPrintParms& PrintParms() const { return parms_; }

protected:
    bool PrepareData() override;
    void FillSheet(TXlsxSheet& sheet) override;

    // What a cell holds and its number format (invariant code); a derived
    // exporter writes its own.
    virtual QVariant CellValue(int row, TLwGridColumn* column);
    virtual QString CellFormat(int row, TLwGridColumn* column);
    virtual void PageSetup(TXlsxSheet& sheet);
    // After the data rows; the next free row is given.
    virtual void AfterData(TXlsxSheet& sheet, int nextRow)
    {
        Q_UNUSED(sheet);
        Q_UNUSED(nextRow);
    }

    ILwDBGrid* Grid() const { return grid_; }
    const QList<TLwGridColumn*>& Columns() const { return columns_; }

private:
    int WriteTitle(TXlsxSheet& sheet, int row);
    int WriteHeader(TXlsxSheet& sheet, int row);
    int WriteRows(TXlsxSheet& sheet, int row);
    TXlsxStyle ColumnStyle(TLwGridColumn* column) const;
    void Widen(int column, const QString& text);
    void WidenTo(int column, int length);
    // The field's value at the row; the cell's format and its value both
    // ask for it, and it is read once.
    const QVariant& FieldValue(int row, int field);
    // The field shows texts of its own handler (not a display pattern).
    bool OwnText(int field);
    // The length of the text the list shows for a date cell, found once
    // for each date of a column; -1 for other cells (their text is read).
    int ShownLength(int column, int row, int field);

    ILwDBGrid* grid_;
    TGridPrintParms parms_;
    QList<TLwGridColumn*> columns_;
    // The formats CellFormat gave for a field, for whole values and for
    // values with a fraction: within one export nothing else changes them.
    QHash<int, QString> wholeFormats_;
    QHash<int, QString> fractionFormats_;
    QList<int> widths_;
    // The value FieldValue read last.
    int valueRow_ = -1;
    int valueField_ = -1;
    QVariant value_;
    // OwnText of each field asked for (-1 not yet asked).
    QList<signed char> ownText_;
    // A list shows a date by its value alone and a column holds few
    // distinct dates: the length of each is found once per column.
    QList<QHash<double, int>> dateLengths_;
};
