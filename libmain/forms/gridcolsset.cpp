/*
 * Edits the columns of a list window's grid as rows of a memory table, one row per column.
 * SetListWindow names the window, and LoadRows then copies its columns into rows while the table's
 * events are detached. After that a posted change is checked by ValidateWidth and queues
 * ApplyColumns, which rebuilds the grid's columns and its template from the rows, in row order.
 * ShowAll and MoveRow call ApplyColumns directly. Widths and colours are typed into one line
 * editor laid over the current cell, and its key presses are handled in eventFilter.
 */
#include "libmain/forms/gridcolsset.h"

#include "libmain/comp/dmbmp.h"
#include "libmain/comp/gridtemplate.h"
#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwformini.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/memtable/mtable.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kTicked = QStringLiteral("*");

bool IsTicked(const QVariant& value)
{
    return value.toString() == kTicked;
}

} // namespace

// TColor keeps red in the lowest byte, then green, then blue. Red 255, green 128, blue 0 gives 255
// + 128 * 256 = 33023.
TColor FromQColor(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

TGridColsSet::TGridColsSet(QWidget* parent) : TGridMTMark(parent)
{
    setObjectName(QStringLiteral("GridColsSet"));
    setWindowTitle(QStringLiteral("Настройка колонок"));
    auto* all = new QAction(QStringLiteral("Показать все"), this);
    all->setObjectName(QStringLiteral("BtnAll"));
    all->setToolTip(QStringLiteral("Показать все"));
    SetActionTag(all, 2000);
    DMBmp().SetItemImage(all, 16);
    addAction(all);
    ButtonBar()->insertAction(Button(QStringLiteral("BtnMark")), all);
    connect(all, &QAction::triggered, this, &TGridColsSet::ShowAll);

    TMTable* table = MTable();
    table->ClearFields();
    table->AddField(QStringLiteral("Sid"), TFieldType::ftInteger)->SetVisible(false);
    fname_ = table->AddField(QStringLiteral("FName"), TFieldType::ftString, 255);
    fname_->SetVisible(false);
    TMTableField* caption = table->AddField(QStringLiteral("Caption"), TFieldType::ftString, 255);
    caption->SetDisplayLabel(QStringLiteral("Колонка"));
    caption->SetDisplayWidth(20);
    TMTableField* mark = table->AddField(QStringLiteral("Mark"), TFieldType::ftString, 2);
    mark->SetDisplayLabel(QStringLiteral("Видна"));
    mark->SetDisplayWidth(2);
    colWidth_ = table->AddField(QStringLiteral("ColWidth"), TFieldType::ftInteger);
    colWidth_->SetDisplayLabel(QStringLiteral("Ширина"));
    colWidth_->SetDisplayWidth(6);
    textColor_ = table->AddField(QStringLiteral("TextColor"), TFieldType::ftString, 50);
    textColor_->SetDisplayLabel(QStringLiteral("Цвет текста"));
    textColor_->SetDisplayWidth(12);
    fonColor_ = table->AddField(QStringLiteral("FonColor"), TFieldType::ftString, 50);
    fonColor_->SetDisplayLabel(QStringLiteral("Цвет фона"));
    fonColor_->SetDisplayWidth(12);
    // Comes after the last AddField, because later code reaches Sid, Caption and Mark through the
    // base class accessors; just the four fields added here are kept as members.
    RebindFields();

    // Nothing to apply: every change is in the grid at once.
    SetOperations(TActionSet());
    FormIni()->SetUserStyle(false);
    Grid()->SetAllowEdit(true);

    // A child of the viewport, so the rectangle from visualRect can be used as its geometry
    // without conversion.
    editor_ = new QLineEdit(Grid()->viewport());
    editor_->setObjectName(QStringLiteral("InplaceEdit"));
    editor_->hide();
    editor_->installEventFilter(this);
    colorButton_ = new QToolButton(editor_);
    colorButton_->setObjectName(QStringLiteral("EditButton"));
    colorButton_->setText(QStringLiteral("..."));
    colorButton_->setCursor(Qt::ArrowCursor);
    connect(colorButton_, &QToolButton::clicked, this, &TGridColsSet::ChooseColor);

    connect(DataSource(), &TLwDataSource::scrolled, this, &TGridColsSet::UpdateMarkButton);
    connect(DataSource(), &TLwDataSource::dataChanged, this, &TGridColsSet::UpdateMarkButton);
}

TGridColsSet::~TGridColsSet()
{
    // The handlers capture this and call methods of this class, so they must be gone before the
    // base part is destroyed.
    DetachEvents();
    // The base part still changes the source while it goes.
    disconnect(DataSource(), &TLwDataSource::scrolled, this, &TGridColsSet::UpdateMarkButton);
    disconnect(DataSource(), &TLwDataSource::dataChanged, this, &TGridColsSet::UpdateMarkButton);
}

void TGridColsSet::SetListWindow(TGridCustomDataSet* window)
{
    listWindow_ = window;
    // Rows describe the columns of the previous window and must not be applied to the new one.
    ClearRows();
}

void TGridColsSet::DetachEvents()
{
    MTable()->BeforePost = nullptr;
    MTable()->AfterPost = nullptr;
    // AttachEvents does not set this one again, so it stays empty after a detach.
    MTable()->OnNewRecord = nullptr;
}

void TGridColsSet::AttachEvents()
{
    // An exception from ValidateWidth stops the post, so AfterPost, and with it the rebuild, is
    // reached with checked values.
    MTable()->BeforePost = [this](TMTable&) { ValidateWidth(); };
    MTable()->AfterPost = [this](TMTable&) { ApplyColumnsLater(); };
}

void TGridColsSet::LoadRows()
{
    // FillFromGrid posts a row per column; with the events attached, loading would check those
    // rows and queue a rebuild of the grid it has just read.
    DetachEvents();
    if (listWindow_)
        FillFromGrid();
    SetAutoWidth(true);
    SetAutoWidth(false);
    AttachEvents();
    UpdateMarkButton();
}

// A visible column gives its real width. A hidden one is estimated from its template, then from
// the field size, then from the grid's default; without a grid the answer is 0.
int TGridColsSet::ColumnWidthForDialog(TLwGridColumn* column) const
{
    ILwDBGrid* grid = listWindow_ ? listWindow_->GetGrid() : nullptr;
    if (!grid)
        return 0;
    if (grid->GetColumnVisible(column))
        return grid->GetColumnWidth(column);
    const int c = GridAvgCharWidth(grid);
    // The sign of the template width is dropped and the result capped. With an average character
    // of 7 pixels and MaxWidth 50, a width of -400 becomes min(400, 350) = 350.
    if (const TColTemplate* t = listWindow_->GridTemplate()->FindTemplate(grid->GetColumnFieldName(column)))
        return std::min(std::abs(t->width), c * listWindow_->GridTemplate()->MaxWidth);
    const TLwDataSet* data = GridDataSet(grid);
    const int field = grid->GetColumnField(column);
    if (data && field >= 0) {
        const int size = data->FieldSize(field);
        // An unknown size counts as 10 characters: at 7 pixels each that makes 70, while a size of
        // 20 makes 140.
        return (size > 0 ? size : 10) * c;
    }
    return grid->GetColumnDefaultWidth(column);
}

void TGridColsSet::FillFromGrid()
{
    TMTable* table = MTable();
    ClearRows();
    ILwDBGrid* grid = listWindow_ ? listWindow_->GetGrid() : nullptr;
    // A missing grid ends the loop at once and leaves the table empty.
    for (int i = 0; grid && i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        table->Append();
        MTableSid()->SetValue(i);
        fname_->SetValue(grid->GetColumnFieldName(column));
        MTableMark()->SetValue(grid->GetColumnVisible(column) ? kTicked : QString());
        MTableCaption()->SetValue(grid->GetColumnCaption(column));
        colWidth_->SetValue(ColumnWidthForDialog(column));
        textColor_->SetValue(ColorToString(grid->GetColumnTextColor(column)));
        fonColor_->SetValue(ColorToString(grid->GetColumnColor(column)));
        table->Post();
    }
    table->First();
}

void TGridColsSet::ValidateWidth()
{
    const int width = static_cast<int>(colWidth_->AsInteger());
    // A ticked column needs 1 to 999. For a hidden one the lower limit is not checked, so 0
    // passes, but 1000 is refused in both cases.
    if ((IsTicked(MTableMark()->Value()) && width < 1) || width > 999) {
        ShowMessage(QStringLiteral("Ширина должна быть между 0 и 1000"));
        // The user has already seen the message, so the abort just stops the post; CommitEditor
        // catches it without a second message.
        throw EAbort();
    }
    // A colour the grid could not take is refused here, not when the
    // columns are rebuilt.
    for (TMTableField* field : {textColor_, fonColor_}) {
        try {
            StringToColor(field->AsString());
        } catch (const Exception& e) {
            ShowMessage(e.Message());
            throw EAbort();
        }
    }
}

// AfterPost runs while Post is still in progress, and the rebuild works on the same table, so it
// waits for the event loop. Several posts in a row cost one rebuild: the first queued call clears
// applyPending_ and the others find it false. With this as context, Qt drops the call if the
// window is destroyed first.
void TGridColsSet::ApplyColumnsLater()
{
    applyPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (applyPending_)
                ApplyColumns();
        },
        Qt::QueuedConnection);
}

