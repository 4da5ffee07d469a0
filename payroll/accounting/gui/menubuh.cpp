/*
 * Builds the accountant's window and sends a click on an item to one dispatcher. The constructor
 * makes the menus, items and status labels and files them in hashes by object name. Each showing
 * then fits captions, visibility and enabled state to the books, the user's rights and the
 * registered commands. RunItem handles a few names itself and looks the rest up in the payroll
 * commands, so the object name ties an item to its right, its command and the window it opened
 * last. One window serves the run, reached through AccountingWindow.
 */
#include "payroll/accounting/gui/menubuh.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/cbcref.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/queryutils.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/records/operationcodes.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/strutils.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/gui/gridcngcbc.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/couref.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

namespace {

// Holds a QPointer, which turns null when the window is destroyed, for instance along with its
// parent, so AccountingWindow makes a new one and never returns a dangling pointer.
QPointer<TmenuBuh>& TheAccountingWindow()
{
    static QPointer<TmenuBuh> window;
    return window;
}

// Items that run a report dialog again after each report.
bool RepeatsItsDialog(const QString& name)
{
    // RunItem asks this twice: to skip bringing an open report back, and to go round its loop
    // again. The names must match those given in the constructor.
    return name == QLatin1String("nBuhOrvRep") || name == QLatin1String("nBuhVedRep");
}

// RunItem takes nothing back from a command, so it compares this list from before and after the
// run to find the window that was opened. Hidden top-level widgets are left out, so a window that
// was merely hidden and gets shown counts as opened.
QList<QWidget*> VisibleWindows()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

// A number without a book does nothing, so the item stays clickable but has no effect.
void OpenAccBook(int number)
{
    if (TCustomRef* book = RefByNumber(number))
        book->EditCurrent(nullptr, 0);
}

} // namespace

