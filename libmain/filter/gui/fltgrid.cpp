/*
 * Shows a filter as a table of three columns (check box, field name, value) and lets the user edit
 * it in place. rows_ owns the lines, visible_ points at those currently shown, and the model, the
 * painting and the mouse and key handling all reach lines by their index in visible_. A single
 * editor widget lies over the value cell of the current line; its text is written to the field by
 * CommitEdit, which has to run before the current line changes. Changes come back from the fields
 * through FieldChanged, which refreshes single lines or recounts them, and from the filter through
 * FilterChanged, which builds the lines anew.
 */
#include "libmain/filter/gui/fltgrid.h"

#include "libmain/comp/cellpaint.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/gui/fltglyphs.h"
#include "libmain/filter/gui/fltinplace.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

// The lines shown, as a table of three columns; the grid paints the cells.
class TFltGridModel : public QAbstractTableModel {
public:
    explicit TFltGridModel(TFltGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // An empty filter still shows one empty line under the header.
        return parent.isValid() ? 0 : std::max(1, grid_->VisibleCount());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    // The delegate paints straight from the lines, so these values do not decide what appears in
    // the cells. The placeholder line of an empty filter has no line object and yields nothing.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const TFltGridRow* line = grid_->VisibleRow(index.row());
        if (!line)
            return QVariant();
        if (role == Qt::DisplayRole) {
            if (index.column() == 1)
                return line->Title();
            if (index.column() == 2)
                return line->Text();
        }
        if (role == Qt::CheckStateRole && index.column() == 0)
            return line->Checked() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        if (section == 1)
            return grid_->ColFieldCaption;
        if (section == 2)
            return grid_->ColValueCaption;
        return QString();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    // A reset drops the view's current index, so the callers choose the current line again
    // afterwards.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    void LineChanged(int row) { emit dataChanged(index(row, 0), index(row, 2)); }

private:
    TFltGrid* grid_;
};

namespace {

const QColor kValueColor(0, 0, 128);

// Paints the grid's cells; the grid's lines decide what they show.
class TFltGridDelegate : public QStyledItemDelegate {
public:
    explicit TFltGridDelegate(TFltGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // Long text is drawn without eliding; the clip keeps it out of the neighbouring cells.
        painter->setClipRect(option.rect);
        PaintFltGridCell(grid_, painter, option.rect, index.row(), index.column());
        painter->restore();
    }

private:
    TFltGrid* grid_;
};

// Draws a boxed minus for an expanded line and a plus for a collapsed one. A 14 × 14 box gives a
// side of 9 with its middle at offset 4, so the strokes run from 2 to 6; below a side of 5 nothing
// is drawn.
void DrawGlyph(QPainter* painter, const QRect& box, bool expanded, const QColor& color)
{
    const int side = std::min(9, std::min(box.width(), box.height()) - 2);
    if (side < 5)
        return;
    const QRect square(box.left() + (box.width() - side) / 2, box.top() + (box.height() - side) / 2, side, side);
    painter->setPen(color);
    painter->setBrush(Qt::NoBrush);
    // With a one pixel pen drawRect outlines one pixel more than the rectangle's size, hence the
    // reduction.
    painter->drawRect(square.adjusted(0, 0, -1, -1));
    const int midY = square.top() + side / 2;
    const int midX = square.left() + side / 2;
    painter->drawLine(square.left() + 2, midY, square.right() - 2, midY);
    if (!expanded)
        painter->drawLine(midX, square.top() + 2, midX, square.bottom() - 2);
}

// The light and dark colours swap places between the two looks: light on the top and left edges
// looks raised, dark there looks sunken.
void DrawCellEdge(QPainter* painter, const QRect& rect, bool raised, const QPalette& palette)
{
    const QColor light = raised ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
    const QColor dark = raised ? palette.color(QPalette::Dark) : palette.color(QPalette::Light);
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter->setPen(light);
    painter->drawLine(r.topLeft(), r.topRight());
    painter->drawLine(r.topLeft(), r.bottomLeft());
    painter->setPen(dark);
    painter->drawLine(r.bottomLeft(), r.bottomRight());
    painter->drawLine(r.topRight(), r.bottomRight());
}

} // namespace

// Paints one cell from the line itself. A row without a line still gets its background and edges,
// which is how the empty filter's single line appears.
void PaintFltGridCell(const TFltGrid* grid, QPainter* painter, const QRect& rect, int row, int column)
{
    const QPalette& palette = grid->palette();
    const TFltGridRow* line = grid->VisibleRow(row);
    const bool current = line && row == grid->CurrentLine();
    painter->setFont(grid->font());
    if (column == 2) {
        painter->fillRect(rect, palette.color(QPalette::Base));
        DrawCellEdge(painter, rect, false, palette);
        if (!line)
            return;
        QRect text = rect;
        const int style = line->EditStyle();
        const int bw = grid->ButtonWidth();
        if (style == fesCheck) {
            // A check field's value is shown as the box alone, as wide as a button, with no text
            // beside it.
            DrawCheckBox(painter, grid, QRect(rect.left(), rect.top(), bw, rect.height()).adjusted(2, 2, -2, -2),
                         line->CheckValue(), true);
            return;
        }
        if (style == fesButton || style == fesList) {
            // QRect::right() is the last pixel inside, hence the + 1: for a cell from 0 to 99 and
            // a button 17 wide the button starts at 83 and ends at 99.
            const QRect button(rect.right() + 1 - bw, rect.top(), bw, rect.height());
            DrawFltCellButton(painter, grid, button, false, line->ButtonImage());
            text.setRight(button.left() - 1);
        }
        painter->setPen(kValueColor);
        painter->drawText(text.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line->Text());
        return;
    }
    const QRect inner = rect.adjusted(1, 1, -1, -1);
    const bool inverted = line && line->Field() && line->Field()->GetInverted();
    painter->fillRect(rect, palette.color(QPalette::Button));
    if (column == 0) {
        painter->fillRect(inner, inverted ? QColor(Qt::red) : palette.color(QPalette::Button));
        DrawCellEdge(painter, rect, true, palette);
        if (line && grid->ShowIndicator())
            DrawCheckBox(painter, grid, inner.adjusted(1, 1, -1, -1), line->Checked(), true);
        return;
    }
    // The name cell of the current line is drawn sunken, the others raised.
    DrawCellEdge(painter, rect, !current, palette);
    if (!line)
        return;
    const int glyphWidth = grid->GlyphRect(row).width();
    QRect text = inner;
    // Each level shifts the name by one glyph width: at level 2 with a width of 16 it starts 32
    // pixels further right. GlyphRect computes the same place for the mouse, so the two must
    // change together.
    text.setLeft(inner.left() + line->Level() * glyphWidth);
    if (line->HasGlyph()) {
        DrawGlyph(painter, QRect(text.left(), inner.top(), glyphWidth, inner.height()), line->Expanded(),
                  palette.color(QPalette::ButtonText));
        text.setLeft(text.left() + glyphWidth + 2);
    }
    if (current) {
        // The clue button covers the right end of the name cell, and the name is cut short to end
        // before it. Mouse clicks are tested against the same ClueRect.
        const QRect clue = grid->ClueRect(row);
        DrawFltCellButton(painter, grid, clue, false, 19);
        text.setRight(clue.left() - 1);
    }
    painter->setPen(palette.color(QPalette::ButtonText));
    painter->drawText(text.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line->Title());
}

TFltGrid::TFltGrid(QWidget* parent)
    : QTableView(parent), rows_(std::make_unique<TFltGridRows>(this)), model_(new TFltGridModel(this)), editor_(nullptr)
{
    setObjectName(QStringLiteral("Grid"));
    setModel(model_);
    setItemDelegate(new TFltGridDelegate(this));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setMouseTracking(true);
    editor_ = new TFltInplace(this);
    editor_->hide();
    // The link is created here without a font; SetUserStyle attaches it to the shared grid font.
    fontLink_ = std::make_unique<TLwFontLink>([this](const TLwSharedFont&) { ApplyStyleFont(); });
    UpdateSizes();
}

TFltGrid::~TFltGrid()
{
    // Unbinding takes back the callbacks that capture this grid, since the filter may outlive it.
    SetFilter(nullptr);
}

void TFltGrid::SetFilter(TDBFlt* filter)
{
    // Binding the same filter again builds its lines anew and clears Modified, but keeps the
    // callbacks in place.
    if (filter_ == filter) {
        if (filter)
            RebuildRows();
        return;
    }
    if (filter_) {
        // The old filter is let go before its lines are cleared, so it can no longer call into the
        // grid while they disappear.
        disconnect(filter_, nullptr, this, nullptr);
        filter_->ChangeListener = nullptr;
        filter_->RepaintLink = nullptr;
    }
    rows_->Clear();
    filter_ = filter;
    if (filter_) {
        filter_->ChangeListener = [this](TDBFlt*) { FilterChanged(); };
        filter_->RepaintLink = [this] { viewport()->update(); };
        // Its fields are gone by the time the filter says so: the lines are
        // dropped without touching them.
        connect(filter_, &QObject::destroyed, this, [this] {
            filter_ = nullptr;
            rows_ = std::make_unique<TFltGridRows>(this);
            Recount();
        });
    }
    RebuildRows();
}

void TFltGrid::SetEditFields(const QStringList& fields)
{
    editFields_ = fields;
    RebuildRows();
}

void TFltGrid::SetShowIndicator(bool on)
{
    showIndicator_ = on;
    viewport()->update();
}

void TFltGrid::SetUserStyle(bool on)
{
    userStyle_ = on;
    if (on) {
        // AddLink alone is not relied on to set the font; it is applied at once.
        CommonStyle().GridFont()->AddLink(fontLink_.get());
        ApplyStyleFont();
    } else if (TLwSharedFont* font = fontLink_->Font()) {
        font->RemoveLink(fontLink_.get());
    }
}

void TFltGrid::ApplyStyleFont()
{
    // The link has no font while the user style is off. Setting a font raises a FontChange event,
    // through which changeEvent adjusts the line height and the editor.
    const TLwSharedFont* font = fontLink_->Font();
    if (font && font->Assigned())
        setFont(font->ToQFont());
}

// Null for an index outside the lines shown, including -1 and the placeholder row, so callers can
// pass on the result of rowAt or indexAt and test only the pointer.
TFltGridRow* TFltGrid::VisibleRow(int row) const
{
    if (row < 0 || row >= VisibleCount())
        return nullptr;
    return visible_[static_cast<size_t>(row)];
}

// Compares pointers only and never looks into the line, so a pointer to a line already destroyed
// may be passed; -1 when it is not shown.
int TFltGrid::RowOfLine(const TFltGridRow* line) const
{
    for (int i = 0; i < VisibleCount(); ++i)
        if (visible_[static_cast<size_t>(i)] == line)
            return i;
    return -1;
}

int TFltGrid::CurrentLine() const
{
    const QModelIndex index = currentIndex();
    // In an empty filter the view can have the placeholder row as its current index; it counts as
    // no current line.
    return index.isValid() && index.row() < VisibleCount() ? index.row() : -1;
}

TFltGridRow* TFltGrid::CurrentRow() const
{
    return VisibleRow(CurrentLine());
}

TFltField* TFltGrid::CurrentField() const
{
    const TFltGridRow* line = CurrentRow();
    return line ? line->Field() : nullptr;
}

void TFltGrid::SetCurrentLine(int row)
{
    MoveTo(row);
}

// Rows out of range are clamped, so the key handling can ask for current - 1 on the first line or
// current + 1 on the last and simply stay there.
void TFltGrid::MoveTo(int row)
{
    if (VisibleCount() == 0)
        return;
    const int target = std::clamp(row, 0, VisibleCount() - 1);
    // The typed text belongs to the line being left, and CommitEdit takes that line from the
    // current index, so it must run before the index moves.
    if (target != CurrentLine())
        CommitEdit();
    // Committing may change which lines are shown, so the row is clamped again: with target 9 and
    // only 6 lines left it becomes 5. With none left it is 0, the placeholder row.
    const int clamped = std::clamp(target, 0, std::max(0, VisibleCount() - 1));
    setCurrentIndex(model_->index(clamped, 2));
    scrollTo(model_->index(clamped, 2));
}

void TFltGrid::RebuildRows()
{
    BuildRows(true);
}

void TFltGrid::FilterChanged()
{
    BuildRows(false);
}

// Throws the lines away and makes them from the fields. RebuildRows also clears Modified;
// FilterChanged and ShowAllFields keep it, so edits made before still count.
void TFltGrid::BuildRows(bool clearModified)
{
    rows_->Clear();
    if (filter_) {
        std::vector<TFltField*> start;
        for (const QString& entry : editFields_) {
            // An entry is split at its first dot: "A.B" looks up B within A, while "B" is looked
            // up with an empty first part. Entries not found are skipped.
            const qsizetype dot = entry.indexOf(u'.');
            TFltField* field = dot < 0 ? filter_->FindField(QString(), entry)
                                       : filter_->FindField(entry.left(dot), entry.mid(dot + 1));
            if (field)
                start.push_back(field);
        }
        // Without a single field found, be the list empty or its names unknown, the filter's own
        // fields are shown in their order.
        if (start.empty())
            for (int i = 0; i < filter_->Count(); ++i)
                start.push_back(filter_->Fields(i));
        for (TFltField* field : start)
            AddFieldRows(field, 0);
    }
    // visible_ still points at the destroyed lines until here; it must be renewed before the model
    // is reset, because the model counts its rows from it.
    visible_ = rows_->VisibleRows();
    model_->Reset();
    previousRow_ = -1;
    if (VisibleCount() > 0)
        setCurrentIndex(model_->index(0, 2));
    // Also needed when there are no lines: no current index is set then, and this call hides the
    // editor.
    PlaceEditor();
    if (clearModified)
        Modified = false;
}

// Adds a field's lines and then those below it, depth first. A field the user may not edit cuts
// off its whole branch.
void TFltGrid::AddFieldRows(TFltField* field, int level)
{
    if (!field->UsrEdit())
        return;
    rows_->MarkWalked(field);
    const bool ownLine = field->Visible() && field->UsrVisible();
    const int details = field->RowCount();
    if (ownLine || details > 0) {
        // Item 0 stands for the field itself. It is added for a field with detail rows even when
        // the field has no line of its own.
        rows_->Add(field, 0, level);
        field->ChangeHook = [this](TFltField* changed) { FieldChanged(changed); };
    }
    // A field without its own line lends its level to what is below: its details or subfields
    // start at level 0 if it was at 0, instead of at 1.
    const int inner = ownLine ? level + 1 : level;
    if (details > 0) {
        // Details are numbered from 1, so a field at level 0 with its own line and three details
        // gives item 0 at level 0 and items 1 to 3 at level 1. Its subfields are then not walked.
        for (int item = 1; item <= details; ++item)
            rows_->Add(field, item, inner);
        return;
    }
    for (int i = 0; i < field->SubCount(); ++i)
        AddFieldRows(field->SubFields(i), inner);
}

// Refreshes the list of shown lines without making new ones, and keeps the current line by its
// pointer even when its index has changed.
void TFltGrid::Recount()
{
    const TFltGridRow* current = CurrentRow();
    visible_ = rows_->VisibleRows();
    model_->Reset();
    previousRow_ = -1;
    const int row = RowOfLine(current);
    // When the former current line is no longer shown, for example inside a collapsed branch, the
    // first line becomes current.
    if (VisibleCount() > 0)
        setCurrentIndex(model_->index(std::max(row, 0), 2));
    PlaceEditor();
    viewport()->update();
}

void TFltGrid::FieldChanged(TFltField* field)
{
    if (VisibleCount() == 0)
        return;
    Modified = true;
    // A change in one field can show or hide other lines. Only when the list differs is the whole
    // table reset; otherwise the affected lines are repainted in place.
    if (rows_->VisibleRows() != visible_) {
        Recount();
        return;
    }
    for (int row = 0; row < VisibleCount(); ++row) {
        const TFltField* shown = visible_[static_cast<size_t>(row)]->Field();
        // Lines of fields that contain the changed one are refreshed too.
        if (shown == field || (shown && shown->HasDescendant(field))) {
            model_->LineChanged(row);
            RepaintLine(row);
            // While CommitEdit is writing, moving_ keeps the editor's text from being replaced;
            // CommitEdit itself decides on a reload afterwards.
            if (row == CurrentLine() && !moving_)
                ReloadEditor();
        }
    }
}

// Writes the editor's text into the current line. Does nothing without a line, with the editor
// hidden, or when called again from within its own write.
void TFltGrid::CommitEdit()
{
    TFltGridRow* line = CurrentRow();
    if (!line || !editor_->isVisible() || moving_)
        return;
    const QString typed = editor_->text();
    // Unchanged text is not written, so merely passing over a line does not mark the filter as
    // modified.
    if (typed == line->Text())
        return;
    moving_ = true;
    try {
        line->SetText(typed);
    } catch (const Exception& e) {
        // The flag must be lowered on this path too, or later commits would return at once. The
        // refused text is then replaced by the line's own.
        moving_ = false;
        ShowError(e.Message());
        ReloadEditor();
        return;
    }
    moving_ = false;
    // Letter case aside, the user sees what the field made of the text.
    if (QString::compare(line->Text(), typed, Qt::CaseInsensitive) != 0)
        ReloadEditor();
}

void TFltGrid::ReloadEditor()
{
    editor_->UpdateContents(CurrentRow());
}

void TFltGrid::ShowAllFields()
{
    if (!filter_)
        return;
    filter_->UnhideAll();
    BuildRows(false);
}

bool TFltGrid::HasSeveralVisibleFields() const
{
    if (!filter_)
        return false;
    // Only the filter's top-level fields are counted, not their subfields.
    int count = 0;
    for (int i = 0; i < filter_->Count(); ++i) {
        const TFltField* f = filter_->Fields(i);
        if (f->UsrVisible() && f->UsrEdit())
            ++count;
    }
    return count > 1;
}

QString TFltGrid::GetHintAtCursor(const QPoint& pos) const
{
    // Below the last line rowAt gives -1, which finds no line and so no hint.
    const TFltGridRow* line = VisibleRow(rowAt(pos.y()));
    if (!filter_ || !line || !line->Field())
        return QString();
    return filter_->GetFieldHint(line->Field());
}

// Calls nest: after two BeginUpdate calls painting resumes with the second EndUpdate. Meanwhile
// PlaceEditor keeps the editor hidden.
void TFltGrid::BeginUpdate()
{
    if (updateCount_++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TFltGrid::EndUpdate()
{
    // A surplus call is ignored, so the counter never goes below zero.
    if (updateCount_ == 0 || --updateCount_ > 0)
        return;
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
    PlaceEditor();
}

void TFltGrid::ToggleCurrentField()
{
    TFltGridRow* line = CurrentRow();
    if (!line || line->ReadOnly())
        return;
    // Text still in the editor reaches the field before its check mark is turned over.
    CommitEdit();
    line->SetChecked(!line->Checked());
    RepaintLine(CurrentLine());
}

void TFltGrid::ToggleExpanded(int row)
{
    TFltGridRow* line = VisibleRow(row);
    if (!line || !line->HasGlyph())
        return;
    CommitEdit();
    line->ToggleExpanded();
    Recount();
}

int TFltGrid::PageSize() const
{
    const int height = rowHeight(0) > 0 ? rowHeight(0) : verticalHeader()->defaultSectionSize();
    // Counts whole lines only: a viewport 200 high with lines of 18 gives 11. It is at least 1, so
    // paging moves even in a tiny window.
    return std::max(1, viewport()->height() / std::max(1, height));
}

// True means the key is used up; on false keyPressEvent may pass it to the editor or to the base
// class.
bool TFltGrid::HandleKey(QKeyEvent* event)
{
    if (VisibleCount() == 0)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    const int current = std::max(0, CurrentLine());
    const int last = VisibleCount() - 1;
    TFltGridRow* line = CurrentRow();
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up:
            MoveTo(current - 1);
            return true;
        case Qt::Key_Down:
            MoveTo(current + 1);
            return true;
        case Qt::Key_PageDown: {
            // Lines are counted from 1 here, as the user sees them.
            const int page = PageSize();
            const int lineNo = current + 1;
            int target = lineNo < page - 1 ? std::min(page, last + 1) : std::min(lineNo + page, last + 1);
            MoveTo(target - 1);
            return true;
        }
        case Qt::Key_PageUp: {
            const int top = std::max(0, rowAt(0));
            // The first press goes to the topmost line in view, the next one a page further: with
            // 20 on top, 25 goes to 20, and from there the page size is subtracted.
            MoveTo(current > top ? top : std::max(0, current - PageSize()));
            return true;
        }
        case Qt::Key_Escape:
            // Drops the uncommitted text by loading the line's value again.
            ReloadEditor();
            return true;
        case Qt::Key_F3:
            ToggleCurrentField();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (line && line->EditStyle() == fesCheck)
                line->ToggleCheck();
            else
                CommitEdit();
            return true;
        case Qt::Key_Space:
            if (line && line->EditStyle() == fesCheck) {
                line->ToggleCheck();
                return true;
            }
            // For other fields a space is ordinary text, which keyPressEvent sends on to the
            // editor.
            return false;
        default:
            return false;
        }
    }
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_Home:
            MoveTo(0);
            return true;
        case Qt::Key_PageDown:
        case Qt::Key_End:
            MoveTo(last);
            return true;
        case Qt::Key_Left:
            MoveTo(current - 1);
            return true;
        case Qt::Key_Right:
            MoveTo(current + 1);
            return true;
        default:
            return false;
        }
    }
    if (mods == Qt::ShiftModifier && key == Qt::Key_Down) {
        // The same key both expands and collapses.
        ToggleExpanded(current);
        return true;
    }
    return false;
}

