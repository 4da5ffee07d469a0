/*
 * Builds the standard list window: a grid in the panel of the base class and a menu bar whose
 * commands act on it. Each menu action has an object name, by which MenuItem finds it later, and a
 * tag, from which the base class and this one work out operations and visibility. The constructor
 * must create the grid and menus before AttachGrid and CollectOperations use them. Afterwards the
 * overrides call the base class and then bring the menu into line with the resulting state, while
 * eventFilter catches search keys before the grid handles them.
 */
#include "libmain/forms/gridtools.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/gridexport.h"
#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/keys.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwmenubar.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/forms/windowmenu.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

namespace {

// Defaults for new windows: the constructor reads both once, so a later change does not reach
// windows already created.
bool g_cellTips = false;
bool g_ownMarking = false;

bool MainWindowIsMdiFrame()
{
    // The first main window found among the top-level widgets decides; one without a central
    // widget counts as no MDI frame.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return qobject_cast<QMdiArea*>(main->centralWidget()) != nullptr;
    return false;
}

} // namespace

bool IsExcelAvailable()
{
    // Workbooks are written by the program itself; the desktop's
    // spreadsheet program only shows them.
    return true;
}

bool GridCellTips()
{
    return g_cellTips;
}

void SetGridCellTips(bool on)
{
    g_cellTips = on;
}

bool GridOwnMarking()
{
    return g_ownMarking;
}

void SetGridOwnMarking(bool on)
{
    g_ownMarking = on;
}

// The default factory makes a plain TLwDBGrid. A descendant passes its own factory because a
// virtual method called during base construction would not reach its override.
TGridTools::TGridTools(QWidget* parent) : TGridTools(parent, [](QWidget* panel) { return new TLwDBGrid(panel); })
{}

