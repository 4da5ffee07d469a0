#pragma once

#include "libmain/forms/gridtools.h"

class TCustomRef;

// Ties the records a branch brought in (the staging table "Cou" + the
// book's table) to records of the head database, one book and one branch
// at a time: to a record the user picks (change), to a new record made from
// the staged one through the book's card (add) or directly (copy; with
// rows marked, every marked row not yet tied). Making a head record and
// tying the staged row to it are one transaction.
class TGridCouChgRef : public TGridTools {
    Q_OBJECT

public:
    explicit TGridCouChgRef(QWidget* parent = nullptr);

    TCustomRef* Book() const { return book_; }
    void SetBook(TCustomRef* book);
    int Execute() override;

    // The staging table, the book's key and name columns.
    QString StagingTable() const;
    QString KeyColumn() const;
    QString NameColumn() const;

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool Operation(int code) override;

private:
    bool IsTable(const QString& name) const;
    bool IsEmployeeBook() const;
    // The current row's branch key and branch.
    QVariant RowKey() const;
    int RowCou() const;
    bool Tie();
    // Makes a head record of the current row (through the card when asked)
    // and ties the row to it; false with error set when it failed.
    bool AddRow(bool withCard, QString& error);
    bool AddMarked();
    void SetLink(const QVariant& branchKey, int cou, const QString& newKey);

    TCustomRef* book_ = nullptr;
};

// Runs the window for the book with the operations added, as the branch
// whose code is given (0: the current one); the user's branch is put back
// afterwards whatever happened.
void ShowCouChgRef(TCustomRef* book, const TActionSet& operations, int cou);