void TFltGrid::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event)) {
        event->accept();
        return;
    }
    // Typing while the grid has the focus goes into the value: the editor takes the focus and gets
    // this very event, so the first character is not lost.
    if (!event->text().isEmpty() && editor_->isVisible()) {
        editor_->setFocus();
        QApplication::sendEvent(editor_, event);
        return;
    }
    QTableView::keyPressEvent(event);
}

int TFltGrid::ButtonWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

// The place of the expand mark, also used when painting. For a row without a line it is computed
// at level 0, so its width can still be asked for.
QRect TFltGrid::GlyphRect(int row) const
{
    const TFltGridRow* line = VisibleRow(row);
    const QRect cell = visualRect(model_->index(std::max(0, row), 1)).adjusted(1, 1, -1, -1);
    const int width = std::max(9, cell.height());
    if (!line)
        return QRect(cell.left(), cell.top(), width, cell.height());
    return QRect(cell.left() + line->Level() * width, cell.top(), width, cell.height());
}

QRect TFltGrid::ClueRect(int row) const
{
    const QRect cell = visualRect(model_->index(std::max(0, row), 1)).adjusted(1, 1, -1, -1);
    const int width = ButtonWidth();
    return QRect(cell.right() + 1 - width, cell.top(), width, cell.height());
}