TGridTools::TGridTools(QWidget* parent, const std::function<TLwDBGrid*(QWidget* panel)>& makeGrid)
    : TGridCustomDataSet(parent)
{
    setWindowTitle(QStringLiteral("GridTools"));
    // The factory has to return a grid, as it is used at once without a null check.
    grid_ = makeGrid(PanelGrid());
    grid_->setObjectName(QStringLiteral("Grid"));
    PanelGrid()->layout()->addWidget(grid_);

    menuBar_ = new TLwMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MenuBar"));
    // Keeps the bar inside the window on desktops that would otherwise move it to a global menu
    // bar.
    menuBar_->setNativeMenuBar(false);
    layout()->setMenuBar(menuBar_);

    QMenu* file = AddMenu("nFile", 2014, QStringLiteral("Файл"));
    DMBmp().SetItemImage(file->menuAction(), 49);
    connect(AddItem(file, "nSave", 2014, QStringLiteral("Сохранить отчет ...")), &QAction::triggered, this, [this] {
        BeforeAction();
        SaveQueryReport(GetGrid(), windowTitle(), GetPrintCaption());
    });

    QMenu* find = AddMenu("nFind1", 0, QStringLiteral("Поиск"));
    DMBmp().SetItemImage(find->menuAction(), 75);
    connect(AddItem(find, "nFindFirst", 2000, QStringLiteral("Старт ...")), &QAction::triggered, this,
            &TGridTools::FindFirst);
    connect(AddItem(find, "nFindNext", 2000, QStringLiteral("Повтор")), &QAction::triggered, this,
            &TGridTools::FindNext);
    // The keys are the grid's; the menu only shows them while it is open.
    connect(find, &QMenu::aboutToShow, this, [this] {
        MenuItem(QStringLiteral("nFindFirst"))->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F3));
        MenuItem(QStringLiteral("nFindNext"))->setShortcut(QKeySequence(Qt::Key_F3));
    });
    // The shortcuts are cleared again on closing, since a standing one would take F3 before the
    // key press reached the grid and its event filter.
    connect(find, &QMenu::aboutToHide, this, [this] {
        MenuItem(QStringLiteral("nFindFirst"))->setShortcut(QKeySequence());
        MenuItem(QStringLiteral("nFindNext"))->setShortcut(QKeySequence());
    });

    QMenu* select = AddMenu("nSelect", 0, QStringLiteral("Выделение"));
    connect(AddItem(select, "NSelAll", 2000, QStringLiteral("Выделить все"), 16), &QAction::triggered, this, [this] {
        BeforeAction();
        MarkAllRows(GetGrid(), false);
    });
    connect(AddItem(select, "NUnSelAll", 2000, QStringLiteral("Снять выделение"), 17), &QAction::triggered, this,
            [this] {
                BeforeAction();
                if (ILwDBGrid* grid = GetGrid())
                    grid->ClearSelection();
            });
    connect(AddItem(select, "nInvertSel", 2000, QStringLiteral("Обратить выделение"), 18), &QAction::triggered, this,
            [this] {
                BeforeAction();
                MarkAllRows(GetGrid(), true);
            });
    connect(AddItem(select, "nSum", 2000, QStringLiteral("Суммы выделенного"), 6), &QAction::triggered, this,
            &TGridTools::ShowTotals);
    select->addSeparator();
    connect(AddItem(select, "nCopyToClip", 2014, QStringLiteral("Копировать в буфер обмена"), 40), &QAction::triggered,
            this, [this] { CopyToClipboard(); });
    connect(AddItem(select, "nImpExcel", 2014, QStringLiteral("Копировать в Excel"), 39), &QAction::triggered, this,
            [this] {
                ILwDBGrid* grid = GetGrid();
                // One marked row is enough to pass true here, unlike the totals, which need at
                // least two before they keep to the marked rows.
                CopyToExcel(grid && grid->GetSelectedCount() > 0);
            });
    connect(AddItem(select, "nSaveAsTxt", 2014, QStringLiteral("Сохранить в текстовом файле ..."), 50),
            &QAction::triggered, this, [this] { SaveAsText(); });

    QMenu* windows = AddMenu("NMNWindows", 0, QStringLiteral("Окна"));
    // Hidden until ShowSetup knows how the window is shown.
    windows->menuAction()->setVisible(false);
    AttachWindowMenu(windows, this);

    QMenu* prints = AddMenu("nPrints", 1006, QStringLiteral("Печать"));
    connect(prints, &QMenu::aboutToShow, this, &TGridTools::PrintsOpened);
    connect(AddItem(prints, "nPrintQuery", 2006, QStringLiteral("Печать таблицы"), 7), &QAction::triggered, this,
            [this] { PrintTable(false); });
    connect(AddItem(prints, "nPrintSel", 2006, QStringLiteral("Печать выделенного фрагмента"), 18), &QAction::triggered,
            this, [this] { PrintTable(true); });
    prints->addSeparator();
    connect(AddItem(prints, "nSetPP", 0, QStringLiteral("Параметры печати ..."), 10), &QAction::triggered, this,
            [this] { EditPrintParms(); });

    QMenu* setup = AddMenu("nSetup", 0, QStringLiteral("Настройка"));
    connect(AddItem(setup, "nLwStyle", 0, QStringLiteral("Cтиль отображения ...")), &QAction::triggered, this,
            [this] { ShowSettings(0); });
    QAction* autoSize = AddItem(setup, "nAutoSize", 0, QStringLiteral("Авто-ширина"));
    autoSize->setCheckable(true);
    connect(autoSize, &QAction::triggered, this, &TGridTools::AutoSizeClick);
    QAction* wide = AddItem(setup, "nWideCursor", 0, QStringLiteral("Курсор по ширине таблицы"));
    wide->setCheckable(true);
    // The handler flips the mode itself and ignores the action's own check mark, which
    // SetCursorMode then sets from the mode in effect.
    connect(wide, &QAction::triggered, this, [this] { SetCursorMode(!GetCursorMode()); });

    const QAction* sum = MenuItem(QStringLiteral("nSum"));
    if (sum->isVisible()) {
        menuSumButton_ = new QAction(menuBar_);
        menuSumButton_->setObjectName(QStringLiteral("MenuSumButton"));
        DMBmp().SetItemImage(menuSumButton_, 6);
        menuSumButton_->setToolTip(sum->text());
        // Sharing the tag of nSum puts the button under the same operation as the menu item.
        SetActionTag(menuSumButton_, ActionTag(sum));
        connect(menuSumButton_, &QAction::triggered, this, &TGridTools::ShowTotals);
        // Inserting before the first action puts the button at the left end of the bar, ahead of
        // the File menu.
        menuBar_->insertAction(menuBar_->actions().value(0), menuSumButton_);
    }

    grid_->SetShowCellTips(GridCellTips());
    // The two ways of marking exclude each other: with own marking on, multi-selection is enabled
    // and row marking is off, otherwise the reverse.
    grid_->SetMultiSelected(GridOwnMarking());
    grid_->SetRowMarking(!GridOwnMarking());
    AttachGrid(grid_);
    CollectOperations();
}

