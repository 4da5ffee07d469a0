/*
 * Shows a book as a grid, with navigation through its group levels and an optional group tree
 * beside it. SetRef ties the list to the book and takes record, rights, sort choices and filter
 * fields from it; PrepareQuery later builds the SELECT from the book's columns by role, from
 * GetWhere and from the order. The open group is kept in the path filter: SetGroupPath writes it,
 * the filter turns it into a condition, and GoToGroup reopens the list. Enter, double click and
 * the zoom buttons all end in GoToGroup, and the tree is told of the new group on the way.
 */
#include "libmain/refs/gui/gridspr.h"

#include "libmain/comp/keys.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/db/sortorder.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltstring.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/refgrouptree.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refroles.h"
#include "libmain/refs/sprref.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/typenames.h"
#include "libmain/util/variants.h"
#include "platform/exception.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSep = QStringLiteral("\\");
const QString kType = QStringLiteral("type");

} // namespace

TGridSpr::TGridSpr(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridSpr"));
    setWindowTitle(QStringLiteral("GridSpr"));
    resize(560, 420);

    pGridTop_ = new QWidget(PanelGrid());
    pGridTop_->setObjectName(QStringLiteral("PGridTop"));
    auto* top = new QHBoxLayout(pGridTop_);
    top->setContentsMargins(2, 2, 2, 2);
    btnZoomIn_ = new QToolButton(pGridTop_);
    btnZoomIn_->setObjectName(QStringLiteral("BtnZoomIn"));
    btnZoomIn_->setText(QStringLiteral(">"));
    btnZoomIn_->setToolTip(QStringLiteral("Раскрыть Ctrl-PgDn"));
    btnZoomOut_ = new QToolButton(pGridTop_);
    btnZoomOut_->setObjectName(QStringLiteral("BtnZoomOut"));
    btnZoomOut_->setText(QStringLiteral("<"));
    btnZoomOut_->setToolTip(QStringLiteral("Свернуть Ctrl-PgUp"));
    eGrpCaption_ = new QLineEdit(pGridTop_);
    eGrpCaption_->setObjectName(QStringLiteral("EGrpCaption"));
    eGrpCaption_->setReadOnly(true);
    eGrpCaption_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(btnZoomOut_);
    top->addWidget(btnZoomIn_);
    top->addWidget(eGrpCaption_, 1);
    pGridTop_->setVisible(false);
    connect(btnZoomIn_, &QToolButton::clicked, this, [this] { ZoomIn(); });
    connect(btnZoomOut_, &QToolButton::clicked, this, [this] { ZoomOut(); });

    // The grid is made by the base; it is only moved from the base's panel into the splitter
    // below, so the base goes on working with the same object.
    grid_ = TGridTools::Grid();
    grid_->OnRowFont = [this](int row, QFont& font) { font = GetRowFontStyle(row, font); };
    // The group tree, when shown, stands left of the grid behind a splitter.
    splitter_ = new QSplitter(Qt::Horizontal, PanelGrid());
    splitter_->setObjectName(QStringLiteral("TreeSplitter"));
    splitter_->setHandleWidth(3);
    splitter_->setChildrenCollapsible(false);
    auto* gridArea = new QWidget(splitter_);
    auto* area = new QVBoxLayout(gridArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    // Group bar and grid go under one parent, so that the splitter treats them as a single pane
    // and the bar stays above the grid when the tree comes in on the left.
    pGridTop_->setParent(gridArea);
    grid_->setParent(gridArea);
    area->addWidget(pGridTop_);
    area->addWidget(grid_, 1);
    splitter_->addWidget(gridArea);
    // Room the window gains (fitted to the columns, or widened by the
    // user) goes to the list, not to the tree beside it.
    splitter_->setStretchFactor(0, 1);
    PanelGrid()->layout()->addWidget(splitter_);

    QMenu* setup = MenuItem(QStringLiteral("nSetup"))->menu();
    setup->addSeparator()->setObjectName(QStringLiteral("N3"));
    nSavPath_ = setup->addAction(QStringLiteral("Запомнить базовую группу"));
    nSavPath_->setObjectName(QStringLiteral("NSavPath"));
    nSavPath_->setVisible(false);
    connect(nSavPath_, &QAction::triggered, this, [this] { SavePath(); });
    nRefShowTree_ = setup->addAction(QStringLiteral("Показывать дерево"));
    nRefShowTree_->setObjectName(QStringLiteral("NRefShowTree"));
    nRefShowTree_->setCheckable(true);
    nRefShowTree_->setVisible(false);
    // The signal triggered comes from the user's choice and not from setChecked, so FormShow can
    // restore the mark without building the tree a second time or writing ShowTree.
    connect(nRefShowTree_, &QAction::triggered, this, [this](bool checked) {
        if (book_)
            book_->ShowTree = checked;
        if (checked)
            ShowGroupTree();
        else
            HideGroupTree();
    });

    CreateUsageItems();

    // Two users on one entry: the second is refused with the holder's name
    // instead of overwriting the first unseen.
    DocLocking = true;

    // The list reads itself after every change; a refresh command would
    // only repeat that.
    TActionSet ops = GetOperations();
    ops.reset(kOpRefresh);
    SetOperations(ops);
}

TGridSpr::~TGridSpr()
{
    // The record may be ownRec_, which is destroyed with the members, before the base destructor
    // runs. Detaching it here keeps the base from holding a freed record.
    SetDataRecord(nullptr);
}

// For callers that cannot go on without a book: this throws instead of returning null, while the
// methods below test book_ themselves and mostly do nothing without one.
TCustomRef* TGridSpr::GetRef() const
{
    if (!book_)
        throw Exception(QStringLiteral("Справочник не определен"));
    return book_;
}

void TGridSpr::SetRef(TCustomRef* book)
{
    if (book == book_)
        return;
    // The old record is detached before ownRec_ frees it. With a null book the method stops after
    // this, leaving the list without a record.
    SetDataRecord(nullptr);
    ownRec_.reset();
    book_ = book;
    if (!book_)
        return;
    qSelect()->SetDatabaseName(book_->GetDatabaseName());
    // The plain list window of many books keeps its settings per book:
    // size and place, sort order, saved filters and columns.
    if (metaObject() == &TGridSpr::staticMetaObject)
        SetSubType(QString::number(book_->Number));
    ApplyBookRights();
    // The record has to be in place before SetupKeyField, which reads the primary fields from it.
    SetDataRecord(GetListRecord());
    SetupKeyField();
    SetupFindField();

    // With the standard order the choices are made from the columns instead, and
    // FillOrderFromColumns adds the group to them.
    if (!UseStandardOrder) {
        QStringList items;
        GetOrderItems(items);
        Order().SetFields(items);
        OrderItemsPending = false;
    }
    TActionSet ops = GetOperations();
    if (Order().Count() == 0)
        ops.reset(kOpSort);
    else
        Order().AutoSave = true;

    TDBFlt* filter = GetFilter();
    filter->Title = book_->GetCaption() + QStringLiteral(" (Фильтр)");
    filter->SetCanSave(book_->FltCanSave);
    filter->SetAutoRead(book_->FltAutoRead);
    // Standard filter fields are made only for a filter that has none yet, so the count is read
    // after this call. A filter that is still empty takes the filter command away.
    CheckEmptyFilter();
    if (filter->Count() == 0)
        ops.reset(kOpFilter);
    SetOperations(ops);

    nSavPath_->setVisible(book_->HasColumn(kRolePath));
    SetupUsageItems();
    pGridTop_->setVisible(book_->HasGroups());
    StoreLayout = true;
    UpdateCaption();
}

void TGridSpr::ApplyBookRights()
{
    TActionSet allowed;
    book_->GetAllowedActions(allowed);
    SetRights(allowed);
}

// A child list works on a record of its own, owned by ownRec_, so that moving through it does not
// change the book's shared record. Other lists, and a child whose book creates no record, use the
// book's.
TTableRec* TGridSpr::GetListRecord()
{
    if (IsChild) {
        ownRec_.reset(book_->CreateRec());
        if (ownRec_)
            return ownRec_.get();
    }
    return book_->Rec.get();
}

void TGridSpr::SetupKeyField()
{
    if (DataRec())
        SetKeyFieldName(DataRec()->PrimaryFields());
}

// The search goes by the first of these that the book has: full path, shifr, name, code. FullPath
// has no alias prefix because it is a computed item of the SELECT and not a column of the table.
void TGridSpr::SetupFindField()
{
    if (book_->HasGroups() && book_->HasColumn(kRoleShifr))
        FindFieldName = QStringLiteral("FullPath");
    else if (book_->HasColumn(kRoleShifr))
        FindFieldName = book_->AliasPrefix() + book_->ColumnName(kRoleShifr);
    else if (book_->HasColumn(kRoleName))
        FindFieldName = book_->ColumnName(kRoleName);
    else
        FindFieldName = book_->ColumnName(kRoleCode);
}

QString TGridSpr::GetSelectSql()
{
    const QString p = book_->AliasPrefix();
    QStringList items;
    auto add = [&](const QString& role) {
        const QString column = book_->ColumnName(role);
        if (!column.isEmpty())
            items.append(p + column);
    };
    const bool groups = book_->HasGroups();
    // Path and shifr are simply joined: path "\01\" and shifr "02" give "\01\02". Sorting and
    // searching refer to this item by its alias FullPath.
    if (groups && book_->HasColumn(kRoleShifr))
        items.append(p + book_->ColumnName(kRolePath) + QStringLiteral("||") + p + book_->ColumnName(kRoleShifr)
                     + QStringLiteral(" FullPath"));
    if (groups) {
        add(kRolePath);
        add(kRoleFlgGrp);
    }
    // In some books the code serves as the shifr too. The column is then selected once, as the
    // shifr, and does not appear twice in the dataset.
    if (book_->ColumnName(kRoleCode).compare(book_->ColumnName(kRoleShifr), Qt::CaseInsensitive) != 0)
        add(kRoleCode);
    add(kRoleShifr);
    const QString nameExpr = book_->GetNameExpr();
    if (!nameExpr.isEmpty())
        items.append(nameExpr);
    add(kRoleDel);
    return items.join(u',');
}

QString TGridSpr::GetFromSql()
{
    return book_->GetTableName() + u' ' + book_->Alias;
}

QString TGridSpr::GetWhereSql()
{
    return GetWhere();
}

QString TGridSpr::GetWhere()
{
    QString where = TGridTools::GetWhere();
    if (!book_)
        return where;
    QString base;
    book_->GetBaseWhere(base);
    AppendAnd(where, base);
    QString active;
    book_->ActiveCond(active);
    AppendAnd(where, active);
    const QString extra = GetExtraWhere();
    if (!extra.isEmpty())
        // Bracketed as a whole, so that the type condition below holds for
        // both alternatives.
        where = where.isEmpty()
                    ? extra
                    : QStringLiteral("((") + where + QStringLiteral(") OR (") + extra + QStringLiteral("))");
    // Rows of a table with a type column belong to the book whose name stands there. With filter
    // and book conditions A and extra condition E the result is ((A) OR (E)) joined by AND with
    // the type; without the outer brackets the AND would bind to E alone. BeforeOperation writes
    // the same name into new rows.
    if (book_->HasColumn(kType))
        AppendAnd(where, book_->AliasPrefix() + book_->ColumnName(kType) + u'=' + SqlQuoteStr(book_->Name));
    return where;
}

void TGridSpr::PrepareQuery()
{
    TGridTools::PrepareQuery();
    if (!book_)
        return;
    QStringList sql{QStringLiteral("SELECT"), GetSelectSql(), QStringLiteral("FROM ") + GetFromSql()};
    // Called between FROM and WHERE with the lines so far, so a subclass can extend the select
    // list or add joins, but the conditions belong in GetWhereSql.
    DoSelectGroup(sql);
    const QString where = GetWhereSql();
    if (!where.isEmpty())
        sql.append(QStringLiteral("WHERE ") + where);
    const QString groupBy = GetGroupBySql();
    if (!groupBy.isEmpty())
        sql.append(QStringLiteral("GROUP BY ") + groupBy);
    // A grouped query keeps its order as given: SteadyOrder may add the code, and a column outside
    // the GROUP BY cannot in general stand in the ORDER BY.
    const QString order = groupBy.isEmpty() ? SteadyOrder(GetOrderBy()) : GetOrderBy();
    if (!order.isEmpty())
        sql.append(QStringLiteral("ORDER BY ") + order);
    qSelect()->SetSqlText(sql.join(u'\n'));
}

QString TGridSpr::SteadyOrder(QString order)
{
    // Left to the server, rows come as its plan reads them, and a list
    // reopened after a change could show them in another order: while the
    // user has chosen no order the list comes by its first sort choice (the
    // group and shifr of a book), and rows an order leaves equal by their
    // codes, as they were made.
    if (order.isEmpty() && Order().Count() > 0) {
        const TOrderItem* first = Order().GetItem(0);
        order = first->FieldName + (first->Desc ? QStringLiteral(" DESC") : QString());
    }
    if (!book_ || !book_->HasColumn(kRoleCode))
        return order;
    // With code column B.CODE, "B.NAME DESC" becomes "B.NAME DESC,B.CODE", and an empty order
    // becomes "B.CODE". "B.CODE DESC" comes back unchanged, because SplitDesc takes the direction
    // off before the comparison.
    const QString code = book_->AliasPrefix() + book_->ColumnName(kRoleCode);
    for (QString item : order.split(u',', Qt::SkipEmptyParts)) {
        bool desc = false;
        SplitDesc(item, desc);
        if (item.trimmed().compare(code, Qt::CaseInsensitive) == 0)
            return order;
    }
    return order.isEmpty() ? code : order + u',' + code;
}

// Gives nothing once the order has its choices. The group is offered first, and SteadyOrder falls
// back on the first choice, so a grouped book is listed by full path until the user sorts it.
void TGridSpr::GetOrderItems(QStringList& items)
{
    if (!book_ || Order().Count() > 0)
        return;
    const QString p = book_->AliasPrefix();
    if (book_->HasGroups() && book_->HasColumn(kRoleShifr))
        AddOrderItem(items, QStringLiteral("Группа"), QStringLiteral("FullPath"));
    for (const QString& role : {kRoleShifr, kRoleName, kRoleDel})
        if (book_->HasColumn(role))
            AddOrderItem(items, book_->GetColumnCaption(role), p + book_->ColumnName(role));
}

void TGridSpr::FillOrderFromColumns(QStringList& items)
{
    TGridTools::FillOrderFromColumns(items);
    if (!UseStandardOrder || !book_ || !book_->HasGroups() || !book_->HasColumn(kRoleShifr))
        return;
    // Everything after the first semicolon is the field, so "Группа;FullPath" counts as present
    // whatever its title, and the group is not offered twice.
    for (const QString& item : items)
        if (item.section(u';', 1).trimmed().compare(QStringLiteral("FullPath"), Qt::CaseInsensitive) == 0)
            return;
    AddOrderItem(items, QStringLiteral("Группа"), QStringLiteral("FullPath"));
}

// Builds one column line as "title;field;width", with ";v" at the end unless plain is set. A
// column that the book's record does not know gives an empty string, which callers leave out.
QString BookColumnDef(const TCustomRef& book, const QString& column, int width, bool plain, const QString& title)
{
    const TFldRec* field = book.Rec ? book.Rec->FindField(column) : nullptr;
    if (!field)
        return QString();
    // QualifyField may answer with something other than prefix and column. The bare column name is
    // used then, while an ordinary column keeps its prefix.
    QString qualified;
    book.QualifyField(book.Alias, column, qualified);
    const QString expr = qualified == book.AliasPrefix() + column ? qualified : column;
    // Without a given width a string field takes its size and any other field takes 10; the cap of
    // 30 below holds for given widths too. A string of 50 comes out as 30, one of 8 as 8.
    if (width <= 0) {
        const auto* text = dynamic_cast<const TFldString*>(field);
        width = text && text->Size() > 0 ? text->Size() : 10;
    }
    QString line = title + u';' + expr + u';' + QString::number(qMin(width, 30));
    if (!plain)
        line += QStringLiteral(";v");
    return line;
}

void TGridSpr::AddBookColumn(QStringList& columns, const QString& column, int width, bool plain, const QString& title)
{
    const QString line = BookColumnDef(*book_, column, width, plain, title);
    if (!line.isEmpty())
        columns.append(line);
}

void TGridSpr::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    if (!book_)
        return;
    if (book_->HasGroups())
        AddBookColumn(lines, book_->ColumnName(kRolePath), 0, false, book_->GetColumnCaption(kRolePath));
    if (book_->UsesShifr())
        AddBookColumn(lines, book_->ColumnName(kRoleShifr), 0, true, book_->GetColumnCaption(kRoleShifr));
    if (book_->HasColumn(kRoleName))
        AddBookColumn(lines, book_->ColumnName(kRoleName), 0, true, book_->GetNameTitle());
}

