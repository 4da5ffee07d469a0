/*
 * Shows a modal list of one group's windows and applies minimise, restore, maximise, close or
 * go-to to the rows the user marks. The first show settles the start form and its root, then fills
 * a table model and, in step with it, a list of guarded window pointers, so a table row number
 * finds its window in both. The state and close buttons collect their targets, act, then refill
 * the table, while accepting the dialog lets Execute bring the current row's window forward.
 * ShowWindowList runs the dialog and records it for OpenWindowList.
 */
#include "libmain/forms/gridwindows.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/forms/lwformlist.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPointer<TGridWindows>& OpenRecord()
{
    // A guarded pointer, so it turns null by itself if the recorded window is destroyed.
    static QPointer<TGridWindows> open;
    return open;
}

} // namespace

TGridWindows::TGridWindows(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GridWindows"));
    setWindowTitle(QStringLiteral("Управление окнами"));

    table_ = new QStandardItemModel(0, 2, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Системный номер"), QStringLiteral(" ")});
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("Grid"));
    grid_->setModel(table_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    // The number is the window list's own index: the user sees the captions
    // alone, and a list of one column needs no heading.
    grid_->setColumnHidden(0, true);
    grid_->horizontalHeader()->hide();
    // Enter and a double click choose the row, as in every list window.
    connect(grid_, &QAbstractItemView::activated, this, &QDialog::accept);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    struct Button {
        const char* name;
        const char* caption;
        const char* hint;
        const char* icon;
        QStyle::StandardPixmap fallback;
        // accept and reject come from QDialog, and pointers to them convert to this type, so they
        // share the table with the window's own click methods.
        void (TGridWindows::*click)();
        bool withText;
    };
    const Button buttons[] = {
        {"BtnMinimize", "Свернуть", "Свернуть выделенные окна", "go-down", QStyle::SP_TitleBarMinButton,
         &TGridWindows::BtnMinimizeClick, true},
        {"BtnNormal", "Восстановить", "Восстановить отмеченные окна", "view-restore", QStyle::SP_TitleBarNormalButton,
         &TGridWindows::BtnNormalClick, true},
        {"BtnMaximize", "Развернуть", "Развернуть отмеченные окна", "view-fullscreen", QStyle::SP_TitleBarMaxButton,
         &TGridWindows::BtnMaximizeClick, true},
        {"BtnFree", "Закрыть", "Закрыть отмеченные окна", "window-close", QStyle::SP_TitleBarCloseButton,
         &TGridWindows::BtnFreeClick, true},
        {"BtnSelect", "Перейти", "Перейти в окно", "go-jump", QStyle::SP_DialogOkButton, &TGridWindows::accept, false},
        {"BtnClose", "Выход", "Выход", "application-exit", QStyle::SP_DialogCloseButton, &TGridWindows::reject, false},
    };
    for (const Button& b : buttons) {
        QAction* action =
            toolBar_->addAction(QIcon::fromTheme(QString::fromLatin1(b.icon), style()->standardIcon(b.fallback)),
                                QString::fromUtf8(b.caption));
        action->setObjectName(QString::fromLatin1(b.name));
        action->setToolTip(QString::fromUtf8(b.hint));
        action->setStatusTip(QString::fromUtf8(b.hint));
        connect(action, &QAction::triggered, this, b.click);
        // Exit is left out of rowActions_, so it stays enabled when the list is empty; the other
        // five buttons need a row.
        if (b.click != &TGridWindows::reject)
            rowActions_ << action;
        if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action)))
            button->setToolButtonStyle(b.withText ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_);
    layout->addWidget(toolBar_);
    resize(420, 300);
}

void TGridWindows::SetStartForm(QWidget* form)
{
    startForm_ = form;
}

void TGridWindows::showEvent(QShowEvent* event)
{
    // Qt sends a show event each time the window is shown again, so the flag keeps the start form
    // and the user's marks from being reset after the first time.
    if (!prepared_) {
        prepared_ = true;
        if (!startForm_) {
            QWidget* active = QApplication::activeWindow();
            startForm_ = active && active != this ? active : ApplicationMainForm();
        }
        // The start form is replaced by the root of its group, so opening the list from a child
        // window or from its root gives the same rows.
        if (TLwFormList* list = GetFormList(); list && startForm_)
            startForm_ = list->GetRootForm(startForm_);
        RefreshTable();
    }
    QDialog::showEvent(event);
}

int TGridWindows::Execute()
{
    // The selection is read after the modal loop ends. With no current row the index is invalid,
    // its row is -1 and FormOfRow answers nullptr.
    const int result = RunModal(*this);
    if (result == QDialog::Accepted)
        ShowFormInFront(FormOfRow(grid_->currentIndex().row()));
    return result;
}

void TGridWindows::RefreshTable()
{
    // The model and rowForms_ are emptied together because row n of one must match element n of
    // the other.
    table_->removeRows(0, table_->rowCount());
    rowForms_.clear();
    FillTable();
    // Column 0 is hidden, so the current cell is set in the caption column. This also selects the
    // first row, which a button pressed right after a refill would act on.
    if (table_->rowCount() > 0)
        grid_->setCurrentIndex(table_->index(0, colCaption));
    UpdateToolBar();
}