TGridTools::~TGridTools() = default;

// The plain name goes to the menu's action and not to the menu, so MenuItem returns an object that
// can be tagged, hidden or inserted elsewhere and still leads to the menu through menu().
QMenu* TGridTools::AddMenu(const char* name, int tag, const QString& caption)
{
    QMenu* menu = menuBar_->addMenu(caption);
    menu->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    menu->menuAction()->setObjectName(QLatin1String(name));
    SetActionTag(menu->menuAction(), tag);
    return menu;
}

QAction* TGridTools::AddItem(QMenu* menu, const char* name, int tag, const QString& caption, int image)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    SetActionTag(action, tag);
    // A negative image number leaves the item without a picture.
    if (image >= 0)
        DMBmp().SetItemImage(action, image, true);
    return action;
}

QAction* TGridTools::MenuItem(const QString& name) const
{
    // The search goes through submenus too, and also finds actions taken off the bar as long as
    // their owner lives. An unknown name gives null, which callers here do not check, so the names
    // must match those given in the constructor exactly.
    return menuBar_->findChild<QAction*>(name);
}

QList<QAction*> TGridTools::MenuBarActions() const
{
    return menuBar_->actions();
}

QString TGridTools::GetVisibleFieldNames() const
{
    QStringList names;
    ILwDBGrid* grid = GetGrid();
    // A column of zero width counts as hidden. Visible columns A and C around a hidden B give
    // "A;C", and no grid gives an empty text.
    for (int i = 0; grid && i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        if (grid->GetColumnVisible(column) && grid->GetColumnWidth(column) > 0)
            names << grid->GetColumnFieldName(column);
    }
    return names.join(u';');
}

