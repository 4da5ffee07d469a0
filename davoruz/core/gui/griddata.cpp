/*
 * Shows report lines in a grid without record operations and greys the cells that may not be
 * edited. The grid's callbacks lead to the virtual IsCellReadOnly and GetCellColors, so a
 * descendant's answer decides both. AddHeaderGroup fills the list the band paints from and
 * RebuildColumns empties it, so groups have to be added after a rebuild.
 */
#include "davoruz/core/gui/griddata.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

TGridDataGroupBand::TGridDataGroupBand(TGridData* owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("HeaderGroups"));
    setFixedHeight(fontMetrics().height() + 6);
}

void TGridDataGroupBand::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    TLwDBGridView* grid = owner_->Grid();
    // Both origins are taken in the owner's coordinates: a viewport starting at 30 over a band
    // starting at 0 gives an offset of 30.
    const int offset = grid->viewport()->mapTo(owner_, QPoint(0, 0)).x() - mapTo(owner_, QPoint(0, 0)).x();
    painter.setPen(palette().color(QPalette::WindowText));
    for (const TGridData::THeaderGroup& group : owner_->HeaderGroups()) {
        // First 2 with Count 3 covers columns 2 to 4. A group reaching past the model's last
        // column is skipped whole, not cut.
        const int last = group.First + group.Count - 1;
        if (group.Count <= 0 || last >= grid->model()->columnCount())
            continue;
        const int x = offset + grid->columnViewportPosition(group.First);
        const int right = offset + grid->columnViewportPosition(last) + grid->columnWidth(last);
        const QRect rect(x, 0, right - x, height() - 1);
        painter.drawRect(rect);
        painter.drawText(rect, Qt::AlignCenter, group.Caption);
    }
}

TGridData::TGridData(QWidget* parent) : TGridDBGridView(parent)
{
    StoreLayout = true;
    TLwDBGridView* grid = Grid();
    grid->SetMultiSelected(true);
    // The grid passes the row first, the virtual methods take the column first.
    grid->OnCellReadOnly = [this](int row, int column) { return IsCellReadOnly(column, row); };
    grid->OnCellBackground = [this](int row, int column, bool current, QColor& background) {
        GetCellColors(column, row, current, background);
    };
    groupBand_ = new TGridDataGroupBand(this, PanelGrid());
    if (auto* box = qobject_cast<QBoxLayout*>(PanelGrid()->layout()))
        box->insertWidget(0, groupBand_);
    groupBand_->hide();
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, groupBand_, [this] { groupBand_->update(); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, groupBand_, [this] { groupBand_->update(); });
    SetOperations(TActionSet());
}

TGridData::~TGridData() = default;

bool TGridData::IsCellReadOnly(int, int) const
{
    return false;
}

void TGridData::GetCellColors(int column, int row, bool current, QColor& background) const
{
    if (IsCellReadOnly(column, row) && !current)
        background = QApplication::palette().color(QPalette::Button);
}

void TGridData::SetAllowEdit(bool on)
{
    Grid()->SetAllowEdit(on);
}

bool TGridData::GetAllowEdit() const
{
    return Grid()->AllowEdit();
}

void TGridData::SetOperations(const TActionSet&)
{
    // Read before the base call and put back after it through the virtual SetAllowEdit, so a
    // descendant's override runs here too.
    const bool editing = GetAllowEdit();
    TGridDBGridView::SetOperations(TActionSet());
    SetAllowEdit(editing);
}

void TGridData::RebuildColumns()
{
    headerGroups_.clear();
    groupBand_->hide();
    TGridDBGridView::RebuildColumns();
    if (!LayoutLoaded())
        LoadLayout();
}

void TGridData::AddHeaderGroup(const QString& caption, int first, int count)
{
    headerGroups_.append({caption, first, count});
    groupBand_->show();
    groupBand_->update();
}