// Chooses the kind of filter field by the role that the column plays in the book: shifr, path,
// name or del. Any other column gives null. The new field is a child of this list and is attached
// to its filter at the end.
TFltField* TGridSpr::CreateFilterField(const QString& column)
{
    const TFldRec* recField = book_->Rec ? book_->Rec->FindField(column) : nullptr;
    const bool uuidKeys = !book_->Rec || !book_->Rec->GuidKeys().isEmpty();
    TFltStrOptions textOptions = TFltStrOptions(fsoAstAsLike);
    // Upper case is asked for only when the book has a record and that record has no GUID keys.
    if (!uuidKeys)
        textOptions |= fsoUpCase;
    const QString qualified = book_->AliasPrefix() + column;
    TFltField* field = nullptr;
    if (column.compare(book_->ColumnName(kRoleShifr), Qt::CaseInsensitive) == 0) {
        // A string shifr, or one that a subclass wants treated as text, is matched as text; the
        // rest get an integer filter.
        if ((recField && recField->IsStringKind()) || ShifrFilterAsText()) {
            auto* text = new TFltString(this);
            text->SetOptions(textOptions | fsoSubLStr);
            field = text;
        } else {
            field = new TFltInteger(this);
        }
        field->SetFieldName(qualified);
    } else if (column.compare(book_->ColumnName(kRolePath), Qt::CaseInsensitive) == 0) {
        auto* text = new TFltString(this);
        text->SetOptions(textOptions | fsoSubLStr);
        text->SetFieldName(qualified);
        text->SetUsrEdit(false);
        // The level's rows only with "Свернутый", else the whole subtree; the
        // path is matched as it stands, wildcards and backslashes included.
        text->OnSqlValue = [this](TFltField* f, const QString& name, QString& value, TReplaceSql& replace) {
            Q_UNUSED(f);
            // The path and the "Свернутый" flag are read each time the condition is built, so a
            // later change of either works at the next reopening without making the field anew.
            const QString path = GroupPath();
            if (fltZoomed_ && fltZoomed_->IsOn() && fltZoomed_->Value())
                value = u'(' + name + u'=' + SqlQuoteStr(path) + u')';
            else
                value = GroupPathLikeCond(name, path);
            replace = rsReplace;
        };
        field = text;
    } else if (column.compare(book_->ColumnName(kRoleName), Qt::CaseInsensitive) == 0) {
        auto* text = new TFltString(this);
        text->SetOptions(textOptions | fsoSubMStr);
        // The name may be composed of several parts, so the condition goes on the expression that
        // QualifyField gives and not simply on prefix and column.
        QString name;
        book_->QualifyField(book_->Alias, column, name);
        text->SetFieldName(name);
        field = text;
    } else if (column.compare(book_->ColumnName(kRoleDel), Qt::CaseInsensitive) == 0) {
        auto* flag = new TFltBoolean(this);
        flag->SetFieldName(qualified);
        flag->CanRestored = false;
        flag->SetRowText(0, QStringLiteral("Нет"));
        field = flag;
    }
    if (!field)
        return nullptr;
    field->SetName(QStringLiteral("Flt") + column);
    field->SetTitle(book_->GetColumnCaption(
        column.compare(book_->ColumnName(kRolePath), Qt::CaseInsensitive) == 0 ? kRolePath : column));
    field->SetFilter(GetFilter());
    return field;
}

