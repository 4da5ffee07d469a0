/*
 * Draws report panels and the controls placed on them. Control bounds are kept in panel units
 * relative to the panel and turned into printer pixels only at drawing time, by ControlPrintRect
 * or the same scaling calls. PrintPanel takes the recorder's current canvas and hands over to
 * PrintPanelTo, which runs the panel's hooks around a loop that sends each visible control to the
 * function for its type. PrintPanelScaled takes the same path into a temporary picture and replays
 * that at another device's resolution. Labels and frames leave their font and pen set on the
 * painter, while shapes, images and grids restore it.
 */
#include "libmain/print/engine/printpanel.h"

#include "libmain/data/dataset.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printtext.h"
#include "libmain/print/engine/printunits.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

void TPrintControl::SetBounds(int left, int top, int width, int height)
{
    Left = left;
    Top = top;
    Width = width;
    Height = height;
}

// Reads the field from the data set's current row at the moment of the call, so the same control
// prints another value once the row has moved. Without a source, with a closed or empty data set,
// or with a field name that is not found, the text is empty.
QString TprDBText::Text() const
{
    TLwDataSet* data = DataSource ? DataSource->DataSet() : nullptr;
    if (!data || !data->Active() || data->IsEmpty())
        return QString();
    const int field = data->FieldIndex(DataField);
    if (field < 0)
        return QString();
    return data->RowText(data->CurrentRow(), field);
}

// Gives the cell's inside, without its lines, in grid units. Each earlier column adds its width
// and one line: with widths 50 and 30 and a line of 1, column 1 starts at 51 and is 30 wide.
QRect TPanelStringGrid::CellRect(int col, int row) const
{
    int left = 0;
    for (int c = 0; c < col; ++c)
        left += ColWidths.value(c) + GridLineWidth;
    int top = 0;
    for (int r = 0; r < row; ++r)
        top += RowHeights.value(r) + GridLineWidth;
    return QRect(left, top, ColWidths.value(col), RowHeights.value(row));
}

TPrintPanel::TPrintPanel(TReportPart part) : Part(part)
{
    Font.setStyleStrategy(QFont::PreferDefault);
}

TPrintPanel::~TPrintPanel() = default;

void TPrintPanel::DoBeforePrint()
{
    if (BeforePrint)
        BeforePrint(*this);
}

void TPrintPanel::DoAfterPrint()
{
    if (AfterPrint)
        AfterPrint(*this);
}

// The first control whose name matches, ignoring case, is returned. The panel keeps ownership, so
// the pointer lives no longer than the control does.
TPrintControl* TPrintPanel::FindControl(const QString& name) const
{
    for (const auto& control : controls_)
        if (control->Name.compare(name, Qt::CaseInsensitive) == 0)
            return control.get();
    return nullptr;
}

// Note the argument order: top comes before left. With no canvas to draw on, nothing is drawn and
// neither hook runs.
void PrintPanel(TPrintPanel& panel, int top, int left)
{
    if (QPainter* canvas = GetPrinterPreview()->GetCanvas())
        PrintPanelTo(*canvas, panel, top, left);
}

void PrintPanelTo(QPainter& painter, TPrintPanel& panel, int top, int left)
{
    // A hidden panel runs no hooks. Visibility is tested before DoBeforePrint, so a handler that
    // hides the panel does not stop the current print.
    if (!panel.Visible)
        return;
    // The position is stored before the hook runs, so that a handler can read where this print of
    // the panel lands.
    panel.PrintLeft = left;
    panel.PrintTop = top;
    // Controls are examined after this call, so a handler can still change, show or hide them for
    // this print.
    panel.DoBeforePrint();
    for (const auto& owned : panel.Controls()) {
        TPrintControl* control = owned.get();
        if (!control->Visible)
            continue;
        // The first matching type wins, and a control of no listed type draws nothing. Later
        // controls are drawn over earlier ones.
        if (auto* grid = dynamic_cast<TPanelStringGrid*>(control))
            PrintStringGrid(painter, left, top, *grid);
        else if (auto* label = dynamic_cast<TPrCustomLabel*>(control))
            PrintLabel(painter, left, top, *label);
        else if (auto* frame = dynamic_cast<TPrShape*>(control))
            PrintFrameLines(painter, ControlPrintRect(left, top, *frame), frame->Pen, frame->FrameType, frame->Brush);
        else if (auto* shape = dynamic_cast<TPanelShape*>(control))
            PrintShape(painter, left, top, *shape);
        else if (auto* image = dynamic_cast<TPanelImage*>(control))
            PrintImage(painter, left, top, *image);
    }
    panel.DoAfterPrint();
}