// OnShow and RefreshStatus use several of the menus, items and labels made here without a null
// check. Renaming or dropping one, such as nBuhPlan or StPlan, means changing those methods too.
// The order of the calls is the order on the screen and in CommandItems.
TmenuBuh::TmenuBuh(QWidget* parent) : QMainWindow(parent, Qt::Window)
{
    setObjectName(QStringLiteral("menuBuh"));
    setWindowTitle(QStringLiteral("Проводки"));
    QMenu* prov = AddMenu(QStringLiteral("nProvs"), QStringLiteral("Проводки"));
    AddItem(prov, QStringLiteral("nBuhProvList"), QStringLiteral("Журнал проводок"));
    AddItem(prov, QStringLiteral("nProvOper"), QStringLiteral("Журнал операций"));
    AddItem(prov, QStringLiteral("nBuhOperDocs"), QStringLiteral("Документы типовых операций"));

    QMenu* reports = AddMenu(QStringLiteral("nRepProvs"), QStringLiteral("Отчеты по пров."));
    AddItem(reports, QStringLiteral("nBuhProvAcc"), QStringLiteral("Ведомость операций по счету"));
    AddItem(reports, QStringLiteral("nBuhAccObor0"), QStringLiteral("Оборотная ведомость по счету"));
    AddItem(reports, QStringLiteral("nBuhAccObor1"), QStringLiteral("Оборотная ведомость по счету с аналитикой"));
    AddItem(reports, QStringLiteral("nBuhDayOb"), QStringLiteral("Сальдо-оборотная ведомость"));
    AddItem(reports, QStringLiteral("nBuhObor"), QStringLiteral("Сводная сальдо-оборотная ведомость"));
    AddItem(reports, QStringLiteral("nBuhMainBook"), QStringLiteral("Главная книга"));
    AddItem(reports, QStringLiteral("nBuhShaRep"), QStringLiteral("Шахматка"));
    AddItem(reports, QStringLiteral("nBuhAnIspBud"), QStringLiteral("Анализ использования бюджета"));
    AddItem(reports, QStringLiteral("nBuhOrvRep"), QStringLiteral("Журнал-ордер"));
    AddItem(reports, QStringLiteral("nBuhVedRep"), QStringLiteral("Ведомость"));
    AddItem(reports, QStringLiteral("nBuhMemOrd"), QStringLiteral("Мемориальные ордера"));
    AddItem(reports, QStringLiteral("nBuhMemOrdPril"), QStringLiteral("Приложение к мемориальному ордеру"));
    AddItem(reports, QStringLiteral("nBuhQueryReports"), QStringLiteral("Просмотр отчетов"));

    QMenu* forms = AddMenu(QStringLiteral("n2005"), QStringLiteral("2005"));
    AddItem(forms, QStringLiteral("nBuhJo0511802"), QStringLiteral("Журнал операций"));
    AddItem(forms, QStringLiteral("nBuhJoPril"), QStringLiteral("Приложение к журналу операций"));
    AddItem(forms, QStringLiteral("nBuhMb0511811"), QStringLiteral("Главная книга"));
    AddItem(forms, QStringLiteral("nBuhMbZhOp"), QStringLiteral("Итоговые суммы по журналам операций"));
    AddItem(forms, QStringLiteral("nBuhByCosgu"), QStringLiteral("Оборотная ведомость по КОСГУ"));

    QMenu* books = AddMenu(QStringLiteral("nBuhRefs"), QStringLiteral("Справочники"));
    AddItem(books, QStringLiteral("nBuhPlan"), QStringLiteral("План счетов"));
    AddItem(books, QStringLiteral("nBuhHbo"), QStringLiteral("Шаблоны операций"));
    AddItem(books, QStringLiteral("nBuhPrvRule"), QStringLiteral("Допустимые проводки"));
    AddItem(books, QStringLiteral("nBuhPrvInvalid"), QStringLiteral("Недопустимые проводки"));
    AddItem(books, QStringLiteral("nBuhZho"), QStringLiteral("Журналы операций"));
    AddItem(books, QStringLiteral("nBuhBudgets"), QStringLiteral("Источники финансирования"));
    AddItem(books, QStringLiteral("nBuhCosgu"), QStringLiteral("КОСГУ"));
    AddItem(books, QStringLiteral("nBuhCbc"), QStringLiteral("Коды бюджетной классификации"));
    AddItem(books, QStringLiteral("nBuhOrvZho"), QStringLiteral("Журналы-ордера"));
    AddItem(books, QStringLiteral("nBuhOrvVed"), QStringLiteral("Ведомости"));

    QMenu* config = AddMenu(QStringLiteral("nBuhConfig"), QStringLiteral("Конфигурация"));
    AddItem(config, QStringLiteral("nBuhBudSel"), QStringLiteral("Бюджет"));
    AddItem(config, QStringLiteral("nBuhIni"), QStringLiteral("Настройка на план счетов"));
    AddItem(config, QStringLiteral("nBuhMemOrdCfg"), QStringLiteral("Настройка содержания МО"));
    config->addSeparator();
    AddItem(config, QStringLiteral("nBuhExit"), QStringLiteral("Выход"));

    // The memorial orders are not made by this program: their items stay
    // hidden.
    QMenu* memorial = AddMenu(QStringLiteral("nMemOrders"), QStringLiteral("Мемориальные ордера"));
    // The name is built from the number, so "13" gives nMemOrd13.
    for (const char* number : {"1", "2", "3", "9", "10", "13"})
        AddItem(memorial, QStringLiteral("nMemOrd") + QString::fromLatin1(number),
                QStringLiteral("Мемориальный ордер ") + QString::fromLatin1(number));
    AddItem(memorial, QStringLiteral("nMemOrd"), QStringLiteral("Мемориальный ордер"));
    // Hiding the menu's action takes the whole menu off the bar. Its items keep their own visible
    // flag, and CommandItems passes over them because it tests the top entry first.
    memorial->menuAction()->setVisible(false);
    // These three sit in menus that stay on the bar, so each is hidden by itself. OnShow sets only
    // their enabled state and does not bring them back.
    for (const char* name : {"nBuhMemOrd", "nBuhMemOrdPril", "nBuhMemOrdCfg"})
        Item(QString::fromLatin1(name))->setVisible(false);

    // Left to right order of the status line. The names are the keys under which RefreshStatus
    // finds the labels.
    for (const char* name : {"StBudget", "StPeriod", "StPlace", "StUser", "StPlan"}) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(label);
        status_.insert(QString::fromLatin1(name), label);
    }
    resize(760, 120);
}

// Names must be unique: a second menu under the same name would replace the first in the hash, and
// Menu() could no longer find the first although it stays on the bar.
QMenu* TmenuBuh::AddMenu(const QString& name, const QString& caption)
{
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    menus_.insert(name, menu);
    return menu;
}

