#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <vector>

class QAction;
class QStandardItemModel;
class QTableView;
class QToolBar;

// "Управление окнами": the shown windows of one group (the group of the form
// it was opened from) with their numbers in the window list, and buttons that
// minimise, restore, maximise or close the marked windows or go to one.
// Child widgets carry the component names (Grid, ToolBar; the actions
// BtnMinimize, BtnNormal, BtnMaximize, BtnFree, BtnSelect, BtnClose).
class TGridWindows : public QDialog {
    Q_OBJECT
public:
    // The columns of the table.
    enum { colSid, colCaption };

    explicit TGridWindows(QWidget* parent = nullptr);

    // The form whose group is listed; without one the active window when the
    // list is first shown, else the main window. Its root stands for it.
    void SetStartForm(QWidget* form);
    QWidget* RootForm() const { return root_; }

    // Runs the window modally; on OK the chosen window comes to the front (a
    // minimised one is restored). Answers the modal result.
    int Execute();

    // Empties the table and fills it again: a row per shown window of the
    // group (Sid = its index in the window list), newest first, and a row
    // with Sid -1 for the root when the root is not registered.
    void RefreshTable();
    // The windows of the marked rows, or of the current row when none is
    // marked, in the order of the rows.
    QList<QWidget*> GetMarkedForms() const;
    // The window a row stands for.
    QWidget* FormOfRow(int row) const;

    void BtnMinimizeClick();
    void BtnNormalClick();
    void BtnMaximizeClick();
    // Closes the marked windows by their normal close, so a card may still
    // ask to save, or refuse.
    void BtnFreeClick();

    QTableView* Grid() const { return grid_; }
    QStandardItemModel* Table() const { return table_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillTable();
    void UpdateToolBar();
    // The marked windows that may be acted on, last first: registered,
    // shown, not modal and not the main window.
    QList<QPointer<QWidget>> ActionTargets() const;
    void SetMarkedWindowState(Qt::WindowState state);
    void CloseMarked();
    void AfterAction();

    QStandardItemModel* table_ = nullptr;
    QTableView* grid_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QList<QAction*> rowActions_;
    QPointer<QWidget> startForm_;
    QPointer<QWidget> root_;
    std::vector<QPointer<QWidget>> rowForms_;
    bool prepared_ = false;
};

// Opens the window-management window over the group of form (nullptr: the
// active window) as a modal window owned by the main window, and frees it
// afterwards.
void ShowWindowList(QWidget* form = nullptr);
// The window-management window while ShowWindowList runs one, else nullptr.
TGridWindows* OpenWindowList();
