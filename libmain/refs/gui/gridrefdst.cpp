/*
 * Lists the candidates of a consolidation by joining the book's table to a temporary table of
 * keys, so a row can show only while its key stands there. Adding and deleting write to that
 * temporary table alone, through a query on the book's database, and then reopen the list. SetRef
 * has to come before the list is opened, because the query, the table name and the name column are
 * all taken from the book. The book itself is borrowed for picking rows and for showing a card.
 */
#include "libmain/refs/gui/gridrefdst.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refusage.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QAction>

TGridRefDst::TGridRefDst(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridRefDst"));
    Grid()->SetMultiSelected(true);
    // Editing is not among these: the rows belong to the book, and this list adds and removes only
    // their keys.
    TActionSet ops;
    for (int op : {kOpAdd, kOpDelete, kOpView, kOpSelect, kOpSort})
        ops.set(op);
    SetRights(ops);
    SetOperations(ops);
    if (QAction* select = FindActionByOperation(kOpSelect)) {
        select->setText(QStringLiteral("Установить"));
        select->setToolTip(QStringLiteral("Установить приемника (Enter)"));
    }
}

void TGridRefDst::SetRef(TCustomRef* book)
{
    book_ = book;
    if (!book)
        return;
    // A book on table BOOK gives TmpIDBOOK. The methods here join, insert into and delete from
    // this table but do not create it, so it has to exist with an ID column before the list opens.
    tmpTable_ = QStringLiteral("TmpID") + book->GetTableName();
    SetKeyFieldName(book->ColumnName(QStringLiteral("code")));
    nameColumn_ = book->ColumnName(QStringLiteral("name"));
    // A book without a name column still gets a name field: GetSelectFields gives the book's name
    // expression this alias, and RowName looks it up by the same word.
    if (nameColumn_.isEmpty())
        nameColumn_ = QStringLiteral("Name");
    SetSubType(QStringLiteral("Dst") + book->GetTableName());
}

// An invalid value stands for no book, no code field in the dataset or a row out of range, so
// callers may pass -1 for "no current row" and test isValid.
QVariant TGridRefDst::RowKey(int row) const
{
    TLwDataSet* data = GetDataSet();
    const int index = data && book_ ? data->FieldIndex(book_->ColumnName(QStringLiteral("code"))) : -1;
    return index >= 0 && row >= 0 && row < data->RowCount() ? data->RowValue(row, index) : QVariant();
}

QString TGridRefDst::RowName(int row) const
{
    TLwDataSet* data = GetDataSet();
    const int index = data ? data->FieldIndex(nameColumn_) : -1;
    return index >= 0 && row >= 0 && row < data->RowCount() ? data->RowValue(row, index).toString().trimmed()
                                                            : QString();
}

QString TGridRefDst::GetSelectFields()
{
    QStringList fields;
    for (const char* role : {"code", "shifr"})
        if (book_->HasColumn(QLatin1String(role)))
            fields.append(book_->AliasPrefix() + book_->ColumnName(QLatin1String(role)));
    // The book's name item is a column, or an expression that may already
    // carry the name column as its alias (a name composed of parts).
    const QString name = book_->GetNameExpr();
    // With prefix "B." and name column NAME, "B.NAME" and "B.X||B.Y name" go in as they are, while
    // "B.X||B.Y" becomes "B.X||B.Y NAME". Adding the alias twice would break the SELECT.
    const bool named =
        name == book_->AliasPrefix() + nameColumn_ || name.endsWith(u' ' + nameColumn_, Qt::CaseInsensitive);
    if (!name.isEmpty())
        fields.append(named ? name : name + u' ' + nameColumn_);
    return fields.join(u',');
}

void TGridRefDst::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("  ") + GetSelectFields(),
                    QStringLiteral("FROM ") + book_->GetTableName() + u' ' + book_->Alias,
                    QStringLiteral("JOIN ") + tmpTable_ + QStringLiteral(" Tmp ON Tmp.ID = ") + book_->AliasPrefix()
                        + book_->ColumnName(QStringLiteral("code"))};
    // Added lines land between the join and the WHERE, so further joins fit here. The alias Tmp is
    // already taken.
    AddSqlLines(sql);
    const QString where = LiveWhere();
    if (!where.isEmpty())
        sql.append(QStringLiteral("WHERE ") + where);
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        sql.append(order);
    qSelect()->SetDatabaseName(book_->GetDatabaseName());
    qSelect()->SetSql(sql);
}

