/*
 * Runs a dialog in which the user ticks and reorders the rows of a small memory table owned by the
 * window. FillTable reopens the table and has LoadRows fill it; buttons, keys and the mouse then
 * change it through ToggleMark and MoveRow. The select operation posts an open edit, calls
 * AcceptMarks and closes the dialog. A tick is the text "*" in the Mark field, which PaintCell
 * draws as a check box and ClickMarkCell matches with the mouse.
 */
#include "libmain/forms/gridmtmark.h"

#include "libmain/comp/gridtoolbarstyle.h"

#include "libmain/comp/cellpaint.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/keys.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/memtable/mtable.h"
#include "platform/exception.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolBar>

namespace {

// Lets the window paint the cells it draws itself (check boxes, colours)
// and leaves every other cell to the grid's own delegate.
class TMarkCellDelegate : public QStyledItemDelegate {
public:
    // The grid's present delegate is taken here, so this object must be built before it is
    // installed with setItemDelegate. The grid is its parent and deletes it.
    TMarkCellDelegate(TGridMTMark* window, TLwDBGrid* grid)
        : QStyledItemDelegate(grid), window_(window), grid_(grid), base_(grid->itemDelegate())
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TLwDBGridColumn* column = grid_->GridModel()->Column(index.column());
        // A view column is turned into the index of its table field; -1 means there is none, and
        // the window is not asked.
        const int field = column ? column->field : -1;
        if (field >= 0 && window_->PaintCell(painter, option, index.row(), field))
            return;
        if (base_)
            base_->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }

private:
    TGridMTMark* window_;
    TLwDBGrid* grid_;
    QPointer<QAbstractItemDelegate> base_;
};

} // namespace

// Makes one "caption;field;width" line for each visible field, with a width of at least 1. The
// Mark field set up below gives " ;Mark;2", and the hidden Sid gives no line.
QStringList MTableColumnDefs(const TMTable& table)
{
    QStringList lines;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TMTableField* field = table.Field(i);
        if (field->Visible())
            lines << field->DisplayName() + u';' + field->FieldName() + u';'
                         + QString::number(std::max(1, field->DisplayWidth()));
    }
    return lines;
}

TGridMTMark::TGridMTMark(QWidget* parent) : TGridTools(parent), mtable_(std::make_unique<TMTable>())
{
    setWindowTitle(QStringLiteral("GridMTMark"));
    mtable_->AddField(QStringLiteral("Sid"), TFieldType::ftInteger);
    mtable_->AddField(QStringLiteral("Mark"), TFieldType::ftString, 1);
    mtable_->AddField(QStringLiteral("Caption"), TFieldType::ftString, 255);
    RebindFields();
    sid_->SetDisplayLabel(QStringLiteral("Системный номер"));
    sid_->SetVisible(false);
    mark_->SetDisplayLabel(QStringLiteral(" "));
    mark_->SetDisplayWidth(2);
    caption_->SetDisplayLabel(QStringLiteral(" "));
    caption_->SetDisplayWidth(20);
    SetDataSet(mtable_.get());
    SetKeyFieldName(QStringLiteral("Sid"));
    // The answer of a run is "applied" (1), not a key.
    SetNonIntegerKey(true);

    Grid()->SetMultiSelected(false);
    Grid()->SetRowMarking(false);
    Grid()->setItemDelegate(new TMarkCellDelegate(this, Grid()));
    Grid()->OnAfterMouseDown = [this](QMouseEvent* event) { GridAfterMouseDown(event); };

    QToolBar* bar = ButtonBar();
    // Taken once, before the new buttons are added. Each is inserted in front of this same action,
    // so they stand in the order of the calls: up, down, mark, then the earlier ones.
    QAction* first = bar->actions().value(0);
    auto addButton = [&](const char* name, const QString& caption, const QString& hint, int image) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        action->setToolTip(hint);
        SetActionTag(action, 2000);
        DMBmp().SetItemImage(action, image);
        addAction(action);
        bar->insertAction(first, action);
        return action;
    };
    connect(addButton("BtnUp", QStringLiteral("Вверх"), QStringLiteral("Передвинуть вверх"), 21), &QAction::triggered,
            this, [this] { MoveUp(); });
    connect(addButton("BtnDown", QStringLiteral("Вниз"), QStringLiteral("Передвинуть вниз"), 20), &QAction::triggered,
            this, [this] { MoveDown(); });
    connect(addButton("BtnMark", QStringLiteral("Отметить"), QStringLiteral("Отметить"), 0), &QAction::triggered, this,
            [this] { ToggleMark(SelectedField()); });
    QAction* select = Button(QStringLiteral("BtnSelect"));
    select->setText(QStringLiteral("Применить"));
    select->setToolTip(QStringLiteral("Применить"));
    // The dialog's bar stands at its right whatever the common style says.
    ButtonBar()->setProperty(kUserStyleProperty, false);
    DockToolBar(4);
    TActionSet operations;
    operations.set(kOpSelect);
    SetOperations(operations);
}