// Leaves a filter that already has fields as it is. The pointers to the standard fields are not
// set in that case, which is one reason why the other methods test them for null.
void TGridSpr::CheckEmptyFilter()
{
    if (GetFilter()->Count() > 0)
        return;
    auto roleField = [this](const QString& role) -> TFltField* {
        const QString column = book_->ColumnName(role);
        return column.isEmpty() ? nullptr : CreateFilterField(column);
    };
    if (book_->HasColumn(kRolePath)) {
        // The cast relies on CreateFilterField making a TFltString for the path column. The fields
        // for name and del below may be missing, and dynamic_cast passes the null on.
        fltPath_ = static_cast<TFltString*>(roleField(kRolePath));
        fltPath_->SetRowText(0, QString());
    }
    if (book_->UsesShifr())
        fltShifr_ = roleField(kRoleShifr);
    fltName_ = dynamic_cast<TFltString*>(roleField(kRoleName));
    fltDel_ = dynamic_cast<TFltBoolean*>(roleField(kRoleDel));
    // The field was made with the value "Нет", so switching it on hides the deleted rows from the
    // start; SetFull and the filter dialog can change that.
    if (fltDel_)
        fltDel_->SetIsOn(true);
    if (book_->HasGroups()) {
        fltZoomed_ = new TFltBoolean(this);
        fltZoomed_->SetName(QStringLiteral("FltZoomed"));
        fltZoomed_->SetTitle(QStringLiteral("Свернутый"));
        // This flag gives no condition of its own. The path filter reads it to choose between one
        // level and the whole subtree.
        fltZoomed_->ToSQL = false;
        fltZoomed_->SetRowText(0, YesNoText(book_->FlgZoom != 0));
        fltZoomed_->SetIsOn(true);
        fltZoomed_->SetFilter(GetFilter());
    }
}