int PrintPanelScaled(QPainter& painter, TPrintPanel& panel, const QPoint& at)
{
    const int dpi = painter.device()->logicalDpiY();
    if (!panel.Visible)
        return 0;
    // Recording on the page device makes fonts and text measure as they do on a printed page,
    // whatever the target painter's device is.
    TPagePicture page;
    {
        // The inner block ends this painter before the picture is replayed; a picture is complete
        // only once its painter has finished.
        QPainter recorder(&page);
        PrintPanelTo(recorder, panel, 0, 0);
    }
    painter.save();
    // Moving before scaling keeps the given point in the painter's own coordinates. At 96 dots per
    // inch, a recording made at 600 is then drawn at 0.16 of its size.
    painter.translate(at);
    painter.scale(qreal(painter.device()->logicalDpiX()) / kRecorderPixelsPerInch, qreal(dpi) / kRecorderPixelsPerInch);
    PlayPicture(painter, 0, 0, page);
    painter.restore();
    // Computed after the hooks have run, so a height changed by a handler is the one returned, in
    // device pixels.
    return PanelDeviceHeight(panel, dpi);
}

int PanelDeviceHeight(const TPrintPanel& panel, int dpi)
{
    return MulDiv(panel.Height, dpi, kReportScreenPixelsPerInch);
}

QRect ControlPrintRect(int x, int y, const TPrintControl& control)
{
    // The panel offset is added before scaling, so position is rounded once rather than as two
    // separate parts.
    const int left = ScaleToPrinterX(x + control.Left);
    const int top = ScaleToPrinterY(y + control.Top);
    return QRect(left, top, ScaleToPrinterX(control.Width), ScaleToPrinterY(control.Height));
}

void PrintLabel(QPainter& painter, int x, int y, TPrCustomLabel& label)
{
    // Runs before bounds, text and colours are read, so changes made by the handler take effect in
    // this print.
    if (label.OnBeforePrint)
        label.OnBeforePrint(label);
    // The margin narrows the text from both sides, but not the frame: Left 10, Width 100 and
    // HMargin 2 give text from 12 to 108, with the frame still from 10 to 110.
    const int left = ScaleToPrinterX(x + label.Left + label.HMargin);
    const int top = ScaleToPrinterY(y + label.Top);
    const int right = ScaleToPrinterX(x + label.Left + label.Width - label.HMargin);
    const int bottom = ScaleToPrinterY(y + label.Top + label.Height);
    const QRect rect(left, top, right - left, bottom - top);
    const QString text = label.Text();
    // The label's font, colour and background are set and left, as on a
    // printer's canvas: a saved and restored state is recorded whole, and
    // pages of many labels would grow several times.
    if (painter.font() != label.Font)
        painter.setFont(label.Font);
    // Whole pens are compared, not just colours, because a frame drawn earlier may have left a
    // wide pen of the same colour.
    if (painter.pen() != QPen(label.TextColor))
        painter.setPen(label.TextColor);
    const Qt::BGMode mode = label.Transparent ? Qt::TransparentMode : Qt::OpaqueMode;
    if (painter.backgroundMode() != mode)
        painter.setBackgroundMode(mode);
    if (!label.Transparent && painter.background().color() != label.Color)
        painter.setBackground(label.Color);
    if (label.Vertical) {
        // Turned about the bottom left corner: the text's top runs along
        // the rectangle's left edge, reading upwards.
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        // The top plus the height is used because QRect::bottom() is one less. For a rectangle at
        // (100, 200) and 300 high, the origin becomes (100, 500) and the text runs up from there.
        painter.translate(rect.left(), rect.top() + rect.height());
        painter.rotate(-90);
        TextOutAt(painter, 0, 0, text);
        painter.restore();
    } else {
        DrawTextInRect(painter, rect, text, label.ByWord, false, label.AutoSize, label.Layout, label.WordWrap,
                       label.Alignment);
    }
    const QRect whole = ControlPrintRect(x, y, label);
    // The frame goes over the text, and OnDraw comes last, so its drawing lies on top of both.
    PrintFrameLines(painter, whole, label.Pen, label.FrameType, label.Brush);
    if (label.OnDraw)
        label.OnDraw(label, painter, whole);
}

