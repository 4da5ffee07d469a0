/*
 * Records a report's pages as pictures and replays them in a preview window or on the printer.
 * BeginDoc and NewPage put the painter on a new page, EndDoc ends it and hands the pages to the
 * window or to PrintAll, and Abort leaves the document without either. In pass-through mode the
 * same calls go straight to the printer, and its failures wait in printError_ for EndDoc. Between
 * recorded documents the painter stands on a scratch page. With SplitPages a wide recorded page is
 * cut into several printed ones, each with its own margins and number.
 */
#include "libmain/print/engine/printerpreview.h"

#include "libmain/print/engine/platformprinter.h"
#include "platform/dialogs.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

TPrinterPreview* current = nullptr;
// The recorder made without a window, owned here.
std::unique_ptr<TPrinterPreview> ownRecorder;
TPreviewMaker maker;

// What the user is told when a document to preview has no window to show it.
QString NoPreviewWindow()
{
    return QStringLiteral("Окно предварительного просмотра недоступно: документ не показан и не напечатан");
}

// What the user is told when the printer fails; name is the printer's
// caption in quotes or "по умолчанию".
QString PrinterStartFailure(const QString& name)
{
    return QStringLiteral("Принтер %1 недоступен: документ не начат. Проверьте, что принтер включен и "
                          "подключен, или выберите другой принтер")
        .arg(name);
}

QString PrinterPageFailure(const QString& name, int page)
{
    return QStringLiteral("Принтер %1 не принял страницу %2: печать прервана").arg(name).arg(page);
}

QString PrinterDocumentFailure(const QString& name)
{
    return QStringLiteral("Принтер %1 не принял документ: печать не выполнена").arg(name);
}

} // namespace

// Width and height change places in landscape, while the resolution stays at the recorder's value,
// so a font takes the same size in either orientation.
int TPagePicture::metric(PaintDeviceMetric metric) const
{
    const bool landscape = orientation_ == 1;
    switch (metric) {
    case PdmWidth:
        return landscape ? kPageHeightPortrait : kPageWidthPortrait;
    case PdmHeight:
        return landscape ? kPageWidthPortrait : kPageHeightPortrait;
    case PdmWidthMM:
        return landscape ? kPageMillimetresLong : kPageMillimetresShort;
    case PdmHeightMM:
        return landscape ? kPageMillimetresShort : kPageMillimetresLong;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kRecorderPixelsPerInch;
    default:
        return QPicture::metric(metric);
    }
}

const QPaintDevice* PageDevice()
{
    static const TPagePicture device;
    return &device;
}

void PlayPicture(QPainter& painter, qreal x, qreal y, const QPicture& picture)
{
    // The replay scales by the device's resolution over the resolution a
    // plain picture reports; the page is in the device's pixels already.
    static const QPicture plain;
    const QPaintDevice* device = painter.device();
    painter.save();
    painter.translate(x, y);
    // A plain picture at 96 dots per inch on a page device at 600 gives 0.16, which cancels the
    // 6.25 of the replay.
    painter.scale(qreal(plain.logicalDpiX()) / device->logicalDpiX(),
                  qreal(plain.logicalDpiY()) / device->logicalDpiY());
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void TextOutAt(QPainter& painter, qreal x, qreal y, const QString& text)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    // drawText places the baseline, so the ascent is added to make y the top of the text.
    painter.drawText(QPointF(x, y + metrics.ascent()), text);
}

TPrinterPreview::TPrinterPreview() : scratch_(std::make_unique<TPagePicture>())
{
    numberFont_ = QFont(QStringLiteral("Times New Roman"), 10);
    StartPageCanvas(scratch_.get());
}

TPrinterPreview::~TPrinterPreview()
{
    // The painter must end before the page it draws on is destroyed.
    canvas_.reset();
    if (current == this)
        current = nullptr;
}

TPlatformPrinter& TPrinterPreview::Printer()
{
    return printer_ ? *printer_ : PlatformPrinter();
}

void TPrinterPreview::StartPageCanvas(QPicture* page)
{
    // Ending the painter completes the page it drew on. The next page
    // starts with the font, pen and brush the last one ended with, as one
    // canvas would.
    QFont font = numberFont_;
    QPen pen;
    QBrush brush;
    if (canvas_) {
        font = canvas_->font();
        pen = canvas_->pen();
        brush = canvas_->brush();
        canvas_->end();
    }
    canvas_ = std::make_unique<QPainter>(page);
    canvas_->setFont(font);
    canvas_->setPen(pen);
    canvas_->setBrush(brush);
}