// Full means that the del filter does not take part. A list without that filter counts as full,
// and one whose filter is on does not, whichever value it holds.
bool TGridSpr::GetFull() const
{
    return !fltDel_ || !fltDel_->IsOn();
}

void TGridSpr::SetFull(bool value)
{
    if (!fltDel_)
        return;
    // The user may have set the filter to show deleted rows. Switching it on again without
    // resetting the value would list those instead of the live ones.
    if (!value)
        fltDel_->SetRowText(0, QStringLiteral("Нет"));
    fltDel_->SetIsOn(!value);
}

// Gives an invalid value for a closed dataset, a row out of range or a role without a column. That
// reads as 0 or as an empty string, so IsDeletedRow and IsGroupRow are simply false for such rows.
QVariant TGridSpr::RowValue(int row, const QString& role) const
{
    const TLwDataSet* data = GetDataSet();
    if (!book_ || !data || !data->Active() || row < 0 || row >= data->RowCount())
        return QVariant();
    const QString column = book_->ColumnName(role);
    const int index = column.isEmpty() ? -1 : data->FieldIndex(column);
    return index < 0 ? QVariant() : data->RowValue(row, index);
}

QVariant TGridSpr::CurrentRowValue(const QString& role) const
{
    const TLwDataSet* data = GetDataSet();
    return data ? RowValue(data->CurrentRow(), role) : QVariant();
}

