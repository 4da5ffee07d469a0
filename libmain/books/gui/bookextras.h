#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

#include <QList>

class TLwFldRefLookup;

// One more column of a book's list: what it selects (an expression with its
// result name), the grid line, the order item and the text filter that come
// with it. Empty parts are left out; a plain column of the book's table is
// offered only where the table has it.
struct TBookColumn {
    QString title;
    QString column;    // of the book's table, qualified by its alias; empty: Select names it
    QString select;    // an expression "<expr> <name>" instead of the column
    QString gridField; // the field the grid line shows (default: column)
    int width = 10;
    QString filterIdent{}; // a text filter on the column
    bool fromStart = true;
    QString orderExpr{}; // an order item on this expression (default none)
};

// A reference list with more columns, joins and filters.
class TGridBookExtras : public TGridSpr {
    Q_OBJECT

public:
    TGridBookExtras(const QString& name, QWidget* parent = nullptr);

    QList<TBookColumn> Columns;
    QStringList Joins;
    // Multiple choices over books: {title, number, column, ident}.
    struct TBookSelect {
        QString title;
        int number;
        QString column;
        QString ident;
    };
    QList<TBookSelect> Selects;

    TTableRec* GetListRecord() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetSelectSql() override;
    void DoSelectGroup(QStringList& sql) override;
    void CheckEmptyFilter() override;
    void GetOrderItems(QStringList& items) override;

private:
    bool Offered(const TBookColumn& c) const;
    std::unique_ptr<TTableRec> listRec_;
};

// A reference card with more editors under the name: text editors of
// columns and look-ups into other books, each shown only where the record
// has its column.
class TFormBookExtras : public TFormRef {
    Q_OBJECT

public:
    TFormBookExtras(const QString& name, QWidget* parent = nullptr);

    TRefFieldEdit* AddEdit(const char* name, const QString& caption, const QString& field);
    TLwFldRefLookup* AddLookup(const char* name, const QString& caption, const QString& field, int bookNumber);
    void SetupControls() override;

protected:
    // A row (named "P" + the editor's name without its first letter) of the
    // caption and the editor, under the rows before it; the subclass binds
    // such an editor itself.
    QWidget* AddRow(const char* name, const QString& caption, QWidget* editor);

private:
    struct Control {
        QWidget* row;
        QWidget* editor;
        QString field;
        int bookNumber;
    };
    QList<Control> controls_;
    int insertAt_ = -1;
};