bool TPrinterPreview::GetAborted()
{
    return passThrough_ ? TVirtualPrinter::GetAborted() : aborted_;
}

QPainter* TPrinterPreview::GetCanvas()
{
    if (passThrough_) {
        // A printer that failed leaves the rest of the document to the
        // scratch page, so the report runs to its end and says so.
        if (QPainter* printing = TVirtualPrinter::GetCanvas())
            return printing;
    }
    return canvas_.get();
}

// With no printer in the system the orientation is kept here, so pages can still be recorded in
// landscape.
int TPrinterPreview::GetOrientation()
{
    if (Printer().Printers().isEmpty())
        return noPrinterOrientation_;
    return Printer().Orientation();
}

void TPrinterPreview::SetOrientation(int orientation)
{
    if (Printer().Printers().isEmpty())
        noPrinterOrientation_ = orientation;
    else
        Printer().SetOrientation(orientation);
}

int TPrinterPreview::GetPageNumber()
{
    return passThrough_ ? TVirtualPrinter::GetPageNumber() : pageNumber_;
}

bool TPrinterPreview::GetPrinting()
{
    return passThrough_ ? TVirtualPrinter::GetPrinting() : printing_;
}

void TPrinterPreview::BeginDoc()
{
    if (passThrough_) {
        // The printer passed its check before; it may still fail to start.
        // The document is then drawn on the scratch page and its end says
        // why nothing was printed.
        printError_.clear();
        if (!Printer().BeginDoc())
            printError_ = PrinterStartFailure(PrinterCaption());
        return;
    }
    // Inside an update group only the first report starts a new list of pages; later ones add a
    // page to it.
    if (updateCount_ == 0 || !printing_) {
        printError_.clear();
        pages_.clear();
        // NewPage first numbers the page being left; 0 tells DrawPageNumbers there is none, and
        // NewPage then counts up to 1.
        pageNumber_ = 0;
        NewPage();
        aborted_ = false;
        printing_ = true;
        if (Box) {
            Box->SetPageCount(1);
            Box->ShowPrintedPage(1);
        }
    } else {
        NewPage();
    }
}

void TPrinterPreview::NewPage()
{
    // The painter still stands on the old page here, so its numbers must be drawn before the
    // switch.
    DrawPageNumbers();
    if (passThrough_) {
        // After the first refusal printError_ is set and later calls do nothing. The refused
        // number is read before Abort, because a TDevicePrinter answers 0 once its document is
        // gone.
        if (printError_.isEmpty() && Printer().Printing() && !Printer().NewPage()) {
            const int refused = Printer().PageNumber() + 1;
            Printer().Abort();
            printError_ = PrinterPageFailure(PrinterCaption(), refused);
        }
        return;
    }
    pages_.push_back(std::make_unique<TPagePicture>(GetOrientation()));
    StartPageCanvas(pages_.back().get());
    ++pageNumber_;
    if (Box)
        Box->SetPageCount(PageCount());
}

void TPrinterPreview::EndDoc()
{
    DrawPageNumbers();
    if (passThrough_) {
        if (Printer().Printing() && !Printer().EndDoc() && printError_.isEmpty())
            printError_ = PrinterDocumentFailure(PrinterCaption());
        if (!printError_.isEmpty())
            ShowError(printError_);
        return;
    }
    if (updateCount_ > 0)
        return;
    // Moving to the scratch page ends the last page's painter, which must happen before the pages
    // are replayed.
    StartPageCanvas(scratch_.get());
    if (Box)
        Box->SetPageCount(PageCount());
    pageNumber_ = -1;
    printing_ = false;
    if (ShowPreviewMode) {
        // The recorded pages are kept: without a window to show them the
        // clerk is told so, rather than the print vanishing without a word.
        if (Box) {
            Box->OpenPreview(*this);
        } else {
            ShowError(NoPreviewWindow());
        }
    } else {
        PrintAll();
    }
}

void TPrinterPreview::Abort()
{
    if (passThrough_) {
        TVirtualPrinter::Abort();
        return;
    }
    aborted_ = true;
    // With the count at 0 the EndUpdate of a group still open returns at once and does not print
    // the pages.
    updateCount_ = 0;
    // The recorder does not stay "recording" after an abort: the next
    // report starts a document of its own instead of being refused.
    if (printing_) {
        StartPageCanvas(scratch_.get());
        pageNumber_ = -1;
        printing_ = false;
        if (Box)
            Box->SetPageCount(PageCount());
    }
}