// May also be called after construction, as OnShow does for nBuhReg. The click handler passes the
// action itself, and RunItem reads the name from it at that moment.
QAction* TmenuBuh::AddItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    items_.insert(name, item);
    connect(item, &QAction::triggered, this, [this, item] { RunItem(item); });
    return item;
}

// Null for a name that was not added, so callers that use the result directly rely on the
// constructor.
QAction* TmenuBuh::Item(const QString& name) const
{
    return items_.value(name);
}

QMenu* TmenuBuh::Menu(const QString& name) const
{
    return menus_.value(name);
}

QLabel* TmenuBuh::StatusItem(const QString& name) const
{
    return status_.value(name);
}

// Looks one level deep: an entry that opens a submenu is skipped, not descended into. The result
// follows the state left by the last OnShow, so it can change with rights and registered commands.
QList<QAction*> TmenuBuh::CommandItems() const
{
    QList<QAction*> list;
    for (QAction* top : menuBar()->actions())
        if (top->menu() && top->isVisible())
            for (QAction* item : top->menu()->actions())
                if (!item->isSeparator() && !item->menu() && item->isVisible() && item->isEnabled())
                    list << item;
    return list;
}

void TmenuBuh::showEvent(QShowEvent* event)
{
    // Runs before the base handler, so the menus are settled first. Show events also come when a
    // minimized window is restored, so OnShow has to bear being repeated.
    OnShow();
    QMainWindow::showEvent(event);
}

void TmenuBuh::OnShow()
{
    QMenu* books = Menu(QStringLiteral("nBuhRefs"));
    // The flag keeps a repeated showing from adding the item twice, and tested first it also
    // spares the table lookup once the item is there. While the table is missing, each showing
    // looks again.
    if (!regAdded_ && TableExists(QStringLiteral("LwReg"))) {
        books->addSeparator();
        AddItem(books, QStringLiteral("nBuhReg"), QStringLiteral("RUZ"));
        regAdded_ = true;
    }
    // The captions follow the books' own. Without the book the caption from the constructor stays.
    if (TCustomRef* budgets = RefByNumber(kBudgetRefNumber))
        Item(QStringLiteral("nBuhBudgets"))->setText(budgets->GetCaption());
    if (TCustomRef* cosgu = RefByNumber(kCosguRefNumber))
        Item(QStringLiteral("nBuhCosgu"))->setText(cosgu->GetCaption());
    // No rights object means no restriction: everything governed here is shown. The right to view
    // postings governs two whole menus, while the chart has a right of its own.
    const TBuhRights* rights = BuhRights();
    const bool postings = !rights || rights->PostingOps.test(kOpView);
    Menu(QStringLiteral("nProvs"))->menuAction()->setVisible(postings);
    Menu(QStringLiteral("nRepProvs"))->menuAction()->setVisible(postings);
    Item(QStringLiteral("nBuhPlan"))->setVisible(!rights || rights->PlanOps.test(kOpView));
    // The names in "own" are those RunItem handles without a registered command. A new branch
    // there needs its name here too, or the item is disabled. Any other item, such as nBuhObor, is
    // enabled only if its command is registered at this showing.
    for (QAction* item : std::as_const(items_)) {
        const QString name = item->objectName();
        const bool own = name == QLatin1String("nBuhExit") || name == QLatin1String("nBuhBudSel")
                         || name == QLatin1String("nBuhQueryReports") || name == QLatin1String("nBuhBudgets")
                         || name == QLatin1String("nBuhCbc") || name == QLatin1String("nBuhReg");
        item->setEnabled(own || FindPayrollCommand(name) != nullptr);
    }
    RefreshStatus();
}

void TmenuBuh::RefreshStatus()
{
    // Code 0 and a name of blanks both end up as "Не определен".
    const QString budget = CurBudCode() != 0 ? CurBudName().trimmed() : QString();
    status_.value(QStringLiteral("StBudget"))
        ->setText(QStringLiteral("Бюджет: ") + (budget.isEmpty() ? QStringLiteral("Не определен") : budget));
    status_.value(QStringLiteral("StPeriod"))
        ->setText(QStringLiteral("Расч.период: с ")
                  + ClosedPeriodDate().ToQDate().toString(QStringLiteral("dd.MM.yyyy")));
    status_.value(QStringLiteral("StPlace"))->setText(QStringLiteral("Раб.место: ") + GetCurPlace());
    status_.value(QStringLiteral("StUser"))->setText(QStringLiteral("Пользователь: ") + CurLoginName());
    status_.value(QStringLiteral("StPlan"))->setText(QStringLiteral(" План счетов: ") + BuhCurrentPlan());
}

