/*
 * Implements a data grid whose marked rows live in a sorted list of bookmarks, with check boxes in
 * the indicator column and in its title. Mouse presses in the cells, the indicator or the title
 * change marks only if CanSelect allows it; MarkStored, StoreMark and ClearMarkStore lead to the
 * list itself. UpdateLinkActive empties the list when the dataset is opened, closed or replaced.
 * An interface subclass gives callers the answers that fit this grid. Painting and hit testing of
 * the title boxes share the same rectangles.
 */
#include "libmain/comp/lwdbgridview.h"

#include "libmain/comp/cellpaint.h"
#include "libmain/comp/lwdbgridinterface.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/datasource.h"
#include "libmain/util/strsearch.h"
#include "platform/exception.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

// The interface answers of the grid view that differ from the data grid's:
// fields are the dataset's, columns keep no colours of their own, word wrap
// is the column's, the selection is the bookmark list and nothing is
// deleted from the dataset.
class TLwDBGridViewInterface final : public TLwDBGridInterface {
public:
    explicit TLwDBGridViewInterface(TLwDBGridView* grid) : TLwDBGridInterface(grid), view_(grid) {}

    bool GetDefaultColumns() const override { return true; }
    int GetFieldCount() const override
    {
        const TLwDataSet* data = view_->DataSet();
        return data ? data->FieldCount() : 0;
    }
    int GetField(int index) const override { return index >= 0 && index < GetFieldCount() ? index : -1; }
    bool GetColumnWordWrap(TLwGridColumn* column) const override { return Col(column)->wordWrap; }
    void SetColumnTextColor(TLwGridColumn* column, TColor) override { Col(column); }
    TColor GetColumnTextColor(TLwGridColumn* column) const override
    {
        Col(column);
        return clWindowText;
    }
    void SetColumnColor(TLwGridColumn* column, TColor) override { Col(column); }
    TColor GetColumnColor(TLwGridColumn* column) const override
    {
        Col(column);
        return clWindow;
    }
    bool GetCurrentRowSelected() const override { return view_->Bookmarks().GetCurrentRowSelected(); }
    void SetCurrentRowSelected(bool on) override { view_->Bookmarks().SetCurrentRowSelected(on); }
    void DeleteSelected() override {}

private:
    TLwDBGridView* view_;
};

} // namespace

