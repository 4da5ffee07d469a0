#pragma once

#include "libmain/forms/griddbgridview.h"

#include <QList>
#include <QString>

class QColor;

// The list window of report data: its rows are the lines of a calculated
// report (or the months of a card), not table records. It offers no record
// operations whatever a descendant asks for, edits in place when editing is
// switched on, and shows the cells that may not be edited greyed (the
// current cell keeps the selection's colours). Descendants answer
// IsCellReadOnly from their report line model and may group columns under
// captions (header groups), which every rebuild of the columns drops.
class TGridData;

// The captions of the header groups over their columns, in a band above the
// grid's own titles, following the columns' widths and the scrolling.
class TGridDataGroupBand : public QWidget {
    Q_OBJECT

public:
    TGridDataGroupBand(TGridData* owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TGridData* owner_;
};

class TGridData : public TGridDBGridView {
    Q_OBJECT

public:
    explicit TGridData(QWidget* parent = nullptr);
    ~TGridData() override;

    // Whether the cell (grid column, row) may not be edited; the base lets
    // every cell be edited while editing is on.
    virtual bool IsCellReadOnly(int column, int row) const;
    // The background of a cell: the button face for a read-only cell that is
    // not the current one; an invalid colour leaves the grid's.
    virtual void GetCellColors(int column, int row, bool current, QColor& background) const;
    // Switches editing of the whole grid; descendants also show or hide
    // their save and recalculation buttons.
    virtual void SetAllowEdit(bool on);
    bool GetAllowEdit() const;

    // Asks nothing of the base: the window never offers add, copy, change,
    // view or delete. The editing switch stays as it was.
    void SetOperations(const TActionSet& operations) override;
    // Drops the header groups, builds the columns and loads the stored
    // layout once.
    void RebuildColumns() override;

    // A caption over count columns from first.
    struct THeaderGroup {
        QString Caption;
        int First = 0;
        int Count = 0;
    };
    void AddHeaderGroup(const QString& caption, int first, int count);
    const QList<THeaderGroup>& HeaderGroups() const { return headerGroups_; }

private:
    QWidget* groupBand_ = nullptr;
    QList<THeaderGroup> headerGroups_;
};