bool TGridSpr::IsDeletedRow(int row) const
{
    return RowValue(row, kRoleDel).toInt() != 0;
}

bool TGridSpr::IsGroupRow(int row) const
{
    return RowValue(row, kRoleFlgGrp).toString().trimmed() == QStringLiteral("*");
}

bool TGridSpr::IsGroupRecord() const
{
    return HasRows() && IsGroupRow(GetDataSet()->CurrentRow());
}

// The two marks add up: a deleted group is both italic and bold.
QFont TGridSpr::GetRowFontStyle(int row, const QFont& base) const
{
    QFont font = base;
    if (IsDeletedRow(row))
        font.setItalic(true);
    if (IsGroupRow(row))
        font.setBold(true);
    return font;
}

QString TGridSpr::GroupPath() const
{
    return fltPath_ ? fltPath_->Value() : QString();
}

// Changes only the state: path filter, group fields, caption and the tree's selection. The rows
// follow at the next reopening, which GoToGroup does itself and Execute leaves to the base. The
// path already open is skipped, as is a book without a path filter.
void TGridSpr::SetGroupPath(const QString& path)
{
    if (!fltPath_ || path == GroupPath())
        return;
    fltPath_->SetRowText(0, path);
    fltPath_->SetIsOn(true);
    QVariant code = GroupCode;
    QString name = GroupCaption;
    QString shifr = GroupShifr;
    QString parent = ParentGroupPath;
    ReadGroup(path, code, name, shifr, parent);
    GroupCode = code;
    ParentGroupPath = parent;
    GroupShifr = shifr;
    GroupCaption = name;
    eGrpCaption_->setText(GroupCaption);
    if (groupTree_)
        groupTree_->SetSelectedGroup(GroupCode);
    UpdateZoomButtons();
}

