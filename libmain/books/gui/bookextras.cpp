/*
 * Lets a book's grid and card gain columns and fields from descriptions instead of separate code.
 * The grid walks Columns for its titles, SELECT list, filter and sort items, and asks Offered each
 * time, so a column the table lacks is absent from all of them. The card collects rows through
 * AddEdit and AddLookup, and SetupControls later shows and binds the ones the record supports;
 * rows must therefore be added before it runs.
 */
#include "libmain/books/gui/bookextras.h"

#include "libmain/comp/lwfldreflookup.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

TGridBookExtras::TGridBookExtras(const QString& name, QWidget* parent) : TGridSpr(parent)
{
    setObjectName(name);
}

bool TGridBookExtras::Offered(const TBookColumn& c) const
{
    // A column with its own select expression does not depend on the table's fields, so it is
    // offered without looking for one.
    return !c.select.isEmpty() || (GetRef()->Rec && GetRef()->Rec->FindField(c.column));
}

TTableRec* TGridBookExtras::GetListRecord()
{
    // The grid owns this record; the next call frees it, so a pointer from an earlier call must
    // not be kept.
    listRec_.reset(GetRef()->CreateRec());
    return listRec_.get();
}

void TGridBookExtras::GetColumnDefs(QStringList& lines)
{
    TGridSpr::GetColumnDefs(lines);
    for (const TBookColumn& c : Columns)
        if (Offered(c))
            lines.append(c.title + u';' + (c.gridField.isEmpty() ? c.column : c.gridField) + u';'
                         + QString::number(c.width));
}

QString TGridBookExtras::GetSelectSql()
{
    QString select = TGridSpr::GetSelectSql();
    for (const TBookColumn& c : Columns)
        if (Offered(c))
            select += u',' + (c.select.isEmpty() ? GetRef()->AliasPrefix() + c.column : c.select);
    return select;
}

void TGridBookExtras::DoSelectGroup(QStringList& sql)
{
    TGridSpr::DoSelectGroup(sql);
    sql.append(Joins);
}

void TGridBookExtras::CheckEmptyFilter()
{
    // Taken before the base call, so that entries the base adds do not make the filter look
    // already filled; a filter that had entries gets no extras.
    const bool empty = GetFilter()->Count() == 0;
    TGridSpr::CheckEmptyFilter();
    if (!empty)
        return;
    TDBFlt* filter = GetFilter();
    for (const TBookColumn& c : Columns)
        if (!c.filterIdent.isEmpty() && Offered(c))
            AddFltString(filter, nullptr, filter->Count(),
                         c.fromStart ? TFltStrOptions(fsoUpCase | fsoSubLStr) : TFltStrOptions(fsoUpCase),
                         GetRef()->AliasPrefix() + c.column, QString(), c.title, c.filterIdent);
    for (const TBookSelect& s : Selects)
        AddFltSelect(filter, nullptr, filter->Count(), QString(), true, s.number, GetRef()->AliasPrefix() + s.column,
                     QString(), s.title, s.ident);
}

void TGridBookExtras::GetOrderItems(QStringList& items)
{
    const bool fresh = Order().Count() == 0;
    TGridSpr::GetOrderItems(items);
    if (!fresh)
        return;
    for (const TBookColumn& c : Columns)
        if (!c.orderExpr.isEmpty() && Offered(c))
            items.append(c.title + u';' + c.orderExpr);
}

TFormBookExtras::TFormBookExtras(const QString& name, QWidget* parent) : TFormRef(parent)
{
    setObjectName(name);
}

QWidget* TFormBookExtras::AddRow(const char* name, const QString& caption, QWidget* editor)
{
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    // While insertAt_ is negative the place is worked out as just below the name row; after that
    // it advances by one per row, so rows appear in the order they were added.
    if (insertAt_ < 0)
        insertAt_ = body->indexOf(PName()) + 1;
    auto* row = new QWidget(Body());
    // The first letter of the editor's name gives way to P: EPhone gets the row PPhone.
    row->setObjectName(QStringLiteral("P") + QLatin1String(name).mid(1));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, row);
    label->setBuddy(editor);
    editor->setParent(row);
    layout->addWidget(label);
    layout->addWidget(editor, 1);
    body->insertWidget(insertAt_++, row);
    return row;
}

TRefFieldEdit* TFormBookExtras::AddEdit(const char* name, const QString& caption, const QString& field)
{
    auto* edit = new TRefFieldEdit;
    edit->setObjectName(QLatin1String(name));
    edit->FieldName = field;
    edit->Required = false;
    // Book number 0 is a filler here, as SetupControls reads the number for look-ups alone.
    controls_.append({AddRow(name, caption, edit), edit, field, 0});
    return edit;
}

TLwFldRefLookup* TFormBookExtras::AddLookup(const char* name, const QString& caption, const QString& field,
                                            int bookNumber)
{
    auto* lookup = new TLwFldRefLookup;
    lookup->setObjectName(QLatin1String(name));
    lookup->SetFieldName(field);
    QWidget* row = AddRow(name, caption, lookup);
    auto* display = new QLabel(row);
    display->setObjectName(QLatin1String(name) + QStringLiteral("Name"));
    display->setMinimumWidth(120);
    row->layout()->addWidget(display);
    lookup->SetDisplayControl(display);
    controls_.append({row, lookup, field, bookNumber});
    return lookup;
}

void TFormBookExtras::SetupControls()
{
    TFormRef::SetupControls();
    TTableRec* rec = GetRec();
    for (const Control& c : controls_) {
        bool has = rec && rec->FindField(c.field);
        // A look-up into a book this program does not know is left out.
        if (auto* lookup = qobject_cast<TLwFldRefLookup*>(c.editor)) {
            TCustomRef* book = Book && Book->List() ? Book->List()->RefByNumber(c.bookNumber) : nullptr;
            if (book)
                lookup->SetRef(book);
            has = has && book;
        }
        // The whole row is hidden, label included, and its editor is bound to null, so a hidden
        // field is not tied to a record that has no such column.
        c.row->setVisible(has);
        if (auto* bound = dynamic_cast<IRecBoundControl*>(c.editor))
            bound->BindTableRec(has ? rec : nullptr);
    }
}
