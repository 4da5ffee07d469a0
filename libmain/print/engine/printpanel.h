#pragma once

#include "libmain/data/datasource.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPen>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TLwDataSet;

// Print panels (the bands of a report) and the things printed on them.
// They are layout objects built in code, never shown: positions and sizes
// are screen pixels of a layout designed at 96 pixels per inch, converted
// to printer pixels of the page when drawn (ScaleToPrinterX/Y).

// The kind of a band.
enum TReportPart { rpTitle, rpPageHeader, rpDetail, rpPageFooter, rpFooter, rpOther };

// Frame lines of a label or a shape: along the edges and through the
// middle.
enum TLwFrameType : unsigned {
    LwFrTop = 1,
    LwFrBottom = 2,
    LwFrLeft = 4,
    LwFrRight = 8,
    LwFrHorz = 16,
    LwFrVert = 32,
};
using TLwFrameTypes = unsigned;

class TPrintPanel;

// Something placed on a band, relative to the band's top left.
class TPrintControl {
public:
    virtual ~TPrintControl() = default;
    QString Name;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = true;
    // The owner's own number (form layouts use a positive Tag to mark the
    // labels that show data).
    int Tag = 0;
    void SetBounds(int left, int top, int width, int height);
};

// A plain label: a caption for the one who reads the layout; never
// printed.
class TPanelLabel : public TPrintControl {
public:
    QString Caption;
};

// A printable label: its text wrapped into its rectangle, with frame lines.
class TPrCustomLabel : public TPrintControl {
public:
    QString Caption;
    QFont Font;
    // 0 left, 1 right, 2 centre.
    int Alignment = 0;
    // 0 top, 1 centre, 2 bottom.
    int Layout = 0;
    bool WordWrap = false;
    bool AutoSize = true;
    bool Transparent = false;
    QColor Color = Qt::white;
    QColor TextColor = Qt::black;
    // The frame lines' pen and brush; a pen width in screen pixels.
    QPen Pen = QPen(Qt::black, 1);
    QBrush Brush = QBrush(Qt::white);
    TLwFrameTypes FrameType = 0;
    // Inner margin on both sides of the text, screen pixels.
    int HMargin = 0;
    // Wrapped text breaks only at blanks.
    bool ByWord = true;
    // Printed turned by 90° counter-clockwise, reading upwards.
    bool Vertical = false;
    // Always false: labels never cut their text with an ellipsis.
    bool Truncate() const { return false; }
    void SetTruncate(bool) {}

    // Before the label is printed (a handler sets the caption from data).
    std::function<void(TPrCustomLabel& label)> OnBeforePrint;
    // After it is printed, with its whole rectangle in printer pixels.
    std::function<void(TPrCustomLabel& label, QPainter& painter, const QRect& rect)> OnDraw;

    // The text printed.
    virtual QString Text() const { return Caption; }
};

class TprLabel : public TPrCustomLabel {};

// A label that prints a field of the current row: its display text, empty
// when there is no data source, no open dataset or no such field.
class TprDBText : public TPrCustomLabel {
public:
    TprDBText() { AutoSize = false; }
    TLwDataSource* DataSource = nullptr;
    QString DataField;
    QString Text() const override;
};

// Frame lines without text (one line through the middle by default).
class TPrShape : public TPrintControl {
public:
    TPrShape() { Width = Height = 65; }
    QPen Pen = QPen(Qt::black, 1);
    QBrush Brush = QBrush(Qt::white);
    TLwFrameTypes FrameType = LwFrHorz;
};

// A plain shape: a rectangle or an ellipse; one as thin as its pen is a
// rule along its top (or left) edge. Its pen width is printer pixels.
class TPanelShape : public TPrintControl {
public:
    enum Shape { Rectangle, Square, RoundRect, RoundSquare, Ellipse, Circle };
    Shape ShapeType = Rectangle;
    QPen Pen = QPen(Qt::black, 1);
    QBrush Brush = QBrush(Qt::white);
};

// A picture stretched into its rectangle.
class TPanelImage : public TPrintControl {
public:
    QImage Picture;
    bool Transparent = false;
};

// A grid of text cells with their lines.
class TPanelStringGrid : public TPrintControl {
public:
    QFont Font;
    QList<int> ColWidths;
    QList<int> RowHeights;
    int GridLineWidth = 1;
    // Cells by row, then column.
    QList<QStringList> Cells;
    QString Cell(int col, int row) const { return Cells.value(row).value(col); }
    // The cell's rectangle in the grid (columns and rows laid out with the
    // line width between them).
    QRect CellRect(int col, int row) const;
};

