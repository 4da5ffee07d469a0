/*
 * Runs a list window: a grid over a data set, with a button bar, a context menu and a stored
 * column layout. A key, a double click or a button's tag becomes an operation code; RunAction
 * checks it, DoAction carries it out, and the list is read again unless the window was accepted.
 * Most menu items call their method directly. AttachGrid must supply the grid; until then GetGrid
 * returns null and the grid work is skipped. Opening the data set builds the columns if that is
 * pending, defaults first and the stored layout over them, and closeEvent writes the layout back.
 */
#include "libmain/forms/gridcustomdataset.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/gridexport.h"
#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/keys.h"
#include "libmain/comp/lwformini.h"
#include "libmain/comp/lwtoolbar.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/forms/formfind.h"
#include "libmain/forms/formlwstyle.h"
#include "libmain/forms/gridcolsset.h"
#include "libmain/forms/gridorderby.h"
#include "libmain/forms/gridseltotsum.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/print/engine/waitcursor.h"
#include "libmain/print/gui/gridppform.h"
#include "libmain/print/gui/gridtoexcel.h"
#include "libmain/print/gui/prngridstruct.h"
#include "libmain/print/savedreports.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/gui/clipboard.h"
#include "libmain/util/msgbox.h"
#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

Qt::KeyboardModifiers ShiftState(Qt::KeyboardModifiers modifiers)
{
    // The keypad flag comes with Enter on the numeric keypad; it is no
    // modifier the user holds.
    return modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The size a list window opens at when its code gives it none, before it
// widens to its columns: the books' height, room for some fifteen rows.
constexpr int kListWindowWidth = 640;
constexpr int kListWindowHeight = 420;

} // namespace

// The buttons, the menu and the template exist before the data source signals are connected,
// because DataSetOpened updates the actions, walks the menu and may rebuild columns. Both opened
// and closed lead to that one slot, which tells them apart by asking whether the data set is
// active.
TGridCustomDataSet::TGridCustomDataSet(QWidget* parent) : TFormDataSet(parent)
{
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    auto* layout = layout_;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    panelGrid_ = new QWidget(this);
    panelGrid_->setObjectName(QStringLiteral("PanelGrid"));
    auto* panelLayout = new QVBoxLayout(panelGrid_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelGrid_, 1);
    buttonBar_ = new TLwToolBar(QStringLiteral("Панель управления"), this);
    buttonBar_->setObjectName(QStringLiteral("ButtonBar"));
    buttonBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttonBar_->setProperty(kUserStyleProperty, true);
    // The bar has to stay the second item of this layout: DockToolBar moves it to another side
    // only by turning the layout's direction. It gets no stretch, so spare room goes to the grid
    // panel.
    layout->addWidget(buttonBar_);
    toolBarStyle_ = new TGridToolBarStyle(this);
    toolBarStyle_->UseCommon();
    // Without sort items of its own the list sorts by its columns.
    OrderItemsPending = Order().Count() == 0;

    AddButton("BtnAdd", 1001, QStringLiteral("Добавить"), QStringLiteral("Добавить (Ins)"), 43);
    AddButton("BtnCopy", 2008, QStringLiteral("Копия"), QStringLiteral("Копировать (Ctrl+Ins)"), 44);
    AddButton("BtnChange", 2002, QStringLiteral("Изменить"), QStringLiteral("Изменить (Ctrl+Enter)"), 45);
    AddButton("BtnView", 2004, QStringLiteral("Просмотр"), QStringLiteral("Просмотр (Ctrl+F3)"), 9);
    AddButton("BtnDelete", 2003, QStringLiteral("Удалить"), QStringLiteral("Удаление (Del)"), 46);
    AddButton("BtnFilter", 9009, QStringLiteral("Фильтр"), QStringLiteral("Фильтр (Shift+F2)"), 47);
    AddButton("BtnRefresh", 9013, QStringLiteral("Обновить"), QStringLiteral("Обновить"), 15);
    AddButton("BtnSort", 9010, QStringLiteral("Сортировка"), QStringLiteral("Сортировать (Ctrl+F2)"), 48);
    AddButton("BtnSelect", 2005, QStringLiteral("Выбрать"), QStringLiteral("Выбрать (Enter)"), 24);
    QAction* exit = AddButton("BtnExit", 0, QStringLiteral("Закрыть"), QStringLiteral("Закрыть (Esc)"), 25);
    // AddButton has already connected this action to RunAction. That connection is dropped so that
    // closing neither commits the active control nor depends on an operation being available.
    disconnect(exit, &QAction::triggered, this, nullptr);
    connect(exit, &QAction::triggered, this, [this] { CancelAndClose(); });

    popupMenu_ = new QMenu(this);
    popupMenu_->setObjectName(QStringLiteral("PopupMenu"));
    connect(AddMenuItem("nDelCol", 1000, QStringLiteral("Убрать столбец")), &QAction::triggered, this,
            &TGridCustomDataSet::HideColumn);
    connect(AddMenuItem("nAllCol", 1000, QStringLiteral("Видеть все столбцы")), &QAction::triggered, this,
            &TGridCustomDataSet::ShowAllColumns);
    connect(AddMenuItem("nColsSet", 1000, QStringLiteral("Настроить колонки")), &QAction::triggered, this,
            [this] { ShowSettings(1); });
    popupMenu_->addSeparator()->setObjectName(QStringLiteral("NColSep"));
    connect(AddMenuItem("NCellCopy", 2000, QStringLiteral("Копировать текст ячейки"), 40), &QAction::triggered, this,
            &TGridCustomDataSet::CopyCellText);
    connect(AddMenuItem("NSumColSelected", 2000, QStringLiteral("Сумма по колонке")), &QAction::triggered, this,
            &TGridCustomDataSet::SumColumn);
    connect(AddMenuItem("nCopyToClip", 2000, QStringLiteral("Копировать в буфер обмена")), &QAction::triggered, this,
            &TGridCustomDataSet::CopyToClipboard);
    connect(AddMenuItem("nSaveAsTxt", 2000, QStringLiteral("Сохранить в текстовом файле ...")), &QAction::triggered,
            this, &TGridCustomDataSet::SaveAsText);
    connect(AddMenuItem("nSelAll", 2000, QStringLiteral("Выделить все")), &QAction::triggered, this, [this] {
        BeforeAction();
        MarkAllRows(GetGrid(), false);
    });
    connect(AddMenuItem("nInvertSel", 2000, QStringLiteral("Обратить выделение")), &QAction::triggered, this, [this] {
        BeforeAction();
        // Both items share MarkAllRows; true inverts the marks where false sets them.
        MarkAllRows(GetGrid(), true);
    });
    connect(AddMenuItem("NUnSelAll", 2000, QStringLiteral("Снять выделение")), &QAction::triggered, this, [this] {
        BeforeAction();
        if (ILwDBGrid* grid = GetGrid())
            grid->ClearSelection();
    });

    gridTemplate_ = new TGridTemplate(this);

    TActionSet all;
    all.set();
    CollectOperations();
    SetRights(all);
    SetRebuildColumns(true);
    SetMaxColumnWidth(30);
    connect(DataSource(), &TLwDataSource::opened, this, &TGridCustomDataSet::DataSetOpened);
    connect(DataSource(), &TLwDataSource::closed, this, &TGridCustomDataSet::DataSetOpened);
}

