/*
 * Shows a data set as a table with an indicator column, row marks, find highlighting and a
 * type-to-search box. The model supplies columns and cells, the delegate paints and edits them,
 * and the indicator shows check boxes, numbers and the current-row arrow. The current row exists
 * both in the data set and in the view: ShowDataSetRow carries it to the view, currentChanged
 * carries it back, and syncing_ stops the echo. Marks are bookmarks held twice, in marks_ and
 * markSet_, which must change together. Marking by key or click and starting the locator need a
 * data set in Browse state.
 */
#include "libmain/comp/lwdbgrid.h"

#include "libmain/comp/cellpaint.h"
#include "libmain/comp/lwdbgridinterface.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/data/datasource.h"
#include "libmain/util/keptwithapp.h"
#include "libmain/util/strsearch.h"
#include "platform/exception.h"

#include <QApplication>
#include <QCache>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <utility>

// Paints marked rows as selected and cells that hold the find text in
// yellow (orange under the cursor).
class TLwDBGridDelegate : public QStyledItemDelegate {
public:
    explicit TLwDBGridDelegate(TLwDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

protected:
    // Builds the cell's look in layers, where a later one can override an earlier one: text, row
    // font and colour, mark, cell style, background, alignment and wrapping. The find highlight
    // comes last so that its colours win.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // Comes first because it fills the option from the model; the hooks below then change
        // those values.
        QStyledItemDelegate::initStyleOption(option, index);
        // The style breaks lines at the separator, as the base writes them.
        if (grid_->OnCellText) {
            grid_->OnCellText(index.row(), index.column(), option->text);
            option->text.replace(u'\n', QChar::LineSeparator);
        }
        if (grid_->OnRowFont)
            grid_->OnRowFont(index.row(), option->font);
        // Tested before a mark adds State_Selected, so a marked row still gets its colour here and
        // OnCellStyle receives it as the starting text colour.
        if (grid_->OnRowColor && !(option->state & (QStyle::State_Selected | QStyle::State_HasFocus))) {
            QColor colour;
            grid_->OnRowColor(index.row(), colour);
            if (colour.isValid())
                option->palette.setColor(QPalette::Text, colour);
        }
        const bool marked = grid_->MarksRows() && grid_->IsRowMarked(index.row());
        if (marked) {
            // With a selection field set, only the cells of that column look selected in a marked
            // row; with an empty name the whole row does.
            const TLwDBGridColumn* column = grid_->model_->Column(index.column());
            if (grid_->selectionFieldName_.isEmpty()
                || (column && column->fieldName.compare(grid_->selectionFieldName_, Qt::CaseInsensitive) == 0))
                option->state |= QStyle::State_Selected;
        }
        if (grid_->OnCellStyle) {
            QColor text = option->palette.color(QPalette::Text);
            grid_->OnCellStyle(index.row(), index.column(), grid_->currentIndex() == index, marked, option->font, text);
            option->palette.setColor(QPalette::Text, text);
        }
        if (grid_->OnCellBackground) {
            // Starts out invalid, and a handler that leaves it so keeps the cell's ordinary
            // background.
            QColor background;
            grid_->OnCellBackground(index.row(), index.column(), grid_->currentIndex() == index, background);
            if (background.isValid())
                option->backgroundBrush = background;
        }
        if (grid_->OnCellAlignment)
            grid_->OnCellAlignment(index.row(), index.column(), option->displayAlignment);
        if (const TLwDBGridColumn* column = grid_->model_->Column(index.column()); column && column->wordWrap)
            option->features |= QStyleOptionViewItem::WrapText;
        if (grid_->IsHighlighted(index.row(), index.column())) {
            // A marked cell carries State_Selected by now, so it turns orange as well, not just
            // the cell under the cursor.
            const bool current = option->state & (QStyle::State_Selected | QStyle::State_HasFocus);
            const QColor colour = current ? QColor(0xFF, 0x80, 0x40) : QColor(Qt::yellow);
            option->backgroundBrush = colour;
            // The brush alone would not show in a selected cell, which the style fills from
            // Highlight. Black text stays readable on both colours.
            option->palette.setColor(QPalette::Highlight, colour);
            option->palette.setColor(QPalette::HighlightedText, Qt::black);
        }
    }

public:
    // A cell of plain text on one line (nearly every cell) is drawn here:
    // the style's own path lays the text out through a full text layout per
    // cell, which is most of the time a long list takes to show its first
    // screen. The panel, the focus frame and the colours stay the style's.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Wrapped text, check boxes and icons need the style's own placing, so cells with them go
        // to the base paint.
        constexpr auto kOwnFeatures = QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator
                                      | QStyleOptionViewItem::HasDecoration;
        if ((opt.features & kOwnFeatures) || opt.text.contains(u'\n') || opt.text.contains(QChar::LineSeparator)) {
            // The base gets the untouched option because it fills in a copy of its own. The grid's
            // hooks therefore run a second time for such a cell.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        const QString text = opt.text;
        opt.text.clear();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The inset on each side of the text. With a focus margin of 2 it is 3 pixels, so a cell
        // 100 wide leaves 94 for the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
        if (!text.isEmpty()) {
            // A disabled cell takes the disabled colours even in the active window; otherwise the
            // window's activity picks the group.
            const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                               : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                    : QPalette::Inactive;
            painter->save();
            painter->setFont(opt.font);
            painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                          : QPalette::Text));
            // Refused mainly for a text that is too wide, which is then shortened with an ellipsis
            // and drawn by the painter.
            if (!DrawLaidOut(painter, textRect, opt.displayAlignment, text)) {
                const QFontMetrics metrics(opt.font);
                const QString shown = metrics.horizontalAdvance(text) > textRect.width()
                                          ? metrics.elidedText(text, opt.textElideMode, textRect.width())
                                          : text;
                painter->drawText(textRect, int(opt.displayAlignment) | Qt::TextSingleLine, shown);
            }
            painter->restore();
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // Copies just the QStyleOption part (rectangle, state, palette), which is all that a
            // focus option shares with a cell option.
            focus.QStyleOption::operator=(opt);
            focus.rect = textRect;
            // Some styles leave out the focus frame unless this state says that the focus is to be
            // shown.
            focus.state |= QStyle::State_KeyboardFocusChange;
            focus.backgroundColor =
                opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
    }

    // A text laid out on one line in a font, with its natural width.
    struct LaidOutText {
        LaidOutText(const QString& text, const QFont& font) : layout(text, font) {}
        QTextLayout layout;
        qreal width = 0;
    };
    using LaidOutKey = std::pair<QString, QFont>;

    // Some thousand texts: a few screens of a wide list. The texts hold
    // the application's font engines: they go with the application.
    static QCache<LaidOutKey, LaidOutText>& LaidOutCache()
    {
        auto& laidOut = KeptWithApplication<QCache<LaidOutKey, LaidOutText>>();
        // Entries are inserted at the default cost of 1, so the limit counts texts: the 2001st
        // pushes out the one least recently used.
        laidOut.setMaxCost(2000);
        return laidOut;
    }

    // The text laid out in the font, kept for the next cell that shows it:
    // a list repeats its subdivisions, categories and posts row after row,
    // and a repaint, a scroll back or the next list of the same cards shows
    // the same texts again. Shaping is most of what a cell's text costs.
    // nullptr when the text makes no line.
    static const LaidOutText* LayOut(const QString& text, const QFont& font)
    {
        QCache<LaidOutKey, LaidOutText>& laidOut = LaidOutCache();
        // The font is part of the key, so a bold row and a plain one with the same text have
        // separate layouts.
        LaidOutKey key{text, font};
        if (const LaidOutText* known = laidOut.object(key))
            return known;
        auto entry = std::make_unique<LaidOutText>(text, font);
        QTextLayout& layout = entry->layout;
        QTextOption option;
        // The layout is always left-aligned; DrawLaidOut works out the position, so one entry
        // serves every alignment.
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        layout.setTextOption(option);
        // Keeps the shaped glyphs after endLayout, so that drawing the entry later does not shape
        // the text again.
        layout.setCacheEnabled(true);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return nullptr;
        }
        // Far wider than a cell, so the whole text stays on this one line and its natural width is
        // that of the full text.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        entry->width = line.naturalTextWidth();
        LaidOutText* kept = entry.release();
        // The cache takes ownership and deletes an entry it refuses, hence nullptr in that case.
        // An accepted pointer holds only until a later insert evicts it, so callers must use it at
        // once and not store it.
        return laidOut.insert(std::move(key), kept) ? kept : nullptr;
    }

    // Draws a text of one line that fits the rectangle just where and as the
    // painter's text in a rectangle would be drawn, laying it out once for
    // both its width and its glyphs (measuring it first and drawing it then
    // shapes it twice). False, having drawn nothing, for a text that does not
    // fit (it is cut short) or that the painter would change first (breaks,
    // tabs, other controls, trailing blanks, right-to-left writing).
    static bool DrawLaidOut(QPainter* painter, const QRect& rect, Qt::Alignment alignment, const QString& text)
    {
        if (painter->layoutDirection() == Qt::RightToLeft || text.endsWith(u' ') || text.isRightToLeft()
            || std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; }))
            return false;
        // Resolves the alignment to a plain left, right or centre; one without a horizontal part
        // becomes left.
        alignment = QStyle::visualAlignment(Qt::LeftToRight, alignment);
        if (alignment & Qt::AlignJustify)
            return false;
        const LaidOutText* laid = LayOut(text, painter->font());
        if (!laid)
            return false;
        const QTextLine line = laid->layout.lineAt(0);
        const qreal width = laid->width;
        // Rounded, so a text slightly wider than the rectangle still passes: in 94 pixels a width
        // of 94.4 is accepted and 94.5 is refused. The clip below cuts off the excess.
        if (qRound(width) > rect.width())
            return false;
        const QRectF r(rect);
        const qreal height = line.ascent() + line.descent();
        const qreal top = (alignment & Qt::AlignBottom)    ? r.height() - height
                          : (alignment & Qt::AlignVCenter) ? (r.height() - height) / 2
                                                           : 0;
        const qreal left = (alignment & Qt::AlignRight)     ? r.width() - width
                           : (alignment & Qt::AlignHCenter) ? (r.width() - width) / 2
                                                            : 0;
        // Clipping is set up only when the text sticks out of the rectangle, which spares the
        // ordinary cell a save and restore.
        const bool clip = !r.contains(QRectF(r.x() + left, r.y() + top, width, height));
        if (clip) {
            painter->save();
            painter->setClipRect(r, Qt::IntersectClip);
        }
        // The drawing position follows the line's advance, while the clip test used the natural
        // width; the two can differ.
        const qreal advance = line.horizontalAdvance();
        const qreal x = (alignment & Qt::AlignRight)     ? r.width() - advance
                        : (alignment & Qt::AlignHCenter) ? (r.width() - advance) / 2
                                                         : 0;
        line.draw(painter, QPointF(r.x() + x, r.y() + top));
        if (clip)
            painter->restore();
        return true;
    }

    // A column edits through its pick list when it has one and its button
    // style does not ask for something else.
    static bool UsesPickList(const TLwDBGridColumn* column)
    {
        return column && !column->pickList.isEmpty() && column->buttonStyle == TColumnButtonStyle::Auto;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const TLwDBGridColumn* column = grid_->model_->Column(index.column());
        editingEllipsis_ = column && column->buttonStyle == TColumnButtonStyle::Ellipsis;
        if (UsesPickList(column)) {
            auto* box = new QComboBox(parent);
            box->setObjectName(QStringLiteral("InplaceList"));
            // Editable, so a value that is not in the pick list can be typed too.
            box->setEditable(true);
            // A typed value goes to the field through setModelData and is not added to the list.
            box->setInsertPolicy(QComboBox::NoInsert);
            box->addItems(column->pickList);
            return box;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (!editor)
            return nullptr;
        editor->setObjectName(QStringLiteral("InplaceEdit"));
        // Only a line edit can carry the button. An editor of another kind in such a column still
        // answers Ctrl+Enter through eventFilter.
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && editingEllipsis_) {
            QAction* button =
                line->addAction(QIcon::fromTheme(QStringLiteral("document-open")), QLineEdit::TrailingPosition);
            button->setObjectName(QStringLiteral("EditButton"));
            button->setText(QStringLiteral("..."));
            connect(button, &QAction::triggered, grid_, &TLwDBGrid::editButtonClicked);
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The item equal to the field's text; none for an empty field.
            const QString text = index.data(Qt::EditRole).toString();
            // The index is set before the text, because a change of index rewrites the edit line.
            // A value missing from the list gives -1 here, and setEditText still shows it.
            box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text));
            box->setEditText(text);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // Stores what stands in the edit line, whether it was picked or typed.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Ctrl+Enter in the editor of an ellipsis column presses its button.
        if (event->type() == QEvent::KeyPress && editingEllipsis_) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && key->modifiers() == Qt::ControlModifier) {
                emit grid_->editButtonClicked();
                // Swallows the key, since the base filter would take Enter as the order to commit
                // and close the editor.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TLwDBGrid* grid_;
    // Whether the editor opened last belongs to an ellipsis column. eventFilter sees no column and
    // relies on it; it is mutable because createEditor is const.
    mutable bool editingEllipsis_ = false;
};

