#pragma once

#include "libmain/forms/formdataset.h"
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/records/tablerec.h"

#include <QPointer>

#include <memory>

class TPrnGridStruct;

class ILwDBGrid;
class QBoxLayout;
class QMenu;
class TGridToolBarStyle;
class TToolItemGroup;
class QToolBar;
class TGridTemplate;
class TGridToExcel;
class TLwQuery;

// The list window with a grid: a tool bar of the standard operations, a
// pop-up menu of column, copy and sum commands, keys and double clicks that
// become operation codes, the grid's columns kept in a column template with
// the user's stored layout, and deletion of the marked rows in the
// database. It holds no grid itself: a descendant puts one into PanelGrid
// and hands it to AttachGrid; every grid command does nothing until then.
class TGridCustomDataSet : public TFormDataSet {
    Q_OBJECT

public:
    explicit TGridCustomDataSet(QWidget* parent = nullptr);
    ~TGridCustomDataSet() override;

    QWidget* PanelGrid() const { return panelGrid_; }
    QToolBar* ButtonBar() const { return buttonBar_; }
    QMenu* PopupMenu() const { return popupMenu_; }
    TGridTemplate* GridTemplate() const { return gridTemplate_; }
    QAction* Button(const QString& name) const;

    // The grid's interface; nullptr without a grid.
    virtual ILwDBGrid* GetGrid() const;
    QWidget* GetGridControl() const { return gridControl_; }

    // Keys, double clicks and buttons.
    virtual int KeyToAction(int key, Qt::KeyboardModifiers shift) const;
    virtual int GetDblClickAction() const;
    // Runs the operation (a missing change right falls back to view) and
    // reads the list again when it succeeded.
    void RunAction(int code, bool forced);
    virtual bool DoAction(int code);
    virtual void BeforeAction() {}
    virtual bool CommitActiveControl();
    bool SelectOnDblClick() const { return selectOnDblClick_; }

    // Columns.
    virtual QString GetTemplateName() const;
    virtual void SetTemplateName(const QString& name);
    virtual void SetDefaultColumns(const QStringList& lines);
    virtual void RebuildColumns();
    virtual void RebuildColumnsOnce();
    void SetRebuildColumns(bool on);
    bool RebuildPending() const { return rebuildPending_; }
    void LoadLayout();
    void SaveLayout();
    bool StoreLayout = true;
    bool LayoutLoaded() const { return layoutLoaded_; }
    void HideColumn();
    void ShowAllColumns();
    virtual void AutoWidthColumns();
    virtual bool NeedAutoWidth() const;
    bool GetAutoWidth() const;
    virtual void SetAutoWidth(bool on);
    void SetMaxColumnWidth(int value);
    int GetMaxColumnWidth() const;
    bool AutoWidthWanted = false;
    // How much wider the list would have to be to show its columns beside
    // each other with its row header and scroll bar (0 when it shows them).
    int WidthShortOfColumns() const;

    // Whole-row cursor, kept per window in the user's settings.
    virtual void SetCursorMode(bool on);
    bool GetCursorMode() const;
    void SaveCursorMode();
    bool ReadCursorMode() const;

    // Names of what is kept per window.
    QString GetIniSection() const override;
    QString GetGridSection() const;
    QString GetPrintSection() const;
    QString PrintCaption;
    QString GetPrintCaption() const;