void TGridTools::UpdateMenus()
{
    TGridCustomDataSet::UpdateMenus();
    UpdateActionsFor(MenuBarActions(), true);
    // Runs after the base class has set the item's state and can only narrow it: the last visible
    // column cannot be removed, nor any column in wide cursor mode.
    if (QAction* delCol = PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol")); delCol && delCol->isEnabled())
        delCol->setEnabled(VisibleColumnCount(GetGrid()) > 1 && !GetCursorMode());
}

void TGridTools::SetCursorMode(bool on)
{
    TGridCustomDataSet::SetCursorMode(on);
    // The check mark is read back from the mode in effect, not taken from the argument.
    MenuItem(QStringLiteral("nWideCursor"))->setChecked(GetCursorMode());
    if (QAction* delCol = PopupMenu()->findChild<QAction*>(QStringLiteral("nDelCol")))
        delCol->setEnabled(!GetCursorMode() && VisibleColumnCount(GetGrid()) > 1);
}

void TGridTools::SetAutoWidth(bool on)
{
    TGridCustomDataSet::SetAutoWidth(on);
    MenuItem(QStringLiteral("nAutoSize"))->setChecked(GetAutoWidth());
}

// Switching auto width on first asks for the largest column width in characters; switching it off
// asks nothing.
void TGridTools::AutoSizeClick()
{
    BeforeAction();
    if (!GetAutoWidth()) {
        QString value = QString::number(GetMaxColumnWidth());
        if (!Dialogs().InputQuery(QStringLiteral("Макс.количество символов в колонке"), QStringLiteral("Значение"),
                                  value)) {
            // Qt has already toggled the checkable item by the time it is triggered, so a
            // cancelled question must put the mark back.
            MenuItem(QStringLiteral("nAutoSize"))->setChecked(GetAutoWidth());
            return;
        }
        bool ok = false;
        const int width = value.trimmed().toInt(&ok);
        // Text that is not a whole number becomes 0: " 40 " gives 40, "abc" gives 0.
        SetMaxColumnWidth(ok ? width : 0);
    }
    SetAutoWidth(!GetAutoWidth());
}

// Adds the operation of every action in the list, going down into submenus; operation 0 stands for
// none and is left out.
void TGridTools::CollectMenuOperations(const QList<QAction*>& actions, TActionSet& operations) const
{
    for (QAction* action : actions) {
        const int code = TagOperation(ActionTag(action));
        if (code != 0)
            operations.set(code);
        if (action->menu())
            CollectMenuOperations(action->menu()->actions(), operations);
    }
}

void TGridTools::CollectOperations()
{
    TGridCustomDataSet::CollectOperations();
    if (!menuBar_)
        return;
    // The base class runs first, and its operations are the starting set, so the menu bar adds to
    // them and removes none.
    TActionSet operations = GetOperations();
    CollectMenuOperations(MenuBarActions(), operations);
    SetOperations(operations);
}

// Visibility is set both ways, so export items come back when the permission does. A submenu is
// searched even if its own action has just been hidden.
void TGridTools::HideExportItems(const QList<QAction*>& actions, bool canExport)
{
    for (QAction* action : actions) {
        if (TagOperation(ActionTag(action)) == kOpExport)
            action->setVisible(canExport);
        if (action->menu())
            HideExportItems(action->menu()->actions(), canExport);
    }
}

void TGridTools::ApplyRights()
{
    TGridCustomDataSet::ApplyRights();
    // Print items stay whatever the rights; export follows the program's
    // permission only.
    if (menuBar_)
        HideExportItems(MenuBarActions(), GetGridCanExport());
}

void TGridTools::ActionStateChanging(QAction* action, bool& enabled)
{
    TGridCustomDataSet::ActionStateChanging(action, enabled);
    // Can only turn the item off, never on: a state the base class has refused stays refused.
    if (enabled && action->objectName() == QLatin1String("nImpExcel"))
        enabled = IsExcelAvailable();
}

void TGridTools::PrepareOpen()
{
    // Drops the highlight left on the grid before the base class prepares the next opening.
    grid_->HighlightText.clear();
    grid_->HighlightFields.clear();
    TGridCustomDataSet::PrepareOpen();
}

void TGridTools::ShowSetup()
{
    TGridCustomDataSet::ShowSetup();
    MenuItem(QStringLiteral("nAutoSize"))->setChecked(GetAutoWidth());
    // The window list is of use only to a separate, non-modal window; embedded in another widget,
    // or with an MDI main window, the menu stays hidden.
    MenuItem(QStringLiteral("NMNWindows"))->setVisible(!isModal() && isWindow() && !MainWindowIsMdiFrame());
}

void TGridTools::PrintsOpened()
{
    ILwDBGrid* grid = GetGrid();
    // Checked each time the menu opens, because marking can change between two openings.
    MenuItem(QStringLiteral("nPrintSel"))->setEnabled(grid && grid->GetSelectedCount() > 0);
}

void TGridTools::FindFirst()
{
    BeforeAction();
    Find(true, QString());
}

void TGridTools::FindNext()
{
    BeforeAction();
    Find(false, QString());
}

// F3 repeats the search and Alt+F3 starts it. When the menu item is hidden the key is still used
// up without searching; F3 with other modifiers goes on to the base class.
void TGridTools::GridKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F3) {
        const Qt::KeyboardModifiers held = HeldModifiers(event->modifiers());
        if (held == Qt::NoModifier) {
            if (MenuItem(QStringLiteral("nFindNext"))->isVisible())
                FindNext();
            return;
        }
        if (held == Qt::AltModifier) {
            if (MenuItem(QStringLiteral("nFindFirst"))->isVisible())
                FindFirst();
            return;
        }
    }
    TGridCustomDataSet::GridKeyDown(event);
}

// Sees the grid's key presses before the grid does; returning true keeps a handled key from
// reaching it.
bool TGridTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = HeldModifiers(key->modifiers());
        if (key->key() == Qt::Key_F3 && (held == Qt::NoModifier || held == Qt::AltModifier)) {
            // Called directly, because the key is stopped here and the grid will not report it.
            GridKeyDown(key);
            return true;
        }
        // A grid with titles takes typed characters for its own locator;
        // without titles typing opens the find dialog with the character.
        const QString text = key->text();
        // Shift is allowed, so Shift+A starts a search for "A", while Ctrl+A stays with the grid.
        // The test for a printable character above the space leaves Space, Enter and Backspace
        // alone, and a grid open for editing keeps its typed text.
        if ((held & ~Qt::ShiftModifier) == Qt::NoModifier && text.size() == 1 && text[0] > u' ' && text[0].isPrint()
            && !grid_->horizontalHeader()->isVisible() && !grid_->AllowEdit() && IsDataSetActive()) {
            Find(true, text);
            return true;
        }
    }
    return TGridCustomDataSet::eventFilter(watched, event);
}