TGridCustomDataSet::~TGridCustomDataSet() = default;

// The tag is the button's link to its operation: TagOperation turns it into the code on every
// click. An editor that holds focus is committed first, and if it refuses, the action does not
// run. RunCommand also covers the commit, which happens before RunAction sets up a guard of its
// own.
QAction* TGridCustomDataSet::AddButton(const char* name, int tag, const QString& caption, const QString& hint,
                                       int image)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(hint);
    SetActionTag(action, tag);
    DMBmp().SetItemImage(action, image);
    addAction(action);
    buttonBar_->addAction(action);
    connect(action, &QAction::triggered, this, [this, tag] {
        TLwApplication::RunCommand([&] {
            if (CommitActiveControl())
                RunAction(TagOperation(tag), false);
        });
    });
    return action;
}

// Only creates the item; the caller connects it. The tag's group decides in UpdateMenus whether
// the item needs rows or just a grid. A negative image number means no image.
QAction* TGridCustomDataSet::AddMenuItem(const char* name, int tag, const QString& caption, int image)
{
    QAction* action = popupMenu_->addAction(caption);
    action->setObjectName(QLatin1String(name));
    SetActionTag(action, tag);
    if (image >= 0)
        DMBmp().SetItemImage(action, image);
    return action;
}

// Finds an action by its object name, at any depth below the window. An unknown name gives null,
// and callers here use the result unchecked, so the buttons made in the constructor must keep
// their names and must not be deleted.
QAction* TGridCustomDataSet::Button(const QString& name) const
{
    return findChild<QAction*>(name);
}

// Gives the grid interface of the attached widget, or null when no usable grid is attached.
// Callers ask each time instead of keeping the pointer.
ILwDBGrid* TGridCustomDataSet::GetGrid() const
{
    return SupportsGridView(gridControl_.data());
}

// The widget is remembered even if it offers no grid interface, but then nothing else is wired.
// Two event filters are needed: keys arrive at the grid itself, while an item view gets its mouse
// and context menu events on its viewport.
void TGridCustomDataSet::AttachGrid(QWidget* grid)
{
    gridControl_ = grid;
    ILwDBGrid* face = GetGrid();
    if (!face)
        return;
    face->SetDataSource(DataSource());
    grid->installEventFilter(this);
    grid->setContextMenuPolicy(Qt::DefaultContextMenu);
    if (auto* view = qobject_cast<QAbstractItemView*>(grid))
        view->viewport()->installEventFilter(this);
    gridTemplate_->SetGrid(grid);
    // A read-only grid starts add-copy with Ctrl+Insert; the hint says so.
    QAction* copy = Button(QStringLiteral("BtnCopy"));
    if (!face->GetAllowEdit() && copy->toolTip() == QStringLiteral("Копия"))
        copy->setToolTip(copy->toolTip() + QStringLiteral("(Ctrl+Ins)"));
}

// True while the current row is being edited or inserted, which changes what keys mean in
// KeyToAction and GridKeyDown.
bool TGridCustomDataSet::DataSetEditing() const
{
    const TLwDataSet* data = GetDataSet();
    return data && (data->State() == TDataSetState::Edit || data->State() == TDataSetState::Insert);
}

// Translates a key into an operation code, or kOpNone when the key belongs to the grid.
// eventFilter uses the answer to decide whether to swallow the key, so a code returned here takes
// that key away from the grid. Escape is not handled here.
int TGridCustomDataSet::KeyToAction(int key, Qt::KeyboardModifiers shift) const
{
    shift = ShiftState(shift);
    const ILwDBGrid* grid = GetGrid();
    const bool editing = DataSetEditing();
    const bool allowEdit = grid && grid->GetAllowEdit();
    // In an editable grid with DirectDelete, plain Enter and Insert are left to the grid, and
    // during an edit so is every other key that reaches this method.
    if (DirectDelete && allowEdit
        && (editing || (shift == Qt::NoModifier && (IsEnterKey(key) || key == Qt::Key_Insert))))
        return kOpNone;
    int code = kOpNone;
    if (shift == Qt::NoModifier) {
        if (IsEnterKey(key)) {
            const QAction* select = Button(QStringLiteral("BtnSelect"));
            // Enter chooses the row only where the select button is visible and enabled; otherwise
            // it opens the row for change. Ctrl+Enter below goes to change in either case, so a
            // row can still be edited in a selection list.
            code = !DirectDelete && select->isVisible() && select->isEnabled() ? kOpSelect : kOpChange;
        } else if (key == Qt::Key_Insert) {
            code = kOpAdd;
        } else if (key == Qt::Key_Delete) {
            code = DirectDelete ? kOpNone : kOpDelete;
        }
    } else if (shift == Qt::ControlModifier) {
        if (IsEnterKey(key))
            code = kOpChange;
        else if (key == Qt::Key_Insert)
            code = allowEdit ? kOpNone : kOpCopy;
    }
    // The function keys below would filter, sort or view, so they are not offered in the middle of
    // an edit.
    if (editing)
        return code;
    const TActionSet present = GetOperations();
    // F2 and Shift+F2 prefer the filter and Ctrl+F2 prefers sorting, each falling back to the
    // other. In a list with sorting but no filter, for example, all three give kOpSort.
    if (key == Qt::Key_F2 && (shift == Qt::NoModifier || shift == Qt::ShiftModifier))
        return present.test(kOpFilter) ? kOpFilter : present.test(kOpSort) ? kOpSort : code;
    if (key == Qt::Key_F2 && shift == Qt::ControlModifier)
        return present.test(kOpSort) ? kOpSort : present.test(kOpFilter) ? kOpFilter : code;
    if (key == Qt::Key_F3 && shift == Qt::ControlModifier && present.test(kOpView))
        return kOpView;
    return code;
}

