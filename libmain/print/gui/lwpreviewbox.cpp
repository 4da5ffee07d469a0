/*
 * Shows recorded pages in a scroll area, one printed page at a time, and sends them to the
 * printer. Layout turns the scale and the box's size into the geometry of the page panel and its
 * shadow, and runs again after a change of scale, an accepted page setup and those resizes that
 * affect it. The panel draws the recorder's current page stretched to its own size, and passes
 * clicks to ClickZoom and drags to the scroll bars. The page shown is held as CurPage and CurPart,
 * which CurrentPage joins into one number.
 */
#include "libmain/print/gui/lwpreviewbox.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/gui/qtprinter.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Covers scale indexes 0 to 7 only. Layout treats 8 and above as fitted and must not look them up
// here.
constexpr int kScales[8] = {500, 200, 150, 100, 75, 50, 25, 10};
constexpr int kBorder = 8;

// A magnifier drawn here: a lens with a handle.
QCursor MagnifierCursor()
{
    // Built on the first call and then shared. A pixmap needs the running application object, so
    // this can't be a constant built at program start.
    static const QCursor cursor = [] {
        QPixmap pixmap(24, 24);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The wide white stroke goes first and the narrower black one over it, which leaves a
        // white rim that keeps the lens visible on dark content.
        painter.setPen(QPen(Qt::white, 4));
        painter.drawEllipse(QRectF(2, 2, 13, 13));
        painter.drawLine(QPointF(14, 14), QPointF(21, 21));
        painter.setPen(QPen(Qt::black, 2));
        painter.drawEllipse(QRectF(2, 2, 13, 13));
        painter.drawLine(QPointF(14, 14), QPointF(21, 21));
        // The hot spot lies about in the middle of the lens, whose box runs from 2 to 15.
        return QCursor(pixmap, 8, 8);
    }();
    return cursor;
}

} // namespace

// Starts without a parent; the box's constructor then places it on the page widget.
TDrawPanel::TDrawPanel(TLwPreviewBox* box) : QWidget(nullptr), box_(box)
{
    setObjectName(QStringLiteral("PagePanel"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setCursor(MagnifierCursor());
}

void TDrawPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Before any page is recorded the panel stays a white sheet.
    TPrinterPreview* recorder = box_->Recorder();
    if (!recorder || box_->PageCount <= 0)
        return;
    // The page within the sheet's non-printable border, scaled to the panel.
    const qreal windowWidth = recorder->GetPageWidth() + 2 * kPageOffsetX;
    const qreal windowHeight = recorder->GetPageHeight() + 2 * kPageOffsetY;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The factors come from the panel's present size, so a zoom only has to change its geometry.
    // The shift below follows the scaling and so counts in recorder pixels; in the opposite order
    // the border would not shrink with the page.
    painter.scale(width() / windowWidth, height() / windowHeight);
    painter.translate(kPageOffsetX, kPageOffsetY);
    recorder->DrawPage(painter, box_->CurrentPage());
}

void TDrawPanel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->position().toPoint();
    panning_ = false;
    // Keys are handled by the box, so a click on the page has to give it the focus.
    box_->setFocus();
}

void TDrawPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    // Until the mouse really moves, the press can still end as a click.
    if (at == pressed_ && !panning_)
        return;
    if (!panning_) {
        panning_ = true;
        setCursor(Qt::ClosedHandCursor);
    }
    QScrollBar* v = box_->verticalScrollBar();
    QScrollBar* h = box_->horizontalScrollBar();
    const int oldV = v->value();
    const int oldH = h->value();
    // Positions are relative to the panel, which moves as it scrolls. Pressed at 100 and dragged
    // to 130, the bar goes back by 30, the panel moves down by 30, and the mouse is over point 100
    // again.
    v->setValue(oldV + pressed_.y() - at.y());
    h->setValue(oldH + pressed_.x() - at.x());
    // The page moved under the mouse on a scrolled axis: the pressed point
    // stays where it is on the page there.
    if (v->value() == oldV)
        pressed_.setY(at.y());
    if (h->value() == oldH)
        pressed_.setX(at.x());
}

void TDrawPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The end of a drag must not also count as a click, or each pan would change the zoom.
    if (panning_) {
        panning_ = false;
        setCursor(MagnifierCursor());
        return;
    }
    box_->ClickZoom(event->position().toPoint());
}

TLwPreviewBox::TLwPreviewBox(QWidget* parent)
    : QScrollArea(parent), recorder_(std::make_unique<TPrinterPreview>()), page_(new QWidget)
{
    setObjectName(QStringLiteral("PreviewBox"));
    setFocusPolicy(Qt::StrongFocus);
    // Layout sets the page widget's size itself, so the scroll area must not stretch it.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created before the page panel is attached: later siblings lie on top, so the shadow stays
    // beneath the page.
    shadowPanel_ = new QWidget(page_);
    shadowPanel_->setObjectName(QStringLiteral("ShadowPanel"));
    shadowPanel_->setAutoFillBackground(true);
    QPalette shadow = shadowPanel_->palette();
    shadow.setColor(QPalette::Window, QColor(64, 64, 64));
    shadowPanel_->setPalette(shadow);
    shadowPanel_->setEnabled(false);
    pagePanel_ = new TDrawPanel(this);
    pagePanel_->setParent(page_);
    // The scroll area takes ownership of the page widget, and the two panels go with it as its
    // children.
    setWidget(page_);
    recorder_->Box = this;
    // Comes last because it uses the recorder and all three widgets.
    Layout();
}

TLwPreviewBox::~TLwPreviewBox()
{
    // The recorder is a member and outlives this body, so its link to the box is cut while the box
    // still exists. The shared preview pointer is cleared only if it names this recorder.
    recorder_->Box = nullptr;
    if (PrinterPreviewIfAny() == recorder_.get())
        SetPrinterPreview(nullptr);
}

int TLwPreviewBox::CurrentPage() const
{
    // With 2 parts a page, CurPage 3 and CurPart 1 give 2 * 2 + 1 = 5.
    return recorder_->PartsPerPage() * (CurPage - 1) + CurPart;
}

void TLwPreviewBox::GotoPage(int n)
{
    // The lower bound is applied last, so with no pages at all n becomes 1 and not 0.
    n = std::min(n, recorder_->PrintedPageCount());
    n = std::max(n, 1);
    if (n == CurrentPage())
        return;
    const int parts = recorder_->PartsPerPage();
    // Reverses CurrentPage: with 2 parts, n = 5 gives page 4 / 2 + 1 = 3 and part 4 % 2 + 1 = 1.
    CurPage = (n - 1) / parts + 1;
    CurPart = (n - 1) % parts + 1;
    RefreshPage();
    if (OnPageChange)
        OnPageChange(*this);
}

void TLwPreviewBox::SetScale(int index)
{
    if (index == scaleIndex_)
        return;
    scaleIndex_ = index;
    Layout();
    if (OnChangeScale)
        OnChangeScale(*this);
}

