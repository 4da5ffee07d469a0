/*
 * Shows the groups of a reference book as a tree beside its list, switches the list to the group
 * clicked and moves the list's current row into the group it is dropped on. TGridTreeGrp is the
 * frame: switching it on runs ArrangeNodes, which has BuildNodes put every group flat under a root
 * and then hangs each one under its parent by id. TGridTreePath fills in the SQL, the node data,
 * the click and the move for books that keep a group's place as a path text. Both share created_,
 * where the root must come first, and one query, qSelect_, which has to be closed between the
 * root's lookup and the reading of the groups. After a drop the frame brings the tree and the list
 * up to date.
 */
#include "libmain/refs/gui/gridtreegrp.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/db/sortorder.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/sprref.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data kept on column 0 of each node. kExpandRole is set on the root only, so it reads as false on
// the group nodes.
enum NodeRole { kIdRole = Qt::UserRole + 1, kParentRole, kDeletedRole, kPathRole, kExpandRole };

const QString kPathSep = QStringLiteral("\\");

// Ids come from different statements: an integer key read as int in one
// and as a 64-bit integer in another is still the same key.
bool SameId(const QVariant& a, const QVariant& b)
{
    // Two blank ids match at once only when their types agree; blanks of different types are left
    // to VarEqual.
    if (VarIsBlank(a) && VarIsBlank(b) && a.typeId() == b.typeId())
        return true;
    const auto isInt = [](const QVariant& v) {
        const int t = v.typeId();
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::UInt
               || t == QMetaType::ULongLong || t == QMetaType::UShort;
    };
    if (isInt(a) && isInt(b))
        return a.toLongLong() == b.toLongLong();
    return VarEqual(a, b);
}

// The walk starts at the node itself, so a node counts as its own ancestor. ArrangeNodes relies on
// this to refuse a group that names itself as its parent.
bool IsAncestor(const QTreeWidgetItem* ancestor, const QTreeWidgetItem* node)
{
    for (const QTreeWidgetItem* p = node; p; p = p->parent())
        if (p == ancestor)
            return true;
    return false;
}

// The column's value in the list's current row.
QVariant CurrentValue(TGridSpr* list, const QString& column)
{
    TLwDataSet* data = list ? list->GetDataSet() : nullptr;
    // A closed list or an unknown column gives an invalid QVariant, which the callers read as an
    // empty text.
    if (!data || !data->Active() || column.isEmpty())
        return QVariant();
    const int index = data->FieldIndex(column);
    return index < 0 ? QVariant() : data->RowValue(data->CurrentRow(), index);
}

} // namespace

TGridTreeGrp::TGridTreeGrp(QWidget* owner) : TRefGroupTree(owner), qSelect_(std::make_unique<TLwQuery>())
{
    setObjectName(QStringLiteral("GridTreeGrp"));
    setWindowTitle(QStringLiteral("GridTreeGrp"));
    resize(206, 375);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new QTreeWidget(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setHeaderHidden(true);
    grid_->setIndentation(19);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAcceptDrops(true);
    grid_->viewport()->setAcceptDrops(true);
    grid_->setDragDropMode(QAbstractItemView::DropOnly);
    // An item view gets its mouse and drag events through its viewport, so the filter has to sit
    // there and not on the tree widget.
    grid_->viewport()->installEventFilter(this);
    layout->addWidget(grid_);
    // A click counts only when it made its item the current one, because NodeClicked takes the
    // group from the current item.
    connect(grid_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item == grid_->currentItem())
            NodeClicked();
    });
}

TGridTreeGrp::~TGridTreeGrp() = default;