void PrintFrameLines(QPainter& painter, const QRect& rect, const QPen& pen, TLwFrameTypes frameTypes,
                     const QBrush& brush)
{
    if (frameTypes == 0)
        return;
    // Edges as the system counts them: right and bottom just outside.
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    // A pen of width 0 counts as 1 here, so that scaling gives the frame a real thickness.
    const int width = pen.width() > 0 ? pen.width() : 1;
    // Every line lies within the rectangle (half its width inside each
    // edge), so no clip is recorded around them; the pen is left set.
    Q_UNUSED(brush);
    const auto line = [&](int w, int x1, int y1, int x2, int y2) {
        QPen p = pen;
        p.setWidth(w);
        // Flat caps stop the line at its end points; other caps would carry it half a width beyond
        // the rectangle.
        p.setCapStyle(Qt::FlatCap);
        if (painter.pen() != p)
            painter.setPen(p);
        painter.drawLine(x1, y1, x2, y2);
    };
    const int wy = ScaleToPrinterY(width);
    const int wx = ScaleToPrinterX(width);
    if (frameTypes & LwFrTop)
        line(wy, left, top + wy / 2, right, top + wy / 2);
    // A line is centred on its coordinates, so it is moved inwards by half its width. The half is
    // rounded up here and down at the top: a width of 7 is drawn at top + 3 and at bottom - 4.
    if (frameTypes & LwFrBottom)
        line(wy, left, bottom - (wy + 1) / 2, right, bottom - (wy + 1) / 2);
    if (frameTypes & LwFrLeft)
        line(wx, left + wx / 2, top, left + wx / 2, bottom);
    if (frameTypes & LwFrRight)
        line(wx, right - (wx + 1) / 2, top, right - (wx + 1) / 2, bottom);
    if (frameTypes & LwFrHorz)
        line(wy, left, (top + bottom) / 2, right, (top + bottom) / 2);
    if (frameTypes & LwFrVert)
        line(wx, (left + right) / 2, top, (left + right) / 2, bottom);
}

void PrintShape(QPainter& painter, int x, int y, const TPanelShape& shape)
{
    const QRect rect = ControlPrintRect(x, y, shape);
    painter.save();
    painter.setPen(shape.Pen);
    painter.setBrush(shape.Brush);
    const int w = shape.Pen.width();
    if (shape.ShapeType == TPanelShape::Ellipse || shape.ShapeType == TPanelShape::Circle) {
        painter.drawEllipse(rect);
    } else if (w != shape.Height && w != shape.Width) {
        painter.drawRect(rect);
    } else {
        // A shape as thin as its pen is a rule.
        QPen rule = shape.Pen;
        rule.setCapStyle(Qt::FlatCap);
        painter.setPen(rule);
        // When the pen equals both height and width, the rule is horizontal.
        if (w == shape.Height)
            painter.drawLine(rect.left(), rect.top() + w / 2, rect.left() + rect.width(), rect.top() + w / 2);
        else
            painter.drawLine(rect.left() + w / 2, rect.top(), rect.left() + w / 2, rect.top() + rect.height());
    }
    painter.restore();
}

void PrintImage(QPainter& painter, int x, int y, const TPanelImage& image)
{
    // An empty picture leaves the area untouched, without even the white background.
    if (image.Picture.isNull())
        return;
    const QRect rect = ControlPrintRect(x, y, image);
    painter.save();
    // White goes underneath first, so see-through parts of the picture do not show what was drawn
    // before. The picture is then stretched to the rectangle without keeping its proportions.
    if (!image.Transparent)
        painter.fillRect(rect, Qt::white);
    painter.drawImage(rect, image.Picture);
    painter.restore();
}

