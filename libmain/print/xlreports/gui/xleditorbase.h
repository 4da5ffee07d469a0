#pragma once

#include "libmain/comp/lwtreeview.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QSplitter;
class QToolBar;
class TCustomXLLstForm;
class TXLTreeData;
class TXLTreeItem;

// A node of a definition's tree: the key of the item it shows (0 for the
// root) and the key of the item's master (0 when none).
class TXLTreeNode : public TLwTreeNode {
public:
    using TLwTreeNode::TLwTreeNode;
    int Key = 0;
    int ParentKey = 0;
};

// The tree of a definition page: nodes are moved inside it by drag and drop,
// which the page decides (OnDragOver) and performs (OnDragDrop, Ctrl held or
// not); the view itself moves nothing.
class TXLTreeView : public TLwTreeView {
    Q_OBJECT
public:
    explicit TXLTreeView(QWidget* parent = nullptr);
    std::function<bool(TXLTreeNode* source, TXLTreeNode* target)> OnDragOver;
    std::function<void(TXLTreeNode* source, TXLTreeNode* target, bool ctrl)> OnDragDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TXLTreeNode* Dragged() const;
};

// How a value cell is edited: typed, chosen from a drop-down list, or
// through a button beside the text.
enum class TXLEditStyle { Simple, PickList, Ellipsis };

// The two columns of the property grid: captions and values, both asked of
// the page form.
class TXLPropModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TXLPropModel(TCustomXLLstForm& form);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The rows anew (their number and texts).
    void Reset();
    // The texts anew, the rows kept.
    void Refresh();

private:
    TCustomXLLstForm& form_;
};

// The property grid: column 0 the captions, column 1 the values. A value is
// edited as its page form says (typed, a drop-down, a button); a double
// click on a drop-down cell asks the form for the next value.
class TXLPropGrid : public QTableView {
    Q_OBJECT
public:
    explicit TXLPropGrid(TCustomXLLstForm& form, QWidget* parent = nullptr);
    TXLPropModel& Model() const { return *model_; }
    // Opens the editor of the row's value cell, as F2 does.
    void EditRow(int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TCustomXLLstForm& form_;
    TXLPropModel* model_;
};

// The common shape of the pages of the report definition card: the items'
// tree on the left, the selected item's property grid on the right, the
// commands in a bar at the bottom and in the tree's popup menu. The grid
// and the commands edit only while the host card edits (SetEditable).
class TCustomXLLstForm : public QWidget {
    Q_OBJECT
public:
    explicit TCustomXLLstForm(QWidget* parent = nullptr);
    ~TCustomXLLstForm() override;

    TXLTreeView* eTree() const { return tree_; }
    TXLPropGrid* Grid() const { return grid_; }
    QToolBar* ButtonBar() const { return bar_; }
    QMenu* eMenu() const { return menu_; }

    bool Editable() const { return editable_; }
    void SetEditable(bool on);
    // The number of property rows of the selected item.
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count);
    TXLTreeNode* Selected() const;
    // The key selected after the next rebuild.
    int SelectKey = 0;

    // The grid's questions, answered by the page form. Rows are those of the
    // value column; an exception from SetEditText is shown and the value
    // stays as it was.
    virtual QString GetCellText(int column, int row) const;
    virtual TXLEditStyle GetEditStyle(int row) const;
    virtual void SetEditText(int row, const QString& text);
    virtual QStringList GetEditList(int row) const;
    // No typing into the value (drop-downs and buttons still work).
    virtual bool GetCellReadOnly(int row) const;
    virtual bool EditAcceptKey(int row, QChar key) const;
    virtual void EditButtonPress(int row);
    virtual bool GetEditCanModify(int row) const;
    // A value chosen from the drop-down.
    virtual void EditChange(int row, const QString& text);
    // A double click on a drop-down cell: the next value; false when the row
    // has none.
    virtual bool EditSelectNext(int row);
    virtual QString GetEditMask(int row) const;

    virtual void NodeChanged(TXLTreeNode* node);
    // Enables the page's delete command when there is a node, then shows
    // the popup menu.
    virtual void TreeContextMenu(TXLTreeNode* node, const QPoint& pos);
    // The page's commands behind Insert and Delete of the tree.
    virtual void BtnNewClick() {}
    virtual void BtnDelClick() {}
    void PopupMenuAt(const QPoint& pos);
    // The node of the key; default for 0 or when none has it.
    TXLTreeNode* FindNodeByKey(int key, TXLTreeNode* def) const;
    virtual void SelectCurrentNode();
    // The tree emptied and built anew, SelectKey selected.
    void RebuildTree();
    // The page form's own drop: may the source go onto the target (the
    // common rules already checked), and the move itself.
    virtual bool CanDrop(TXLTreeNode* source, TXLTreeNode* target) const;
    virtual void DropNode(TXLTreeNode* source, TXLTreeNode* target, bool ctrl);

    // The settings section: the class name without its leading "T".
    QString SettingsSection() const;

protected:
    // Fills the tree (the build event).
    virtual void BuildTree() = 0;
    // A command in the bar and the popup menu; enabled while editable.
    QAction* AddCommand(const char* name, const QString& caption);
    // Every node with an item in display order gets the next Ord from 0.
    void Renumber(TXLTreeData& data);
    // A new node under parent (the tree's top level for nullptr).
    TXLTreeNode* AddNode(TXLTreeNode* parent, const QString& text, int key, int parentKey);
    // Asks the Yes/No question of a delete, Yes preselected.
    static bool AskDelete(const QString& question, const QString& name, const QString& title);
    // The item of the selected leaf removed from data after the question
    // (question, the name in quotes, "?"; titled title); beforeRemove runs
    // first. The parent's node is selected after the rebuild. False when
    // nothing was removed.
    bool DeleteLeaf(TXLTreeData& data, TXLTreeItem* item, const QString& question, const QString& name,
                    const QString& title, const std::function<void()>& beforeRemove = nullptr);
    // The command TreeContextMenu enables.
    QAction* DeleteCommand = nullptr;
    void showEvent(QShowEvent* event) override;
    // Insert and Delete of the tree.
    virtual void TreeKey(int key);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCommands();

    TXLTreeView* tree_;
    TXLPropGrid* grid_;
    QToolBar* bar_;
    QMenu* menu_;
    QSplitter* splitter_;
    QWidget* pProp_;
    int rowCount_ = 0;
    bool editable_ = false;
    bool shown_ = false;
    bool changing_ = false;
};

// "Нет" or "Да".
QString XLYesNo(bool on);
// Whether the text is a word character the names of fields and parameters
// may hold: Latin and Cyrillic letters, Ё and ё, digits and "_".
bool IsXLWordChar(QChar c);