// Takes the book's database and column names. An empty name stands for a column the book lacks,
// and the SQL builders test for that. The names must be set before Rebuild, which composes its
// statement from them.
void TGridTreeGrp::SetBook(TCustomRef* book)
{
    TRefGroupTree::SetBook(book);
    if (!book)
        return;
    qSelect_->SetDatabaseName(book->GetDatabaseName());
    setWindowTitle(book->GetCaption());
    codeColumn = book->ColumnName(QStringLiteral("code"));
    shifrColumn = book->ColumnName(QStringLiteral("shifr"));
    pathColumn = book->ColumnName(QStringLiteral("path"));
    delColumn = book->ColumnName(QStringLiteral("del"));
    nameColumn = book->ColumnName(QStringLiteral("name"));
    flgGrpColumn = book->ColumnName(QStringLiteral("flggrp"));
    // A tree already on the screen shows the new book's groups.
    if (active_ || isVisible())
        Rebuild();
}

void TGridTreeGrp::showEvent(QShowEvent* event)
{
    TRefGroupTree::showEvent(event);
    // The groups are read once the tree knows its book.
    if (!active_ && Book())
        SetActive(true);
}

void TGridTreeGrp::SetActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    // clear() destroys the items and created_ holds plain pointers to them, so the two have to be
    // emptied together.
    grid_->clear();
    created_.clear();
    if (on)
        ArrangeNodes();
}

void TGridTreeGrp::Rebuild()
{
    // SetActive(true) does nothing on an active tree, so it is switched off first. The old
    // selection goes with the old nodes; ArrangeNodes takes the group to select from
    // SelectedGroup().
    if (active_)
        SetActive(false);
    SetActive(true);
}

QTreeWidgetItem* TGridTreeGrp::SelectedNode() const
{
    return grid_->currentItem();
}

QVariant TGridTreeGrp::GetSelectedId() const
{
    const QTreeWidgetItem* node = SelectedNode();
    const QVariant id = node ? NodeId(node) : QVariant();
    // With no current node, or a root that stands for no group, the result is the book's empty
    // code, or 0 without a book, so callers need not handle a blank id.
    if (VarIsBlank(id))
        return Book() ? Book()->EmptyCode() : QVariant(0);
    return id;
}

QTreeWidgetItem* TGridTreeGrp::FindNodeById(const QVariant& id) const
{
    // The search runs in the order of creation, so the root is found before a group with the same
    // id.
    for (QTreeWidgetItem* node : created_)
        if (SameId(NodeId(node), id))
            return node;
    return nullptr;
}

QString TGridTreeGrp::DelColumnOrZero() const
{
    // The literal 0 keeps the column in the SELECT list, so statements and reading code stay the
    // same for a book without a deletion mark.
    return delColumn.isEmpty() ? QStringLiteral("0") : delColumn;
}

QString TGridTreeGrp::WhereText()
{
    const QString cond = GetGroupCondition();
    return cond.isEmpty() ? QString() : QStringLiteral("WHERE ") + cond;
}

QString TGridTreeGrp::OrderByText()
{
    const QString fields = GetOrderFields();
    return fields.isEmpty() ? QString() : QStringLiteral("ORDER BY ") + fields;
}

QVariant TGridTreeGrp::NodeId(const QTreeWidgetItem* node)
{
    return node->data(0, kIdRole);
}

QVariant TGridTreeGrp::NodeParentId(const QTreeWidgetItem* node)
{
    return node->data(0, kParentRole);
}

bool TGridTreeGrp::NodeDeleted(const QTreeWidgetItem* node)
{
    return node->data(0, kDeletedRole).toBool();
}

QString TGridTreeGrp::NodePath(const QTreeWidgetItem* node)
{
    return node->data(0, kPathRole).toString();
}

void TGridTreeGrp::SetNodeId(QTreeWidgetItem* node, const QVariant& id)
{
    node->setData(0, kIdRole, id);
}

void TGridTreeGrp::SetNodeParentId(QTreeWidgetItem* node, const QVariant& id)
{
    node->setData(0, kParentRole, id);
}

void TGridTreeGrp::SetNodeDeleted(QTreeWidgetItem* node, bool deleted)
{
    // The flag and the italic font are set together, so clearing the mark also restores the
    // upright font.
    node->setData(0, kDeletedRole, deleted);
    QFont font = node->font(0);
    font.setItalic(deleted);
    node->setFont(0, font);
}

