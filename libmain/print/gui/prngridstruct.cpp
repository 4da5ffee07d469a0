#include "libmain/print/gui/prngridstruct.h"

#include "libmain/comp/gridexport.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/data/datasource.h"
#include "libmain/db/fieldtype.h"
#include "libmain/forms/modalrunner.h"
#include "libmain/print/engine/printpanel.h"
#include "libmain/util/numbers.h"
#include "platform/dialogs.h"
#include "platform/variant.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

#include <algorithm>

namespace {

struct PrintColumn {
    int field = -1;
    QString title;
    int width = 0; // device units once fitted
    Qt::Alignment alignment;
    bool numeric = false;
};

QList<PrintColumn> VisibleColumns(const ILwDBGrid* grid, const TLwDataSet* data)
{
    QList<PrintColumn> columns;
    for (int i = 0; i < grid->GetColumnCount(); ++i) {
        TLwGridColumn* column = grid->GetColumn(i);
        const int field = grid->GetColumnField(column);
        if (!grid->GetColumnVisible(column) || field < 0 || grid->GetColumnWidth(column) <= 0)
            continue;
        PrintColumn c;
        c.field = field;
        c.title = grid->GetColumnCaption(column);
        c.width = grid->GetColumnWidth(column);
        c.alignment = grid->GetColumnAlignment(column) & Qt::AlignHorizontal_Mask;
        c.numeric = IsNumericFieldType(data->FieldDataType(field));
        if (!c.alignment)
            c.alignment = c.numeric ? Qt::AlignRight : Qt::AlignLeft;
        columns << c;
    }
    return columns;
}

// Screen widths to device units; the columns are then fitted to the page:
// cut at its right edge, or narrowed together.
void FitColumns(QList<PrintColumn>& columns, double scale, int pageWidth, bool cut)
{
    int total = 0;
    for (PrintColumn& c : columns) {
        c.width = qRound(c.width * scale);
        total += c.width;
    }
    if (total <= pageWidth)
        return;
    if (!cut) {
        for (PrintColumn& c : columns)
            c.width = int(qint64(c.width) * pageWidth / total);
        return;
    }
    int left = 0;
    QList<PrintColumn> kept;
    for (PrintColumn c : columns) {
        if (left >= pageWidth)
            break;
        c.width = std::min(c.width, pageWidth - left);
        left += c.width;
        kept << c;
    }
    columns = kept;
}

} // namespace

TPrnGridStruct::TPrnGridStruct(QWidget* owner) : owner_(owner)
{}

TPrnGridStruct::~TPrnGridStruct() = default;

QList<QStringList> TPrnGridStruct::RowTexts() const
{
    QList<QStringList> texts;
    TLwDataSet* data = GridDataSet(grid_);
    if (!data || !data->Active())
        return texts;
    const QList<PrintColumn> columns = VisibleColumns(grid_, data);
    for (int row : GridRowsToWrite(grid_, MarkedOnly, false)) {
        QStringList cells;
        for (const PrintColumn& c : columns)
            cells << data->RowText(row, c.field);
        texts << cells;
    }
    return texts;
}