void TGridColsSet::ApplyColumns()
{
    // Cleared before the work, so a direct call also cancels a rebuild still waiting in the queue.
    applyPending_ = false;
    if (listWindow_)
        ApplyToGrid();
}

void TGridColsSet::ApplyToGrid()
{
    ILwDBGrid* grid = listWindow_->GetGrid();
    if (!grid)
        return;
    TGridTemplate* templ = listWindow_->GridTemplate();
    TMTable* table = MTable();
    const int oldIndex = grid->GetSelectedIndex();
    table->DisableControls();
    const TBookmark position = table->GetBookmark();
    grid->BeginUpdate();
    grid->BeginColumnsUpdate();
    // Runs on success and on failure alike, so that the update blocks and DisableControls are
    // always paired and the table cursor returns to its row.
    auto finish = [&] {
        grid->EndColumnsUpdate();
        grid->EndUpdate();
        table->GotoBookmark(position);
        table->EnableControls();
    };
    try {
        grid->ClearColumns();
        templ->ClearTemplates();
        // Reads by row number and does not move the table's cursor.
        for (int row = 0; row < table->RowCount(); ++row) {
            TColTemplate t;
            t.title = table->RowValue(row, MTableCaption()->Index()).toString();
            t.fieldName = table->RowValue(row, fname_->Index()).toString();
            t.width = table->RowValue(row, colWidth_->Index()).toInt();
            t.visible = IsTicked(table->RowValue(row, MTableMark()->Index()));
            t.textColor = StringToColor(table->RowValue(row, textColor_->Index()).toString());
            t.color = StringToColor(table->RowValue(row, fonColor_->Index()).toString());
            // The row number becomes the template index, so the order of rows in this window is
            // the order of columns in the grid.
            t.index = row;
            TLwGridColumn* column = grid->AddColumn();
            grid->SetColumnCaption(column, t.title);
            grid->SetColumnFieldName(column, t.fieldName);
            grid->SetColumnWidth(column, t.width);
            grid->SetColumnVisible(column, t.visible);
            grid->SetColumnTextColor(column, t.textColor);
            grid->SetColumnColor(column, t.color);
            templ->AddColumnTemplate(t);
        }
        templ->SortByIndex();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    const int count = grid->GetColumnCount();
    // Clearing the columns loses the selection, so the old index is set again, limited to the last
    // column: 5 with four columns becomes 3.
    if (count > 0)
        grid->SetSelectedIndex(std::min(oldIndex, count - 1));
}

void TGridColsSet::ToggleMark(int field)
{
    TMTable* table = MTable();
    if (field != MTableMark()->Index() || table->State() != TDataSetState::Browse || !HasRows())
        return;
    const bool visible = IsTicked(MTableMark()->Value());
    // The count includes the current row, so a value of 1 with that row ticked means it is the
    // last one.
    int shown = 0;
    for (int row = 0; row < table->RowCount(); ++row)
        shown += IsTicked(table->RowValue(row, field)) ? 1 : 0;
    // The last visible column stays.
    if (visible && shown < 2)
        return;
    table->Edit();
    try {
        MTableMark()->SetValue(visible ? QString() : kTicked);
        table->Post();
    } catch (...) {
        // Post can fail, for example when a hidden column of width 0 is ticked and ValidateWidth
        // refuses it. Cancel restores the old mark and ends the edit, which the Browse test above
        // needs the next time.
        table->Cancel();
        throw;
    }
    UpdateMarkButton();
}

void TGridColsSet::UpdateMarkButton()
{
    if (!HasRows())
        return;
    QAction* button = Button(QStringLiteral("BtnMark"));
    // The caption names what the next press will do, so a visible column offers to hide it.
    const QString caption = IsTicked(MTableMark()->Value()) ? QStringLiteral("Убрать") : QStringLiteral("Показать");
    button->setText(caption);
    button->setToolTip(caption + QStringLiteral(" колонку"));
}

void TGridColsSet::ShowAll()
{
    TMTable* table = MTable();
    if (table->State() != TDataSetState::Browse || !HasRows())
        return;
    // The posts in the loop then queue nothing, and one ApplyColumns at the end rebuilds the grid.
    DetachEvents();
    table->DisableControls();
    const TBookmark position = table->GetBookmark();
    try {
        for (int row = 0; row < table->RowCount(); ++row) {
            table->SetCurrentRow(row);
            table->Edit();
            MTableMark()->SetValue(kTicked);
            table->Post();
        }
    } catch (...) {
        // Rows ticked before the failure stay ticked, so they are still applied and the grid
        // agrees with the table before the exception goes on.
        AttachEvents();
        table->GotoBookmark(position);
        table->EnableControls();
        ApplyColumns();
        throw;
    }
    AttachEvents();
    table->GotoBookmark(position);
    table->EnableControls();
    ApplyColumns();
    UpdateMarkButton();
}

void TGridColsSet::MoveRow(int distance, bool moveCurrent)
{
    TGridMTMark::MoveRow(distance, moveCurrent);
    // The new row order is applied at once, without waiting for a post.
    ApplyColumns();
}

bool TGridColsSet::IsEditableField(int field) const
{
    // The caption and the mark are not typed in; the mark changes through ToggleMark and ShowAll.
    return field >= 0 && (field == colWidth_->Index() || IsColorField(field));
}

bool TGridColsSet::IsColorField(int field) const
{
    return field >= 0 && (field == textColor_->Index() || field == fonColor_->Index());
}

bool TGridColsSet::OpenEditor(const QString& start)
{
    const int field = SelectedField();
    if (!IsEditableField(field) || !HasRows())
        return false;
    TMTable* table = MTable();
    if (table->State() == TDataSetState::Browse)
        table->Edit();
    const QRect rect = Grid()->visualRect(Grid()->currentIndex());
    editor_->setGeometry(rect);
    // A null start, as from a double click or F2, shows the stored value; a typed character
    // replaces it.
    editor_->setText(start.isNull() ? table->Field(field)->AsString() : start);
    colorButton_->setVisible(IsColorField(field));
    if (colorButton_->isVisible()) {
        const int side = rect.height();
        colorButton_->setGeometry(rect.width() - side, 0, side, side);
    }
    // The field is remembered with the editor, so the text goes to the cell it was opened for even
    // if the selection has moved since.
    editor_->setProperty("lwField", field);
    editor_->show();
    editor_->setFocus();
    return true;
}

// True means that no edit is left open, including when there was none. On false the editor stays
// visible with the user's text, ready to be corrected.
bool TGridColsSet::CommitEditor()
{
    if (!editor_->isVisible())
        return true;
    TMTable* table = MTable();
    const int field = editor_->property("lwField").toInt();
    try {
        if (table->State() == TDataSetState::Browse)
            table->Edit();
        table->Field(field)->SetValue(editor_->text().trimmed());
        table->Post();
    } catch (const EAbort&) {
        // ValidateWidth has shown its message already; other exceptions are reported below.
        return false;
    } catch (const Exception& e) {
        ShowMessage(e.Message());
        return false;
    }
    editor_->hide();
    Grid()->setFocus();
    return true;
}

void TGridColsSet::CancelEditor()
{
    if (Editing())
        MTable()->Cancel();
    editor_->hide();
    Grid()->setFocus();
}

void TGridColsSet::ChooseColor()
{
    // Without an open editor the selected cell is used.
    const int field = editor_->isVisible() ? editor_->property("lwField").toInt() : SelectedField();
    if (!IsColorField(field) || !HasRows())
        return;
    TMTable* table = MTable();
    QColor start;
    try {
        start = ToQColor(StringToColor(editor_->isVisible() ? editor_->text() : table->Field(field)->AsString()));
    } catch (const Exception&) {
        // Text that is not a colour must not keep the dialog from opening, so it starts from
        // white.
        start = Qt::white;
    }
    QColor chosen;
    // The leading :: picks the free function; without it the name would mean this method. On
    // cancel an open editor keeps its text.
    if (!::ChooseColor(start, chosen, this))
        return;
    editor_->hide();
    try {
        if (table->State() == TDataSetState::Browse)
            table->Edit();
        table->Field(field)->SetValue(ColorToString(FromQColor(chosen)));
        table->Post();
    } catch (const EAbort&) {
    }
    Grid()->setFocus();
}

void TGridColsSet::GridDblClick()
{
    OpenEditor();
}

bool TGridColsSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CommitEditor();
            // Enter and Esc end here; passed on, they could reach the dialog and close it.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            CancelEditor();
            return true;
        }
        return false;
    }
    if (watched == Grid() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift is left out on purpose of the test, so capital letters start an edit too.
        const Qt::KeyboardModifiers held =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (key->key() == Qt::Key_F2 && held == Qt::NoModifier && OpenEditor())
            return true;
        const QString text = key->text();
        // Blanks and control characters such as Tab or Backspace are not above the space character
        // and go on to the base class.
        if (held == Qt::NoModifier && !text.isEmpty() && text.at(0) > u' ' && IsEditableField(SelectedField())) {
            OpenEditor(text);
            return true;
        }
    }
    return TGridMTMark::eventFilter(watched, event);
}

bool TGridColsSet::PaintCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int field)
{
    if (!IsColorField(field))
        return TGridMTMark::PaintCell(painter, option, row, field);
    QColor colour;
    try {
        colour = ToQColor(StringToColor(MTable()->RowValue(row, field).toString()));
    } catch (const Exception&) {
        // A colour that cannot be read is not painted here.
        return false;
    }
    painter->fillRect(option.rect, option.palette.base());
    // The swatch is one pixel smaller on each side, which leaves a frame in the base colour: a 60
    // by 20 cell gets a 58 by 18 swatch.
    painter->fillRect(option.rect.adjusted(1, 1, -1, -1), colour);
    return true;
}