void TGridTreeGrp::SetNodePath(QTreeWidgetItem* node, const QString& path)
{
    node->setData(0, kPathRole, path);
}

QString TGridTreeGrp::GetGroupCondition()
{
    return flgGrpColumn.isEmpty() ? QString() : flgGrpColumn + QStringLiteral("='*'");
}

QString TGridTreeGrp::GetOrderFields()
{
    return QString();
}

void TGridTreeGrp::PrepareSelect()
{}

void TGridTreeGrp::OpenSelect()
{
    // PrepareSelect is the step a descendant overrides to set the statement; it has to come before
    // the query is run.
    PrepareSelect();
    RunQuery(qSelect_.get(), true);
}

QString TGridTreeGrp::GetRootCaption() const
{
    return Book() ? Book()->GetCaption() : QString();
}

QTreeWidgetItem* TGridTreeGrp::AddRootNode()
{
    // The root has to be the first entry of created_, since ArrangeNodes takes created_.first() as
    // the root.
    auto* root = new QTreeWidgetItem(grid_, QStringList{GetRootCaption()});
    root->setData(0, kExpandRole, true);
    created_.append(root);
    return root;
}

QString TGridTreeGrp::GetNodeCaption() const
{
    const QString name = qSelect_->FieldValue(QStringLiteral("Name")).toString().trimmed();
    const QString shifr = qSelect_->FieldValue(QStringLiteral("Shifr")).toString().trimmed();
    // A group with shifr "01" and name "Tools" reads "(01)Tools"; without a shifr, or in a book
    // that does not use them, it is just "Tools".
    if (Book() && Book()->UsesShifr() && !shifr.isEmpty())
        return u'(' + shifr + u')' + name;
    return name;
}

QTreeWidgetItem* TGridTreeGrp::AddGroupNode(QTreeWidgetItem* parent)
{
    auto* node = new QTreeWidgetItem(parent, QStringList{GetNodeCaption()});
    created_.append(node);
    return node;
}

void TGridTreeGrp::BuildNodes()
{
    // The root comes before OpenSelect because TGridTreePath runs its own lookup on the same query
    // while adding it. The groups all go under the root at first, since a parent may be read after
    // its children.
    QTreeWidgetItem* root = AddRootNode();
    TQueryCloser closer(*qSelect_);
    OpenSelect();
    if (!qSelect_->Active())
        return;
    for (qSelect_->First(); !qSelect_->Eof(); qSelect_->Next())
        AddGroupNode(root);
}

// Fills the tree in two passes: BuildNodes makes the nodes, then each one is moved under the
// parent its id names. Last, the remembered group is selected and its branch opened.
void TGridTreeGrp::ArrangeNodes()
{
    // Taken before the build, because the remembered group is reset at the end of this method.
    const QVariant pending = SelectedGroup();
    QTreeWidgetItem* root = nullptr;
    QTreeWidgetItem* match = nullptr;
    try {
        BuildNodes();
    } catch (const std::exception& e) {
        // The nodes made so far stay; the reason is shown.
        ShowQueryError(e);
    }
    if (!created_.isEmpty())
        root = created_.first();
    for (QTreeWidgetItem* node : created_) {
        if (node == root)
            continue;
        // If A names B as its parent and B names A, A goes under B first; B then finds that A lies
        // below it and stays under the root. A group whose parent is not in the tree stays there
        // too.
        QTreeWidgetItem* parent = FindNodeById(NodeParentId(node));
        // A parent that is the node itself or lies below it would cut the
        // branch off the tree.
        if (!parent || IsAncestor(node, parent))
            parent = root;
        // A node whose parent is the root needs no move: it was created there and each node is
        // handled once. For the same reason node->parent() is set here.
        if (parent != root && node->parent() != parent) {
            node->parent()->removeChild(node);
            parent->addChild(node);
        }
        // This opens the root and leaves groups with children closed; the branch of the selected
        // node is opened further down.
        parent->setExpanded(parent->data(0, kExpandRole).toBool());
        if (!VarIsBlank(pending) && SameId(pending, NodeId(node)))
            match = node;
    }
    if (root) {
        root->setExpanded(true);
        QTreeWidgetItem* selected = nullptr;
        // A remembered group that is not in the tree selects the root. With none remembered, the
        // current node is kept, or the root is taken when there is none.
        if (!VarIsBlank(pending))
            selected = match ? match : root;
        if (!selected)
            selected = grid_->currentItem() ? grid_->currentItem() : root;
        grid_->setCurrentItem(selected);
        for (QTreeWidgetItem* p = selected->parent(); p; p = p->parent())
            p->setExpanded(true);
        selected->setExpanded(true);
        grid_->scrollToItem(selected);
    }
    // The remembered group has been used up. The base method is called by name because the
    // override below would look the empty code up among the nodes and could move the selection
    // just made.
    TRefGroupTree::SetSelectedGroup(Book() ? Book()->EmptyCode() : QVariant());
}

