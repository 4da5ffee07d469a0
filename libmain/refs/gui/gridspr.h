#pragma once

#include "libmain/forms/gridtools.h"

#include <QFont>
#include <QVariant>

#include <memory>

class QAction;
class QLineEdit;
class QToolButton;
class TCustomRef;
class TFltBoolean;
class TFltField;
class TFltString;
class TLwDBGrid;
class TRefGroupTree;
class QSplitter;

// The list window of a numbered reference book: the SELECT comes from the
// book's column roles, the filter gets the standard fields (group path,
// shifr, name, deletion mark, "Свернутый"), a grouped book is walked level
// by level (Enter or a double click on a group row, Ctrl+PgDn, Ctrl+PgUp),
// marked-deleted rows are drawn in italics and groups in bold, and the
// book's card is opened for the list operations. It is the standard list
// window with its menu bar: the usage items go into "Выделение", the base
// group and the tree into "Настройка". It is also the choice window of the
// book's Select. The plain class keeps its settings per book (the book's
// number is its sub-type); the book's cards hold the document lock.
class TGridSpr : public TGridTools {
    Q_OBJECT
    Q_PROPERTY(bool Full READ GetFull WRITE SetFull)

public:
    explicit TGridSpr(QWidget* parent = nullptr);
    ~TGridSpr() override;

    // Throws Exception "Справочник не определен" without a book.
    TCustomRef* GetRef() const;
    TCustomRef* Book() const { return book_; }
    virtual void SetRef(TCustomRef* book);

    // Deleted rows are listed too (the deletion-mark field is off).
    bool GetFull() const;
    void SetFull(bool value);

    TLwDBGrid* Grid() const { return grid_; }
    QWidget* PGridTop() const { return pGridTop_; }
    QToolButton* BtnZoomIn() const { return btnZoomIn_; }
    QToolButton* BtnZoomOut() const { return btnZoomOut_; }
    QLineEdit* EGrpCaption() const { return eGrpCaption_; }
    QAction* NSavPath() const { return nSavPath_; }
    QAction* NRefShowTree() const { return nRefShowTree_; }
    // The group tree beside the grid and its panel; nullptr while hidden.
    TRefGroupTree* GroupTree() const { return groupTree_; }
    QWidget* TreePanel() const { return treePanel_; }

    // The list keeps the user's sort order and runs the inherited query
    // preparation first.
    bool UseStandardOrder = false;

    // The group level shown: the path of the group whose rows are listed.
    QString GroupPath() const;
    virtual void SetGroupPath(const QString& path);
    QVariant GroupCode;
    QString ParentGroupPath;
    QString GroupShifr;
    QString GroupCaption;
    // The default search column of the list.
    QString FindFieldName;

    virtual void ApplyBookRights();
    virtual QString GetSelectSql();
    virtual QString GetFromSql();
    virtual QString GetWhereSql();
    // Joins of descendants, after the FROM line.
    virtual void DoSelectGroup(QStringList& sql) { Q_UNUSED(sql); }
    virtual QString GetGroupBySql() { return QString(); }
    // The ORDER BY list of the statement: order (the user's choice, else the
    // default), else the list's first sort choice; then the book's code
    // where the order does not name it.
    QString SteadyOrder(QString order);
    virtual void SetupKeyField();
    virtual void SetupFindField();
    virtual void CheckEmptyFilter();
    virtual TTableRec* GetListRecord();
    // Rows of the open list.
    virtual bool IsDeletedRow(int row) const;
    virtual bool IsGroupRow(int row) const;
    bool IsGroupRecord() const;
    // The row's group found by its path; false keeps the outputs.
    virtual bool ReadGroup(const QString& path, QVariant& code, QString& name, QString& shifr, QString& parentPath);
    // An alternative condition OR-ed with the list's own.
    virtual QString GetExtraWhere() { return QString(); }
    virtual void EnterGroup();
    virtual TFltField* CreateFilterField(const QString& column);
    virtual bool ShifrFilterAsText() const { return false; }
    void AddBookColumn(QStringList& columns, const QString& column, int width, bool plain, const QString& title);
    virtual void ShowGroupTree();
    virtual void HideGroupTree();
    // The tree's panel beside the list, not yet filled (when the book has
    // a tree and it is not there yet).
    void PlaceGroupTree();
    // The tree builds itself again, keeping the current group selected.
    void RebuildTree();
    // Rows are dragged to the tree (the book grants full access and the
    // tree is shown).
    virtual bool CanDragRows() const;
    // A press that may start dragging rows: the left button without
    // modifier keys on a data row of a list with rows.
    bool ShouldStartDrag(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint& viewportPos) const;
    virtual QFont GetRowFontStyle(int row, const QFont& base) const;
    virtual void UpdateZoomButtons();
    virtual void ZoomIn();
    virtual void ZoomOut();
    void SavePath();