// The title of the indicator column: with multi-selection, a checked box
// that selects every row and an empty one that clears the selection.
class TLwGridViewTitle : public QWidget {
public:
    explicit TLwGridViewTitle(TLwDBGridView* grid) : QWidget(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("IndicatorTitle"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        // The header drawing leaves its own painter state behind.
        painter.save();
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        painter.restore();
        if (!grid_->MultiSelected())
            return;
        DrawCheckBox(&painter, this, TLwDBGridView::SelectAllBox(size()), true, true);
        DrawCheckBox(&painter, this, TLwDBGridView::ClearBox(size()), false, true);
    }
    void mousePressEvent(QMouseEvent* event) override { grid_->TitlePressed(event); }
    // QWidget would treat a double click as a further press; swallowing it keeps one double click
    // from running the title action twice.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

private:
    TLwDBGridView* grid_;
};

// Unlike Empty, also tells the grid, and only if there was something to remove.
void TExBookmarkList::Clear()
{
    if (Empty())
        grid_->MarksChanged();
}

bool TExBookmarkList::Empty()
{
    if (items_.isEmpty())
        return false;
    items_.clear();
    Changed();
    return true;
}

// Needs items_ in ascending order. The position is that of the bookmark or, when it is missing,
// the place to insert it: in 2, 5, 9, looking for 5 gives 1 and true, for 6 gives 2 and false.
bool TExBookmarkList::Find(int bookmark, int& position) const
{
    // The last answer is kept, misses included, for repeated questions about one row. It holds
    // only while items_ stays unchanged.
    if (cacheValid_ && cacheBookmark_ == bookmark) {
        position = cachePosition_;
        return cacheFound_;
    }
    const auto at = std::lower_bound(items_.begin(), items_.end(), bookmark);
    position = static_cast<int>(at - items_.begin());
    cacheValid_ = true;
    cacheBookmark_ = bookmark;
    cachePosition_ = position;
    cacheFound_ = at != items_.end() && *at == bookmark;
    return cacheFound_;
}

bool TExBookmarkList::Contains(int bookmark) const
{
    int position = 0;
    return Find(bookmark, position);
}

// Returns true only for a real change. Inserting at the position from Find keeps the order: 6
// added to 2, 5, 9 gives 2, 5, 6, 9. Telling the grid is left to the caller.
bool TExBookmarkList::Set(int bookmark, bool on)
{
    int position = 0;
    if (Find(bookmark, position) == on)
        return false;
    if (on)
        items_.insert(position, bookmark);
    else
        items_.removeAt(position);
    Changed();
    return true;
}

// An inactive dataset throws; an active one that gives no bookmark yields -1, which callers must
// test before using it.
int TExBookmarkList::CurrentBookmark() const
{
    if (!linkActive_ || !grid_->GridModel()->DataActive())
        throw Exception(QStringLiteral("DataSetClosed"));
    const TBookmark bookmark = grid_->DataSet()->GetBookmark();
    return bookmark ? *bookmark : -1;
}

bool TExBookmarkList::GetCurrentRowSelected() const
{
    const int bookmark = CurrentBookmark();
    return bookmark >= 0 && Contains(bookmark);
}

void TExBookmarkList::SetCurrentRowSelected(bool value)
{
    const int bookmark = CurrentBookmark();
    if (bookmark >= 0 && Set(bookmark, value))
        grid_->MarksChanged();
}

// Clears even when the state stays the same, since the bookmarks of one dataset need not name the
// same rows in the next.
void TExBookmarkList::LinkActive(bool value)
{
    Clear();
    linkActive_ = value;
}

TLwDBGridView::TLwDBGridView(QWidget* parent) : TLwDBGrid(parent), bookmarks_(this)
{
    // Virtual calls made by the base constructor run the base versions, so the interface, the
    // title and the font are set up here, where this class's overrides apply.
    SetGridInterface(std::make_unique<TLwDBGridViewInterface>(this));
    indicatorTitle_ = new TLwGridViewTitle(this);
    ApplyGridFont();
    UpdateIndicatorWidth();
}

TLwDBGridView::~TLwDBGridView() = default;

void TLwDBGridView::SetDataSource(TLwDataSource* source)
{
    // The base drops every connection of the old source to this grid.
    TLwDBGrid::SetDataSource(source);
    // dataChanged is left out: reading the rows again does not by itself reset the link and its
    // marks.
    if (source)
        for (auto signal : {&TLwDataSource::opened, &TLwDataSource::closed, &TLwDataSource::dataSetReplaced})
            connect(source, signal, this, &TLwDBGridView::UpdateLinkActive);
    // A source that is already open sends no signal now, so its state is taken over directly.
    UpdateLinkActive();
}

void TLwDBGridView::UpdateLinkActive()
{
    bookmarks_.LinkActive(GridModel()->DataActive());
}

// The arrow takes 12 pixels, the box 17 more and the numbers 25: with both options 54, with
// neither 12.
int TLwDBGridView::IndicatorWidthFor(bool multiSelect, bool numerated)
{
    return 12 + (multiSelect ? 17 : 0) + (numerated ? 25 : 0);
}

int TLwDBGridView::IndicatorWidth() const
{
    // Numbers are passed as off because NumberAreaWidth adds their real width; passing them as on
    // would count the area twice.
    return IndicatorWidthFor(MultiSelected(), false) + NumberAreaWidth();
}

bool TLwDBGridView::MarkStored(int bookmark) const
{
    return bookmarks_.Contains(bookmark);
}

bool TLwDBGridView::StoreMark(int bookmark, bool on)
{
    return bookmarks_.Set(bookmark, on);
}

bool TLwDBGridView::ClearMarkStore()
{
    // Uses Empty because Clear would also call MarksChanged; the result tells the caller whether
    // marks were removed.
    return bookmarks_.Empty();
}

void TLwDBGridView::SetUserStyle(bool on)
{
    if (on == userStyle_)
        return;
    userStyle_ = on;
    if (on) {
        ApplyGridFont();
        return;
    }
    setFont(QFont());
    horizontalHeader()->setFont(QFont());
    // Comes after setFont, so the row height follows the restored font: text 16 high gives rows of
    // 20.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

void TLwDBGridView::ApplyGridFont()
{
    if (!userStyle_)
        return;
    TLwDBGrid::ApplyGridFont();
    horizontalHeader()->setFont(font());
}

bool TLwDBGridView::CanStartLocator(const QString&) const
{
    return false;
}

bool TLwDBGridView::CanSelect() const
{
    return focusPolicy() != Qt::NoFocus && isEnabled() && MultiSelectActive();
}

// With no selection field a mark shows whichever column has the focus. With one, it shows only
// while the current column has that field name, ignoring case.
bool TLwDBGridView::MarkShownInFocusedColumn() const
{
    if (SelectionFieldName().isEmpty())
        return true;
    const TLwDBGridColumn* column = GridModel()->Column(CurrentColumn());
    return column && column->fieldName.compare(SelectionFieldName(), Qt::CaseInsensitive) == 0;
}

void TLwDBGridView::PaintIndicatorCell(QPainter* painter, const QWidget* indicator, const QRect& rect, int row) const
{
    if (MultiSelected()) {
        // The box gets what the arrow strip and the numbers leave. A cell of 29 by 20 without
        // numbers leaves 17 by 20, so the square is 17 wide and drawn 15 wide inside its margin.
        const QRect area(rect.left(), rect.top(), rect.width() - 12 - NumberAreaWidth(), rect.height());
        const int side = std::min(area.width(), area.height());
        const QRect box(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side);
        DrawCheckBox(painter, indicator, box.adjusted(1, 1, -1, -1), IsRowMarked(row) && MarkShownInFocusedColumn(),
                     true);
        painter->save();
        painter->setPen(indicator->palette().color(QPalette::Light));
        painter->drawLine(area.right() - 1, area.top(), area.right() - 1, area.bottom() - 3);
        painter->setPen(indicator->palette().color(QPalette::Dark));
        painter->drawLine(area.right(), area.top(), area.right(), area.bottom() - 3);
        painter->restore();
    }
    PaintCurrentRowArrow(painter, indicator, rect, row);
    if (Numerated()) {
        const int number = RowNumber(row);
        if (number >= 0) {
            // Ends 11 pixels before the right edge to leave the arrow free. In a cell 54 wide
            // starting at 0, with a number area of 25, it spans x 17 to 42.
            const QRect numberRect(QPoint(rect.right() - NumberAreaWidth() - 11, rect.top() + 1),
                                   QPoint(rect.right() - 11, rect.bottom() - 1));
            painter->setPen(Qt::black);
            painter->drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                              QString::number(number));
        }
    }
}

void TLwDBGridView::IndicatorMousePress(QMouseEvent* event, int row)
{
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(event);
    setFocus(Qt::MouseFocusReason);
    // The clicked row must become current first, because SetCurrentRowMarked works on the current
    // row. A missing column is taken as column 0.
    setCurrentIndex(model()->index(row, std::max(0, CurrentColumn())));
    if (CanSelect()) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        // A double click is excluded, or its second press would undo the toggle of the first.
        const bool plainClick =
            event->button() == Qt::LeftButton && !ctrl && event->type() != QEvent::MouseButtonDblClick;
        // The rightmost 12 pixels hold the current-row arrow, not the box.
        if (plainClick && event->position().x() < IndicatorHeader()->width() - 12) {
            SetSelectionFieldName(QString());
            ToggleRowMark(row);
        } else if (ctrl) {
            SetCurrentRowMarked(!IsCurrentRowMarked());
        }
    }
    if (OnAfterMouseDown)
        OnAfterMouseDown(event);
}