void TLwPreviewBox::Layout()
{
    const int dpi = kRecorderPixelsPerInch;
    const bool landscape = recorder_->GetOrientation() == 1;
    const int mmW = landscape ? kPageMillimetresLong : kPageMillimetresShort;
    const int mmH = landscape ? kPageMillimetresShort : kPageMillimetresLong;
    const int pageWidth = recorder_->GetPageWidth();
    const int screenDpi = logicalDpiX();
    // The client area without scroll bars: the layout decides whether there
    // are any.
    const int clientWidth = width() - 2 * frameWidth();
    const int clientHeight = height() - 2 * frameWidth();
    const bool fitted = scaleIndex_ >= 8;
    zoomPercent_ = fitted ? 0 : kScales[scaleIndex_];
    // At 100 % and 96 screen dots per inch, a page 8 inches wide becomes 768 pixels. Multiplying
    // before dividing keeps the integer arithmetic from losing the fraction early.
    int w = fitted ? clientWidth - 2 * kBorder : pageWidth * zoomPercent_ * screenDpi / dpi / 100;
    w = std::max(w, 1);
    int h = mmH * w / mmW;
    // The whole-page scale starts from the full width. Only if the page is then too tall is the
    // size worked out again from the height, in the same proportions.
    if (scaleIndex_ == 9 && clientHeight - 2 * kBorder < h) {
        h = std::max(clientHeight - 2 * kBorder, 1);
        w = mmW * h / mmH;
    }
    // The percentage a fitted page really has, which the wheel step needs: 384 pixels where 100 %
    // would be 768 gives 50.
    if (fitted)
        zoomPercent_ = w * 100 / (pageWidth * screenDpi / dpi);
    // Fitted sizes were computed for a client area without bars, so a horizontal bar may not
    // appear. At the page's width a tall page may still scroll vertically.
    setHorizontalScrollBarPolicy(fitted ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(scaleIndex_ == 9 ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // Centred while the page and both borders fit: 600 in a client width of 1000 gives 200. At 990
    // the borders no longer fit and the page starts at 8.
    const int left = w + 2 * kBorder < clientWidth ? (clientWidth - w) / 2 : kBorder;
    const int top = h + 2 * kBorder < clientHeight ? (clientHeight - h) / 2 : kBorder;
    const int rangeWidth = fitted ? clientWidth : w + 2 * kBorder;
    const int rangeHeight = scaleIndex_ == 9 ? clientHeight : h + 2 * kBorder;
    page_->resize(std::max(rangeWidth, clientWidth - (fitted ? 0 : 0)), std::max(rangeHeight, 1));
    pagePanel_->setGeometry(left, top, w, h);
    shadowPanel_->setGeometry(left + 4, top + 4, w, h);
    // A new layout starts at the top left, so a caller that wants another position must set the
    // bars afterwards, as ClickZoom does.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    RefreshPage();
}

void TLwPreviewBox::RefreshPage()
{
    viewport()->update();
    pagePanel_->update();
}

void TLwPreviewBox::PrintDocument()
{
    if (!recorder_ || recorder_->PageCount() == 0)
        return;
    TPlatformPrinter& printer = recorder_->PrinterObject();
    int from = 1;
    int to = recorder_->PrintedPageCount();
    // The dialog appears only in preview mode and when the recorder prints through the Qt printer.
    // Otherwise the full range is printed without asking.
    if (recorder_->ShowPreviewMode && &printer == &QtPrinter()) {
        QPrinter& device = QtPrinter().Printer();
        QPrintDialog dialog(&device, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        dialog.setMinMax(1, to);
        // The device outlives this dialog, so the range chosen for an earlier print is reset
        // first.
        device.setFromTo(1, to);
        device.setPrintRange(QPrinter::AllPages);
        if (RunModal(dialog) != QDialog::Accepted)
            return;
        // Qt gives 0 as the first page when no range is set. The last page is held to the pages
        // that exist.
        if (device.printRange() == QPrinter::PageRange && device.fromPage() > 0) {
            from = device.fromPage();
            to = std::min(device.toPage(), to);
        }
    }
    const QString error = recorder_->PrintPages(from, to, [this] {
        if (OnBeginPrinting)
            OnBeginPrinting(*this);
    });
    // Runs after a failed print too, and before the error message, so what OnBeginPrinting started
    // can be ended first.
    if (OnEndPrinting)
        OnEndPrinting(*this);
    if (!error.isEmpty())
        ShowError(error);
}

void TLwPreviewBox::PrinterSetup()
{
    // A handler replaces the standard dialog entirely, and the layout is then not redone here.
    if (OnPrinterSetupDialog) {
        OnPrinterSetupDialog(*this);
        return;
    }
    QPageSetupDialog dialog(&QtPrinter().Printer(), this);
    // The setup may have turned the page, which changes its proportions.
    if (RunModal(dialog) == QDialog::Accepted)
        Layout();
}

void TLwPreviewBox::SetPageCount(int count)
{
    PageCount = count;
}

void TLwPreviewBox::ShowPrintedPage(int n)
{
    // The old pair may lie outside a newly recorded document, so the move starts from the first
    // printed page.
    CurPage = 1;
    CurPart = 1;
    GotoPage(n);
}

void TLwPreviewBox::OpenPreview(TPrinterPreview& recorder)
{
    if (OnBeforeOpenPreview)
        OnBeforeOpenPreview(recorder);
    if (OnOpenPreview)
        OnOpenPreview();
}

void TLwPreviewBox::ClosePreview()
{
    if (OnClosePreview)
        OnClosePreview();
}

void TLwPreviewBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    const QRect page = pagePanel_->geometry();
    // Besides fitted scales, only a page with room around it depends on the box's size, for its
    // centring. A larger page is left alone, because Layout would scroll it back to the top left.
    if (scaleIndex_ >= 8 || page.width() + 2 * kBorder < viewport()->width()
        || page.height() + 2 * kBorder < viewport()->height())
        Layout();
}

void TLwPreviewBox::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    QScrollBar* v = verticalScrollBar();
    if (v->maximum() == 0) {
        // The whole page is in sight: the wheel turns pages.
        GotoPage(CurrentPage() + (delta < 0 ? 1 : -1));
    } else {
        // The step shrinks with the page: a single step of 20, 3 wheel lines and 50 % give 30
        // pixels.
        const int step = v->singleStep() * QApplication::wheelScrollLines() * std::max(zoomPercent_, 1) / 100;
        v->setValue(v->value() + (delta < 0 ? step : -step));
    }
    event->accept();
}

void TLwPreviewBox::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // A screenful less one step, so a strip of the previous view stays in sight. The scroll bars
    // clamp what they are given, so the cases below need no bounds checks.
    const int screenV = viewport()->height() - v->singleStep();
    const int screenH = viewport()->width() - h->singleStep();
    switch (event->key()) {
    case Qt::Key_PageUp:
        v->setValue(ctrl ? v->minimum() : v->value() - screenV);
        break;
    case Qt::Key_PageDown:
        v->setValue(ctrl ? v->maximum() : v->value() + screenV);
        break;
    case Qt::Key_Home:
        h->setValue(h->minimum());
        if (ctrl)
            v->setValue(v->minimum());
        break;
    case Qt::Key_End:
        h->setValue(h->maximum());
        if (ctrl)
            v->setValue(v->maximum());
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - (ctrl ? screenH : h->singleStep()));
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + (ctrl ? screenH : h->singleStep()));
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - (ctrl ? screenV : v->singleStep()));
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + (ctrl ? screenV : v->singleStep()));
        break;
    default:
        // Other keys take the base class's handling, and the return leaves it to decide whether
        // the event is accepted.
        QScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TLwPreviewBox::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    QScrollArea::mousePressEvent(event);
}

void TLwPreviewBox::ClickZoom(const QPoint& at)
{
    // From any other scale a click goes to the whole page, and from the whole page to 100 %, so
    // two clicks don't bring back a scale such as 50 %.
    if (scaleIndex_ != 9) {
        SetScale(9);
        return;
    }
    // Taken before SetScale, which replaces the geometry; both are needed to carry the clicked
    // point over.
    const QRect old = pagePanel_->geometry();
    SetScale(3);
    const QRect now = pagePanel_->geometry();
    // The point clicked stays near the mouse.
    verticalScrollBar()->setValue(at.y() * now.height() / std::max(old.height(), 1) + 2 * kBorder - old.top() - at.y());
    horizontalScrollBar()->setValue(at.x() * now.width() / std::max(old.width(), 1) + 2 * kBorder - old.left()
                                    - at.x());
}
