#pragma once

#include "libmain/forms/gridtools.h"

#include <functional>

class TCustomRef;

// The candidates of a consolidation: the rows of the book whose keys stand
// in the connection's temporary table of candidates. Adding picks rows in
// the book's own list (those already here are not offered), deleting takes
// a row off the candidates (never out of the book), viewing opens the
// book's card; the select action ("Установить", Enter) names the current
// row the receiver through OnSelected.
class TGridRefDst : public TGridTools {
    Q_OBJECT

public:
    explicit TGridRefDst(QWidget* parent = nullptr);

    void SetRef(TCustomRef* book);
    TCustomRef* Book() const { return book_; }
    // The temporary table of the candidates' keys (column ID).
    const QString& TmpTable() const { return tmpTable_; }
    // The field of the rows' names in the list's dataset.
    const QString& NameColumn() const { return nameColumn_; }
    // The key of the row, as a key of the book.
    QVariant RowKey(int row) const;
    QString RowName(int row) const;

    // The book's fixed condition without the rows removed for good.
    QString LiveWhere() const;

    virtual QString GetSelectFields();
    virtual void AddSqlLines(QStringList& sql) { Q_UNUSED(sql); }
    void AddColumnDef(QStringList& lines, const QString& column, bool plain, const QString& caption);

    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    bool ExecuteOperation(int code) override;

private:
    bool AddRows();
    bool DeleteRow();

    TCustomRef* book_ = nullptr;
    QString tmpTable_;
    QString nameColumn_;
};