void TLwDBGridView::mousePressEvent(QMouseEvent* event)
{
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(event);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl) {
        // The row becomes current as with a plain click; Ctrl is the grid
        // view's own selection, not the view's.
        QMouseEvent plain(event->type(), event->position(), event->scenePosition(), event->globalPosition(),
                          event->button(), event->buttons(), event->modifiers() & ~Qt::ControlModifier);
        QTableView::mousePressEvent(&plain);
    } else {
        QTableView::mousePressEvent(event);
    }
    // Comes after the base handler, which has made the clicked row current. A press on empty space
    // marks nothing.
    if (ctrl && CanSelect() && indexAt(event->position().toPoint()).isValid())
        SetCurrentRowMarked(!IsCurrentRowMarked());
    if (OnAfterMouseDown)
        OnAfterMouseDown(event);
}

void TLwDBGridView::TitlePressed(QMouseEvent* event)
{
    // Accepted even when nothing happens, so the press does not travel on to the grid.
    event->accept();
    if (!CanSelect() || event->button() != Qt::LeftButton || (event->modifiers() & Qt::ControlModifier))
        return;
    const QPoint at = event->position().toPoint();
    if (SelectAllBox(indicatorTitle_->size()).contains(at)) {
        SetSelectionFieldName(QString());
        MarkAllRows(false);
    } else if (ClearBox(indicatorTitle_->size()).contains(at)) {
        SetSelectionFieldName(QString());
        ClearMarks();
    }
}