namespace {

// A scroll bar that keeps the pictures it has drawn. Every list of one size
// standing on the same place shows the same bars, and drawing a tall bar
// (its groove and frame line by line) is a good part of the time a list
// takes to show its first screen. A bar under the mouse or being dragged is
// drawn afresh, since its look follows the pointer.
class TLwGridScrollBar : public QScrollBar {
public:
    TLwGridScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // A button held down anywhere also bypasses the pictures, not just one pressed on this
        // bar.
        if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton) {
            QScrollBar::paintEvent(event);
            return;
        }
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The whole bar is drawn whatever part needs repainting, so that the kept picture is
        // complete.
        option.subControls = QStyle::SC_All;
        const qreal ratio = devicePixelRatioF();
        // Names everything the picture depends on: style, size, orientation, state, direction,
        // palette, pixel ratio and slider values. A value left out here would let a stale picture
        // be shown.
        const QString key = QStringLiteral("lwgridbar:%1:%2x%3:%4:%5:%6:%7:%8:%9")
                                .arg(quintptr(style()))
                                .arg(option.rect.width())
                                .arg(option.rect.height())
                                .arg(int(option.orientation))
                                .arg(int(option.state))
                                .arg(int(option.direction))
                                .arg(option.palette.cacheKey())
                                .arg(ratio)
                                .arg(QStringLiteral("%1:%2:%3:%4:%5:%6:%7")
                                         .arg(option.minimum)
                                         .arg(option.maximum)
                                         .arg(option.sliderPosition)
                                         .arg(option.sliderValue)
                                         .arg(option.singleStep)
                                         .arg(option.pageStep)
                                         .arg(int(option.upsideDown)));
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            // Sized in device pixels: at a ratio of 1.5 a bar of 16 by 400 gets a picture of 24 by
            // 600, which is still drawn as 16 by 400.
            picture = QPixmap(option.rect.size() * ratio);
            picture.setDevicePixelRatio(ratio);
            // A new pixmap holds undefined pixels, and the style need not cover all of them.
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
            // Painting has to end before the pixmap is copied into the cache.
            painter.end();
            QPixmapCache::insert(key, picture);
        }
        QPainter(this).drawPixmap(option.rect.topLeft(), picture);
    }
};

} // namespace