void TGridTreeGrp::SetSelectedGroup(const QVariant& code)
{
    // The code is remembered in either case: an inactive tree has no nodes to select and uses it
    // at its next build. A blank or unknown code leaves the current node alone.
    TRefGroupTree::SetSelectedGroup(code);
    // The list went to another group: its node becomes the selected one.
    if (active_ && !VarIsBlank(code))
        if (QTreeWidgetItem* node = FindNodeById(code)) {
            grid_->setCurrentItem(node);
            grid_->scrollToItem(node);
        }
}

void TGridTreeGrp::NodeClicked()
{}

bool TGridTreeGrp::IsListGrid(const QObject* control) const
{
    return OwnerList() && control && control == static_cast<const QObject*>(OwnerList()->Grid());
}

bool TGridTreeGrp::MoveToGroup(QTreeWidgetItem* target)
{
    // The base version only checks that there is a target. A descendant calls it first and then
    // does the move itself.
    if (!target)
        throw Exception(QStringLiteral("Нет выбранной группы"));
    return true;
}

bool TGridTreeGrp::AcceptsDrag(const QObject* source, const QMimeData* mime) const
{
    TGridSpr* list = OwnerList();
    if (!list || !mime || !mime->hasFormat(RefRowsMimeType()))
        return false;
    // A drag from a known widget is taken only from the grid of this tree's own list.
    if (source)
        return IsListGrid(source);
    // A drop without a known source (from outside the program's drag) is
    // taken only when it carries the row the list stands on.
    const QStringList keys = QString::fromUtf8(mime->data(RefRowsMimeType())).split(u'\n');
    // The rows come as one key per line: with "12" and "15" in the data, the drop is taken while
    // the list stands on 15 and refused while it stands on 20.
    return keys.contains(list->ReadKeyFromDataSet().toString());
}

void TGridTreeGrp::DropOnNode(QTreeWidgetItem* node)
{
    TGridSpr* list = OwnerList();
    if (!node || !list)
        return;
    // The rows listed already belong to the group shown, so a drop on its node changes nothing.
    if (SameId(NodeId(node), list->GroupCode))
        return;
    try {
        if (!MoveToGroup(node))
            return;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return;
    }
    // Nothing has been read again yet, so the list still stands on the moved row, and its kind and
    // key can be taken after the move. The key has to be read before the list is reopened.
    const bool groupMoved = !flgGrpColumn.isEmpty() && list->IsGroupRecord();
    const QVariant key = list->ReadKeyFromDataSet();
    // Only a moved group changes the tree; moving a plain row leaves the nodes as they are.
    if (groupMoved)
        list->RebuildTree();
    // The moved row is the very group whose rows are listed, so the list goes up a level instead
    // of looking for a neighbour row.
    if (SameId(key, list->GroupCode)) {
        list->ZoomOut();
        return;
    }
    // The moved row leaves the list: the list stands on the next one.
    list->SetKeyValue(list->GetNeighbourKey());
    list->Reopen();
}