QRect TLwDBGridView::SelectAllBox(const QSize& area)
{
    // Half the width leaves room for two squares side by side: in an area of 29 by 20 the side is
    // 14, this box starts at x 1 and the other at x 14, both at y 3.
    const int side = std::min(area.height(), area.width() / 2);
    return QRect(1, (area.height() - side) / 2, side, side);
}

QRect TLwDBGridView::ClearBox(const QSize& area)
{
    const int side = std::min(area.height(), area.width() / 2);
    return QRect(side, (area.height() - side) / 2, side, side);
}

void TLwDBGridView::updateGeometries()
{
    TLwDBGrid::updateGeometries();
    if (!indicatorTitle_)
        return;
    // The title covers the corner where the two headers meet, so it needs both of them.
    const bool shown = verticalHeader()->isVisible() && horizontalHeader()->isVisible();
    indicatorTitle_->setVisible(shown);
    if (shown) {
        indicatorTitle_->setGeometry(frameWidth(), frameWidth(), verticalHeader()->width(),
                                     horizontalHeader()->height());
        indicatorTitle_->raise();
        indicatorTitle_->update();
    }
}

bool TLwDBGridView::IsHighlighted(int row, int column) const
{
    const TLwDBGridColumn* c = GridModel()->Column(column);
    // These tests make sure that RowText is reached only with an open dataset and a resolved
    // field.
    if (HighlightText.isEmpty() || !c || c->field < 0 || !GridModel()->DataActive())
        return false;
    if (!HighlightsField(c->fieldName))
        return false;
    return TextMatches(HighlightText, DataSet()->RowText(row, c->field), 1, false);
}

void TLwDBGridView::keyPressEvent(QKeyEvent* event)
{
    // The handler may change this copy of the key. Zero swallows the press; any other value only
    // reaches OnAfterKeyDown, since the base still gets the original event.
    int key = event->key();
    const Qt::KeyboardModifiers shift = event->modifiers();
    if (OnBeforeKeyDown) {
        OnBeforeKeyDown(key, shift);
        if (key == 0) {
            event->accept();
            return;
        }
    }
    TLwDBGrid::keyPressEvent(event);
    if (OnAfterKeyDown)
        OnAfterKeyDown(key, shift);
}