TLwGridIndicator::TLwGridIndicator(TLwDBGrid* grid) : TLwGridHeader(Qt::Vertical, grid), grid_(grid)
{
    setObjectName(QStringLiteral("Indicator"));
    // Stops the user from dragging row heights; resizeSection, which FitRowsToLines calls, still
    // works.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
}

QSize TLwGridIndicator::sizeHint() const
{
    // The column's width is the grid's own; its height is that of a row's
    // title, which is the same for every row: it is asked for one row rather
    // than measured over the first and last hundred rows on every reset.
    return QSize(grid_->IndicatorWidth(), count() > 0 ? sectionSizeFromContents(0).height() : 0);
}

void TLwGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // The base may leave its pen, font or clip changed; restoring them gives PaintIndicatorCell a
    // known painter.
    painter->save();
    TLwGridHeader::paintSection(painter, rect, logicalIndex);
    painter->restore();
    grid_->PaintIndicatorCell(painter, this, rect, logicalIndex);
}

void TLwGridIndicator::mousePressEvent(QMouseEvent* event)
{
    // Gives -1 below the last row, where a press does nothing. The base is not called, so the
    // header starts no selection of its own.
    const int row = logicalIndexAt(event->position().toPoint());
    if (row >= 0)
        grid_->IndicatorMousePress(event, row);
}

void TLwGridIndicator::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click on a check box toggles it again; the grid does not see
    // it as a double click on the row.
    mousePressEvent(event);
}

// Moves and releases are accepted without the base, since it never saw the press they belong to.
void TLwGridIndicator::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void TLwGridIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

// Fills the cell from left to right with box, number and arrow, matching the widths summed in
// IndicatorWidth. With rows 20 high the box is 18 by 18, one pixel in from the left; in a row 50
// high it starts 16 pixels below the top.
void TLwDBGrid::PaintIndicatorCell(QPainter* painter, const QWidget* indicator, const QRect& rect, int row) const
{
    const int rowHeight = RowHeight();
    int left = rect.left();
    if (MultiSelected()) {
        // A row of several lines keeps the square box, in its middle.
        const QRect box(left + 1, rect.top() + (rect.height() - rowHeight) / 2 + 1, rowHeight - 2, rowHeight - 2);
        DrawCheckBox(painter, indicator, box, IsRowMarked(row), true);
        left += rowHeight;
    }
    if (Numerated()) {
        const int number = RowNumber(row);
        if (number >= 0) {
            // Stops short of the right edge by the 11 pixels that IndicatorWidth sets aside for
            // the arrow.
            const QRect numberRect(left, rect.top() + 1, rect.right() - 11 - left, rect.height() - 2);
            painter->setPen(Qt::black);
            painter->drawText(numberRect, Qt::AlignRight | Qt::AlignVCenter, QString::number(number));
        }
    }
    PaintCurrentRowArrow(painter, indicator, rect, row);
}