void TPrinterPreview::EndUpdate()
{
    if (updateCount_ == 0)
        return;
    --updateCount_;
    if (updateCount_ == 0 && !aborted_)
        EndDoc();
}

qint64 TPrinterPreview::PagesSize() const
{
    qint64 size = 0;
    for (const auto& page : pages_)
        size += page->size();
    return size;
}

// An empty document counts as printed. After a failure the preview window is not closed, since
// ClosePreview is reached only when the pages were accepted.
bool TPrinterPreview::PrintAll()
{
    printError_.clear();
    if (pages_.empty())
        return true;
    printError_ = PrintPages(1, PrintedPageCount());
    if (!printError_.isEmpty()) {
        ShowError(printError_);
        return false;
    }
    if (Box)
        Box->ClosePreview();
    return true;
}

QString TPrinterPreview::PrintRefusal()
{
    return Printer().Printers().isEmpty() ? QStringLiteral("Печать невозможна: в системе нет ни одного принтера")
                                          : QString();
}

QString TPrinterPreview::PrinterCaption()
{
    const QStringList names = Printer().Printers();
    const int index = Printer().PrinterIndex();
    return index >= 0 && index < names.size() ? QStringLiteral("«%1»").arg(names.at(index))
                                              : QStringLiteral("по умолчанию");
}

// Answers an empty string when the whole range was accepted, else the message for the user.
// BeginDoc opens the first page, so NewPage is called only from the second on: for pages 3 to 5 it
// runs before 4 and 5. started is called once the printer has begun, and not when it refuses.
QString TPrinterPreview::PrintPages(int from, int to, const std::function<void()>& started)
{
    TPlatformPrinter& printer = Printer();
    QString refusal = PrintRefusal();
    if (!refusal.isEmpty())
        return refusal;
    const QString name = PrinterCaption();
    QPainter* painter = printer.BeginDoc();
    if (!painter)
        return PrinterStartFailure(name);
    if (started)
        started();
    for (int n = from; n <= to; ++n) {
        if (n > from && !printer.NewPage()) {
            printer.Abort();
            return PrinterPageFailure(name, n);
        }
        DrawPage(*painter, n);
    }
    if (!printer.EndDoc())
        return PrinterDocumentFailure(name);
    return QString();
}

// n counts printed pages from 1, and a number outside the document draws nothing. With 3 parts per
// page, n = 5 gives page 1 and part 2: the second strip of the second recorded page, shifted left
// by one part width. The clip keeps the neighbouring strips out of the margins.
void TPrinterPreview::DrawPage(QPainter& painter, int n) const
{
    if (n < 1 || n > PrintedPageCount())
        return;
    if (!SplitPages) {
        PlayPicture(painter, 0, 0, *pages_[size_t(n - 1)]);
        return;
    }
    auto* self = const_cast<TPrinterPreview*>(this);
    const int parts = PartsPerPage();
    const int page = (n - 1) / parts;
    const int part = (n - 1) % parts + 1;
    painter.save();
    painter.setClipRect(
        QRect(QPoint(LeftMargin, TopMargin), QPoint(PageWidthFixed() - RightMargin, PageHeightFixed() - BottomMargin)));
    PlayPicture(painter, LeftMargin - self->PartWidth() * (part - 1), TopOffset(), *pages_[size_t(page)]);
    painter.restore();
}

void TPrinterPreview::SetPassThrough(bool value)
{
    if (value == passThrough_)
        return;
    // Changing over in an open document would send its EndDoc to a different target than its
    // BeginDoc, so it is refused.
    if (GetPrinting())
        throw Exception(QStringLiteral("Печать не закончена"));
    passThrough_ = value;
}

void TPrinterPreview::SetNumberFont(const QFont* font)
{
    if (font)
        numberFont_ = *font;
}

void TPrinterPreview::SetPagination(const TPaginationOptions* options)
{
    if (options)
        pagination_.Assign(*options);
}

void TPrinterPreview::ResetLayout()
{
    LeftMargin = TopMargin = RightMargin = BottomMargin = 0;
    logicalWidth_ = PageWidthFixed();
    pagination_.Enabled = false;
}

int TPrinterPreview::PageWidthFixed() const
{
    return const_cast<TPrinterPreview*>(this)->GetPageWidth();
}

int TPrinterPreview::PageHeightFixed() const
{
    return const_cast<TPrinterPreview*>(this)->GetPageHeight();
}

int TPrinterPreview::LogicalWidth()
{
    return SplitPages ? logicalWidth_ : PageWidthFixed();
}