// A band: a panel whose printable controls are printed where the report
// puts it. Its own background and border are not printed.
class TPrintPanel {
public:
    explicit TPrintPanel(TReportPart part = rpOther);
    ~TPrintPanel();
    TPrintPanel(const TPrintPanel&) = delete;
    TPrintPanel& operator=(const TPrintPanel&) = delete;

    QString Name;
    TReportPart Part;
    int Left = 0;
    int Top = 0;
    int Width = 768;
    int Height = 40;
    bool Visible = true;
    // A single border on the layout: the client height is 2 pixels less.
    bool Border = true;
    // The font the controls added later start with.
    QFont Font = QFont(QStringLiteral("Times New Roman"), 10);
    int ClientHeight() const { return Border ? Height - 2 : Height; }

    // The band's data (not owned; forgotten when the dataset is destroyed).
    TLwDataSet* Query() const { return query_.DataSet(); }
    void SetQuery(TLwDataSet* query) { query_.SetDataSet(query); }

    // Fired around the printing of the band; PrintLeft and PrintTop are set
    // before BeforePrint.
    std::function<void(TPrintPanel& panel)> BeforePrint;
    std::function<void(TPrintPanel& panel)> AfterPrint;
    int PrintLeft = 0;
    int PrintTop = 0;
    void DoBeforePrint();
    void DoAfterPrint();

    // Adds a control (owned, in z-order after the others); labels and grids
    // take the panel's font.
    template <class T>
    T* Add(int left, int top, int width, int height, const QString& name = QString())
    {
        auto control = std::make_unique<T>();
        control->SetBounds(left, top, width, height);
        control->Name = name;
        if constexpr (requires(T & c) { c.Font; })
            control->Font = Font;
        T* result = control.get();
        controls_.push_back(std::move(control));
        return result;
    }
    const std::vector<std::unique_ptr<TPrintControl>>& Controls() const { return controls_; }
    // The control of that name (case ignored), or nullptr.
    TPrintControl* FindControl(const QString& name) const;

private:
    TLwDataSource query_;
    std::vector<std::unique_ptr<TPrintControl>> controls_;
};

// Prints a band on the recorder's canvas (GetPrinterPreview()->GetCanvas())
// with its top left at (left, top), screen pixels from the content origin.
void PrintPanel(TPrintPanel& panel, int top, int left);
// The same on a given painter (printer pixels of the page device).
void PrintPanelTo(QPainter& painter, TPrintPanel& panel, int top, int left);

// Prints a band on a painter of any resolution with its top left at `at`
// (device units): the band is recorded on a page and the page replayed
// scaled to the device. Answers the band's height in device units.
int PrintPanelScaled(QPainter& painter, TPrintPanel& panel, const QPoint& at);
// The band's height on a device of dpi dots per inch.
int PanelDeviceHeight(const TPrintPanel& panel, int dpi);

// The control's rectangle in printer pixels, placed at (x, y) screen pixels.
QRect ControlPrintRect(int x, int y, const TPrintControl& control);
void PrintLabel(QPainter& painter, int x, int y, TPrCustomLabel& label);
void PrintStringGrid(QPainter& painter, int x, int y, const TPanelStringGrid& grid);
void PrintShape(QPainter& painter, int x, int y, const TPanelShape& shape);
void PrintImage(QPainter& painter, int x, int y, const TPanelImage& image);
// Frame lines within rect (printer pixels); the pen's width is in screen
// pixels (0 counts as 1).
void PrintFrameLines(QPainter& painter, const QRect& rect, const QPen& pen, TLwFrameTypes frameTypes,
                     const QBrush& brush);

// A dashed line on the recorder's canvas from its pen position to (x, y),
// printer pixels, dashes 20 pen widths long with gaps of half that; a pen
// width of 0 draws as 1. Nothing to the pen's own position. The pen's width
// is put back.
void DrawDashedLine(int x, int y, int penWidth);
void DrawDashedLine(QPainter& painter, QPoint& penPos, int x, int y, int penWidth);

// The frame of a boxed cell of printed forms.
inline constexpr TLwFrameTypes kFormBox = LwFrTop | LwFrBottom | LwFrLeft | LwFrRight;

// A fixed cell of a printed form: the text wraps inside its box and keeps a
// small margin from its frame.
TprLabel* AddFormText(TPrintPanel* panel, int x, int y, int w, int h, const QString& caption, int align = 0,
                      TLwFrameTypes frame = 0);
