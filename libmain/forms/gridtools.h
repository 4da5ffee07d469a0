#pragma once

#include "libmain/forms/gridcustomdataset.h"

#include <functional>

class QMenu;
class QMenuBar;
class TLwDBGrid;

// The standard list window: the framework's data grid in the grid panel and
// a menu bar above it ("Файл", "Поиск", "Выделение", "Окна", "Печать",
// "Настройка") whose states follow the list. F3 repeats the last search,
// Alt+F3 opens the find dialog. Export items are hidden while the program
// forbids exporting grids. Component names: Grid, MenuBar, the menus nFile,
// nFind1, nSelect, NMNWindows, nPrints, nSetup and their items.
class TGridTools : public TGridCustomDataSet {
    Q_OBJECT

public:
    explicit TGridTools(QWidget* parent = nullptr);
    ~TGridTools() override;

    TLwDBGrid* Grid() const { return grid_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    // A menu-bar item or sub-item by name.
    QAction* MenuItem(const QString& name) const;
    QAction* MenuSumButton() const { return menuSumButton_; }

    // ";"-joined field names of the visible columns wider than 0, in order.
    QString GetVisibleFieldNames() const;

    void UpdateMenus() override;
    void SetCursorMode(bool on) override;
    void SetAutoWidth(bool on) override;
    void CollectOperations() override;
    void ApplyRights() override;
    void ActionStateChanging(QAction* action, bool& enabled) override;
    void PrepareOpen() override;
    void ShowSetup() override;

    void FindFirst();
    void FindNext();

protected:
    // A descendant shows another grid of the family: makeGrid makes it in
    // the grid panel.
    TGridTools(QWidget* parent, const std::function<TLwDBGrid*(QWidget* panel)>& makeGrid);
    void GridKeyDown(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMenu* AddMenu(const char* name, int tag, const QString& caption);
    QAction* AddItem(QMenu* menu, const char* name, int tag, const QString& caption, int image = -1);
    void AutoSizeClick();
    void PrintsOpened();
    void HideExportItems(const QList<QAction*>& actions, bool canExport);
    void CollectMenuOperations(const QList<QAction*>& actions, TActionSet& operations) const;
    QList<QAction*> MenuBarActions() const;

    TLwDBGrid* grid_;
    QMenuBar* menuBar_;
    QAction* menuSumButton_ = nullptr;
};

// Whether lists can be copied into a spreadsheet workbook.
bool IsExcelAvailable();
// Program-wide switches the programs set while they start: tips with the
// whole text of a cell, and the grids' own check-mark marking.
bool GridCellTips();
void SetGridCellTips(bool on);
bool GridOwnMarking();
void SetGridOwnMarking(bool on);