void TLwDBGrid::PaintCurrentRowArrow(QPainter* painter, const QWidget* indicator, const QRect& rect, int row) const
{
    if (!DataSet() || row != DataSet()->CurrentRow())
        return;
    // A triangle pointing right, 4 pixels deep: in a cell whose right edge is at 60 its base
    // stands at x 53 and its tip at 57.
    const int cy = rect.center().y();
    const int right = rect.right() - 3;
    const QPoint arrow[3] = {{right - 4, cy - 4}, {right, cy}, {right - 4, cy + 4}};
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(indicator->palette().color(QPalette::WindowText));
    painter->drawPolygon(arrow, 3);
    painter->restore();
}

void TLwDBGrid::IndicatorMousePress(QMouseEvent* event, int row)
{
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    if (MultiSelectActive()) {
        // Must come before the toggle: a change of field clears the marks and would take the new
        // one with it.
        SetSelectionFieldName(QString());
        ToggleRowMark(row);
    }
    // Keeps the current column, or takes the first when there is none. currentChanged then moves
    // the data set to the row.
    setCurrentIndex(model()->index(row, std::max(0, CurrentColumn())));
}

TLwDBGrid::TLwDBGrid(QWidget* parent)
    : QTableView(parent), interface_(std::make_unique<TLwDBGridInterface>(this)), model_(new TLwDBGridModel(this))
{
    setObjectName(QStringLiteral("Grid"));
    setVerticalScrollBar(new TLwGridScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TLwGridScrollBar(Qt::Horizontal, this));
    setHorizontalHeader(new TLwGridHeader(Qt::Horizontal, this));
    indicator_ = new TLwGridIndicator(this);
    setVerticalHeader(indicator_);
    setModel(model_);
    setItemDelegate(new TLwDBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves the focus on to the next control instead of walking through the cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The lines are drawn by DrawGridLines.
    setGridStyle(Qt::NoPen);
    horizontalHeader()->setHighlightSections(false);
    // Uniform rows let the view lay out any number of rows without asking
    // each one for its height.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Lets a column be as narrow as its stored width, without the style's minimum.
    horizontalHeader()->setMinimumSectionSize(0);
    UpdateIndicatorWidth();
    connect(model_, &TLwDBGridModel::columnsReset, this, &TLwDBGrid::ApplyColumns);
    // The current row is shown first, then the number column follows the new record count, and
    // rows of several lines are measured anew.
    connect(model_, &TLwDBGridModel::rowsReset, this, [this] {
        ShowDataSetRow();
        UpdateIndicatorWidth();
        FitRowsToLines();
    });
    // Remembers the width a user drags. Hiding a column reports size 0, which must not overwrite
    // its stored width.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int, int size) {
        if (TLwDBGridColumn* column = model_->Column(index); column && size > 0)
            column->width = size;
    });
    // ApplyGridFont reads the font through fontLink_, so the member is set before the link is
    // added and its callback can run.
    fontLink_ = std::make_unique<TLwFontLink>([this](const TLwSharedFont&) { ApplyGridFont(); });
    CommonStyle().GridFont()->AddLink(fontLink_.get());
    ApplyGridFont();
}

void TLwDBGrid::ApplyGridFont()
{
    const TLwSharedFont* font = fontLink_->Font();
    if (!font || !font->Assigned())
        return;
    setFont(font->ToQFont());
    // Row height follows the font: a height of 16 gives rows of 20. It has to be set before the
    // indicator's width, which is derived from it.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    UpdateIndicatorWidth();
}

TLwDBGrid::~TLwDBGrid()
{
    // The locator loses its focus as it goes: the grid must not hear that
    // while it is being destroyed itself.
    if (QLineEdit* edit = locator_) {
        locator_ = nullptr;
        edit->removeEventFilter(this);
        // The edit is normally a child of the grid's parent, so it would not go with the grid by
        // itself.
        delete edit;
    }
}

TLwDataSource* TLwDBGrid::DataSource() const
{
    return model_->DataSource();
}

TLwDataSet* TLwDBGrid::DataSet() const
{
    return model_->DataSet();
}

void TLwDBGrid::SetDataSource(TLwDataSource* source)
{
    // Without this, the former source would go on moving the current row and clearing the marks of
    // this grid.
    if (TLwDataSource* old = model_->DataSource())
        disconnect(old, nullptr, this, nullptr);
    // Marks are bookmarks of the former data set and mean nothing in the next one.
    ClearMarks();
    model_->SetDataSource(source);
    if (source) {
        connect(source, &TLwDataSource::scrolled, this, &TLwDBGrid::ShowDataSetRow);
        connect(source, &TLwDataSource::closed, this, &TLwDBGrid::ClearMarks);
    }
}

void TLwDBGrid::ApplyColumns()
{
    for (int i = 0; i < model_->ColumnCount(); ++i) {
        const TLwDBGridColumn* column = model_->Column(i);
        // Copied before the column is shown or hidden: showing a hidden section again reports its
        // former size, and the sectionResized handler writes that into column->width.
        // setColumnWidth then puts the intended width back.
        const int width = column->width;
        setColumnHidden(i, !column->visible || width <= 0);
        if (column->visible && width > 0)
            setColumnWidth(i, width);
    }
    // The current column may just have been hidden, in which case the cursor moves to a visible
    // one.
    ShowDataSetRow();
}

// Carries the data set's current row into the view. It does nothing while currentChanged is moving
// the data set.
void TLwDBGrid::ShowDataSetRow()
{
    TLwDataSet* data = DataSet();
    if (!data || syncing_ || !model_->DataActive())
        return;
    const int row = data->CurrentRow();
    // A data set without a current row, or with one the model does not show, leaves the cursor
    // where it is.
    if (row < 0 || row >= model_->rowCount())
        return;
    // Looks for a visible column from the current one to the right. With no current cell and
    // column 0 hidden, the cursor goes to column 1 if that is shown; if none is found it falls
    // back to 0.
    int column = std::max(0, CurrentColumn());
    while (column < model_->ColumnCount() && isColumnHidden(column))
        ++column;
    if (column >= model_->ColumnCount())
        column = 0;
    // setCurrentIndex calls currentChanged, which must not send the same row back to the data set.
    syncing_ = true;
    setCurrentIndex(model_->index(row, column));
    syncing_ = false;
    // Needed here as well as in currentChanged, which is not called when the index stays the same.
    indicator_->viewport()->update();
}

