#pragma once

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <functional>

class TLwTreeView;

// A node of the framework's tree view, with its own multi-selection mark.
class TLwTreeNode : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    ~TLwTreeNode() override;

    TLwTreeView* Tree() const;
    // Whether the node may be multi-selected: the tree's MultiSelect.
    virtual bool GetMultiSelect() const;
    bool IsMultiSelected() const;
    // Marks or unmarks the node, only while the tree's MultiSelect is on
    // (and, to mark it, GetMultiSelect answers true).
    void SetMultiSelected(bool on);
};

// A tree view filled on demand: switching Active on runs OnBuild, off
// clears the nodes; each switch raises OnChangeActive. Besides the view's
// own selection it keeps a multi-selection of nodes (MultiSelect), shown
// highlighted. With CanDblClickExpand off a double click does not expand or
// collapse a node (the expand sign still does).
class TLwTreeView : public QTreeWidget {
    Q_OBJECT

public:
    explicit TLwTreeView(QWidget* parent = nullptr);

    bool Active() const { return active_; }
    void SetActive(bool on);
    std::function<void(TLwTreeView& tree)> OnBuild;
    std::function<void(TLwTreeView& tree)> OnChangeActive;

    bool MultiSelect() const { return multiSelect_; }
    // Switching it off empties the multi-selection.
    void SetMultiSelect(bool on);
    bool CanDblClickExpand() const { return expandsOnDoubleClick(); }
    void SetCanDblClickExpand(bool on) { setExpandsOnDoubleClick(on); }

    // A new node of the tree (a top-level one without parent).
    TLwTreeNode* AddNode(TLwTreeNode* parent, const QString& text);

    // The nodes selected in the view, in the view's order, and one of them.
    int GetSelectedCount() const;
    TLwTreeNode* GetSelected(int index) const;
    // The multi-selected nodes in the order they were marked.
    int GetMultiSelectedCount() const { return static_cast<int>(multiSelected_.size()); }
    TLwTreeNode* GetMultiSelected(int index) const { return multiSelected_.value(index); }

private:
    friend class TLwTreeNode;
    void MarkNode(TLwTreeNode* node, bool on);

    QList<TLwTreeNode*> multiSelected_;
    bool active_ = false;
    bool multiSelect_ = false;
};