void TFltGrid::RepaintLine(int row)
{
    // Row -1 stands for no line, as after a reset, when previousRow_ holds no row.
    if (row < 0)
        return;
    for (int column = 0; column < 3; ++column)
        viewport()->update(visualRect(model_->index(row, column)));
}

void TFltGrid::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    TFltGridRow* line = VisibleRow(index.row());
    if (!index.isValid() || !line) {
        setFocus();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // Remembered before MoveTo changes it: the clue button is drawn only on the current line, so
    // the click that makes a line current must not trigger it.
    const bool wasCurrent = index.row() == CurrentLine();
    if (!wasCurrent)
        MoveTo(index.row());
    if (index.column() == 1) {
        if (line->HasGlyph() && GlyphRect(index.row()).contains(pos))
            ToggleExpanded(index.row());
        else if (wasCurrent && ClueRect(index.row()).contains(pos) && OnClueClick)
            OnClueClick(this, pos.x(), pos.y());
    } else if (index.column() == 0 && !line->ReadOnly()) {
        CommitEdit();
        line->SetChecked(!line->Checked());
        RepaintLine(index.row());
    }
    // The base class handler is not called, so the focus has to be set here; it goes to the editor
    // when there is one to type in.
    if (editor_->isVisible())
        editor_->setFocus();
    else
        setFocus();
    event->accept();
}

void TFltGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // A right click asks for the clue on release, wherever it falls in the grid, and leaves the
    // current line as it is.
    if (event->button() == Qt::RightButton && OnClueClick) {
        const QPoint pos = event->position().toPoint();
        OnClueClick(this, pos.x(), pos.y());
    }
    event->accept();
}

void TFltGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    const TFltGridRow* line = VisibleRow(index.row());
    // The mark itself is left out: the first press of the double click has already toggled the
    // line there, and a second toggle would undo it.
    if (line && index.column() == 1 && line->HasGlyph() && !GlyphRect(index.row()).contains(pos))
        ToggleExpanded(index.row());
    event->accept();
}

void TFltGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    UpdateSizes();
}

void TFltGrid::UpdateSizes()
{
    const QFontMetrics metrics(font());
    const int height = metrics.boundingRect(QStringLiteral("Wg")).height() + 1 + 3;
    verticalHeader()->setMinimumSectionSize(1);
    // The line height follows from the font: text 14 high gives lines of 18. The first column is
    // as wide as that, and the rest is halved: a width of 301 gives 18, 141 and 142, the odd pixel
    // going to the values.
    verticalHeader()->setDefaultSectionSize(height);
    const int width = viewport()->width();
    const int first = height;
    const int second = (width - first) / 2;
    setColumnWidth(0, first);
    setColumnWidth(1, second);
    setColumnWidth(2, std::max(0, width - first - second));
    PlaceEditor();
}

void TFltGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        editor_->setFont(font());
        UpdateSizes();
    }
}

void TFltGrid::paintEvent(QPaintEvent* event)
{
    // A second guard beside setUpdatesEnabled, so nothing is drawn between BeginUpdate and
    // EndUpdate.
    if (updateCount_ > 0)
        return;
    QTableView::paintEvent(event);
}

void TFltGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The editor has to follow its cell when the lines scroll.
    PlaceEditor();
}

void TFltGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // The current cell is kept in the value column. Setting it calls this method again, and that
    // inner call does the repainting and places the editor.
    if (current.isValid() && current.column() != 2) {
        setCurrentIndex(model_->index(current.row(), 2));
        return;
    }
    // The clue button moves with the current line.
    RepaintLine(previousRow_);
    previousRow_ = current.row();
    RepaintLine(previousRow_);
    PlaceEditor();
}

void TFltGrid::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // Focus given to the grid is passed to the editor, so the user can type at once.
    if (editor_->isVisible())
        editor_->setFocus();
}

// Puts the editor over the current line's value cell and loads its contents, or closes and hides
// it when there is no line or an update is under way.
void TFltGrid::PlaceEditor()
{
    // Setting the model moves the current cell before the editor exists.
    if (!editor_)
        return;
    TFltGridRow* line = CurrentRow();
    if (!line || updateCount_ > 0) {
        editor_->CloseUp(false);
        editor_->hide();
        return;
    }
    const QRect cell = visualRect(model_->index(CurrentLine(), 2));
    // Asked before the editor is moved and shown; it takes the focus only if the grid or the
    // editor had it, so a change made from elsewhere does not steal it.
    const bool hadFocus = hasFocus() || editor_->hasFocus();
    editor_->setGeometry(cell);
    editor_->UpdateContents(line);
    editor_->show();
    if (hadFocus)
        editor_->setFocus();
}