// Carries a move of the view's cursor into the data set. A step sideways within the row leaves the
// data set alone.
void TLwDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    indicator_->viewport()->update();
    TLwDataSet* data = DataSet();
    if (syncing_ || !data || !current.isValid() || current.row() == data->CurrentRow())
        return;
    // The source's scrolled signal is connected to ShowDataSetRow, which has to keep out while the
    // data set is moving.
    syncing_ = true;
    data->SetCurrentRow(current.row());
    syncing_ = false;
}

bool TLwDBGrid::RowSelect() const
{
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void TLwDBGrid::SetRowSelect(bool on)
{
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    ShowDataSetRow();
}

bool TLwDBGrid::ShowTitles() const
{
    // Asks isHidden rather than isVisible, which would also be false while the grid itself is not
    // on screen.
    return !horizontalHeader()->isHidden();
}

int TLwDBGrid::RowHeight() const
{
    // The height of a one-line row; rows made taller by FitRowsToLines do not change it.
    return verticalHeader()->defaultSectionSize();
}

// Gives a cell's text and font outside painting, with the row font and text hooks that the
// delegate runs too. Line breaks stay as plain newlines here, which FitRowsToLines counts. Returns
// false, with text and font untouched, when neither hook is set.
bool TLwDBGrid::CellLook(int row, int column, QString& text, QFont& font) const
{
    if (!OnRowFont && !OnCellText)
        return false;
    font = this->font();
    if (OnRowFont)
        OnRowFont(row, font);
    text = model_->data(model_->index(row, column), Qt::DisplayRole).toString();
    if (OnCellText)
        OnCellText(row, column, text);
    return true;
}

void TLwDBGrid::FitRowsToLines()
{
    // Only a list that shows texts of its own has cells of several lines;
    // the others keep their uniform rows.
    if (!OnCellText)
        return;
    const int line = fontMetrics().lineSpacing();
    QString text;
    QFont font;
    for (int row = 0; row < model_->rowCount(); ++row) {
        qsizetype lines = 1;
        for (int column = 0; column < model_->columnCount(); ++column)
            if (!isColumnHidden(column) && CellLook(row, column, text, font))
                lines = std::max(lines, text.count(u'\n') + 1);
        // Each extra line adds one line spacing: with rows of 20 and a spacing of 16, a text of
        // three lines gives 20 + 2 * 16 = 52. The tallest visible cell decides.
        if (lines > 1)
            verticalHeader()->resizeSection(row, RowHeight() + int(lines - 1) * line);
    }
}

int TLwDBGrid::IndicatorWidth() const
{
    const int rowHeight = RowHeight();
    // The 11 pixels hold the arrow, a check box takes a square of the row height, and numbers get
    // at least one and a half row heights. With rows of 20 and short numbers that is 11 + 20 + 30
    // = 61.
    return 11 + (multiSelected_ ? rowHeight : 0) + (numerated_ ? NumberWidth(3 * rowHeight / 2) : 0);
}

int TLwDBGrid::NumberWidth(int least) const
{
    // The widest number the list shows fits whole.
    const int widest = std::max(1, GetRecordCount());
    return std::max(least, indicator_->fontMetrics().horizontalAdvance(QString::number(widest)) + 4);
}

void TLwDBGrid::UpdateIndicatorWidth()
{
    indicator_->setFixedWidth(IndicatorWidth());
    // Lays the viewport out again beside the header, which would otherwise keep its former share
    // of the space.
    updateGeometries();
    indicator_->viewport()->update();
}

void TLwDBGrid::SetMultiSelected(bool on)
{
    if (on == multiSelected_)
        return;
    multiSelected_ = on;
    // Asked after the switch has changed, so the marks survive while rows can still be marked
    // another way.
    if (!MarksRows())
        ClearMarks();
    UpdateIndicatorWidth();
}

void TLwDBGrid::SetRowMarking(bool on)
{
    rowMarking_ = on;
    if (!MarksRows())
        ClearMarks();
    viewport()->update();
}

void TLwDBGrid::SetNumerated(bool on)
{
    if (on == numerated_)
        return;
    numerated_ = on;
    UpdateIndicatorWidth();
}

bool TLwDBGrid::MultiSelectActive() const
{
    // The data set is dereferenced only once DataActive holds, so the order of the tests matters.
    return MarksRows() && model_->DataActive() && DataSet()->State() == TDataSetState::Browse;
}

int TLwDBGrid::RowNumber(int row) const
{
    // Rows count from 0 and their numbers from 1. The result is 0 for a row out of range or
    // without active data.
    return model_->DataActive() && row >= 0 && row < model_->rowCount() ? row + 1 : 0;
}

bool TLwDBGrid::IsRowMarked(int row) const
{
    // Painting asks this for each cell, so a list without marks is spared the bookmark lookups.
    if (Marks().isEmpty() || !model_->DataActive())
        return false;
    const TBookmark bookmark = DataSet()->RowBookmark(row);
    // A row that has no bookmark counts as unmarked.
    return bookmark && MarkStored(*bookmark);
}

bool TLwDBGrid::IsCurrentRowMarked() const
{
    return DataSet() && IsRowMarked(DataSet()->CurrentRow());
}

bool TLwDBGrid::MarkStored(int bookmark) const
{
    return markSet_.contains(bookmark);
}

bool TLwDBGrid::StoreMark(int bookmark, bool on)
{
    // Reporting no change lets SetCurrentRowMarked skip the signal, and it keeps a bookmark from
    // being appended to marks_ twice.
    if (markSet_.contains(bookmark) == on)
        return false;
    if (on) {
        // marks_ keeps the order in which rows were marked, while markSet_ answers MarkStored
        // without a search through the list.
        marks_.append(bookmark);
        markSet_.insert(bookmark);
    } else {
        marks_.removeOne(bookmark);
        markSet_.remove(bookmark);
    }
    return true;
}

bool TLwDBGrid::ClearMarkStore()
{
    // Returning false for an empty store keeps ClearMarks from emitting marksChanged when nothing
    // was marked.
    if (marks_.isEmpty())
        return false;
    marks_.clear();
    markSet_.clear();
    return true;
}

void TLwDBGrid::MarksChanged()
{
    // A mark shows in two places, the cells and the check box in the indicator, and each has a
    // viewport of its own.
    viewport()->update();
    indicator_->viewport()->update();
    emit marksChanged();
}

void TLwDBGrid::SetCurrentRowMarked(bool on)
{
    if (!model_->DataActive())
        return;
    // Empty when no row is current, and then nothing is marked.
    const TBookmark bookmark = DataSet()->GetBookmark();
    if (bookmark && StoreMark(*bookmark, on))
        MarksChanged();
}

void TLwDBGrid::ToggleRowMark(int row)
{
    if (!model_->DataActive())
        return;
    if (const TBookmark bookmark = DataSet()->RowBookmark(row)) {
        // The result is not needed, since a toggle always changes the store.
        StoreMark(*bookmark, !MarkStored(*bookmark));
        MarksChanged();
    }
}

void TLwDBGrid::ClearMarks()
{
    if (ClearMarkStore())
        MarksChanged();
}

void TLwDBGrid::MarkAllRows(bool invert)
{
    if (!model_->DataActive())
        return;
    TLwDataSet* data = DataSet();
    // Without invert each row ends up marked. With invert each row's mark is flipped: if only the
    // second of three rows is marked, the first and third are marked afterwards.
    for (int row = 0; row < data->RowCount(); ++row)
        if (const TBookmark bookmark = data->RowBookmark(row))
            StoreMark(*bookmark, !(invert && MarkStored(*bookmark)));
    // Signalled once after the loop, so listeners do not run for each row.
    MarksChanged();
}

void TLwDBGrid::SetSelectionFieldName(const QString& name)
{
    if (name == selectionFieldName_)
        return;
    selectionFieldName_ = name;
    // The marks were made for the former field and would otherwise show up in another column.
    ClearMarks();
    viewport()->update();
}

void TLwDBGrid::UnlockPaint()
{
    // Locks nest: after two of them the first unlock leaves the count at 1 and only the second
    // repaints. The repaint makes up for the painting dropped meanwhile, and an unlock without a
    // lock is ignored.
    if (paintLock_ > 0 && --paintLock_ == 0)
        viewport()->update();
}

int TLwDBGrid::CurrentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TLwDBGrid::SetCurrentColumn(int column)
{
    if (column < 0 || column >= model_->ColumnCount())
        return;
    // The row comes from the data set, not from the view's cursor; without a current row nothing
    // is selected.
    const int row = DataSet() && model_->DataActive() ? DataSet()->CurrentRow() : -1;
    if (row >= 0)
        setCurrentIndex(model_->index(row, column));
}

int TLwDBGrid::SelectedField() const
{
    const TLwDBGridColumn* column = model_->Column(CurrentColumn());
    // The field's index in the data set, or -1 without a current column. Callers treat any
    // negative value as no field.
    return column ? column->field : -1;
}

int TLwDBGrid::GetRecordCount() const
{
    return model_->DataActive() ? DataSet()->RowCount() : 0;
}

bool TLwDBGrid::HighlightsField(const QString& fieldName) const
{
    // A list such as "NAME; Code" matches the fields name and CODE, as blanks and case are
    // ignored. An empty list lets every field match.
    const QStringList fields = HighlightFields.split(u';', Qt::SkipEmptyParts);
    return fields.isEmpty() || std::any_of(fields.begin(), fields.end(), [&](const QString& f) {
               return f.trimmed().compare(fieldName, Qt::CaseInsensitive) == 0;
           });
}

bool TLwDBGrid::IsHighlighted(int row, int column) const
{
    if (HighlightText.isEmpty() || !model_->DataActive())
        return false;
    for (int i = 0; i < model_->ColumnCount(); ++i) {
        const TLwDBGridColumn* c = model_->Column(i);
        const bool hidden = !c->visible || c->width <= 0;
        // Besides the cell's own column, hidden ones are searched too. A match in a hidden column
        // therefore lights up all visible cells of the row, so the user can see why the row was
        // found. Columns without a field are passed over.
        if (!(hidden || i == column) || c->field < 0)
            continue;
        if (!HighlightsField(c->fieldName))
            continue;
        // Searches the data set's text, which can differ from what OnCellText shows in the cell.
        if (TextMatches(HighlightText, DataSet()->RowText(row, c->field), 1, false))
            return true;
    }
    return false;
}

void TLwDBGrid::keyPressEvent(QKeyEvent* event)
{
    // Other flags, such as the one for keypad keys, are dropped so that the exact comparisons
    // below work. CanStartLocator reads this value too.
    lastShift_ = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = event->key();
    if (MultiSelectActive() && (key == Qt::Key_Up || key == Qt::Key_Down)
        && (lastShift_ == Qt::ShiftModifier || lastShift_ == (Qt::ShiftModifier | Qt::ControlModifier))) {
        // With Ctrl added, the marks apply to the current column's field; with Shift alone they
        // apply to whole rows. The field is set before marking, as a change of it clears the
        // marks.
        if (lastShift_ & Qt::ControlModifier) {
            const TLwDBGridColumn* column = model_->Column(CurrentColumn());
            SetSelectionFieldName(column ? column->fieldName : QString());
        } else {
            SetSelectionFieldName(QString());
        }
        // Toggles the row being left, before the cursor moves on.
        SetCurrentRowMarked(!IsCurrentRowMarked());
        // Sent on without modifiers so that the view just moves one row, as for a bare arrow key.
        QKeyEvent plain(QEvent::KeyPress, key, Qt::NoModifier);
        QTableView::keyPressEvent(&plain);
        return;
    }
    // Space toggles the mark and stays on the row, unlike Shift with an arrow.
    if (MultiSelectActive() && key == Qt::Key_Space && lastShift_ == Qt::NoModifier) {
        SetSelectionFieldName(QString());
        SetCurrentRowMarked(!IsCurrentRowMarked());
        return;
    }
    // Tried before the base class, whose own keyboard search would take the character.
    if (CanStartLocator(event->text())) {
        StartLocator(event->text());
        return;
    }
    QTableView::keyPressEvent(event);
}

bool TLwDBGrid::CanStartLocator(const QString& text) const
{
    // Exactly one printable character above the space, so Enter, Escape and an empty text do not
    // open the locator.
    if (text.size() != 1 || text[0].unicode() <= u' ' || !text[0].isPrint())
        return false;
    // Ctrl and Alt belong to shortcuts; Shift is allowed for capital letters.
    if (lastShift_ != Qt::NoModifier && lastShift_ != Qt::ShiftModifier)
        return false;
    // The locator lies over the column's title, so it needs the titles to be shown.
    if (!ShowTitles() || !model_->DataActive() || DataSet()->State() != TDataSetState::Browse)
        return false;
    // Over an editable grid a typed character starts the in-place editor.
    return !(allowEdit_ && DataSet()->CanModify()) && SelectedField() >= 0;
}

void TLwDBGrid::SetAllowEdit(bool on)
{
    allowEdit_ = on;
    model_->SetEditable(on);
    // The triggers decide what opens an editor, typing or the platform's edit key but not a click,
    // while the model decides which cells can be edited at all.
    setEditTriggers(on ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                       : QAbstractItemView::NoEditTriggers);
}

bool TLwDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The view passes mouse events to the delegate with NoEditTriggers, which opens no editor, so
    // those calls go through unasked. So do calls while an editor is already open.
    if (trigger != QAbstractItemView::NoEditTriggers && state() != QAbstractItemView::EditingState) {
        bool enabled = model_->CanEditCell(index);
        if (enabled && OnCellReadOnly && OnCellReadOnly(index.row(), index.column()))
            enabled = false;
        // Asked only when the model and OnCellReadOnly have agreed, so this hook can withhold an
        // editor but cannot force one.
        if (enabled && OnCanEditShow)
            OnCanEditShow(enabled);
        if (!enabled)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TLwDBGrid::StartLocator(const QString& text)
{
    // At most one locator exists; a former one is taken down first.
    EndLocator();
    const int column = CurrentColumn();
    auto* edit = new QLineEdit(parentWidget() ? parentWidget() : this);
    edit->setObjectName(QStringLiteral("Locator"));
    const QRect title(horizontalHeader()->sectionViewportPosition(column), 0, columnWidth(column),
                      horizontalHeader()->height());
    // The title's position is translated into the coordinates of the edit's parent, whichever
    // widget that is.
    const QPoint topLeft = horizontalHeader()->viewport()->mapTo(edit->parentWidget(), title.topLeft());
    edit->setGeometry(QRect(topLeft, title.size()));
    edit->setText(text);
    edit->installEventFilter(this);
    locator_ = edit;
    // textEdited reports only the user's typing, so the search for the first character is started
    // by hand at the end.
    connect(edit, &QLineEdit::textEdited, this, [this] { LocatorSearch(false); });
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    // Puts the cursor behind the first character, so that the next one is added to it.
    edit->setCursorPosition(edit->text().size());
    LocatorSearch(false);
}

void TLwDBGrid::LocatorSearch(bool next)
{
    TLwDataSet* data = DataSet();
    const int field = SelectedField();
    if (!locator_ || !data || field < 0 || !model_->DataActive())
        return;
    const QString text = locator_->text();
    // Typing searches from the top, Enter from the row after the current one: with row 4 current,
    // it starts at row 5. The search does not wrap round, and without a match the current row
    // stays.
    const int start = next ? data->CurrentRow() + 1 : 0;
    for (int row = start; row < data->RowCount(); ++row)
        if (TextMatches(text, data->RowText(row, field), 0, false)) {
            data->SetCurrentRow(row);
            return;
        }
}

void TLwDBGrid::EndLocator()
{
    if (locator_) {
        QLineEdit* edit = locator_;
        // Cleared before the edit is hidden: hiding takes its focus away, and eventFilter must no
        // longer take that for the locator's.
        locator_ = nullptr;
        edit->removeEventFilter(this);
        edit->hide();
        // Deleted later because this can run inside the edit's own key event.
        edit->deleteLater();
    }
}

bool TLwDBGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A locator that is being destroyed (by its parent) is no line edit any
    // more and is not looked at.
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit == locator_) {
        if (event->type() == QEvent::FocusOut) {
            // Put off until the focus change is complete. If the locator has ended by then,
            // EndLocator does nothing.
            QTimer::singleShot(0, this, &TLwDBGrid::EndLocator);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool modified = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
            const int k = key->key();
            if (!modified && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
                LocatorSearch(true);
                return true;
            }
            if (!modified && k == Qt::Key_Escape) {
                // The focus goes to the grid before the edit is hidden, so that it does not pass
                // to some other control.
                setFocus(Qt::OtherFocusReason);
                EndLocator();
                return true;
            }
            // Keys that belong to the edit: printable text without Ctrl or Alt, and bare cursor
            // and deletion keys. Down or Ctrl+C, for example, is not among them and closes the
            // locator.
            const bool stays = (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !key->text().isEmpty()
                                && key->text()[0].isPrint())
                               || (!modified
                                   && (k == Qt::Key_End || k == Qt::Key_Home || k == Qt::Key_Left || k == Qt::Key_Right
                                       || k == Qt::Key_Insert || k == Qt::Key_Delete || k == Qt::Key_Backspace));
            if (!stays) {
                setFocus(Qt::OtherFocusReason);
                EndLocator();
                // The key that closed the locator is sent on to the grid as a new event, so Down
                // both ends the search and moves a row.
                QKeyEvent copy(QEvent::KeyPress, k, key->modifiers(), key->text());
                QApplication::sendEvent(this, &copy);
                return true;
            }
        }
    }
    return QTableView::eventFilter(watched, event);
}

