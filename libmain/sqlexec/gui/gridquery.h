#pragma once

#include "libmain/forms/gridmtable.h"
#include "libmain/memtable/mtable.h"

#include <functional>

class TLwDataSet;

// A result grid of the SQL console: a list window over its own in-memory
// copy of one set of rows, docked into a panel of the console. Its only
// operation besides sorting is the "Заполнение" button, which opens a
// console with a script that fills a table with the rows. It keeps no
// layout and sizes its columns to their texts.
class TGridQuery : public TGridMTable {
    Q_OBJECT

public:
    explicit TGridQuery(QWidget* parent = nullptr);

    TMTable& Table() { return table_; }
    // Takes a copy of the rows (structure and values) and shows them.
    void LoadRows(const TLwDataSet& rows);

    // The table the fill script writes into.
    QString TableName;
    // The hosting console's work database and identifier style.
    QString DatabaseName;
    int IdentStyle = 0;

    bool DoAction(int code) override;
    // Opens a console with the fill script of the rows.
    void FillScriptClick();

private:
    TMTable table_;
};

// Builds the script that fills the table (or "Table1" without a name) with
// the rows of the dataset, in the columns the grid window shows, and opens a
// console on the database with it. Nothing when no script comes of it.
void ShowFillScript(TGridMTable* grid, const TLwDataSet& rows, const QString& databaseName, int identStyle,
                    const QString& tableName);