int TPrnGridStruct::PaintPages(QPainter& painter, const QRect& pageRect, const std::function<bool()>& newPage) const
{
    TLwDataSet* data = GridDataSet(grid_);
    if (!data || !data->Active())
        return 0;
    const QList<int> rows = GridRowsToWrite(grid_, MarkedOnly, false);
    QList<PrintColumn> columns = VisibleColumns(grid_, data);
    const QWidget* control = grid_->GetControl();
    const int dpi = painter.device()->logicalDpiY();
    FitColumns(columns, double(painter.device()->logicalDpiX()) / control->logicalDpiX(), pageRect.width(),
               parms_.CutColumns);

    // Fonts given in pixels of the screen are taken over in points.
    const auto deviceFont = [&](QFont font) {
        if (font.pointSizeF() <= 0)
            font.setPointSizeF(font.pixelSize() * 72.0 / control->logicalDpiY());
        return font;
    };
    const QFont font = deviceFont(grid_->GetFont());
    QFont titleFont = deviceFont(grid_->GetTitleFont());
    titleFont.setBold(true);
    QFont captionFont = font;
    captionFont.setBold(true);
    captionFont.setPointSizeF(font.pointSizeF() * 1.3);
    const int pad = std::max(1, dpi / 50);
    const int lineHeight = QFontMetrics(font, painter.device()).height() + 2 * pad;
    const int titleHeight = QFontMetrics(titleFont, painter.device()).height() + 2 * pad;
    const bool rowLines = parms_.DrawType & 1;
    const bool columnLines = parms_.DrawType & 2;

    int pages = 1;
    int y = pageRect.top();
    const auto drawCells = [&](const QStringList& cells, int height, bool title) {
        int x = pageRect.left();
        for (int i = 0; i < columns.size(); ++i) {
            const QRect cell(x, y, columns[i].width, height);
            const Qt::Alignment align = title ? Qt::AlignHCenter : columns[i].alignment;
            painter.drawText(cell.adjusted(pad, pad, -pad, -pad), int(align | Qt::AlignVCenter), cells.value(i));
            if (columnLines && i > 0)
                painter.drawLine(cell.topLeft(), cell.bottomLeft());
            x += columns[i].width;
        }
        if (rowLines || title)
            painter.drawLine(pageRect.left(), y + height, x, y + height);
        y += height;
    };
    const auto drawTitles = [&] {
        QStringList titles;
        for (const PrintColumn& c : columns)
            titles << c.title;
        painter.setFont(titleFont);
        drawCells(titles, titleHeight, true);
        painter.setFont(font);
    };
    // Starts another page when height does not fit on this one (a page that
    // has nothing on it yet takes anything).
    const auto room = [&](int height, bool titles) {
        if (y + height <= pageRect.bottom() || y == pageRect.top())
            return true;
        if (!newPage())
            return false;
        ++pages;
        y = pageRect.top();
        if (titles)
            drawTitles();
        return true;
    };

    painter.save();
    const QStringList captionLines = parms_.Caption.split(u'\r', Qt::SkipEmptyParts);
    painter.setFont(captionFont);
    const int captionHeight = QFontMetrics(captionFont, painter.device()).height();
    for (const QString& line : captionLines) {
        painter.drawText(QRect(pageRect.left(), y, pageRect.width(), captionHeight), Qt::AlignCenter, line);
        y += captionHeight;
    }
    if (!captionLines.isEmpty())
        y += pad * 4;
    if (TitlePanel)
        y += PrintPanelScaled(painter, *TitlePanel, QPoint(pageRect.left(), y));
    painter.setFont(font);
    drawTitles();
    QList<double> sums(columns.size(), 0.0);
    for (int row : rows) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            cells << data->RowText(row, columns[i].field);
            if (columns[i].numeric) {
                const QVariant value = data->RowValue(row, columns[i].field);
                sums[i] += VarIsEmptyOrNull(value) ? 0 : VarToNumber(value);
            }
        }
        if (!room(lineHeight, true)) {
            painter.restore();
            return pages;
        }
        drawCells(cells, lineHeight, false);
    }
    if (parms_.Totals && std::any_of(columns.begin(), columns.end(), [](const PrintColumn& c) { return c.numeric; })
        && room(lineHeight, true)) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i)
            cells << (columns[i].numeric ? FormatDisplayNumber(FormatFloatDisplay(), sums[i]) : QString());
        painter.setFont(titleFont);
        drawCells(cells, lineHeight, false);
        painter.setFont(font);
    }
    if (FooterPanel && room(PanelDeviceHeight(*FooterPanel, dpi), false))
        PrintPanelScaled(painter, *FooterPanel, QPoint(pageRect.left(), y + pad * 4));
    painter.restore();
    return pages;
}

bool TPrnGridStruct::PrintTo(QPrinter& printer) const
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowError(QStringLiteral("Не удалось начать печать"));
        return false;
    }
    // The painter's origin is the top left of the printable area.
    const QRect page(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    PaintPages(painter, page, [&printer] { return printer.newPage(); });
    return painter.end();
}

bool TPrnGridStruct::Print()
{
    if (!grid_)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(parms_.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(parms_.LeftMargin, parms_.TopMargin, parms_.RightMargin, parms_.BottomMargin),
                           QPageLayout::Millimeter);
    printer.setDocName(parms_.Caption.section(u'\r', 0, 0));
    QPrintDialog dialog(&printer, owner_);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    return PrintTo(printer);
}