int TPrinterPreview::LeftOffset() const
{
    return SplitPages ? LeftMargin : 0;
}

int TPrinterPreview::RightOffset() const
{
    return SplitPages ? RightMargin : 0;
}

int TPrinterPreview::PartWidth()
{
    return PageWidthFixed() - LeftOffset() - RightOffset();
}

// Rounds the number of strips up: with a part width of 4000, a logical width of 8000 gives 2 and
// 8001 gives 3. Margins that leave no width give 1 instead of a division by zero.
int TPrinterPreview::PartsPerPage() const
{
    if (!SplitPages)
        return 1;
    auto* self = const_cast<TPrinterPreview*>(this);
    const int part = self->PartWidth();
    if (part <= 0)
        return 1;
    return std::max(1, (self->LogicalWidth() - 1) / part + 1);
}

int TPrinterPreview::NumberHeight() const
{
    if (!SplitPages || !pagination_.Enabled)
        return 0;
    // Measured on PageDevice rather than the current canvas, so the layout is the same before and
    // during a document, and rounded up so the strip holds the full line.
    return qCeil(QFontMetricsF(numberFont_, PageDevice()).height());
}

int TPrinterPreview::TopOffset() const
{
    if (!SplitPages)
        return 0;
    return TopMargin + (pagination_.Position == 0 ? NumberHeight() : 0);
}

int TPrinterPreview::BottomOffset() const
{
    if (!SplitPages)
        return 0;
    return BottomMargin + (pagination_.Position == 1 ? NumberHeight() : 0);
}

// Height left for the report, which TPrForm::Execute takes as its page length. With SplitPages, a
// page of 7000 with margins of 200 and 300 and a number strip of 100 leaves 6400.
int TPrinterPreview::ContentHeight()
{
    return SplitPages ? PageHeightFixed() - TopOffset() - BottomOffset() : PageHeightFixed();
}

void TPrinterPreview::DrawPageNumbers()
{
    if (!pagination_.Enabled)
        return;
    QPainter* canvas = GetCanvas();
    if (!canvas)
        return;
    const int pageNumber = GetPageNumber();
    const int parts = PartsPerPage();
    const int partWidth = PartWidth();
    canvas->save();
    canvas->setFont(numberFont_);
    const QFontMetricsF metrics(numberFont_, canvas->device());
    for (int part = 1; part <= parts; ++part) {
        // Each strip has its own number. With 3 parts, recorded page 2 gets 4, 5 and 6; the very
        // first strip gets none.
        if (pageNumber <= 0 || (pageNumber == 1 && part == 1))
            continue;
        const QString text = QString::number((pageNumber - 1) * parts + part);
        const int x = AlignOffset(pagination_.Alignment, partWidth, qRound(metrics.horizontalAdvance(text)))
                      + partWidth * (part - 1);
        // With SplitPages y counts from the top of the content, because DrawPage moves the picture
        // down by TopOffset. The negative value puts a top number just under the top margin, and
        // the other puts a foot number just above the bottom margin.
        const int y =
            pagination_.Position == 0 ? -NumberHeight() : PageHeightFixed() - TopMargin - BottomMargin - NumberHeight();
        TextOutAt(*canvas, x, y, text);
    }
    canvas->restore();
}

void TPrinterPreview::LineTo(int x, int y)
{
    if (QPainter* canvas = GetCanvas())
        canvas->drawLine(PenPos, QPoint(x, y));
    PenPos = QPoint(x, y);
}

// Makes the recorder on first use. One that comes from maker is not owned here, while the fallback
// lives in ownRecorder until FreePrinterPreview.
TPrinterPreview* GetPrinterPreview()
{
    if (!current) {
        if (maker) {
            current = maker();
        } else {
            ownRecorder = std::make_unique<TPrinterPreview>();
            current = ownRecorder.get();
        }
    }
    return current;
}

TPrinterPreview* PrinterPreviewIfAny()
{
    return current;
}

TPrinterPreview* SetPrinterPreview(TPrinterPreview* recorder)
{
    TPrinterPreview* previous = current;
    current = recorder;
    return previous;
}

TPreviewMaker SetPreviewMaker(TPreviewMaker newMaker)
{
    TPreviewMaker previous = std::move(maker);
    maker = std::move(newMaker);
    return previous;
}

void FreePrinterPreview()
{
    // Only the recorder made here is destroyed; one set from outside stays current.
    if (current == ownRecorder.get())
        current = nullptr;
    ownRecorder.reset();
}