bool TGridTreeGrp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // The drag-enter and drag-move events both derive from QDropEvent, so one cast serves
            // both. Returning true keeps the tree widget's own drag handling from deciding again.
            auto* drag = static_cast<QDropEvent*>(event);
            if (AcceptsDrag(drag->source(), drag->mimeData()) || drag->source() == grid_)
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Over the empty space below the nodes there is no item, and the drop is refused.
            QTreeWidgetItem* node = grid_->itemAt(drop->position().toPoint());
            if (node && AcceptsDrag(drop->source(), drop->mimeData())) {
                drop->acceptProposedAction();
                DropOnNode(node);
            } else {
                drop->ignore();
            }
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A right press with no other button held makes the node under it current. The event
            // then goes on to the usual handling.
            if (mouse->button() == Qt::RightButton && mouse->buttons() == Qt::RightButton)
                if (QTreeWidgetItem* node = grid_->itemAt(mouse->position().toPoint()))
                    grid_->setCurrentItem(node);
            break;
        }
        default:
            break;
        }
    }
    return TRefGroupTree::eventFilter(watched, event);
}

// The path form.

QString TGridTreePath::GetGroupCondition()
{
    TCustomRef* book = Book();
    if (!book)
        return QString();
    // Takes the groups below the book's root path and then narrows them: to rows still in use, to
    // this book in a shared table, and to the deletion marks the list's filter lets through.
    QString where = flgGrpColumn + QStringLiteral("='*'");
    AppendAnd(where, GroupPathLikeCond(pathColumn, book->GetRootPath()));
    // Rows removed for good are never shown, and a book in a shared table
    // shows only its own groups.
    QString active;
    book->ActiveCond(active);
    AppendAnd(where, active);
    if (book->HasColumn(QStringLiteral("type")))
        AppendAnd(where,
                  book->AliasPrefix() + book->ColumnName(QStringLiteral("type")) + u'=' + SqlQuoteStr(book->Name));
    // While the list's deletion-mark field is off, deleted groups are in the tree too and show in
    // italics.
    TFltBoolean* del = OwnerList() ? OwnerList()->DelField() : nullptr;
    if (del && del->IsOn() && !delColumn.isEmpty()) {
        const QString prefix = del->Prefix();
        const QString name = del->FieldName();
        // The list's own filter field is borrowed to write the condition for this tree's column.
        // Restore puts its prefix and field name back even when GetSql throws; otherwise the
        // list's next query would use the tree's names.
        struct Restore {
            TFltBoolean* field;
            QString prefix;
            QString name;
            ~Restore()
            {
                field->SetPrefix(prefix);
                field->SetFieldName(name);
            }
        } restore{del, prefix, name};
        del->SetPrefix(QString());
        del->SetFieldName(delColumn);
        AppendAnd(where, del->GetSql());
    }
    return where;
}

QString TGridTreePath::GetOrderFields()
{
    QStringList fields;
    TCustomRef* book = Book();
    if (book && OwnerList()) {
        // The tree follows the list's sort order. Order items are matched to the book's columns by
        // caption, ignoring case, and become the output names of PrepareSelect's statement. Used
        // items for the name and then the deletion mark give "Name,Del"; items that match none of
        // the three columns are skipped.
        TSetOrder& order = OwnerList()->Order();
        for (int i = 0; i < order.Count(); ++i) {
            const TOrderItem* item = order.GetItem(i);
            if (!item->Used)
                continue;
            const QString caption = item->Caption.trimmed();
            const auto same = [&](const char* role) {
                return book->HasColumn(QString::fromLatin1(role))
                       && caption.compare(book->GetColumnCaption(QString::fromLatin1(role)).trimmed(),
                                          Qt::CaseInsensitive)
                              == 0;
            };
            if (same("shifr"))
                fields << QStringLiteral("Shifr");
            else if (same("name"))
                fields << QStringLiteral("Name");
            else if (same("del"))
                fields << QStringLiteral("Del");
        }
    }
    fields.removeDuplicates();
    // Without a usable order item the groups are sorted by name.
    return fields.isEmpty() ? QStringLiteral("Name") : fields.join(u',');
}