    // Deletes the marked rows of the list from the database table with one
    // statement, after the user's consent; false when nothing is marked, the
    // user declines or the statement fails. The list is not read again.
    virtual bool DeleteMarked(TLwQuery* query);
    // The sum of the current column over the marked (or all) rows onto the
    // clipboard and into a message.
    void SumColumn();
    void CopyCellText();
    bool CopyToClipboard();
    bool SaveAsText();
    // The list (only the marked rows with selectedOnly) as a workbook that
    // the desktop's spreadsheet program shows; false when there is nothing
    // to show or the workbook could not be written (the error is shown).
    bool CopyToExcel(bool selectedOnly);
    // The exporter of CopyToExcel; a window that writes its own cells
    // returns a derived one.
    virtual std::unique_ptr<TGridToExcel> CreateGridToExcel();
    // The print settings of the list: the window's own section when it
    // exists, else the program's defaults; read on first use and again
    // after the column template changed.
    virtual TGridPrintParms GetGridPrintParms() const;
    TGridPrintParms& PrintParms();
    virtual void LoadPrintParms();
    // "Печать таблицы" and "Печать выделенного фрагмента" (the current row
    // is marked when none is): the grid printed with the window's settings.
    bool PrintTable(bool selectedOnly);
    // "Параметры печати ...": the dialog over the window's settings, saved
    // to its section on OK; its "Печать" prints the table or the marked rows.
    bool EditPrintParms();
    // The print structure over the grid with a copy of the window's
    // settings and the print caption; nullptr when there is nothing to
    // print.
    virtual std::unique_ptr<TPrnGridStruct> CreatePrintStruct();
    // "Суммы выделенного": the sums of the numeric columns shown, over the
    // marked rows (all rows when fewer than two are marked), in a window.
    void ShowTotals();

    // Hooks of the commands that other windows complete.
    // Asks the filter (AskFilter); the caller locates the row again.
    virtual bool FilterAction() { return AskFilter(); }
    // Pages 1 (columns) and 2 (sort order) run their dialog on this window;
    // true when the user applied it.
    bool ShowSettings(int page) override;
    // The window offers the filter operation and its filter has fields.
    bool HasFilterPage() const;
    // first: the find dialog on the grid, with the character typed into it;
    // else the last text again without the dialog (the dialog when there is
    // none). A hit with the select button shown selects the row.
    virtual void Find(bool first, const QString& character);

    // The tool bar's style: the common one until the window saves its own.
    TGridToolBarStyle* ToolBarStyle() const { return toolBarStyle_; }
    // Docks, shows or hides the tool bar as its style says; a hidden bar's
    // items go to the top of the pop-up menu.
    Q_INVOKABLE void ApplyToolBarStyle();
    // 0 floating, 1 top, 2 bottom, 3 left, 4 right.
    void DockToolBar(int side);
    int ToolBarSide() const { return toolBarSide_; }
    // The bar as it stands becomes the window's own style.
    void SaveToolBarStyle();
    // The group of tool-bar items moved into the pop-up menu, or nullptr.
    TToolItemGroup* ActionGroup() const;
    void SetSubType(const QString& subType) override;

    void UpdateMenus() override;
    void ShowSetup() override;
    bool RunCard(int code, QDialog* card) override;

protected:
    // Binds the grid: its data source, template, keys and double clicks.
    void AttachGrid(QWidget* grid);
    virtual void DataSetOpened();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    virtual void GridKeyDown(QKeyEvent* event);
    virtual void GridDblClick();

private:
    QAction* AddButton(const char* name, int tag, const QString& caption, const QString& hint, int image);
    QAction* AddMenuItem(const char* name, int tag, const QString& caption, int image = -1);
    bool DataSetEditing() const;
    // A free window, or the card the list is a page of, opens wide enough to
    // show its columns (and the panel above them), as far as the screen allows;
    // a free window its code gives no size opens at the lists' own first.
    void FitToColumns();

    void SetItemsDisplay(Qt::ToolButtonStyle mode, bool flat);

    QBoxLayout* layout_;
    QWidget* panelGrid_;
    QToolBar* buttonBar_;
    TGridToolBarStyle* toolBarStyle_;
    QPointer<TToolItemGroup> actionGroup_;
    int toolBarSide_ = 2;
    QMenu* popupMenu_;
    TGridTemplate* gridTemplate_;
    QPointer<QWidget> gridControl_;
    QString templateName_;
    bool rebuildPending_ = false;
    bool fitted_ = false;
    bool layoutLoaded_ = false;
    bool selectOnDblClick_ = false;
    bool inDblClick_ = false;
    TGridPrintParms printParms_;
    bool printParmsLoaded_ = false;
};