    // Usage of the rows in the tables that LwDepend lists: the items are
    // offered when the book has a deletion mark, the user may purge, the
    // list offers deletion and LwDepend lists the book's table.
    QAction* NMarkUnused() const { return nMarkUnused_; }
    QAction* NUsage() const { return nUsage_; }
    QAction* NUsageOne() const { return nUsageOne_; }
    QAction* NUsageAll() const { return nUsageAll_; }
    QAction* NPurge() const { return nPurge_; }
    QAction* NReplace() const { return nReplace_; }
    virtual void SetupUsageItems();
    // Marks the rows that nothing uses (a failing dependency marks none).
    void MarkUnused();
    // Where the current row is used; "Использование записи не найдено"
    // when nowhere.
    void ShowRowUsage(bool onlyFirst);
    // Removes the marked rows (the current one when none is marked) for
    // good, after the question; stops at the first row still used.
    void PurgeRows();
    // Replaces the current row by another in every dependent table.
    void ReplaceRow();

    // The standard filter fields (nullptr when the book lacks the column).
    TFltString* PathField() const { return fltPath_; }
    TFltField* ShifrField() const { return fltShifr_; }
    TFltString* NameField() const { return fltName_; }
    TFltBoolean* DelField() const { return fltDel_; }
    TFltBoolean* ZoomedField() const { return fltZoomed_; }

    int Execute() override;
    void PrepareQuery() override;
    void GetOrderItems(QStringList& items) override;
    void FillOrderFromColumns(QStringList& items) override;
    void BeforeOperation(int& code, QVariant& key) override;
    void InitCardForm(int code, QDialog* card) override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void UpdateMenus() override;
    void UpdateCaption() override;
    TCardClass GetCardClass(int code) const override;
    void AfterCard(bool result, int code) override;
    bool DoAction(int code) override;
    // After the filter dialog: "Свернутый" becomes the book's zoom setting,
    // and the tree is built again when the deletion mark changed.
    bool AskFilter() override;

protected:
    void FormShow() override;
    void DataSetOpened() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void GridDblClick() override;

private:
    QVariant RowValue(int row, const QString& role) const;
    QVariant CurrentRowValue(const QString& role) const;
    // Remembers the row to stand on, switches the level and reads again.
    void GoToGroup(const QString& path, const QVariant& key);
    void StartRowDrag();
    void CreateUsageItems();
    void UpdateUsageItems();

    TCustomRef* book_ = nullptr;
    std::unique_ptr<TTableRec> ownRec_;
    TLwDBGrid* grid_;
    QWidget* pGridTop_;
    QToolButton* btnZoomIn_;
    QToolButton* btnZoomOut_;
    QLineEdit* eGrpCaption_;
    QAction* nSavPath_;
    QAction* nRefShowTree_;
    QAction* nUsageSeparator_ = nullptr;
    QAction* nMarkUnused_ = nullptr;
    QAction* nUsage_ = nullptr;
    QAction* nUsageOne_ = nullptr;
    QAction* nUsageAll_ = nullptr;
    QAction* nPurge_ = nullptr;
    QAction* nReplace_ = nullptr;
    QSplitter* splitter_;
    QWidget* treePanel_ = nullptr;
    TRefGroupTree* groupTree_ = nullptr;
    QPoint dragStart_;
    bool dragArmed_ = false;
    TFltString* fltPath_ = nullptr;
    TFltField* fltShifr_ = nullptr;
    TFltString* fltName_ = nullptr;
    TFltBoolean* fltDel_ = nullptr;
    TFltBoolean* fltZoomed_ = nullptr;
};

// The column line "<title>;<field>;<width>" (";v" added unless plain) of the
// book's column, the field qualified by the book's alias where the book
// qualifies it so; width 0 takes a text column's size (10 otherwise), at
// most 30. Empty when the book's record has no such column.
QString BookColumnDef(const TCustomRef& book, const QString& column, int width, bool plain, const QString& title);