void TGridTreePath::PrepareSelect()
{
    TCustomRef* book = Book();
    if (!book)
        return;
    // A group's parent is the group whose full path is the group's path,
    // among the groups selected: a group whose parent is not among them
    // hangs under the root.
    const QString shifr = shifrColumn.isEmpty() ? QStringLiteral("''") : shifrColumn;
    const QString name = nameColumn.isEmpty() ? QStringLiteral("''") : nameColumn;
    // A group with Path "A\" and Shifr "01" has the full path "A\01\", so a group whose Path is
    // "A\01\" gets its Id as Parent. LIMIT 1 keeps the subquery to a single value when two groups
    // share a full path, which would otherwise fail the statement.
    QStringList sql{QStringLiteral("WITH Grp AS ("),
                    QStringLiteral("SELECT"),
                    codeColumn + QStringLiteral(" AS Id,"),
                    shifr + QStringLiteral(" AS Shifr,"),
                    pathColumn + QStringLiteral(" AS Path,"),
                    QStringLiteral("COALESCE(") + DelColumnOrZero() + QStringLiteral(",0) AS Del,"),
                    name + QStringLiteral(" AS Name"),
                    QStringLiteral("FROM ") + book->GetTableName() + u' ' + book->Alias,
                    WhereText(),
                    QStringLiteral(")"),
                    QStringLiteral("SELECT Dst.Id, Dst.Shifr, Dst.Path,"),
                    QStringLiteral("(SELECT Src.Id FROM Grp Src"),
                    QStringLiteral(" WHERE Dst.Path=Src.Path||Src.Shifr||'\\' LIMIT 1) AS Parent,"),
                    QStringLiteral("Dst.Del, Dst.Name"),
                    QStringLiteral("FROM Grp Dst"),
                    OrderByText()};
    QSelect()->SetSql(sql);
}

QTreeWidgetItem* TGridTreePath::AddRootNode()
{
    QTreeWidgetItem* root = TGridTreeGrp::AddRootNode();
    TCustomRef* book = Book();
    if (!book)
        return root;
    // The root stands for the book's root path, so a click on it takes the list back to the top
    // level.
    SetNodePath(root, book->GetRootPath());
    TLwQuery& query = *QSelect();
    // The closer frees the shared query on return, before OpenSelect puts the statement for the
    // groups into it.
    TQueryCloser closer(query);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"), codeColumn + u',' + DelColumnOrZero() + u',' + nameColumn,
                   QStringLiteral("FROM ") + book->GetTableName(),
                   QStringLiteral("WHERE ") + flgGrpColumn + QStringLiteral("='*'"),
                   QStringLiteral("AND ") + pathColumn + QStringLiteral("||") + shifrColumn + QStringLiteral("||'\\'=")
                       + SqlQuoteStr(book->GetRootPath())});
    // When the root path is itself the full path of a group, the root takes that group's code and
    // deletion mark. Otherwise it has no id, and GetSelectedId answers with the empty code.
    if (!query.IsEmpty()) {
        SetNodeId(root, query.ValueAt(0));
        SetNodeDeleted(root, query.ValueAt(1).toInt() != 0);
    }
    return root;
}

QTreeWidgetItem* TGridTreePath::AddGroupNode(QTreeWidgetItem* parent)
{
    QTreeWidgetItem* node = TGridTreeGrp::AddGroupNode(parent);
    const TLwQuery& query = *QSelect();
    SetNodeId(node, query.FieldValue(QStringLiteral("Id")));
    QVariant parentId = query.FieldValue(QStringLiteral("Parent"));
    // A group without a selected parent takes the root's id, or the book's empty code when the
    // root has none; ArrangeNodes then leaves it under the root.
    if (VarIsBlank(parentId))
        parentId = NodeId(parent);
    if (VarIsBlank(parentId) && Book())
        parentId = Book()->EmptyCode();
    SetNodeParentId(node, parentId);
    SetNodeDeleted(node, query.FieldValue(QStringLiteral("Del")).toInt() != 0);
    // The node keeps the path its members carry, not the group's own: Path "A\" and Shifr "01"
    // give "A\01\". Clicks and moves use this value as it is.
    SetNodePath(node, query.FieldValue(QStringLiteral("Path")).toString()
                          + query.FieldValue(QStringLiteral("Shifr")).toString().trimmed() + kPathSep);
    return node;
}

