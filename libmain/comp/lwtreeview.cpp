/*
 * Fills and empties a tree on demand and keeps a list of marked nodes beside Qt's own selection.
 * Marks go through MarkNode, which changes the list and the node's colours together. The list
 * holds bare pointers, so a node takes itself out of it when it is destroyed.
 */
#include "libmain/comp/lwtreeview.h"

TLwTreeNode::~TLwTreeNode()
{
    // The tree forgets a node that goes; while the tree itself is being
    // destroyed it is no tree view of ours any more.
    if (TLwTreeView* tree = Tree())
        tree->multiSelected_.removeAll(this);
}

TLwTreeView* TLwTreeNode::Tree() const
{
    return qobject_cast<TLwTreeView*>(treeWidget());
}

bool TLwTreeNode::GetMultiSelect() const
{
    const TLwTreeView* tree = Tree();
    return tree && tree->MultiSelect();
}

bool TLwTreeNode::IsMultiSelected() const
{
    const TLwTreeView* tree = Tree();
    return tree && tree->multiSelected_.contains(const_cast<TLwTreeNode*>(this));
}

void TLwTreeNode::SetMultiSelected(bool on)
{
    TLwTreeView* tree = Tree();
    // Only marking asks GetMultiSelect, so a node whose override now refuses can still be
    // unmarked.
    if (!tree || !tree->MultiSelect() || (on && !GetMultiSelect()) || on == IsMultiSelected())
        return;
    tree->MarkNode(this, on);
}

TLwTreeView::TLwTreeView(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("TreeView"));
    setHeaderHidden(true);
}

void TLwTreeView::SetActive(bool on)
{
    if (on == active_)
        return;
    // active_ changes after the build or clearing, so OnBuild still sees Active() as false and
    // OnChangeActive sees the new state.
    setUpdatesEnabled(false);
    if (on) {
        if (OnBuild)
            OnBuild(*this);
    } else {
        // The marks go first, so the list holds no pointers to deleted nodes.
        multiSelected_.clear();
        clear();
    }
    setUpdatesEnabled(true);
    active_ = on;
    if (OnChangeActive)
        OnChangeActive(*this);
}

void TLwTreeView::SetMultiSelect(bool on)
{
    // MarkNode is called directly below because SetMultiSelected refuses once the mode is off.
    multiSelect_ = on;
    if (!on)
        while (!multiSelected_.isEmpty())
            MarkNode(multiSelected_.last(), false);
}

void TLwTreeView::MarkNode(TLwTreeNode* node, bool on)
{
    if (on)
        multiSelected_.append(node);
    else
        multiSelected_.removeAll(node);
    // An empty QVariant removes the node's own colour and lets the view draw its usual one.
    for (int column = 0; column < columnCount(); ++column) {
        node->setData(column, Qt::BackgroundRole, on ? palette().brush(QPalette::Highlight) : QVariant());
        node->setData(column, Qt::ForegroundRole, on ? palette().brush(QPalette::HighlightedText) : QVariant());
    }
}

TLwTreeNode* TLwTreeView::AddNode(TLwTreeNode* parent, const QString& text)
{
    auto* node = parent ? new TLwTreeNode(parent, QStringList{text}) : new TLwTreeNode(this, QStringList{text});
    return node;
}

int TLwTreeView::GetSelectedCount() const
{
    return static_cast<int>(selectedItems().size());
}

TLwTreeNode* TLwTreeView::GetSelected(int index) const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return index >= 0 && index < items.size() ? dynamic_cast<TLwTreeNode*>(items[index]) : nullptr;
}