void TmenuBuh::RunItem(QAction* item)
{
    // The names handled here come first and return, so a command registered under one of them
    // would not be reached from this window.
    TLwApplication::RunCommand([&] {
        const QString name = item->objectName();
        if (name == QLatin1String("nBuhExit")) {
            close();
            return;
        }
        if (name == QLatin1String("nBuhBudSel")) {
            if (ChangeBudgetDialog())
                RefreshStatus();
            return;
        }
        if (name == QLatin1String("nBuhBudgets")) {
            OpenAccBook(kBudgetRefNumber);
            return;
        }
        if (name == QLatin1String("nBuhCbc")) {
            OpenAccBook(kCbcRefNumber);
            return;
        }
        if (name == QLatin1String("nBuhReg")) {
            OpenAccBook(kCouRefNumber);
            return;
        }
        if (name == QLatin1String("nBuhQueryReports")) {
            ShowQueryReport(nullptr, QStringLiteral("Просмотр отчетов"));
            return;
        }
        const TPayrollCommand* command = FindPayrollCommand(name);
        // RunItem is public and can be given a disabled item, so a missing command is passed over
        // quietly.
        if (!command)
            return;
        // The stored pointer is null if the item has opened nothing yet or its window was deleted.
        // A window that was only hidden is not brought back: the command runs again.
        if (QWidget* open = opened_.value(name); open && open->isVisible() && !RepeatsItsDialog(name)) {
            open->raise();
            open->activateWindow();
            return;
        }
        // An ordinary item goes through once. For "Журнал-ордер" a first pass that leaves a report
        // open leads to a second; if the dialog is then cancelled, no new window is found and the
        // loop ends.
        for (;;) {
            // Taken anew on each pass. With one list from before the loop, the report of the first
            // pass would count as new on the second, and cancelling would not end the loop.
            const QList<QWidget*> before = VisibleWindows();
            (*command)(this);
            // If a command opens several windows, the last one in the list is kept. This window is
            // excluded, as it may itself become visible during the command.
            QWidget* made = nullptr;
            for (QWidget* w : VisibleWindows())
                if (!before.contains(w) && w != this)
                    made = w;
            if (made)
                opened_.insert(name, made);
            if (!made || !RepeatsItsDialog(name))
                break;
        }
        // Follows the command whatever its outcome. The base account is reset before the hook is
        // called, so the hook already finds the new value.
        if (name == QLatin1String("nBuhIni")) {
            // The reports start again from the configured base account.
            BuhValues().BuhRepBaseAcc = BuhValues().BuhBaseAcc;
            // Calling an empty std::function throws, hence the test. The first pair of brackets
            // fetches the hook, the second runs it.
            if (BuhIniAppliedHook())
                BuhIniAppliedHook()();
            RefreshStatus();
        }
    });
}

// Returned by reference so that it can be assigned to. There is a single slot: a later assignment
// replaces the earlier one.
std::function<void()>& BuhIniAppliedHook()
{
    static std::function<void()> hook;
    return hook;
}

// The parent counts only when the window is made; later calls return the same window whatever form
// they pass.
TmenuBuh* AccountingWindow(QWidget* mainForm)
{
    QPointer<TmenuBuh>& window = TheAccountingWindow();
    if (!window)
        window = new TmenuBuh(mainForm);
    return window;
}

void RegisterAccountingWindowCommands()
{
    // Showing alone would not bring forward a window that is already open behind others, so it is
    // raised and activated as well.
    RegisterPayrollCommand(QStringLiteral("nProv"), [](QWidget* mainForm) {
        TmenuBuh* window = AccountingWindow(mainForm);
        window->show();
        window->raise();
        window->activateWindow();
    });
    // The rights are read at each call, not at registration, by the same rule as in OnShow:
    // without a rights object the menu is allowed.
    AccountingMenuAllowed() = [] {
        const TBuhRights* rights = BuhRights();
        return !rights || rights->PostingOps.test(kOpView);
    };
}