void TGridTreePath::NodeClicked()
{
    TGridSpr* list = OwnerList();
    QTreeWidgetItem* node = SelectedNode();
    if (!list || !node)
        return;
    const QString path = NodePath(node);
    // A click on the group already shown does not read the list again.
    if (path.compare(list->GroupPath(), Qt::CaseInsensitive) == 0)
        return;
    // The key is read while the list still shows the old level and is set again after the switch,
    // so the list looks for the same row in the new group.
    const QVariant key = list->ReadKeyFromDataSet();
    list->SetGroupPath(path);
    list->SetKeyValue(key);
    list->Reopen();
    list->UpdateMenus();
}

// Moves the list's current row under the target's path and, for a group, everything below it as
// well. The checks on the listed values come first, then the rows are locked and compared with
// those values, and only then is anything updated. Refusals are thrown as exceptions, which
// DropOnNode shows; true tells it to refresh the list.
bool TGridTreePath::MoveToGroup(QTreeWidgetItem* target)
{
    TGridTreeGrp::MoveToGroup(target);
    TCustomRef* book = Book();
    TGridSpr* list = OwnerList();
    if (!book || !list || !book->Rec)
        return false;
    const QString t = NodePath(target);
    const QString p = CurrentValue(list, pathColumn).toString();
    const QString s = CurrentValue(list, shifrColumn).toString().trimmed();
    if (p.compare(t, Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Уже в группе"));
    const QVariant key = list->ReadKeyFromDataSet();
    const QString k = SqlValueOrNull(key);
    const QString table = book->GetTableName();
    // In a table shared by several books this keeps another book's rows with the same paths out of
    // the subgroup check and out of the move of the rows below.
    QString ownRows;
    if (book->HasColumn(QStringLiteral("type")))
        ownRows = QStringLiteral("AND ") + book->ColumnName(QStringLiteral("type")) + u'=' + SqlQuoteStr(book->Name);
    // One query object serves all the statements here, so each reading sits in its own block and
    // is closed before the next statement uses it.
    TLwQuery& query = book->Rec->Query();
    const bool isGroup = list->IsGroupRecord();
    // The path the members of a moved group carry now: p "A\" and s "01" give "A\01\".
    const QString c = p + s + kPathSep;
    if (isGroup) {
        // The group dropped on its own node is told so, before the path
        // comparison that would call it the same group.
        if (SameId(NodeId(target), key))
            throw Exception(QStringLiteral("Нельзя переместить группу в себя!"));
        if (c.compare(t, Qt::CaseInsensitive) == 0)
            throw Exception(QStringLiteral("Та же группа"));
        // The closing separator in c makes the comparison exact: "A\01\02\" lies below "A\01\",
        // while "A\011\" does not.
        if (t.startsWith(c, Qt::CaseInsensitive))
            throw Exception(QStringLiteral("Нельзя переместить группу в свою подгруппу!"));
    }
    PgTransaction transaction(book->GetDatabase()->Connection());
    // The list shows the rows as they were read: another user may have
    // moved the row or the target group since, and paths taken from the
    // list would then put the members under a path no group has.
    {
        TQueryCloser closer(query);
        QStringList reread{QStringLiteral("SELECT"), pathColumn + u',' + shifrColumn + u',' + flgGrpColumn,
                           QStringLiteral("FROM ") + table, QStringLiteral("WHERE ") + codeColumn + u'=' + k};
        if (!ownRows.isEmpty())
            reread.append(ownRows);
        // The lock holds until the transaction ends, so nobody can change the row between this
        // comparison and the update.
        reread.append(QStringLiteral("FOR UPDATE"));
        RunQueryLines(&query, true, reread);
        // The row must still exist with the same path, the same shifr and the same kind. A plain
        // row that has become a group, for instance, would otherwise be moved without its members.
        if (query.IsEmpty() || query.ValueAt(0).toString().compare(p, Qt::CaseInsensitive) != 0
            || query.ValueAt(1).toString().trimmed().compare(s, Qt::CaseInsensitive) != 0
            || (query.ValueAt(2).toString().trimmed() == u'*') != isGroup)
            throw Exception(QStringLiteral("Запись изменена другим пользователем. Обновите список."));
    }
    const QVariant targetId = NodeId(target);
    // A root that stands for no group has a blank id or the empty code, and there is no row to
    // check or lock.
    if (!VarIsBlank(targetId) && !SameId(targetId, book->EmptyCode())) {
        TQueryCloser closer(query);
        QStringList reread{QStringLiteral("SELECT"), pathColumn + u',' + shifrColumn, QStringLiteral("FROM ") + table,
                           QStringLiteral("WHERE ") + codeColumn + u'=' + SqlValueOrNull(targetId),
                           QStringLiteral("AND ") + flgGrpColumn + QStringLiteral("='*'")};
        if (!ownRows.isEmpty())
            reread.append(ownRows);
        // A shared lock is enough, as the target is only read: others can move rows into it at the
        // same time, but nobody can rename, move or delete it before this move ends.
        reread.append(QStringLiteral("FOR SHARE"));
        RunQueryLines(&query, true, reread);
        if (query.IsEmpty()
            || (query.ValueAt(0).toString() + query.ValueAt(1).toString().trimmed() + kPathSep)
                       .compare(t, Qt::CaseInsensitive)
                   != 0)
            throw Exception(QStringLiteral("Группа изменена другим пользователем. Обновите список."));
    }
    // The updates are collected and run after the last check. The moved row cannot be caught by
    // the second one: its new path t does not start with c, as that case was refused above.
    QList<QStringList> statements;
    statements.append({QStringLiteral("UPDATE ") + table + QStringLiteral(" SET"), pathColumn + u'=' + SqlQuoteStr(t),
                       QStringLiteral("WHERE ") + codeColumn + u'=' + k});
    if (isGroup) {
        {
            // Two groups with the same path and shifr would share one full path, and their members
            // could not be told apart.
            TQueryCloser closer(query);
            QStringList check{QStringLiteral("SELECT"),
                              pathColumn,
                              QStringLiteral("FROM ") + table,
                              QStringLiteral("WHERE ") + pathColumn + u'=' + SqlQuoteStr(t),
                              QStringLiteral("AND ") + shifrColumn + u'=' + SqlQuoteStr(s),
                              QStringLiteral("AND ") + flgGrpColumn + QStringLiteral("='*'")};
            if (!ownRows.isEmpty())
                check.append(ownRows);
            RunQueryLines(&query, true, check);
            if (!query.IsEmpty())
                throw Exception(QStringLiteral("Есть подгруппа с шифром: ") + s + u'!');
        }
        // Everything below the group moves with it: the old full path at the
        // start of each path becomes the new one, whatever characters the
        // shifrs hold and however long the paths grow (a path too long for
        // its column fails the whole move).
        QStringList below{QStringLiteral("UPDATE ") + table + QStringLiteral(" SET"),
                          pathColumn + u'=' + SqlQuoteStr(t + s + kPathSep) + QStringLiteral("||substr(") + pathColumn
                              + u',' + QString::number(c.size() + 1) + u')',
                          QStringLiteral("WHERE ") + GroupPathLikeCond(pathColumn, c)};
        if (!ownRows.isEmpty())
            below.append(ownRows);
        // With c "A\01\" of 5 characters and t "B\", the rest of a path is taken from character 6
        // on: "A\01\02\" becomes "B\01\" followed by "02\".
        statements.append(below);
    }
    for (const QStringList& statement : statements)
        RunQueryLines(&query, false, statement);
    // Both updates take effect together here. An exception before this point leaves the move
    // uncommitted, so a group is never separated from its members.
    transaction.Commit();
    return true;
}
