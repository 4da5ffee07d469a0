#pragma once

#include "davoruz/core/gui/griddata.h"
#include "libmain/memtable/mtable.h"
#include "platform/currency.h"

#include <functional>

class QAction;
class TGridCustomDataSet;
class TRptLst;

// The rows of a report grid: only the line codes are kept; every other
// cell is read from and written to a report line list through the
// handlers, so the grid always shows what the list holds.
class TRptLineTable : public TMTable {
public:
    std::function<QString(int row, const QString& field)> Text;
    std::function<void(int row, const QString& field, const QString& text)> Input;

    QString RowText(int row, int column) const override;
    void SetRowValue(int row, int field, const QVariant& value) override;
    bool CanModify() const override { return true; }
    // The line code of a row (the Code field).
    int RowCode(int row) const;
};

// A typed amount in ten-thousandths: blanks, "," or "." as the decimal
// point; anything that is not a number is 0.
Currency ParseRptAmount(const QString& text);
// Makes one list hold what another holds: its branch and its lines.
void CopyRptLines(TRptLst& to, const TRptLst& from);
// The list column of a field named "F<n>"; -1 for the others.
int RptFieldColumn(const QString& field);
// A tool button of a list window placed before another (nullptr: at the end).
QAction* AddRptButton(TGridCustomDataSet& grid, const char* name, const QString& caption, const QString& hint,
                      int image, QAction* before);

// The base of the report grids: the in-memory rows stay open for the
// window's life, and a change of one cell repaints the others computed from
// it.
class TRptLineGrid : public TGridData {
    Q_OBJECT

public:
    explicit TRptLineGrid(QWidget* parent = nullptr);
    ~TRptLineGrid() override;

    TRptLineTable& Table() { return table_; }
    void PrepareQuery() override {}
    void SetDataSetActive(bool active) override;
    void RebuildColumns() override;
    // The grid column's field name.
    QString ColumnField(int column) const;
    void Repaint();
    // Appends the rows of the codes when the table has none.
    void FillCodes(const QList<int>& codes);

protected:
    TRptLineTable table_;
};
