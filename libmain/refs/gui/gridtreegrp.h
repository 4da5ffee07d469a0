#pragma once

#include "libmain/refs/gui/refgrouptree.h"

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class TLwQuery;

// The group tree of a reference-book list: one node per group row, each
// hung under the node whose Id is its ParentId (under the root when there
// is none). A click switches the list to the node's group; rows dragged
// from the list onto a node move into that group.
//
// The nodes keep their Id (the group's code), ParentId, the Expand flag
// (only the root sets it), Deleted (the group row is marked deleted) and,
// in the path form, the group's full Path.
class TGridTreeGrp : public TRefGroupTree {
    Q_OBJECT

public:
    explicit TGridTreeGrp(QWidget* owner = nullptr);
    ~TGridTreeGrp() override;

    QTreeWidget* Grid() const { return grid_; }
    TLwQuery* QSelect() const { return qSelect_.get(); }

    // Stores the book, binds the query to its database, takes its caption
    // and resolves the column names of the roles.
    void SetBook(TCustomRef* book) override;
    // The pending selection of the next build; a built tree selects the
    // group's node at once.
    void SetSelectedGroup(const QVariant& code) override;
    void Rebuild() override;

    // The tree is built while active; inactive it holds no nodes.
    bool GetActive() const { return active_; }
    void SetActive(bool on);

    QTreeWidgetItem* SelectedNode() const;
    // The selected node's Id; the book's empty code without one.
    QVariant GetSelectedId() const;
    // The first node (in creation order) whose Id equals the value, same
    // type required; nullptr when none.
    QTreeWidgetItem* FindNodeById(const QVariant& id) const;
    QString DelColumnOrZero() const;
    QString WhereText();
    QString OrderByText();

    // The node fields.
    static QVariant NodeId(const QTreeWidgetItem* node);
    static QVariant NodeParentId(const QTreeWidgetItem* node);
    static bool NodeDeleted(const QTreeWidgetItem* node);
    static QString NodePath(const QTreeWidgetItem* node);
    static void SetNodeId(QTreeWidgetItem* node, const QVariant& id);
    static void SetNodeParentId(QTreeWidgetItem* node, const QVariant& id);
    static void SetNodeDeleted(QTreeWidgetItem* node, bool deleted);
    static void SetNodePath(QTreeWidgetItem* node, const QString& path);

    virtual QString GetGroupCondition();
    virtual QString GetOrderFields();
    virtual void PrepareSelect();
    virtual void BuildNodes();
    virtual void OpenSelect();
    virtual QString GetRootCaption() const;
    virtual QTreeWidgetItem* AddRootNode();
    // The caption of QSelect's current row.
    virtual QString GetNodeCaption() const;
    virtual QTreeWidgetItem* AddGroupNode(QTreeWidgetItem* parent);
    virtual void NodeClicked();
    virtual bool IsListGrid(const QObject* control) const;
    // Moves the list's current row into the target's group; throws
    // Exception with the reason of a refusal ("Нет выбранной группы").
    virtual bool MoveToGroup(QTreeWidgetItem* target);
    // What a drop of the list's rows on the node does; refusals are shown.
    void DropOnNode(QTreeWidgetItem* node);

protected:
    // Resolved column names of the roles (empty when the book lacks one).
    QString codeColumn, shifrColumn, pathColumn, delColumn, nameColumn, flgGrpColumn;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ArrangeNodes();
    // True when the drag carries the current row of the owner list.
    bool AcceptsDrag(const QObject* source, const class QMimeData* mime) const;

    QTreeWidget* grid_;
    std::unique_ptr<TLwQuery> qSelect_;
    QList<QTreeWidgetItem*> created_;
    bool active_ = false;
};

// The tree of a path-grouped book: a group's parent is found from the paths
// on the server, only groups below the book's root path are shown, in the
// list's sort order and under its deletion filter, and moving a row or a
// whole group rewrites the paths.
class TGridTreePath : public TGridTreeGrp {
    Q_OBJECT

public:
    using TGridTreeGrp::TGridTreeGrp;

    QString GetGroupCondition() override;
    QString GetOrderFields() override;
    void PrepareSelect() override;
    QTreeWidgetItem* AddRootNode() override;
    QTreeWidgetItem* AddGroupNode(QTreeWidgetItem* parent) override;
    void NodeClicked() override;
    // Refusals: "Уже в группе", "Та же группа", "Нельзя переместить группу в
    // себя!", "Нельзя переместить группу в свою подгруппу!", "Есть подгруппа
    // с шифром: S!", and, when another user changed the row or the target
    // group since the list read them, "Запись изменена другим пользователем.
    // Обновите список." or "Группа изменена другим пользователем. Обновите
    // список.". A group takes every path below it along, in one transaction
    // that holds the row and the target.
    bool MoveToGroup(QTreeWidgetItem* target) override;
};
