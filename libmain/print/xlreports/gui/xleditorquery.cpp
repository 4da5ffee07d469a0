/*
 * Shows a report's queries as a tree of masters and details beside a grid of properties, and edits
 * the report object's own collection in place. BuildTree gives each node the ID of its query as
 * key; NodeChanged turns the selected key into current_, and the grid callbacks read and write
 * through that pointer. Adding and dropping work through the tree: the node is put in its place,
 * Renumber takes the order from there, and RebuildTree draws the result with SelectKey naming the
 * query to select.
 */
#include "libmain/print/xlreports/gui/xleditorquery.h"

#include "libmain/print/xlreports/gui/xleditorsql.h"
#include "libmain/print/xlreports/xlobject.h"
#include "platform/exception.h"

#include <QAction>
#include <QMenu>

namespace {

// The values double as grid row numbers and as indexes into the captions of GetCellText, so both
// must keep the same order. kQueryRows is the count and has to stay last.
enum : int { rAlias, rRange, rMaster, rMacroBefore, rMacroAfter, rDisabled, rSql, kQueryRows };

bool IsAliasChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.';
}

} // namespace

TFormXLQuery::TFormXLQuery(TXLObject& object, QWidget* parent) : TCustomXLLstForm(parent), object_(object)
{
    setObjectName(QStringLiteral("FormXLQuery"));
    btnNew_ = AddCommand("BtnNew", QStringLiteral("Новый запрос"));
    btnDel_ = AddCommand("BtnDel", QStringLiteral("Удалить запрос"));
    connect(btnNew_, &QAction::triggered, this, &TFormXLQuery::BtnNewClick);
    connect(btnDel_, &QAction::triggered, this, &TFormXLQuery::BtnDelClick);
    DeleteCommand = btnDel_;
    connect(eTree(), &QTreeWidget::itemDoubleClicked, this, [this] {
        if (Editable() && current_)
            EditSql();
    });
}

void TFormXLQuery::BuildTree()
{
    // The root carries key 0, which is also the ParentID of a query without a master.
    TXLTreeNode* root = AddNode(nullptr, QStringLiteral("Список"), 0, 0);
    TXLQueryData& data = object_.Queries;
    for (int i = 0; i < data.Count(); ++i) {
        auto* item = static_cast<TXLQueryItem*>(data.FindByOrd(i));
        if (!item)
            continue;
        // The parent is looked up among the nodes added so far, so a master has to precede its
        // details in the ordinal order.
        AddNode(FindNodeByKey(item->ParentID, root), item->Name, item->ID, item->ParentID);
    }
}

void TFormXLQuery::NodeChanged(TXLTreeNode* node)
{
    // With no query behind the node the grid gets zero rows, which leaves nothing to edit.
    current_ = node ? static_cast<TXLQueryItem*>(object_.Queries.FindByID(node->Key)) : nullptr;
    SetRowCount(current_ ? kQueryRows : 0);
}

void TFormXLQuery::BtnNewClick()
{
    if (!Editable())
        return;
    TXLQueryData& data = object_.Queries;
    // The free name is picked before AddNew, while the new query is not yet in the collection.
    const QString alias = data.UniqueName(QStringLiteral("Alias"));
    auto* item = static_cast<TXLQueryItem*>(data.AddNew());
    item->Name = alias;
    TXLTreeNode* anchor = Selected();
    // The new query becomes a sibling of the selected one, not its detail: selecting a detail of
    // master 3 gives the new query ParentID 3 too. Without a master it goes under the root.
    auto* master = anchor && anchor->Key ? static_cast<TXLQueryItem*>(data.FindByID(anchor->ParentKey)) : nullptr;
    TXLTreeNode* parentNode = dynamic_cast<TXLTreeNode*>(eTree()->topLevelItem(0));
    if (master) {
        item->ParentID = master->ID;
        item->MasterAlias = master->Name;
        parentNode = static_cast<TXLTreeNode*>(anchor->parent());
    }
    AddNode(parentNode, alias, item->ID, item->ParentID);
    // The selection is passed on by ID, because RebuildTree makes the nodes anew.
    SelectKey = item->ID;
    Renumber(data);
    RebuildTree();
}

void TFormXLQuery::BtnDelClick()
{
    TXLQueryItem* item = current_;
    // The callback drops current_, which would otherwise still point at the deleted query.
    if (item)
        DeleteLeaf(object_.Queries, item, QStringLiteral("Удалить запрос"), item->Name,
                   QStringLiteral("Удаление запроса"), [this] { current_ = nullptr; });
}

bool TFormXLQuery::CanDrop(TXLTreeNode* source, TXLTreeNode*) const
{
    return object_.Queries.FindByID(source->Key) != nullptr;
}