// A null del counts as 0 and keeps its row; a bare NULL<>2 is not true in SQL and would drop it.
// Rows with del 1 stay in as well.
QString TGridRefDst::LiveWhere() const
{
    QString where;
    book_->GetBaseWhere(where);
    // A row folded into another is removed for good (del 2) and is no
    // candidate any more.
    if (book_->HasDelField())
        AppendAnd(where, QStringLiteral("COALESCE(") + book_->AliasPrefix() + book_->ColumnName(QStringLiteral("del"))
                             + QStringLiteral(",0)<>2"));
    return where;
}

void TGridRefDst::AddColumnDef(QStringList& lines, const QString& column, bool plain, const QString& caption)
{
    if (!book_ || column.isEmpty())
        return;
    // Width 0 lets BookColumnDef take the width from the field; a column the book's record does
    // not know gives an empty line and is left out.
    const QString line = BookColumnDef(*book_, column, 0, plain, caption);
    if (!line.isEmpty())
        lines.append(line);
}

void TGridRefDst::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (!book_)
        return;
    if (book_->UsesShifr())
        AddColumnDef(lines, book_->ColumnName(QStringLiteral("shifr")), true,
                     book_->GetColumnCaption(QStringLiteral("shifr")));
    AddColumnDef(lines, nameColumn_, true, book_->GetNameTitle());
}

bool TGridRefDst::ExecuteOperation(int code)
{
    switch (code) {
    case kOpAdd:
        return AddRows();
    case kOpDelete:
        return DeleteRow();
    case kOpView: {
        // The book is moved to the row's entry first, and the card opens only when the entry is
        // found. The result is false even after the card was shown.
        const QVariant key = RowKey(GetDataSet() ? GetDataSet()->CurrentRow() : -1);
        if (book_ && key.isValid() && book_->LocateCode(key))
            EditRefCard(*book_, kOpView, nullptr);
        return false;
    }
    default:
        return false;
    }
}

bool TGridRefDst::AddRows()
{
    if (!book_)
        return false;
    // Only rows that are not candidates yet are offered.
    const QString fixed = book_->FixedWhere;
    QString where;
    book_->GetBaseWhere(where);
    AppendAnd(where, book_->AliasPrefix() + book_->ColumnName(QStringLiteral("code"))
                         + QStringLiteral(" NOT IN (SELECT ID FROM ") + tmpTable_ + u')');
    // The condition is set on the book itself, so it is put back on the normal path and in the
    // catch block; otherwise the book would stay narrowed for its next user.
    book_->FixedWhere = where;
    QVariant picked;
    QString shifr;
    QString name;
    TLwMultiSelect selection;
    QList<QVariant> keys;
    try {
        const bool many = book_->PrepareSelection(&selection);
        const bool chosen = book_->Select(picked, shifr, many ? &selection : nullptr, 0, false, true, name);
        book_->FixedWhere = fixed;
        if (!chosen)
            return false;
        if (many && selection.Active()) {
            const int column = selection.FieldIndex(book_->ColumnName(QStringLiteral("code")));
            for (int row = 0; column >= 0 && row < selection.RowCount(); ++row)
                keys.append(selection.RowValue(row, column));
        }
    } catch (...) {
        book_->FixedWhere = fixed;
        throw;
    }
    // Keys of an active multiple selection come first; the single picked key counts only when that
    // gave none.
    if (keys.isEmpty() && picked.isValid() && !picked.isNull())
        keys.append(picked);
    if (keys.isEmpty())
        return false;
    QStringList values;
    // One INSERT carries all keys: two of them give VALUES (k1),(k2), each written as the book's
    // record requires.
    for (const QVariant& key : keys)
        values.append(u'(' + RefKeyLiteral(*book_->Rec, key) + u')');
    TLwQuery query(book_->GetDatabaseName());
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ") + tmpTable_ + QStringLiteral("(ID)"),
                   QStringLiteral("VALUES ") + values.join(u',')});
    SetKeyValue(keys.first());
    Reopen();
    return true;
}

bool TGridRefDst::DeleteRow()
{
    const QVariant key = RowKey(GetDataSet() ? GetDataSet()->CurrentRow() : -1);
    // The key test comes first, so nothing is asked without a current row. It also covers a list
    // without a book, since RowKey is invalid then and book_ is not touched below.
    if (!key.isValid()
        || Dialogs().MessageDlg(QStringLiteral("Удалить запись?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                                QStringLiteral("Удаление"))
               != mrYes)
        return false;
    TLwQuery query(book_->GetDatabaseName());
    RunQueryLines(
        &query, false,
        {QStringLiteral("DELETE FROM ") + tmpTable_, QStringLiteral("WHERE ID = ") + RefKeyLiteral(*book_->Rec, key)});
    Reopen();
    return true;
}