void TLwDBGrid::mousePressEvent(QMouseEvent* event)
{
    if (OnBeforeMouseDown)
        OnBeforeMouseDown(event);
    // Looked up after OnBeforeMouseDown, so that rows or columns changed by that hook are taken
    // into account.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (MultiSelectActive() && event->button() == Qt::LeftButton && index.isValid()
        && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+click marks the row and makes it current.
        setFocus(Qt::MouseFocusReason);
        SetSelectionFieldName(QString());
        ToggleRowMark(index.row());
        setCurrentIndex(index);
        // This branch returns early and has to run the closing hook itself.
        if (OnAfterMouseDown)
            OnAfterMouseDown(event);
        return;
    }
    QTableView::mousePressEvent(event);
    if (OnAfterMouseDown)
        OnAfterMouseDown(event);
}

void TLwDBGrid::wheelEvent(QWheelEvent* event)
{
    // One record per notch, whatever the wheel's step, as the lists always
    // scrolled.
    TLwDataSet* data = DataSet();
    if (data && model_->DataActive()) {
        // Only the sign counts: a delta of 120 or 360 moves one record either way. A purely
        // sideways movement gives 0 and moves nothing.
        const int delta = event->angleDelta().y();
        if (delta > 0)
            data->Prior();
        else if (delta < 0 && data->CurrentRow() < data->RowCount() - 1)
            // The query runs past its last row into end-of-rows, where no
            // row is current: the wheel stops on the last one instead.
            data->Next();
    }
    // Accepted even without data, so that a scrolling parent does not move in the grid's place.
    // The base is not called; the view follows the data set's current row.
    event->accept();
}