bool TGridSpr::ReadGroup(const QString& path, QVariant& code, QString& name, QString& shifr, QString& parentPath)
{
    // The root is no row of the table, so it is answered from the book: empty code, the list's
    // caption, and itself as its parent.
    if (path == kSep) {
        code = book_->EmptyCode();
        name = book_->GetListCaption();
        shifr.clear();
        parentPath = kSep;
        return true;
    }
    QString parent;
    QString last;
    // A group's row holds the path of its parent and its own shifr, not its full path. The path is
    // therefore split, and the row is sought by both parts and the "*" mark.
    SplitGroupPath(path, kSep, parent, last);
    const QString p = book_->AliasPrefix();
    QStringList sql{QStringLiteral("SELECT"),
                    p + book_->ColumnName(kRoleCode) + u',',
                    p + book_->ColumnName(kRolePath) + u',',
                    p + book_->ColumnName(kRoleShifr) + u',',
                    p + book_->ColumnName(kRoleName),
                    QStringLiteral("FROM ") + GetFromSql(),
                    QStringLiteral("WHERE ") + p + book_->ColumnName(kRoleShifr) + u'=' + SqlQuoteStr(last),
                    QStringLiteral("AND ") + p + book_->ColumnName(kRoleFlgGrp) + QStringLiteral("='*'"),
                    QStringLiteral("AND ") + p + book_->ColumnName(kRolePath) + u'=' + SqlQuoteStr(parent)};
    QString active;
    book_->ActiveCond(active);
    if (!active.isEmpty())
        sql.append(QStringLiteral("AND ") + active);
    // A separate query leaves the list's own dataset and its current row alone.
    TLwQuery query(book_->GetDatabaseName());
    RunQueryLines(&query, true, sql);
    const bool found = !query.IsEmpty();
    if (found) {
        // The indexes follow the order of the columns in the SELECT above: code, path, shifr,
        // name. Change both together. When no group is found the arguments keep the values they
        // came with.
        code = query.ValueAt(0);
        parentPath = query.ValueAt(1).toString();
        shifr = query.ValueAt(2).toString();
        name = query.ValueAt(3).toString();
    }
    query.Close();
    return found;
}

// Key and path have to be set before Reopen: the path goes into the new query, and the key names
// the row that the list should stand on afterwards.
void TGridSpr::GoToGroup(const QString& path, const QVariant& key)
{
    SetKeyValue(key);
    SetGroupPath(path);
    Reopen();
    UpdateMenus();
}

void TGridSpr::EnterGroup()
{
    if (!book_ || !book_->HasGroups() || !pGridTop_->isVisibleTo(this) || !IsGroupRecord())
        return;
    QString path = JoinGroupPath(kSep, CurrentRowValue(kRolePath).toString(), CurrentRowValue(kRoleShifr).toString());
    // A group row that is itself the open group leads back up to the parent path, and at the root
    // it leads nowhere.
    if (path == GroupPath()) {
        if (path == book_->GetRootPath())
            return;
        path = ParentGroupPath;
    }
    GoToGroup(path, ReadKeyFromDataSet());
}

// On a group this opens the group. On an ordinary row it opens the level where the row stands,
// which differs from the open one when the list shows a whole subtree. The current row's key is
// kept in both cases.
void TGridSpr::ZoomIn()
{
    if (!book_ || !book_->HasGroups() || !HasRows())
        return;
    QString path = CurrentRowValue(kRolePath).toString();
    if (IsGroupRecord())
        path = JoinGroupPath(kSep, path, CurrentRowValue(kRoleShifr).toString());
    if (path != GroupPath())
        GoToGroup(path, ReadKeyFromDataSet());
}

void TGridSpr::ZoomOut()
{
    if (!book_ || !book_->HasGroups() || GroupPath() == book_->GetRootPath())
        return;
    // The group being left becomes the key, so the parent's list stands on it. Without a group
    // code the current row is kept.
    const QVariant key = VarIsBlank(GroupCode) ? ReadKeyFromDataSet() : GroupCode;
    QString parent;
    QString last;
    SplitGroupPath(GroupPath(), kSep, parent, last);
    GoToGroup(parent, key);
}