void TGridWindows::FillTable()
{
    // The root is worked out anew on each fill. Without a window list the start form itself is the
    // root and gets the single row, numbered -1.
    TLwFormList* list = GetFormList();
    root_ = list ? list->GetRootForm(startForm_) : startForm_.data();
    auto addRow = [this](int sid, QWidget* form) {
        auto* sidItem = new QStandardItem();
        sidItem->setData(sid, Qt::DisplayRole);
        table_->appendRow({sidItem, new QStandardItem(form->windowTitle())});
        rowForms_.emplace_back(form);
    };
    bool rootListed = false;
    // Counting down puts the highest index on top: with three shown windows of the group at 0, 1
    // and 2, the rows read 2, 1, 0. A minimised window still counts as visible in Qt, so it stays
    // listed and can be restored.
    if (list)
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            QWidget* form = list->GetItem(i)->Form;
            if (!form || !form->isVisible())
                continue;
            const bool isRoot = form == root_;
            if (!isRoot && list->GetRootForm(form) != root_)
                continue;
            rootListed = rootListed || isRoot;
            addRow(i, form);
        }
    // A root the loop passed over, because it is unregistered or hidden, still gets a row, placed
    // last with number -1.
    if (root_ && !rootListed)
        addRow(-1, root_);
}

void TGridWindows::UpdateToolBar()
{
    const bool hasRows = table_->rowCount() > 0;
    for (QAction* action : rowActions_)
        action->setEnabled(hasRows);
}

QWidget* TGridWindows::FormOfRow(int row) const
{
    // Each row keeps its window itself, so a window that left the list since
    // the table was filled is never confused with the one now at its index.
    if (row < 0 || size_t(row) >= rowForms_.size())
        return nullptr;
    return rowForms_[size_t(row)];
}

QList<QWidget*> TGridWindows::GetMarkedForms() const
{
    QList<int> rows;
    // selectedRows need not follow the order on screen, hence the sort below: rows marked as 4 and
    // then 1 come out as 1, 4.
    for (const QModelIndex& index : grid_->selectionModel()->selectedRows(colCaption))
        rows << index.row();
    if (rows.isEmpty() && grid_->currentIndex().isValid())
        rows << grid_->currentIndex().row();
    std::sort(rows.begin(), rows.end());
    QList<QWidget*> forms;
    // A window destroyed since the fill has a null pointer in its row and is dropped here, so the
    // result holds no nulls.
    for (int row : rows)
        if (QWidget* form = FormOfRow(row))
            forms << form;
    return forms;
}

// Guarded pointers are returned because acting on one window may destroy another that is still
// waiting its turn. Walking backwards turns marked rows 0 and 2 into the order 2, 0, so the upper
// row is handled last.
QList<QPointer<QWidget>> TGridWindows::ActionTargets() const
{
    TLwFormList* list = GetFormList();
    QList<QPointer<QWidget>> targets;
    const QList<QWidget*> marked = GetMarkedForms();
    for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
        QWidget* form = *it;
        // Checked at the moment of the click, as a window may have left the list or been hidden
        // since the fill. An unregistered root, the row numbered -1, fails the first test and is
        // never changed or closed from here.
        if (list && list->FindItemByForm(form) && form->isVisible() && !(form->isWindow() && form->isModal())
            && form != ApplicationMainForm())
            targets << form;
    }
    return targets;
}

void TGridWindows::SetMarkedWindowState(Qt::WindowState state)
{
    for (const QPointer<QWidget>& form : ActionTargets())
        if (form)
            SetFormWindowState(form, state);
    AfterAction();
}

void TGridWindows::CloseMarked()
{
    // The targets are gathered once before the first close, and each is tested again just before
    // its turn, since an earlier close can take it along.
    for (const QPointer<QWidget>& form : ActionTargets())
        if (form)
            CloseForm(form);
    AfterAction();
}

// Closed windows must leave the table and the indexes behind them may have shifted, so it is
// refilled. The list then comes forward again, as a restored or maximised window may cover it.
void TGridWindows::AfterAction()
{
    RefreshTable();
    ShowFormInFront(this);
}

void TGridWindows::BtnMinimizeClick()
{
    SetMarkedWindowState(Qt::WindowMinimized);
}

void TGridWindows::BtnNormalClick()
{
    SetMarkedWindowState(Qt::WindowNoState);
}

void TGridWindows::BtnMaximizeClick()
{
    SetMarkedWindowState(Qt::WindowMaximized);
}

void TGridWindows::BtnFreeClick()
{
    CloseMarked();
}

void ShowWindowList(QWidget* form)
{
    // The dialog lives on the stack, so it is gone when this function returns. The main window is
    // its parent only for ownership on screen.
    TGridWindows window(ApplicationMainForm());
    window.SetStartForm(form);
    // The record is cleared however the run ends, an exception included.
    struct Record {
        explicit Record(TGridWindows* w) { OpenRecord() = w; }
        ~Record() { OpenRecord() = nullptr; }
    } record(&window);
    // Returns only when the dialog is closed; record was declared after window, so it is destroyed
    // first and OpenWindowList stops answering before the dialog goes.
    window.Execute();
}

TGridWindows* OpenWindowList()
{
    return OpenRecord().data();
}