// Selection wins when its button can be used. Otherwise a double click changes the row, or adds
// one when the list is empty and there is nothing to change.
int TGridCustomDataSet::GetDblClickAction() const
{
    const QAction* select = Button(QStringLiteral("BtnSelect"));
    if (select->isVisible() && select->isEnabled())
        return kOpSelect;
    return HasRows() ? kOpChange : kOpAdd;
}

// The entry point for keys, double clicks and buttons. An unavailable operation turns into
// kOpNone, except that change may fall back to view. ForcedAction holds for the length of this
// call only and is cleared at the end.
void TGridCustomDataSet::RunAction(int code, bool forced)
{
    ForcedAction = forced;
    if (code != kOpNone && !IsActionAvailable(FindActionByOperation(code))) {
        // Without the change right the row opens for viewing.
        code = code == kOpChange && IsActionAvailable(FindActionByOperation(kOpView)) ? kOpView : kOpNone;
    }
    // Actions start from keys, clicks and menus: what they throw ends here,
    // not in the event dispatch. A refusal (EAbort) has said its word.
    TLwApplication::RunCommand([&] {
        // DoAction returning true means the data may have changed, so the list is read again.
        // After a choice that set the result to Accepted the window is done with, and neither the
        // reading nor the focus is wanted.
        if (code != kOpNone && DoAction(code) && result() != QDialog::Accepted) {
            Reopen();
            if (gridControl_ && gridControl_->isVisible())
                gridControl_->setFocus();
        }
    });
    ForcedAction = false;
}

// Carries out one operation and returns true when the list should be read again. Availability is
// asked here too, after BeforeAction, because RunAction's check came earlier and this method may
// be called without it.
bool TGridCustomDataSet::DoAction(int code)
{
    BeforeAction();
    bool result = IsActionAvailable(FindActionByOperation(code));
    if (!result)
        return false;
    switch (code) {
    case kOpAdd:
    case kOpChange:
    case kOpDelete:
    case kOpView:
    case kOpPrint:
    case kOpCopy:
    case kOpExport:
        return Operation(code);
    case kOpFilter: {
        // The key is taken before the filter changes and set back only on success, so that the
        // reopening in RunAction looks for the row that was current. Sorting below does the same.
        const QVariant key = ReadKeyFromDataSet();
        result = FilterAction();
        if (result)
            SetKeyValue(key);
        return result;
    }
    case kOpSelect:
        if (IsTopLevel()) {
            if (ILwDBGrid* grid = GetGrid()) {
                // A double click means the one row clicked, so earlier marks are dropped. With
                // three rows marked, Enter keeps all three, while a double click leaves only the
                // current row marked.
                if (inDblClick_)
                    grid->ClearSelection();
                if (grid->GetSelectedCount() == 0)
                    grid->SetCurrentRowSelected(true);
            }
            SyncKeyFromDataSet();
            // A modal window closes with the choice made. A non-modal one only records Accepted
            // and stays open, which is also what stops RunAction from rereading it.
            if (isModal())
                accept();
            else
                setResult(QDialog::Accepted);
        }
        DoExtraEvent();
        return true;
    // Only the key is noted here. The refresh itself is the Reopen that RunAction does after a
    // true result.
    case kOpRefresh:
        SyncKeyFromDataSet();
        return true;
    case kOpSort: {
        if (Order().Count() == 0)
            return false;
        const QVariant key = ReadKeyFromDataSet();
        result = ShowSettings(2);
        if (result)
            SetKeyValue(key);
        return result;
    }
    default:
        return result;
    }
}

// Makes an input field outside the grid give up its value before a button's action runs, since a
// tool bar click need not move focus. Returns true when there is nothing to commit, and false only
// when the field kept the focus.
bool TGridCustomDataSet::CommitActiveControl()
{
    QWidget* active = QApplication::focusWidget();
    if (!active || !gridControl_ || active == gridControl_ || !isAncestorOf(active)
        || gridControl_->focusPolicy() == Qt::NoFocus)
        return true;
    // Moving focus to the grid triggers the field's leave handling. If focus is still on the field
    // afterwards, the move was refused and the action must not go on.
    gridControl_->setFocus();
    if (QApplication::focusWidget() == active)
        return false;
    // Focus was moved only to force the commit, so the user gets the field back.
    active->setFocus();
    return true;
}

// Escape closes the window, but only through a usable exit button, and not while a DirectDelete
// list has an edit open. Any other key runs the operation KeyToAction finds for it.
void TGridCustomDataSet::GridKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        const QAction* exit = Button(QStringLiteral("BtnExit"));
        if (!(DirectDelete && DataSetEditing()) && exit->isVisible() && exit->isEnabled())
            CancelAndClose();
        return;
    }
    RunAction(KeyToAction(event->key(), event->modifiers()), false);
}

void TGridCustomDataSet::GridDblClick()
{
    const int code = GetDblClickAction();
    // The flag reaches DoAction, where it makes a selection replace the earlier marks. It must be
    // cleared on every way out, or a later Enter would drop the user's marks too.
    inDblClick_ = code == kOpSelect;
    selectOnDblClick_ = inDblClick_;
    try {
        RunAction(code, false);
    } catch (...) {
        inDblClick_ = selectOnDblClick_ = false;
        throw;
    }
    inDblClick_ = selectOnDblClick_ = false;
}

