/*
 * Writes recorded pages to a PDF file through the printer interface. SavePagesToPdf begins a
 * document, draws each printed page on its painter and ends it; the TPdfPrinter overrides supply a
 * QPdfWriter set to the recorder's resolution, so recorder pixels need no scaling.
 */
#include "libmain/print/engine/pdfprinter.h"

#include "libmain/print/engine/printerpreview.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

void SetUpPage(QPdfWriter& writer, int orientation, const QString& title)
{
    writer.setResolution(kRecorderPixelsPerInch);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Lw"));
    writer.setPageLayout(RecorderPageLayout(orientation));
}

} // namespace

QPageLayout RecorderPageLayout(int orientation)
{
    const qreal x = qreal(kPageOffsetX) / kRecorderPixelsPerInch * 25.4;
    const qreal y = qreal(kPageOffsetY) / kRecorderPixelsPerInch * 25.4;
    const bool landscape = orientation == 1;
    // A sheet turned on its side has its borders exchanged as well.
    return QPageLayout(QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       landscape ? QMarginsF(y, x, y, x) : QMarginsF(x, y, x, y), QPageLayout::Millimeter);
}

TPdfPrinter::TPdfPrinter(QString fileName) : fileName_(std::move(fileName))
{}

TPdfPrinter::~TPdfPrinter() = default;

QPaintDevice* TPdfPrinter::Device()
{
    // Gives a device even before a document is started; StartDevice then makes a new writer with
    // the title and orientation of that moment.
    if (!writer_) {
        writer_ = std::make_unique<QPdfWriter>(fileName_);
        SetUpPage(*writer_, Orientation(), Title());
    }
    return writer_.get();
}

QPaintDevice* TPdfPrinter::StartDevice()
{
    writer_ = std::make_unique<QPdfWriter>(fileName_);
    SetUpPage(*writer_, Orientation(), Title());
    return writer_.get();
}

bool TPdfPrinter::NextDevicePage()
{
    return writer_->newPage();
}

void TPdfPrinter::DeviceEnded(bool aborted)
{
    // Released first, so the file is closed before it is removed.
    writer_.reset();
    if (aborted)
        QFile::remove(fileName_);
}

bool SavePagesToPdf(const TPrinterPreview& recorder, int orientation, const QString& fileName)
{
    TPdfPrinter printer(fileName);
    printer.SetOrientation(orientation);
    QPainter* painter = printer.BeginDoc();
    if (!painter)
        return false;
    for (int n = 1; n <= recorder.PrintedPageCount(); ++n) {
        // The first page is already open once the painter has started.
        if (n > 1)
            printer.NewPage();
        recorder.DrawPage(*painter, n);
    }
    return printer.EndDoc();
}