void PrintStringGrid(QPainter& painter, int x, int y, const TPanelStringGrid& grid)
{
    painter.save();
    painter.setFont(grid.Font);
    const int line = grid.GridLineWidth;
    for (int row = 0; row < grid.RowHeights.size(); ++row) {
        for (int col = 0; col < grid.ColWidths.size(); ++col) {
            const QRect cell = grid.CellRect(col, row);
            const int cellRight = cell.left() + cell.width();
            const int cellBottom = cell.top() + cell.height();
            const int l = ScaleToPrinterX(x + grid.Left + cell.left());
            const int t = ScaleToPrinterY(y + grid.Top + cell.top());
            // The far edge includes the line width, which puts it exactly where the next cell
            // starts. With a width of 50 and a line of 1, both cells compute 51, so their shared
            // borders coincide.
            const int r = ScaleToPrinterX(x + grid.Left + cellRight + line);
            const int b = ScaleToPrinterY(y + grid.Top + cellBottom + line);
            QPen pen(Qt::black, line);
            painter.setPen(pen);
            painter.drawLine(l, t, l, b);
            painter.drawLine(l, b, r, b);
            painter.drawLine(r, b, r, t);
            painter.drawLine(r, t, l, t);
            // The text inset is in printer pixels, added after scaling: a line of 1 gives 2, a
            // line of 5 gives 4.
            const int d = line / 2 + 2;
            const int textRight = ScaleToPrinterX(x + grid.Left + cellRight) - d;
            const int textBottom = ScaleToPrinterY(y + grid.Top + cellBottom) - d;
            DrawTextInRect(painter, QRect(l + d, t + d, textRight - l - d, textBottom - t - d), grid.Cell(col, row),
                           true, false, false, 0, false, 0);
        }
    }
    painter.restore();
}

void DrawDashedLine(QPainter& painter, QPoint& penPos, int x, int y, int penWidth)
{
    const QPen saved = painter.pen();
    QPen pen = saved;
    pen.setWidth(penWidth);
    painter.setPen(pen);
    const QPoint target(x, y);
    // Equal points have a distance of 0, which the step calculation below divides by.
    if (penPos == target) {
        painter.setPen(saved);
        return;
    }
    // A pen of width 0 draws one pixel wide: its dashes are measured so, or
    // the steps would be 0 and the line would never end.
    const int dash = std::max(penWidth, 1) * 20;
    const int gap = dash / 2;
    const int dx = x - penPos.x();
    const int dy = y - penPos.y();
    const double distance = std::sqrt(double(dx) * dx + double(dy) * dy);
    // With a pen of 2 from (0, 0) to (300, 400), the dash is 40, the gap 20 and the distance 500,
    // giving steps of (24, 32) and (12, 16). Fractions are cut off.
    const QPoint dashStep(int(dash * dx / distance), int(dash * dy / distance));
    const QPoint gapStep(int(gap * dx / distance), int(gap * dy / distance));
    // An axis without movement never counts as passed, so a horizontal or vertical line is ended
    // by its other axis alone.
    const auto passed = [](int position, int end, int direction) {
        return direction > 0 ? position > end : direction < 0 ? position < end : false;
    };
    while (!passed(penPos.x(), x, dx) && !passed(penPos.y(), y, dy)) {
        painter.drawLine(penPos, penPos + dashStep);
        // This is the caller's variable, so the pen position moves along with the drawing; in the
        // example above it ends at (324, 432).
        penPos += dashStep + gapStep;
    }
    painter.setPen(saved);
}

// Starts from the recorder's PenPos, which the caller sets beforehand with MoveTo, and moves it
// on. Without a canvas, PenPos stays as it was.
void DrawDashedLine(int x, int y, int penWidth)
{
    TPrinterPreview* recorder = GetPrinterPreview();
    if (QPainter* canvas = recorder->GetCanvas())
        DrawDashedLine(*canvas, recorder->PenPos, x, y, penWidth);
}

TprLabel* AddFormText(TPrintPanel* panel, int x, int y, int w, int h, const QString& caption, int align,
                      TLwFrameTypes frame)
{
    auto* label = panel->Add<TprLabel>(x, y, w, h);
    label->Caption = caption;
    label->Alignment = align;
    label->FrameType = frame;
    label->AutoSize = false;
    label->WordWrap = true;
    // A framed label keeps its text 2 units away from the side lines, so the text has 4 units less
    // width than the label.
    label->HMargin = frame ? 2 : 0;
    return label;
}
