#pragma once

#include "davoruz/core/gui/griddata.h"
#include "libmain/memtable/mtable.h"

#include <functional>

class TEsnIncLst;

// The rows of the month table: each keeps its kind (0 the month's own
// figures, 1 from the start of the year) and its month; the figures are read
// from and written to the card's month list, so the table always shows what
// the list holds.
class TEsnTaxTable : public TMTable {
public:
    explicit TEsnTaxTable(TEsnIncLst* list);

    // Whether the cell may take a typed figure: a month row of a field that
    // is written, while the list counts the hand corrections.
    bool IsEditableCell(int row, const QString& field) const;
    // The month row's figure typed into the field: "," or "." as the
    // decimal point, blanks between digit groups; a text that is not a
    // number is 0. Cells that are not editable ignore it.
    void SetRowValue(int row, int field, const QVariant& value) override;
    QString RowText(int row, int column) const override;
    bool CanModify() const override { return true; }

    // Called after a figure was written.
    std::function<void()> OnFigureChanged;

    int RowKind(int row) const;
    int RowMonth(int row) const;

private:
    TEsnIncLst* list_;
};

// "Налог" of the unified social tax card: 24 rows, each month's own
// figures followed by those from the start of the year, in the seventeen
// columns of the card's figures. The month's own cells of the figures that
// are written into the card take hand corrections while editing is on,
// unless the card shows the payroll's data alone; "База по ЕСН" of both
// kinds is computed and never typed. A typed figure goes straight into the
// card's month list, which the card saves with itself.
class TGridEsnTax : public TGridData {
    Q_OBJECT

public:
    explicit TGridEsnTax(TEsnIncLst* list, QWidget* parent = nullptr);
    ~TGridEsnTax() override;

    TEsnTaxTable& Table() { return table_; }
    void PrepareQuery() override {}
    void SetDataSetActive(bool active) override;
    void GetColumnDefs(QStringList& lines) override;
    void RebuildColumns() override;
    bool IsCellReadOnly(int column, int row) const override;
    // Shows the list's figures anew (another source or branch).
    void Repaint();

private:
    TEsnTaxTable table_;
};