namespace {

// The solid grid lines of the painted part, as the view draws them (one
// pixel on the last row and column of each cell), filled instead of
// stroked: the view strokes its lines pixel by pixel, which took a fifth of
// the painting of a list's screen. The grid's own style stays NoPen.
void DrawGridLines(QTableView& view, const QStyleOptionViewItem& option, const QRegion& region)
{
    QHeaderView* rows = view.verticalHeader();
    QHeaderView* columns = view.horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0)
        return;
    QStyle* style = view.style();
    const QColor colour =
        QColor::fromRgba(static_cast<QRgb>(style->styleHint(QStyle::SH_Table_GridLineColor, &option, &view)));
    const bool leftTop = style->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, &option, &view);
    const bool rightToLeft = view.isRightToLeft();
    // The cells end where the sections do.
    const int lastY = rows->length() - rows->offset() - 1;
    // Left to right this is the last pixel of the last column. Right to left it is the visible
    // width of the columns, which is subtracted from the viewport's width: columns 300 wide in a
    // viewport of 400 start at 100.
    const int edgeX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    QWidget* viewport = view.viewport();
    QPainter painter(viewport);
    for (QRect area : region) {
        area.setBottom(qMin(area.bottom(), lastY));
        if (rightToLeft)
            area.setLeft(qMax(area.left(), viewport->width() - edgeX));
        else
            area.setRight(qMin(area.right(), edgeX));
        // A part lying wholly beyond the last row or column is empty after the cut.
        if (!area.isValid())
            continue;
        // Ranges run over visual positions, since sections can be moved, and each position is
        // turned into a logical index before use.
        int left = columns->visualIndexAt(area.left());
        int right = columns->visualIndexAt(area.right());
        if (rightToLeft)
            std::swap(left, right);
        // An index of -1 means the edge lies outside the columns, so the range is widened to the
        // first or last one.
        if (left == -1)
            left = 0;
        if (right == -1)
            right = columns->count() - 1;
        int bottom = rows->visualIndexAt(area.bottom());
        if (bottom == -1)
            bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(area.top());
        if (top == -1 || top > bottom)
            continue;
        // Hidden rows at the end show nothing, so the range stops at the last one that does.
        while (bottom > 0 && rows->isSectionHidden(rows->logicalIndex(bottom)))
            --bottom;
        for (int visual = top; visual <= bottom; ++visual) {
            const int row = rows->logicalIndex(visual);
            if (rows->isSectionHidden(row))
                continue;
            // The last pixel line of the row: one at 40 with a height of 20 gets its line at 59.
            const int y = view.rowViewportPosition(row) + view.rowHeight(row) - 1;
            painter.fillRect(QRect(area.left(), y, area.width(), 1), colour);
        }
        for (int visual = left; visual <= right; ++visual) {
            const int column = columns->logicalIndex(visual);
            if (columns->isSectionHidden(column))
                continue;
            // The line stands on the cell's far edge in reading direction: at 179 for a column at
            // 100 that is 80 wide, but at 100 when the view runs right to left.
            const int x = view.columnViewportPosition(column) + (rightToLeft ? 0 : view.columnWidth(column) - 1);
            painter.fillRect(QRect(x, area.top(), 1, area.height()), colour);
        }
        // With the titles hidden nothing borders the first row from above, and some styles ask for
        // a line there. It is drawn only where a row begins exactly at the top of the area.
        if (leftTop && columns->isHidden()) {
            const int row = rows->logicalIndex(top);
            if (!rows->isSectionHidden(row) && view.rowViewportPosition(row) == area.top())
                painter.fillRect(QRect(area.left(), area.top(), area.width(), 1), colour);
        }
        // The same for the left edge when the indicator is hidden.
        if (leftTop && rows->isHidden()) {
            const int column = columns->logicalIndex(left);
            if (!columns->isSectionHidden(column) && view.columnViewportPosition(column) == area.left())
                painter.fillRect(QRect(area.left(), area.top(), 1, area.height()), colour);
        }
    }
}

} // namespace

