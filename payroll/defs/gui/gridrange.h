#pragma once

#include "payroll/defs/calcorder.h"

#include <QDialog>

class QAction;
class QContextMenuEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QMenu;
class QTableWidget;
class QToolBar;

// One step of the calculation order: its result code and the task codes it
// is evaluated for. OK checks the step against the order it belongs to and
// stays open, the offending field focused, when a check fails.
class TFormRngIt : public QDialog {
    Q_OBJECT

public:
    // mode 1 adds a step, 2 changes the one at index.
    TFormRngIt(int mode, const TRangeItem& item, int index, const TCalcOrder& order, QWidget* parent = nullptr);

    QLineEdit* RzCodeEdit() const { return eRzCode_; }
    QLineEdit* ZdCodesEdit() const { return eZdCodes_; }
    QLabel* NameLabel() const { return lName_; }
    const TRangeItem& Item() const { return item_; }

    void accept() override;

private:
    bool ValidateTaskCodes();
    void ShowCodeName();

    int mode_;
    int index_;
    int loadedCode_;
    bool codesValid_ = true;
    TRangeItem item_;
    const TCalcOrder& order_;
    QLineEdit* eRzCode_;
    QLabel* lName_;
    QLineEdit* eZdCodes_;
};

// Runs the step dialog on a copy of the item; true (the item updated) on OK.
bool EditRangeItem(int mode, TRangeItem& item, int index, const TCalcOrder& order, QWidget* parent = nullptr);

// The calculation order editor, "Порядок вычислений": the steps in the
// order the calculator takes them, edited in memory and written by
// "Сохранить" in one go. Users without the right to set up calculations
// only look at it and print it.
class TGridRange : public QDialog {
    Q_OBJECT

public:
    explicit TGridRange(QWidget* parent = nullptr, bool canEdit = CanEditCalcOrder());

    static bool CanEditCalcOrder();

    bool Load();
    TCalcOrder& Order() { return order_; }
    QTableWidget* Grid() const { return grid_; }
    QToolBar* ToolBar() const { return toolBar_; }
    QAction* Action(const QString& name) const;
    int CurrentIndex() const;
    void SetCurrentCode(int code);
    // Before the editor opens: the next "Добавить" starts from this code.
    void SetAddCode(int code, const QString& name);

    void AddStep();
    void ChangeStep();
    void DeleteStep();
    void MoveStep(int delta);
    // Prints the listing to a file the user chooses; saves first when the
    // order has unsaved changes.
    void Print(bool withFormulas);
    void accept() override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Dragging a row with the mouse moves its step to the row it is
    // dropped on.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* AddAction(const char* name, const QString& text, const QString& hint, const QKeySequence& key);
    void Refill(int current);

    bool canEdit_;
    int addCode_ = 0;
    QString addName_;
    TCalcOrder order_;
    QTableWidget* grid_;
    QToolBar* toolBar_;
    QMenu* contextMenu_;
    QList<QAction*> actions_;
    // The row the mouse was pressed on (-1: none), and whether it has moved
    // far enough since to be a drag.
    int dragRow_ = -1;
    QPoint dragStart_;
    bool dragging_ = false;
};

// Opens the editor positioned on the code's step (0: the first); true when
// it was closed by a successful save.
bool ShowCalcOrder(int code, QWidget* parent = nullptr);
// The same, starting by adding a step for the code.
bool AddToCalcOrder(int code, const QString& name, QWidget* parent = nullptr);
// Makes the main menu's "Порядок вычислений" (nRange) open the editor.
void RegisterCalcOrderCommand();
