#pragma once

#include "libmain/forms/gridtools.h"

// A list over an in-memory table (the caller's, set with SetDataSet): its
// sort order is made of the grid's columns, kept in the user's settings, and
// applied by sorting the rows in memory; sorting keeps the current row.
class TGridMTable : public TGridTools {
    Q_OBJECT

public:
    explicit TGridMTable(QWidget* parent = nullptr);

    virtual void SortInMemory();
    void RebuildOrderFromGrid();

    // One column per visible field of the table.
    void GetColumnDefs(QStringList& lines) override;
    // A table that was open before the window shows gets its columns now.
    void ShowSetup() override;
    bool DoAction(int code) override;
    // Nothing to read: the rows are the caller's.
    void PrepareQuery() override {}

protected:
    void DataSetOpened() override;
};