void TFormXLQuery::DropNode(TXLTreeNode* source, TXLTreeNode* target, bool ctrl)
{
    TXLQueryData& data = object_.Queries;
    auto* item = static_cast<TXLQueryItem*>(data.FindByID(source->Key));
    if (!item)
        return;
    TXLTreeNode* root = dynamic_cast<TXLTreeNode*>(eTree()->topLevelItem(0));
    // The node is moved in the tree; the order follows from it.
    QTreeWidgetItem* oldParent = source->parent();
    // Detaching comes first because Qt ignores insertChild for an item that still has a parent. It
    // also makes the index of the target below count without the moved node.
    oldParent->removeChild(source);
    // A drop on the root makes the query a top-level one, placed first.
    if (target == root || target->Key == 0) {
        item->ParentID = 0;
        item->MasterAlias.clear();
        root->insertChild(0, source);
    } else if (ctrl) {
        // With Ctrl the query becomes the first detail of the target and takes its ID and alias as
        // master.
        auto* master = static_cast<TXLQueryItem*>(data.FindByID(target->Key));
        item->ParentID = master ? master->ID : 0;
        item->MasterAlias = master ? master->Name : QString();
        target->insertChild(0, source);
    } else {
        // A plain drop makes the query a sibling just before the target. With A, B, C and A
        // dropped on C, removal leaves B, C, the index of C is 1, and the result is B, A, C.
        auto* targetItem = static_cast<TXLQueryItem*>(data.FindByID(target->Key));
        item->ParentID = targetItem ? targetItem->ParentID : 0;
        item->MasterAlias = targetItem ? targetItem->MasterAlias : QString();
        QTreeWidgetItem* parent = target->parent();
        parent->insertChild(parent->indexOfChild(target), source);
    }
    SelectKey = item->ID;
    Renumber(data);
    RebuildTree();
}

QString TFormXLQuery::GetCellText(int column, int row) const
{
    static const char* const captions[kQueryRows] = {"Алиас",
                                                     "Область",
                                                     "Мастер алиас",
                                                     "Макрос перед запросом",
                                                     "Макрос после запроса",
                                                     "Запрет передачи данных",
                                                     "SQL запрос"};
    if (row < 0 || row >= kQueryRows || !current_)
        return {};
    if (column == 0)
        return QString::fromUtf8(captions[row]);
    switch (row) {
    case rAlias:
        return current_->Name;
    case rRange:
        return current_->RangeName;
    case rMaster:
        return current_->MasterAlias;
    case rMacroBefore:
        return current_->MacroBefore;
    case rMacroAfter:
        return current_->MacroAfter;
    case rDisabled:
        return XLYesNo(current_->Disabled);
    case rSql:
        // The case of the letters shows whether there is a text: small for an empty query,
        // capitals for a filled one.
        return current_->Lines.isEmpty() ? QStringLiteral("(sql)") : QStringLiteral("(SQL)");
    }
    return {};
}

TXLEditStyle TFormXLQuery::GetEditStyle(int row) const
{
    return row == rDisabled ? TXLEditStyle::PickList : row == rSql ? TXLEditStyle::Ellipsis : TXLEditStyle::Simple;
}

QStringList TFormXLQuery::GetEditList(int row) const
{
    return row == rDisabled ? QStringList{XLYesNo(false), XLYesNo(true)} : QStringList();
}

bool TFormXLQuery::GetCellReadOnly(int row) const
{
    // The master follows from the tree position, while the other two rows change through the pick
    // list and the button instead of typing.
    return row == rMaster || row == rDisabled || row == rSql;
}

bool TFormXLQuery::EditAcceptKey(int row, QChar key) const
{
    return row != rAlias || IsAliasChar(key);
}

void TFormXLQuery::SetEditText(int row, const QString& text)
{
    if (!current_)
        return;
    switch (row) {
    case rAlias: {
        const TXLTreeItem* other = object_.Queries.FindByName(text);
        // Finding the edited query itself is no clash, so an alias can be confirmed unchanged. The
        // exception comes before any assignment and leaves the query as it was.
        if (other && other != current_)
            throw Exception(QStringLiteral("Алиас должен быть уникальным"));
        current_->Name = text;
        if (TXLTreeNode* node = Selected())
            node->setText(0, text);
        // Details are linked by ParentID but also hold a copy of the master's alias, so renaming a
        // master must be carried over to its direct details.
        for (int i = 0; i < object_.Queries.Count(); ++i) {
            TXLQueryItem* detail = object_.Queries.Item(i);
            if (detail != current_ && detail->ParentID == current_->ID)
                detail->MasterAlias = text;
        }
        break;
    }
    case rRange:
        current_->RangeName = text;
        break;
    case rMacroBefore:
        current_->MacroBefore = text;
        break;
    case rMacroAfter:
        current_->MacroAfter = text;
        break;
    default:
        break;
    }
}

void TFormXLQuery::EditChange(int row, const QString& text)
{
    // Any text other than the "yes" caption counts as false.
    if (current_ && row == rDisabled)
        current_->Disabled = text == XLYesNo(true);
}

bool TFormXLQuery::EditSelectNext(int row)
{
    if (!current_ || row != rDisabled)
        return false;
    current_->Disabled = !current_->Disabled;
    return true;
}

void TFormXLQuery::EditButtonPress(int row)
{
    if (row == rSql && current_)
        EditSql();
}

void TFormXLQuery::EditSql()
{
    EditSqlScript(current_->Lines, object_, this);
    // The grid is refreshed whether or not the script was saved, since the SQL cell depends on the
    // script being empty.
    Grid()->Model().Refresh();
}
