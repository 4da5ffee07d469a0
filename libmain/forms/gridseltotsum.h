#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <QList>
#include <QString>

class ILwDBGrid;

// The sums of a grid's columns in a small window: TCalcTotal gathers them,
// TGridSelTotSum shows them.

// One summed column.
struct TCalcItem {
    QString Name;    // the field's name
    QString Caption; // the column's caption
    int Field = -1;  // in the dataset
    double Value = 0;
};

// Sums column by column over rows handed to AddCurrentRow; Show gathers the
// rows (Prepare) and shows the sums.
class TCalcTotal {
public:
    virtual ~TCalcTotal() = default;

    // The pattern the sums show in.
    QString NumberFormat = QStringLiteral("#,##0.###");
    const QList<TCalcItem>& Items() const { return items_; }

    virtual int RecordCount() const { return 0; }
    virtual int SelectedCount() const { return 0; }
    // Clears the items; a descendant adds its own and their rows.
    virtual bool Prepare();
    // Adds the row's values to the items.
    virtual void AddRow(int row);
    // "Итоги (Отмечено <marked> из <rows>)", one line a column and its sum.
    virtual void Show();
    // The caption of the window Show opens.
    QString Caption() const;

protected:
    QList<TCalcItem> items_;
};

// The sums of the numeric fields a grid shows in visible columns, over its
// marked rows in mark order, or over all rows when fewer than two are
// marked (one marked row is taken for the cursor, not a choice).
class TCalcGridTotal : public TCalcTotal {
public:
    explicit TCalcGridTotal(ILwDBGrid* grid) : grid_(grid) {}

    int RecordCount() const override;
    int SelectedCount() const override;
    bool Prepare() override;
    void AddRow(int row) override;

private:
    ILwDBGrid* grid_;
};

// The totals window: a list of "Колонка" and "Сумма" over its own in-memory
// table. Component names: those of TGridMTable.
class TGridSelTotSum : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridSelTotSum(QWidget* parent = nullptr);

    TMTable& Table() { return table_; }
    // One row per item, the sums laid out by the format.
    void Fill(const QList<TCalcItem>& items, const QString& format);

private:
    TMTable table_;
};