void TLwDBGrid::paintEvent(QPaintEvent* event)
{
    // While painting is locked the request is dropped, and UnlockPaint asks for a new one.
    if (paintLock_ > 0)
        return;
    QTableView::paintEvent(event);
    // Drawn after the cells, so the lines lie over their backgrounds. With another grid style the
    // base has already drawn them, and they are not drawn twice.
    if (showGrid() && gridStyle() == Qt::NoPen) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        DrawGridLines(*this, option, event->region());
    }
}

void TLwDBGrid::scrollContentsBy(int dx, int dy)
{
    // Scrolling would shift the pixels already on screen; the full update at unlock shows the new
    // position instead.
    if (paintLock_ > 0)
        return;
    QTableView::scrollContentsBy(dx, dy);
}

bool TLwDBGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (!showCellTips_ || !index.isValid()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        const QString text = model_->data(index, Qt::DisplayRole).toString();
        const QRect cell = visualRect(index);
        // The size the text needs when wrapped to the cell's width, so breaks within it count
        // towards the height.
        const QRect needed =
            fontMetrics().boundingRect(QRect(0, 0, cell.width(), 0), Qt::TextWordWrap | Qt::AlignLeft, text);
        // No tip when the text is wholly visible, with 4 pixels allowed for the margins: in a cell
        // 100 wide a text of 96 needs none, one of 97 does.
        if (text.isEmpty()
            || (fontMetrics().horizontalAdvance(text) + 4 <= cell.width() && needed.height() <= cell.height())) {
            QToolTip::hideText();
            return true;
        }
        // The rectangle ties the tip to the cell, with one pixel to spare on each side: it
        // disappears when the mouse leaves it.
        QToolTip::showText(help->globalPos(), text, viewport(), cell.adjusted(-1, -1, 1, 1));
        return true;
    }
    return QTableView::viewportEvent(event);
}