// Returning true keeps an event from the grid. Keys are taken only when they mean something to the
// list; the rest go on to the grid for moving and typing.
bool TGridCustomDataSet::eventFilter(QObject* watched, QEvent* event)
{
    if (gridControl_ && watched == gridControl_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A docked list leaves Esc to the window it is docked in.
        if (key->key() == Qt::Key_Escape && !IsTopLevel())
            return false;
        if (key->key() == Qt::Key_Escape || KeyToAction(key->key(), key->modifiers()) != kOpNone) {
            GridKeyDown(key);
            return true;
        }
        return false;
    }
    auto* view = qobject_cast<QAbstractItemView*>(gridControl_.data());
    if (view && watched == view->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The action is for the row under the pointer, even when the
            // double click arrives without a press that made it current.
            const QModelIndex index = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (index.isValid() && index != view->currentIndex())
                view->setCurrentIndex(index);
            // The action is queued, so it starts from the event loop and not inside the mouse
            // event. The operation may open a dialog or close this window. The current row has
            // been set by then.
            QMetaObject::invokeMethod(this, &TGridCustomDataSet::GridDblClick, Qt::QueuedConnection);
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            UpdateMenus();
            popupMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return TFormDataSet::eventFilter(watched, event);
}

// Items of tag group 2 need a row to work on, while those of group 1 need only a grid. Other items
// keep the state they have.
void TGridCustomDataSet::UpdateMenus()
{
    TFormDataSet::UpdateMenus();
    const bool rows = HasRows() && GetGrid();
    for (QAction* action : popupMenu_->actions()) {
        const int group = TagGroup(ActionTag(action));
        if (group == 2)
            action->setEnabled(rows);
        else if (group == 1)
            action->setEnabled(GetGrid() != nullptr);
    }
}

void TGridCustomDataSet::ShowSetup()
{
    // A reused window may still carry Accepted from its last choice. Left so, RunAction would take
    // every later action for a finished selection and not read the list again.
    setResult(QDialog::Rejected);
    UpdateMenus();
    if (!GetDataSet() || IsDataSetActive())
        UpdateCaption();
    else
        Reopen();
    // In a selection list a single mark is typically the one DoAction put on the chosen row last
    // time. Several marks are kept.
    if (ILwDBGrid* grid = GetGrid(); grid && GetOperations().test(kOpSelect) && grid->GetSelectedCount() == 1)
        grid->ClearSelection();
    FitToColumns();
    try {
        // The size the user last left the window at comes after the fitted
        // one, and wins.
        FormIni()->SetAutoSave(true);
        toolBarStyle_->LoadFromIni(GetSubType());
        if (!isWindow())
            toolBarStyle_->SetDef(true);
    } catch (...) {
        if (buttonBar_->property(kUserStyleProperty).toBool())
            ApplyToolBarStyle();
        throw;
    }
    if (buttonBar_->property(kUserStyleProperty).toBool())
        ApplyToolBarStyle();
    // Only a top-level list restores its cursor mode from the user's settings.
    if (IsTopLevel())
        SetCursorMode(ReadCursorMode());
}

// Runs once per window, at its first showing, and only ever widens it. The height changes only for
// a window that was given no size.
void TGridCustomDataSet::FitToColumns()
{
    // A list widens its own window, or the card it is a page of.
    QWidget* frame = isWindow() ? this : HostForm();
    if (fitted_ || !frame || !frame->isWindow())
        return;
    // Set before the checks on the table, so a window that fails them is not tried again and a
    // size the user chose later is not overridden.
    fitted_ = true;
    auto* table = qobject_cast<QTableView*>(gridControl_.data());
    if (!table || !table->isVisibleTo(this))
        return;
    // A list window its code gives no size would keep the toolkit's guess
    // from its contents, a strip of a few rows under a wrapped bar: it
    // opens at the lists' own size, then widens to its columns.
    if (frame == this && !testAttribute(Qt::WA_Resized)) {
        QSize size(kListWindowWidth, kListWindowHeight);
        if (const QScreen* shown = screen())
            size = size.boundedTo(shown->availableGeometry().size());
        resize(size);
    }
    // The table's width is measured as the window's layout gives it.
    if (QLayout* layout = frame->layout())
        layout->activate();
    const int now = frame->width();
    // With a window 640 wide and columns 98 short of fitting, wanted is 738; on a screen with 700
    // available it becomes 700. Because now is among the candidates, only the screen limit can
    // bring wanted below it, and the check further down then leaves the width alone.
    int wanted = std::max({now, now + WidthShortOfColumns(), frame->minimumSizeHint().width()});
    if (const QScreen* shown = frame->screen())
        wanted = std::min(wanted, shown->availableGeometry().width());
    if (wanted > now)
        frame->resize(wanted, frame->height());
}

// Counts everything that shares the table's width with the columns. Columns of 700, a row header
// of 20, a scroll bar of 16 and a frame of 1 on each side need 738: a table 640 wide is 98 short,
// one 800 wide is 0 short. The scroll bar is counted even when it is not showing.
int TGridCustomDataSet::WidthShortOfColumns() const
{
    auto* table = qobject_cast<QTableView*>(gridControl_.data());
    if (!table)
        return 0;
    const int columns = table->horizontalHeader()->length();
    const int rowHeader = table->verticalHeader()->isVisible() ? table->verticalHeader()->width() : 0;
    const int scroll = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const int needed = columns + rowHeader + scroll + 2 * table->frameWidth();
    return std::max(0, needed - table->width());
}

TToolItemGroup* TGridCustomDataSet::ActionGroup() const
{
    return actionGroup_;
}

// The sub type also names the template, so changing it switches the stored layout, print settings
// and filter through SetTemplateName.
void TGridCustomDataSet::SetSubType(const QString& subType)
{
    TFormDataSet::SetSubType(subType);
    SetTemplateName(subType);
}

// Puts the stored style on the bar, and does nothing when the bar's user style property is off.
// The bar is hidden before docking and shown only at the end, with updates off meanwhile, so the
// steps between are not painted one by one.
void TGridCustomDataSet::ApplyToolBarStyle()
{
    if (!buttonBar_->property(kUserStyleProperty).toBool())
        return;
    const bool visible = toolBarStyle_->GetVisible();
    buttonBar_->setUpdatesEnabled(false);
    if (!visible)
        buttonBar_->hide();
    DockToolBar(toolBarStyle_->GetDockSide());
    // A hidden bar's commands move into the context menu so they stay reachable; showing the bar
    // brings them back. actionGroup_ keeps track of the moved items.
    if (visible)
        MoveMenuItemsToToolbar(buttonBar_, popupMenu_, actionGroup_);
    else
        MoveToolbarItemsToMenu(buttonBar_, popupMenu_, actionGroup_);
    const int display = toolBarStyle_->GetDisplayMode();
    Qt::ToolButtonStyle mode = Qt::ToolButtonTextBesideIcon;
    if (display == TGridToolBarStyle::dfCaptions)
        mode = Qt::ToolButtonTextOnly;
    else if (display == TGridToolBarStyle::dfImages)
        mode = Qt::ToolButtonIconOnly;
    SetItemsDisplay(mode, toolBarStyle_->GetFlat());
    if (visible)
        buttonBar_->show();
    buttonBar_->setUpdatesEnabled(true);
}

// The mode goes to the bar first and then, for an item without an image, to its button, since the
// bar's mode would overwrite a button's own.
void TGridCustomDataSet::SetItemsDisplay(Qt::ToolButtonStyle mode, bool flat)
{
    buttonBar_->setToolButtonStyle(mode);
    for (QAction* action : buttonBar_->actions()) {
        auto* button = qobject_cast<QToolButton*>(buttonBar_->widgetForAction(action));
        if (!button)
            continue;
        button->setAutoRaise(flat);
        // An item without an image shows its text whatever the mode.
        if (action->icon().isNull() && mode == Qt::ToolButtonIconOnly)
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

// Moves the bar to a side or lets it float, and records the side actually used in toolBarSide_,
// from which SaveToolBarStyle takes it.
void TGridCustomDataSet::DockToolBar(int side)
{
    // A docked list cannot float its bar: the bar goes to the bottom.
    if (side == TGridToolBarStyle::alFloat && !isWindow())
        side = TGridToolBarStyle::alBottom;
    const bool wasFloating = buttonBar_->isWindow();
    if (side == TGridToolBarStyle::alFloat) {
        if (!wasFloating) {
            layout_->removeWidget(buttonBar_);
            // Changing a widget's parent hides it in Qt. ApplyToolBarStyle shows the bar again
            // after docking; another caller has to do that itself.
            buttonBar_->setParent(this, Qt::Tool | Qt::FramelessWindowHint);
            buttonBar_->setOrientation(Qt::Horizontal);
        }
        // Without a stored width the bar keeps the one it has. The height comes from the size hint
        // in either case.
        if (toolBarStyle_->FloatWidth > 0)
            buttonBar_->resize(toolBarStyle_->FloatWidth, buttonBar_->sizeHint().height());
        buttonBar_->move(toolBarStyle_->FloatLeft, toolBarStyle_->FloatTop);
        toolBarSide_ = side;
        return;
    }
    if (wasFloating) {
        buttonBar_->setParent(this, Qt::Widget);
        layout_->addWidget(buttonBar_);
    }
    // The bar is the layout's second item: the direction puts it on its side.
    switch (side) {
    case TGridToolBarStyle::alTop:
        // With the grid first and the bar second, running the layout from bottom to top puts the
        // bar above the grid. RightToLeft likewise puts it on the left.
        layout_->setDirection(QBoxLayout::BottomToTop);
        break;
    case TGridToolBarStyle::alLeft:
        layout_->setDirection(QBoxLayout::RightToLeft);
        break;
    case TGridToolBarStyle::alRight:
        layout_->setDirection(QBoxLayout::LeftToRight);
        break;
    default:
        // An unknown side is docked at the bottom and recorded as such.
        side = TGridToolBarStyle::alBottom;
        layout_->setDirection(QBoxLayout::TopToBottom);
    }
    buttonBar_->setOrientation(
        side == TGridToolBarStyle::alLeft || side == TGridToolBarStyle::alRight ? Qt::Vertical : Qt::Horizontal);
    toolBarSide_ = side;
}

// Copies the bar's present state into the style object; nothing is written to the settings here.
// The floating position and width change only while the bar floats, so docking it does not lose
// them.
void TGridCustomDataSet::SaveToolBarStyle()
{
    if (isWindow())
        toolBarStyle_->SetDef(false);
    // No action group means the commands are on the bar and not in the menu, which is how a
    // visible bar is recognised.
    toolBarStyle_->Visible = actionGroup_.isNull();
    toolBarStyle_->Align = toolBarSide_;
    if (buttonBar_->isWindow()) {
        toolBarStyle_->FloatLeft = buttonBar_->x();
        toolBarStyle_->FloatTop = buttonBar_->y();
        toolBarStyle_->FloatWidth = buttonBar_->width();
    }
}

// After a delete made without a card the marked rows are removed from the grid too, but only once
// the data set is back in Browse. DirectDelete lists are left out.
bool TGridCustomDataSet::RunCard(int code, QDialog* card)
{
    const bool result = TFormDataSet::RunCard(code, card);
    ILwDBGrid* grid = GetGrid();
    if (code == kOpDelete && !card && !DirectDelete && grid && GetDataSet()
        && GetDataSet()->State() == TDataSetState::Browse) {
        // The base took the row out; marks of rows that are gone mean nothing.
        grid->DeleteSelected();
    }
    return result;
}

// Serves opening and closing alike. Formats are set before the columns are built, and widths are
// fitted last because they depend on both. After closing, only the actions and menus are brought
// up to date.
void TGridCustomDataSet::DataSetOpened()
{
    UpdateActions(true);
    if (IsDataSetActive()) {
        SetFieldFormats(GetDataSet());
        RebuildColumnsOnce();
        if (NeedAutoWidth())
            AutoWidthColumns();
    }
    UpdateMenus();
}

QString TGridCustomDataSet::GetTemplateName() const
{
    ILwDBGrid* grid = GetGrid();
    return grid ? templateName_ : QString();
}

// Switches everything that is stored per template. With StoreLayout the layout counts as unread
// and the columns as due, but the rebuilding itself waits for RebuildColumnsOnce. Names that
// differ only in case count as the same, and the old spelling stays.
void TGridCustomDataSet::SetTemplateName(const QString& name)
{
    if (name.compare(templateName_, Qt::CaseInsensitive) == 0)
        return;
    if (StoreLayout) {
        layoutLoaded_ = false;
        rebuildPending_ = true;
    }
    templateName_ = name;
    // The print settings are kept per template.
    printParmsLoaded_ = false;
    if (ILwDBGrid* grid = GetGrid())
        grid->SetSubType(name);
    // One window class serving several uses keeps a saved filter per use.
    GetFilter()->SetIdent(name);
}

void TGridCustomDataSet::SetDefaultColumns(const QStringList& lines)
{
    gridTemplate_->SetDefFields(lines);
}

// Asking for a rebuild also forgets that the layout was loaded; otherwise LoadLayout would skip it
// and the rebuilt columns would stay at their defaults. Switching the request off leaves that flag
// alone.
void TGridCustomDataSet::SetRebuildColumns(bool on)
{
    rebuildPending_ = on;
    if (on)
        layoutLoaded_ = false;
}

// Waits until there are both an open data set and a grid. The request is cleared only after a
// rebuild that did not throw, so a failed one is tried again at the next opening.
void TGridCustomDataSet::RebuildColumnsOnce()
{
    if (IsDataSetActive() && rebuildPending_ && GetGrid()) {
        RebuildColumns();
        rebuildPending_ = false;
    }
}

// The columns come from GetColumnDefs when it gives lines, and otherwise from
// BuildGridViewColumns. The stored layout is loaded last so that it goes over the defaults.
// BeginUpdate must be matched by EndUpdate on the throwing path too, hence the catch.
void TGridCustomDataSet::RebuildColumns()
{
    QStringList lines;
    GetColumnDefs(lines);
    ILwDBGrid* grid = GetGrid();
    if (grid) {
        grid->BeginUpdate();
        if (lines.isEmpty())
            BuildGridViewColumns(grid);
    }
    try {
        if (!lines.isEmpty())
            SetDefaultColumns(lines);
        LoadLayout();
    } catch (...) {
        if (grid)
            grid->EndUpdate();
        throw;
    }
    if (grid)
        grid->EndUpdate();
}

void TGridCustomDataSet::LoadLayout()
{
    if (StoreLayout && !layoutLoaded_) {
        gridTemplate_->LoadFromIni(GetTemplateName());
        layoutLoaded_ = true;
    }
}

// After saving, the layout counts as not loaded, so the next LoadLayout reads what was just
// stored.
void TGridCustomDataSet::SaveLayout()
{
    if (StoreLayout) {
        gridTemplate_->SaveToIni(GetTemplateName());
        layoutLoaded_ = false;
    }
}

void TGridCustomDataSet::HideColumn()
{
    if (ILwDBGrid* grid = GetGrid()) {
        gridTemplate_->HideColumn(grid->GetSelectedIndex());
        UpdateMenus();
        grid->GetControl()->setFocus();
    }
}

void TGridCustomDataSet::ShowAllColumns()
{
    if (ILwDBGrid* grid = GetGrid()) {
        gridTemplate_->ShowAllColumns();
        UpdateMenus();
        grid->GetControl()->setFocus();
    }
}

// Either the window's code or the user's template may ask for fitted widths; one of them is
// enough.
bool TGridCustomDataSet::NeedAutoWidth() const
{
    return AutoWidthWanted || gridTemplate_->AutoWidth();
}

bool TGridCustomDataSet::GetAutoWidth() const
{
    return gridTemplate_->AutoWidth();
}

void TGridCustomDataSet::SetAutoWidth(bool on)
{
    if (on != gridTemplate_->AutoWidth())
        gridTemplate_->SetAutoWidth(on);
}

void TGridCustomDataSet::AutoWidthColumns()
{
    if (gridTemplate_->AutoWidth() || AutoWidthWanted)
        gridTemplate_->AutoFitColumns();
}

// Negative values are stored as 0.
void TGridCustomDataSet::SetMaxColumnWidth(int value)
{
    gridTemplate_->MaxWidth = std::max(0, value);
}

int TGridCustomDataSet::GetMaxColumnWidth() const
{
    return gridTemplate_->MaxWidth;
}

// Saves the mode only when it really changes in a visible top-level window, so restoring it before
// the window shows does not write it back.
void TGridCustomDataSet::SetCursorMode(bool on)
{
    ILwDBGrid* grid = GetGrid();
    if (!grid || grid->GetRowSelect() == on)
        return;
    grid->SetRowSelect(on);
    if (IsTopLevel() && isVisible())
        SaveCursorMode();
}

bool TGridCustomDataSet::GetCursorMode() const
{
    ILwDBGrid* grid = GetGrid();
    return grid && grid->GetRowSelect();
}

void TGridCustomDataSet::SaveCursorMode()
{
    if (TLwIniFile* ini = UserSettings())
        ini->WriteBoolDef(QStringLiteral("Cursors"), GetGridSection(), false, GetCursorMode());
}

bool TGridCustomDataSet::ReadCursorMode() const
{
    TLwIniFile* ini = UserSettings();
    return ini && ini->ReadBool(QStringLiteral("Cursors"), GetGridSection(), false);
}

// The section starts with the class of the actual object, so derived windows do not share one.
// With template A, a window of this class itself uses TGridCustomDataSet_A.
QString TGridCustomDataSet::GetIniSection() const
{
    const QString name = templateName_;
    QString section = QString::fromLatin1(metaObject()->className());
    if (!name.isEmpty())
        section += u'_' + name;
    return section;
}

// Joins the window's object name, the grid's name and the template. Without a grid the second part
// is empty but its underscore stays.
QString TGridCustomDataSet::GetGridSection() const
{
    ILwDBGrid* grid = GetGrid();
    QString section = objectName() + u'_' + (grid ? grid->GetName() : QString());
    if (!templateName_.isEmpty())
        section += u'_' + templateName_;
    return section;
}

QString TGridCustomDataSet::GetPrintSection() const
{
    QString section = QStringLiteral("PP_") + objectName();
    if (!templateName_.isEmpty())
        section += u'_' + templateName_;
    return section;
}

QString TGridCustomDataSet::GetPrintCaption() const
{
    return PrintCaption.isEmpty() ? windowTitle() : PrintCaption;
}

// Deletes the marked rows after a question and returns whether the statement ran. It needs a grid,
// rows, a table name, a key field and a query. The list is not reopened here, so that is left to
// the caller.
bool TGridCustomDataSet::DeleteMarked(TLwQuery* query)
{
    ILwDBGrid* grid = GetGrid();
    TLwDataSet* data = GetDataSet();
    const QString table = GetTableName();
    const QString keyField = GetKeyFieldName().trimmed();
    if (!grid || !HasRows() || table.isEmpty() || keyField.isEmpty() || !query)
        return false;
    // Nothing marked means nothing to delete: the current row is not taken
    // for a marked one.
    const int count = grid->GetSelectedCount();
    if (count == 0)
        return false;
    if (!AskYesNo(QStringLiteral("Отмечено записей: %1.\rУдалить их все?").arg(count),
                  QStringLiteral("Удаление отмеченных"), true))
        return false;
    QStringList keys;
    data->DisableControls();
    // Reading the keys moves the data set from mark to mark. Controls are disabled so the walk
    // does not show, and the position is restored before they are enabled again, also when reading
    // a key throws.
    const TBookmark position = data->GetBookmark();
    try {
        for (int i = 0; i < count; ++i) {
            data->GotoBookmark(grid->GetSelectedBookmark(i));
            keys << SqlValue(ReadKeyFromDataSet());
        }
    } catch (...) {
        data->GotoBookmark(position);
        data->EnableControls();
        throw;
    }
    data->GotoBookmark(position);
    data->EnableControls();
    // One statement: the rows go together or not at all.
    const QString where = keys.size() == 1 ? keyField + QStringLiteral(" = ") + keys.first()
                                           : keyField + QStringLiteral(" IN (") + keys.join(u',') + u')';
    // For table T with key field ID, one key 5 gives WHERE ID = 5, and keys 5 and 7 give WHERE ID
    // IN (5,7). The list cannot be empty, as a count of 0 returned earlier.
    query->SetSqlText(QStringLiteral("DELETE FROM ") + table + QStringLiteral("\nWHERE ") + where);
    return TryRunQuery(query, false);
}

// The same sum is formatted twice: without digit grouping for the clipboard, so it can be pasted
// as a number, and with grouping for the message.
void TGridCustomDataSet::SumColumn()
{
    BeforeAction();
    ILwDBGrid* grid = GetGrid();
    if (!grid || grid->GetSelectedField() < 0)
        return;
    const double sum = GridColumnSum(grid);
    ClipboardSetText(FormatDisplayNumber(QStringLiteral("###0.###"), sum));
    QApplication::processEvents();
    ShowMessage(FormatDisplayNumber(QStringLiteral("#,##0.###"), sum));
}

// Takes the displayed text of the current cell. An empty cell leaves the clipboard as it was.
void TGridCustomDataSet::CopyCellText()
{
    ILwDBGrid* grid = GetGrid();
    TLwDataSet* data = GridDataSet(grid);
    if (!grid || !HasRows() || grid->GetSelectedField() < 0)
        return;
    const QString text = data->RowText(data->CurrentRow(), grid->GetSelectedField());
    if (!text.isEmpty())
        ClipboardSetText(text);
}

// Copies only the marked rows when there are marks, otherwise the whole grid.
bool TGridCustomDataSet::CopyToClipboard()
{
    ILwDBGrid* grid = GetGrid();
    if (!grid)
        return false;
    CopyGridToClipboard(grid, true, grid->GetSelectedCount() > 0);
    return true;
}

std::unique_ptr<TGridToExcel> TGridCustomDataSet::CreateGridToExcel()
{
    return std::make_unique<TGridToExcel>(GetGrid(), GetGridPrintParms());
}

TGridPrintParms TGridCustomDataSet::GetGridPrintParms() const
{
    return const_cast<TGridCustomDataSet*>(this)->PrintParms();
}

// Reads the print settings at first use and keeps them until SetTemplateName clears the flag. The
// result is a reference to the kept object, so changes made through it hold for later printing.
TGridPrintParms& TGridCustomDataSet::PrintParms()
{
    if (!printParmsLoaded_) {
        printParmsLoaded_ = true;
        LoadPrintParms();
    }
    return printParms_;
}

// The object is reset before reading a stored section, so that values of the previous template
// cannot show through where the section lacks them.
void TGridCustomDataSet::LoadPrintParms()
{
    const TLwSqlIniFile* ini = ProgramSettings();
    const QString section = GetPrintSection();
    if (ini && ini->SectionExists(section)) {
        printParms_ = TGridPrintParms();
        printParms_.LoadFromSection(section);
    } else {
        printParms_.AssignDefaults();
    }
}

// Returns null without a grid or rows, which PrintTable takes as nothing to print.
std::unique_ptr<TPrnGridStruct> TGridCustomDataSet::CreatePrintStruct()
{
    if (!GetGrid() || !HasRows())
        return nullptr;
    auto print = std::make_unique<TPrnGridStruct>(this);
    print->SetGrid(GetGrid());
    const TGridPrintParms& parms = PrintParms();
    print->SetPrintParms(parms);
    // The user's caption goes before PrintCaption, and that before the window title. With the
    // filter caption switched on, a title Books and a filter text Year 2020 become two lines
    // parted by a carriage return; an empty title gives the filter text alone.
    QString title = parms.Caption.isEmpty() ? GetPrintCaption() : parms.Caption;
    if (parms.PrintSqlCaption && GetFilter()) {
        const QString description = GetFilter()->GetCaption();
        if (!description.isEmpty())
            title += (title.isEmpty() ? QString() : QStringLiteral("\r")) + description;
    }
    print->PrintParms().Caption = title;
    return print;
}

// Asking for selected rows with none marked marks the current row, and that mark stays after
// printing.
bool TGridCustomDataSet::PrintTable(bool selectedOnly)
{
    BeforeAction();
    ILwDBGrid* grid = GetGrid();
    if (!grid)
        return false;
    if (selectedOnly && grid->GetSelectedCount() == 0 && HasRows())
        grid->SetCurrentRowSelected(true);
    std::unique_ptr<TPrnGridStruct> print = CreatePrintStruct();
    if (!print)
        return false;
    print->SelectedOnly = selectedOnly;
    TWaitCursor cursor;
    return print->Print();
}

bool TGridCustomDataSet::EditPrintParms()
{
    BeforeAction();
    TGridPrintParms& parms = PrintParms();
    // The dialog works on the kept settings object, the same one its two print callbacks read
    // through PrintTable. The settings are stored only when the dialog is accepted.
    if (!ShowGridPrintParams(
            parms, [this] { PrintTable(true); }, [this] { PrintTable(false); }, this))
        return false;
    parms.SaveToSection(GetPrintSection());
    return true;
}

// Returns true only when the export names a result. Exceptions are shown to the user here and
// become false, so callers need not catch them.
bool TGridCustomDataSet::CopyToExcel(bool selectedOnly)
{
    BeforeAction();
    if (!GetGrid() || !HasRows())
        return false;
    try {
        std::unique_ptr<TGridToExcel> excel = CreateGridToExcel();
        excel->Caption = excel->PrintParms().Caption.isEmpty() ? GetPrintCaption() : excel->PrintParms().Caption;
        excel->WithCaption = true;
        excel->SelectedOnly = selectedOnly;
        return !excel->Export(true).isEmpty();
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

void TGridCustomDataSet::ShowTotals()
{
    BeforeAction();
    if (!GetGrid())
        return;
    TCalcGridTotal total(GetGrid());
    total.Show();
}

bool TGridCustomDataSet::SaveAsText()
{
    BeforeAction();
    return SaveGridAsText(GetGrid(), windowTitle(), SavedReportsDir());
}

// A filter without fields has nothing to ask, so having the operation alone is not enough.
bool TGridCustomDataSet::HasFilterPage() const
{
    return GetOperations().test(kOpFilter) && GetFilter()->Count() > 0;
}

// Page 1 sets columns, 2 the sort order, 3 the filter values, and any other number opens the
// dialog with all pages. True means the list is to be read again or may be opened; page 1 gives
// false because its changes are already in the grid. The combined dialog reopens the list itself,
// while after page 2 that is left to the caller.
bool TGridCustomDataSet::ShowSettings(int page)
{
    BeforeAction();
    bool result = false;
    if (page == 1 && IsDataSetActive() && GetGrid()) {
        // The columns change while the dialog runs: there is nothing to read
        // again afterwards.
        TGridColsSet dialog(this);
        dialog.SetListWindow(this);
        dialog.Execute();
        UpdateMenus();
    } else if (page == 2 && GetOperations().test(kOpSort) && Order().Count() > 0) {
        TGridOrderBy dialog(this);
        dialog.SetOrder(&Order());
        result = dialog.Execute() != 0;
        // The order is stored only after an accepted dialog, and only when it is set to save
        // itself.
        if (TLwIniFile* ini = UserSettings(); result && Order().AutoSave && ini)
            Order().SaveToIni(*ini);
    } else if (page == 3) {
        // Without the filter operation or fields there is nothing to ask:
        // the list opens as it is. The values are asked in the filter
        // window alone, with its own apply and cancel keys.
        result = true;
        if (HasFilterPage()) {
            bool changed = false;
            result = ExecFltDialog(GetFilter(), changed);
        }
    } else if (page != 1 && page != 2) {
        const bool sortPage = GetOperations().test(kOpSort) && Order().Count() > 0;
        const bool filterPage = HasFilterPage();
        TFormLwStyle dialog(this);
        dialog.setWindowTitle(QStringLiteral("Настройка таблицы"));
        dialog.SetToolBarStyle(toolBarStyle_);
        dialog.SetListWindow(this);
        dialog.SetOrder(&Order());
        dialog.SetPageVisible(dialog.PgCols(), IsDataSetActive() && GetGrid());
        dialog.SetPageVisible(dialog.PgSort(), sortPage);
        dialog.SetPageVisible(dialog.PgFlt(), filterPage);
        dialog.SetFilter(GetFilter());
        dialog.SetFilterCallEnabled(StoreFiltered);
        dialog.SetFilterCall(Filtered);
        dialog.InitCard(kOpChange, nullptr);
        result = dialog.Execute();
        if (result) {
            ApplyToolBarStyle();
            toolBarStyle_->SaveToIni(GetSubType());
            // The setting is written only when the user really changed it, and only for windows
            // that store it at all.
            if (StoreFiltered && dialog.GetFilterCall() != Filtered) {
                Filtered = dialog.GetFilterCall();
                if (TLwIniFile* ini = UserSettings())
                    ini->WriteBool(QStringLiteral("Filtered"), GetIniSection(), Filtered);
            }
        }
        // A new sort order or filter is read at once, on the row that was
        // current.
        if (result && (sortPage || filterPage)) {
            // The key must be read while the old rows are still there; Reopen then looks for that
            // row in the new order.
            SetKeyValue(ReadKeyFromDataSet());
            Reopen();
        } else {
            UpdateMenus();
        }
    }
    // Focus goes back to the grid only when this window is active or docked, so it is not drawn to
    // a window in the background.
    if (ILwDBGrid* grid = GetGrid(); grid && (isActiveWindow() || !isWindow()))
        grid->GetControl()->setFocus();
    return result;
}

void TGridCustomDataSet::Find(bool first, const QString& character)
{
    ILwDBGrid* grid = GetGrid();
    if (!grid)
        return;
    const QAction* select = Button(QStringLiteral("BtnSelect"));
    const bool shown = select->isVisible();
    const bool found = first ? ShowFindDialog(grid, shown, -1, character) : ShowFindNext(grid, shown, -1);
    // In a selection list, finding a row also chooses it. Earlier marks are replaced by the found
    // row first, because DoAction would otherwise keep them and return those rows.
    if (found && shown) {
        grid->ClearSelection();
        grid->SetCurrentRowSelected(true);
        RunAction(kOpSelect, false);
    }
}

void TGridCustomDataSet::closeEvent(QCloseEvent* event)
{
    // A window with a card still open refuses to close, and nothing is saved then.
    if (!CheckNoOpenCard()) {
        event->ignore();
        return;
    }
    // The layout is saved before the base class handles the closing, while the grid and its
    // columns are still there.
    SaveLayout();
    if (buttonBar_->property(kUserStyleProperty).toBool())
        toolBarStyle_->SaveToIni(GetSubType());
    TFormDataSet::closeEvent(event);
}