void TGridSpr::UpdateZoomButtons()
{
    btnZoomOut_->setEnabled(book_ && GroupPath() != book_->GetRootPath());
}

// Execute starts from this path when the key given to it leads to no group.
void TGridSpr::SavePath()
{
    if (book_)
        book_->BasePath = GroupPath();
}

void TGridSpr::FormShow()
{
    // The tree is offered only when the book names a tree class and a maker is known for that
    // name; the menu item stays hidden otherwise.
    const bool hasTree = book_ && !book_->TreeFormClass.isEmpty() && RefTreeClass(book_->TreeFormClass);
    // The tree stands beside the list before the window fits the list's
    // columns, so that the window widens by what the tree takes as well;
    // it is filled once the list is open.
    if (hasTree && book_->ShowTree)
        PlaceGroupTree();
    TGridTools::FormShow();
    nRefShowTree_->setVisible(hasTree);
    nRefShowTree_->setChecked(hasTree && book_->ShowTree);
    if (nRefShowTree_->isChecked())
        ShowGroupTree();
}

void TGridSpr::PlaceGroupTree()
{
    const TRefTreeMaker maker = book_ ? RefTreeClass(book_->TreeFormClass) : nullptr;
    // An existing panel is kept, so FormShow can place the tree early and still call
    // ShowGroupTree, which comes here again.
    if (!maker || treePanel_)
        return;
    treePanel_ = new QWidget(splitter_);
    treePanel_->setObjectName(QStringLiteral("TreePanel"));
    auto* layout = new QVBoxLayout(treePanel_);
    layout->setContentsMargins(0, 0, 0, 0);
    groupTree_ = maker(treePanel_);
    layout->addWidget(groupTree_);
    treePanel_->setMinimumWidth(100);
    splitter_->insertWidget(0, treePanel_);
    // The tree gets its preferred width, but at least 100, and the list the rest, also at least
    // 100. In a splitter 560 wide a hint of 180 gives 180 and 380, and a hint of 60 gives 100 and
    // 460.
    const int width = qMax(100, groupTree_->sizeHint().width());
    splitter_->setSizes({width, qMax(100, splitter_->width() - width)});
}

void TGridSpr::ShowGroupTree()
{
    PlaceGroupTree();
    if (!groupTree_)
        return;
    groupTree_->SetOwnerList(this);
    groupTree_->SetBook(book_);
    groupTree_->SetSelectedGroup(GroupCode);
    treePanel_->show();
    groupTree_->show();
    UpdateMenus();
}

void TGridSpr::HideGroupTree()
{
    // The tree is a child of the panel and is deleted with it, so both pointers have to be
    // cleared. A null groupTree_ is also what stops dragging and rebuilding while the tree is
    // hidden.
    delete treePanel_;
    treePanel_ = nullptr;
    groupTree_ = nullptr;
    UpdateMenus();
}

void TGridSpr::RebuildTree()
{
    if (!groupTree_)
        return;
    groupTree_->SetSelectedGroup(GroupCode);
    groupTree_->Rebuild();
}

void TGridSpr::AfterCard(bool result, int code)
{
    TGridTools::AfterCard(result, code);
    // A group added, renamed or deleted changes the tree.
    if (!result || !groupTree_ || !book_ || !DataRec())
        return;
    // The flag comes from the record the card worked on and not from the current row of the list,
    // which need not be the same entry.
    const TFldRec* flag = DataRec()->FindField(book_->ColumnName(kRoleFlgGrp));
    if (flag && flag->GetAsString().trimmed() == QStringLiteral("*"))
        RebuildTree();
}

bool TGridSpr::DoAction(int code)
{
    const bool result = TGridTools::DoAction(code);
    if (code == kOpSort && result)
        RebuildTree();
    return result;
}

bool TGridSpr::AskFilter()
{
    // The state before the dialog is kept so that the tree is rebuilt only when the del filter
    // really changed, by its switch or by its value.
    const bool delOn = fltDel_ && fltDel_->IsOn();
    const bool delValue = fltDel_ && fltDel_->Value();
    if (!TGridTools::AskFilter())
        return false;
    // The book remembers the choice, and the next list of the book starts its "Свернутый" from it.
    // A filter that is off counts the same as "no".
    if (fltZoomed_ && book_)
        book_->SetZoom(fltZoomed_->IsOn() && fltZoomed_->Value() ? 1 : 0);
    if (fltDel_ && (fltDel_->IsOn() != delOn || fltDel_->Value() != delValue))
        RebuildTree();
    return true;
}

bool TGridSpr::CanDragRows() const
{
    // The rows are dropped on the group tree.
    return book_ && book_->HasFullAccess() && groupTree_;
}

// Decides on the press whether a later move may become a drag: left button alone, no modifier
// held, and a real row under the pointer. The position is in viewport coordinates, as indexAt
// expects.
bool TGridSpr::ShouldStartDrag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& viewportPos) const
{
    return button == Qt::LeftButton && HeldModifiers(modifiers) == Qt::NoModifier && HasRows() && CanDragRows()
           && grid_->indexAt(viewportPos).isValid();
}

