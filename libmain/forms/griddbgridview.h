#pragma once

#include "libmain/forms/gridtools.h"

class QPushButton;
class TLwDBGridView;

// Program-wide options of the grid-view list windows, set by the programs
// while they start (cell tips are GridCellTips of the standard window).
struct TGridViewOptions {
    bool Numerated = false;   // row numbers in the indicator
    bool ActionsMenu = false; // the "Действия" menu with the tool-bar commands
    bool ButtonPanel = false; // "Выбрать" and "Закрыть" on a panel below the grid
    bool SaveReport = true;   // "Сохранить отчет ..."
    bool FileMenu = true;     // the "Файл" menu
    bool Print = true;        // print items of the menus
};
TGridViewOptions& GridViewOptions();

// The list window over the grid view (TLwDBGridView): the standard list
// window's menu bar, keys and menu rules with the grid view in place of the
// data grid, and what the grid view adds: rows are selected with the
// indicator's check boxes or Ctrl+click, typing opens the find dialog, an
// optional "Действия" menu offers the tool bar's commands, an optional
// button panel takes the select and close buttons off the tool bar (a
// docked window hides it), and print items follow the window's rights and
// the program's print option as export items follow the export permission.
// Component names: those of TGridTools, nActions, nSelAll, PanelBtn,
// BtnSelectPan, BtnExitPan.
class TGridDBGridView : public TGridTools {
    Q_OBJECT

public:
    explicit TGridDBGridView(QWidget* parent = nullptr);
    ~TGridDBGridView() override;

    TLwDBGridView* Grid() const;
    QWidget* PanelBtn() const { return panelBtn_; }
    QPushButton* BtnSelectPan() const { return btnSelectPan_; }
    QPushButton* BtnExitPan() const { return btnExitPan_; }

    virtual bool UseButtonPanel() const { return GridViewOptions().ButtonPanel; }

    void Dock(QWidget* parent) override;
    void SetOperations(const TActionSet& operations) override;
    void ApplyRights() override;
    void ShowSetup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ActionsOpened();
    void EnablePrintExport(const QList<QAction*>& actions, const TActionSet& allowed);
    void UpdatePanelButtons();
    void HideEmptyButtonBar();

    QWidget* panelBtn_ = nullptr;
    QPushButton* btnSelectPan_ = nullptr;
    QPushButton* btnExitPan_ = nullptr;
};