TGridMTMark::~TGridMTMark()
{
    // The table is a member and dies before the base class part of the window, which must not keep
    // a pointer to it.
    SetDataSet(nullptr);
}

// The field pointers are cached, so this has to run again whenever the fields of the table are
// replaced.
void TGridMTMark::RebindFields()
{
    sid_ = mtable_->FindField(QStringLiteral("Sid"));
    mark_ = mtable_->FindField(QStringLiteral("Mark"));
    caption_ = mtable_->FindField(QStringLiteral("Caption"));
}

void TGridMTMark::GetColumnDefs(QStringList& lines)
{
    lines = MTableColumnDefs(*mtable_);
}

void TGridMTMark::Dock(QWidget* parent)
{
    TGridTools::Dock(parent);
    // The menu bar shows only while the window stands on its own.
    MenuBar()->setVisible(parent == nullptr);
}

int TGridMTMark::SelectedField() const
{
    ILwDBGrid* grid = GetGrid();
    return grid ? grid->GetSelectedField() : -1;
}

bool TGridMTMark::Editing() const
{
    return mtable_->State() == TDataSetState::Edit || mtable_->State() == TDataSetState::Insert;
}

void TGridMTMark::ClearRows()
{
    if (mtable_->Active())
        mtable_->DeleteAll();
}

void TGridMTMark::ReloadRows()
{
    ClearRows();
    LoadRows();
}

// The table must be open before ReloadRows, since ClearRows skips a closed one. First() and
// UpdateActions follow the loading, so the cursor starts at the top and the actions are updated
// with the rows in place.
void TGridMTMark::FillTable()
{
    mtable_->Close();
    mtable_->Open();
    ReloadRows();
    mtable_->First();
    UpdateActions(true);
}

int TGridMTMark::Execute()
{
    // A window already on screen keeps its rows, and with them the ticks and the order the user
    // has made.
    if (!isVisible())
        FillTable();
    return TGridTools::Execute();
}

void TGridMTMark::PrepareOpen()
{
    FillTable();
}

bool TGridMTMark::DoAction(int code)
{
    if (code != kOpSelect)
        return TGridTools::DoAction(code);
    BeforeAction();
    // An open edit is posted first, so that AcceptMarks finds it in the table. If AcceptMarks
    // throws, accept() is not reached and the dialog stays open.
    if (Editing())
        mtable_->Post();
    AcceptMarks();
    accept();
    return true;
}

void TGridMTMark::MoveRow(int distance, bool moveCurrent)
{
    mtable_->MoveCurrent(distance, moveCurrent);
}

void TGridMTMark::MoveUp()
{
    MoveRow(-1, true);
}

void TGridMTMark::MoveDown()
{
    MoveRow(1, true);
}

// A field of -1, meaning no selected column, is never the mark field.
bool TGridMTMark::IsMarkField(int field) const
{
    return mark_ && field >= 0 && field == mark_->Index();
}

// Turns "*" into a blank and anything else into "*". The button, Space and a mouse click all come
// here, so disabling or hiding BtnMark blocks all three. The button passes the selected column, so
// it works only while the cursor is in the mark column.
void TGridMTMark::ToggleMark(int field)
{
    const QAction* button = Button(QStringLiteral("BtnMark"));
    if (!mark_ || field != mark_->Index() || !button->isEnabled() || !button->isVisible() || !HasRows())
        return;
    mtable_->Edit();
    try {
        mark_->SetValue(mark_->AsString() == QLatin1String("*") ? QStringLiteral(" ") : QStringLiteral("*"));
        mtable_->Post();
    } catch (...) {
        // A failed change is cancelled, so the table does not stay in its edit state, and the
        // error goes on to the caller.
        mtable_->Cancel();
        throw;
    }
}

bool TGridMTMark::ClickMarkCell(const QPoint& point)
{
    TLwDBGrid* grid = Grid();
    if (!IsMarkField(SelectedField()) || !HasRows())
        return false;
    const QModelIndex index = grid->indexAt(point);
    // The click counts only on the current cell, because ToggleMark changes the current row.
    if (!index.isValid() || index != grid->currentIndex())
        return false;
    // The margins are those PaintCell draws the box with; change both together, or clicks will
    // miss the visible box.
    if (!IsPointInCheckBox(grid->visualRect(index).adjusted(2, 2, -2, -2), point, 2))
        return false;
    ToggleMark(SelectedField());
    return true;
}

