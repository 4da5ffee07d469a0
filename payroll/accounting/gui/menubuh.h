#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMenu;

// "Проводки" (TmenuBuh): the accountant's desk. Its menus reach the
// postings, the registers and reports, the forms of 2005, the accounting
// books and the configuration; its status line shows the budget, the open
// period of the chart, the workplace, the user and the chart. Each item
// runs the command registered under its name (an item whose window is not
// in the program stays, disabled). A report window an item opened is
// brought back when the item is chosen again; "Журнал-ордер" and
// "Ведомость" offer their dialog again after each report until it is
// cancelled.
class TmenuBuh : public QMainWindow {
    Q_OBJECT

public:
    explicit TmenuBuh(QWidget* parent = nullptr);

    QAction* Item(const QString& name) const;
    QMenu* Menu(const QString& name) const;
    QLabel* StatusItem(const QString& name) const;
    // Every item that runs something, in menu order.
    QList<QAction*> CommandItems() const;
    // Rewrites the status line.
    void RefreshStatus();
    // Runs the item as a click does.
    void RunItem(QAction* item);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QMenu* AddMenu(const QString& name, const QString& caption);
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption);
    void OnShow();

    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    QHash<QString, QLabel*> status_;
    // The window each item opened last.
    QHash<QString, QPointer<QWidget>> opened_;
    bool regAdded_ = false;
};

// Run after "Настройка на план счетов": the reports' own base account goes
// back to the configured one (the reports install it).
std::function<void()>& BuhIniAppliedHook();

// The one accounting window of the run, made on first use.
TmenuBuh* AccountingWindow(QWidget* mainForm);
// Registers "nProv" (the accounting window) and the items only the window
// runs.
void RegisterAccountingWindowCommands();