void TGridSpr::StartRowDrag()
{
    // Cleared before exec, which runs an event loop of its own until the drop; a further move
    // arriving in it must not start a second drag.
    dragArmed_ = false;
    QStringList keys;
    const QVariant key = ReadKeyFromDataSet();
    keys << key.toString();
    auto* mime = new QMimeData;
    // The keys travel as UTF-8 text, one to a line. Here it is the current row's key alone. The
    // drag object takes over the mime data.
    mime->setData(RefRowsMimeType(), keys.join(u'\n').toUtf8());
    auto* drag = new QDrag(grid_);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

int TGridSpr::Execute()
{
    // Chooses the group to start in before the window shows: the group of the key's entry, else
    // the saved base path, else the root. A list already on screen keeps its open group.
    if (book_ && book_->HasGroups() && !isVisible()) {
        const QVariant key = GetKeyValue();
        QString path;
        if (!VarIsBlank(key) && book_->LocateCode(key))
            path = book_->GetValue(kRolePath).toString();
        if (path.isEmpty())
            path = book_->BasePath.isEmpty() ? book_->GetRootPath() : book_->BasePath;
        SetGroupPath(path);
    }
    return TGridTools::Execute();
}

void TGridSpr::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    // The code is tested after the base call, which receives it by reference and may change it.
    if (code != kOpAdd || !book_ || !DataRec())
        return;
    // A new entry starts in the open group, and below with this book's type. Without the type the
    // list's own condition would not find the entry after it is saved.
    if (book_->HasColumn(kRolePath))
        if (TFldRec* path = DataRec()->FindField(book_->ColumnName(kRolePath)))
            path->SetAsString(GroupPath());
    if (book_->HasColumn(kType))
        if (TFldRec* type = DataRec()->FindField(book_->ColumnName(kType)))
            type->SetAsString(book_->Name);
}

void TGridSpr::InitCardForm(int code, QDialog* card)
{
    TGridTools::InitCardForm(code, card);
    // Only cards derived from TFormRef take the book; any other card is left as the base set it
    // up.
    if (auto* ref = qobject_cast<TFormRef*>(card))
        ref->SetRef(book_);
}

TCardClass TGridSpr::GetCardClass(int code) const
{
    if (!book_)
        return TGridTools::GetCardClass(code);
    const TRefCardMaker maker = RefCardClass(book_->GetCardFormClass());
    if (!maker)
        return TGridTools::GetCardClass(code);
    // The maker is captured by value, so the returned function stays usable after this call. A
    // book whose card class has no maker falls back on the base's card above.
    return [maker](QWidget* owner) -> QDialog* { return maker(owner); };
}

void TGridSpr::UpdateMenus()
{
    TGridTools::UpdateMenus();
    UpdateUsageItems();
    btnZoomIn_->setEnabled(HasRows());
    UpdateZoomButtons();
}

void TGridSpr::UpdateCaption()
{
    if (book_)
        setWindowTitle(book_->GetListCaption());
}

bool TGridSpr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The press only arms the drag and notes where it began. The event still goes on to
            // the base, so the row is selected as usual.
            dragArmed_ = ShouldStartDrag(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
            dragStart_ = mouse->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && dragArmed_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The drag starts only when the button is still held and the pointer has gone far
            // enough, so that a click with a slight slip stays a click. With a distance of 10, a
            // move by 4 and 5 counts 9 and starts nothing, one by 6 and 5 counts 11 and does.
            if ((mouse->buttons() & Qt::LeftButton)
                && (mouse->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance())
                StartRowDrag();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragArmed_ = false;
        }
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress && book_) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = HeldModifiers(key->modifiers());
        // In a book with groups these keys are consumed even when there is nowhere to go, so the
        // grid does not page on them.
        if (book_->HasGroups() && held == Qt::ControlModifier
            && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            if (key->key() == Qt::Key_PageUp)
                ZoomOut();
            else
                ZoomIn();
            return true;
        }
        // While the usage item is visible the key is consumed, even if the item is disabled and
        // nothing runs.
        if (held == Qt::ControlModifier && key->key() == Qt::Key_1 && nUsageOne_->isVisible()) {
            if (nUsageOne_->isEnabled())
                nUsageOne_->trigger();
            return true;
        }
        // Enter on a group row opens the group while the group bar is in use. In every other case
        // it goes to the base like the rest of the keys.
        if (held == Qt::NoModifier && IsEnterKey(key->key()) && IsGroupRecord() && pGridTop_->isVisibleTo(this)) {
            EnterGroup();
            return true;
        }
    }
    return TGridTools::eventFilter(watched, event);
}

void TGridSpr::GridDblClick()
{
    // The same test as for Enter, so both ways of opening a row treat groups alike.
    if (IsGroupRecord() && pGridTop_->isVisibleTo(this)) {
        EnterGroup();
        return;
    }
    TGridTools::GridDblClick();
}