int TGridMTMark::RowAt(const QPoint& point) const
{
    // Only the height counts, so a drag that strays to the side of the columns still finds its
    // row; -1 means no row at that height.
    return Grid()->rowAt(point.y());
}

void TGridMTMark::GridAfterMouseDown(QMouseEvent* event)
{
    // The flags are dropped before the checks, so a press with another button or a modifier key
    // cannot continue an earlier drag.
    armed_ = false;
    dragging_ = false;
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || !Grid()->isVisible()
        || !Grid()->isEnabled() || !HasRows())
        return;
    const QPoint point = event->position().toPoint();
    const bool onCell = Grid()->indexAt(point).isValid();
    // A press on the check box toggles it and does not arm a drag.
    if (onCell && ClickMarkCell(point))
        return;
    pressPoint_ = point;
    armed_ = true;
}

// Moves only the current row along with the mouse; the order of the rows changes in EndDrag.
void TGridMTMark::DragOver(const QPoint& point)
{
    const int row = RowAt(point);
    const int current = mtable_->CurrentRow();
    if (row < 0) {
        // Below the rows: keep walking down (up at the first row).
        const int step = current == 0 ? -1 : 1;
        mtable_->SetCurrentRow(current + step);
    } else if (row != current) {
        mtable_->SetCurrentRow(row);
    }
}

void TGridMTMark::EndDrag(const QPoint& point)
{
    // Released off the cells, the drag changes no order, but the current row stays where DragOver
    // left it.
    if (!Grid()->indexAt(point).isValid())
        return;
    const int current = mtable_->RecNo();
    // Dragging from record 2 to record 5 leaves 5 current, so the distance is 2 - 5 = -3, counted
    // back from the drop row to the row that was grabbed.
    if (current != DragFromRow)
        MoveRow(DragFromRow - current, false);
}

// Sees the grid's keys and the viewport's mouse events before the grid does. The keys with a
// special meaning here go to GridKeyDown and are consumed. Mouse moves are consumed from the press
// on, so the grid does not act on them itself.
bool TGridMTMark::eventFilter(QObject* watched, QEvent* event)
{
    TLwDBGrid* grid = Grid();
    if (watched == grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space on a caption cell is the grid's own.
        if (IsEnterKey(key->key()) || (key->key() == Qt::Key_Space && IsMarkField(SelectedField()))
            || (key->key() == Qt::Key_Escape && Editing())) {
            GridKeyDown(key);
            return true;
        }
    }
    if (grid && watched == grid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseMove: {
            if (!armed_)
                break;
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            // With a drag distance of 10, a press at (50, 20) starts a drag at (54, 27), as 4 + 7
            // = 11; smaller shakes remain a click.
            if (!dragging_ && (point - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
                dragging_ = true;
                // Must be read before the first DragOver, which moves the current row.
                DragFromRow = mtable_->RecNo();
            }
            if (dragging_)
                DragOver(point);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // Kept in a copy because the flags are cleared before EndDrag. A release without a
            // drag goes on to the base class.
            const bool wasDragging = dragging_;
            armed_ = dragging_ = false;
            if (wasDragging) {
                EndDrag(static_cast<QMouseEvent*>(event)->position().toPoint());
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return TGridTools::eventFilter(watched, event);
}

// Enter, and Esc during an edit, stop here and do not reach the base list's key handling. Space on
// the mark column is also kept from it, but toggles only when the table is browsing.
void TGridMTMark::GridKeyDown(QKeyEvent* event)
{
    if (IsEnterKey(event->key()))
        return;
    if (event->key() == Qt::Key_Escape && Editing())
        return;
    if (event->key() == Qt::Key_Space && IsMarkField(SelectedField())) {
        if (mtable_->State() == TDataSetState::Browse)
            ToggleMark(SelectedField());
        return;
    }
    TGridTools::GridKeyDown(event);
}

// Returns false for other fields, which tells the delegate to paint the cell the usual way.
bool TGridMTMark::PaintCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int field)
{
    if (!IsMarkField(field))
        return false;
    painter->save();
    painter->fillRect(option.rect, option.palette.base());
    // The value is read by row number, so painting does not move the table's current row. An empty
    // value draws an unticked box.
    const bool ticked = mtable_->RowValue(row, field).toString().compare(QLatin1String("*"), Qt::CaseInsensitive) == 0;
    DrawCheckBox(painter, Grid(), GetCenteredSquare(option.rect.adjusted(2, 2, -2, -2), 2), ticked, true);
    painter->restore();
    return true;
}
