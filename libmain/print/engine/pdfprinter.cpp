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
    const qreal x = qreal(kPageOffsetX) / kRecorderPixelsPerInch * 25.4;
    const qreal y = qreal(kPageOffsetY) / kRecorderPixelsPerInch * 25.4;
    const bool landscape = orientation == 1;
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     landscape ? QMarginsF(y, x, y, x) : QMarginsF(x, y, x, y),
                                     QPageLayout::Millimeter));
}

} // namespace

TPdfPrinter::TPdfPrinter(QString fileName) : fileName_(std::move(fileName))
{}

TPdfPrinter::~TPdfPrinter()
{
    if (painter_)
        painter_->end();
}

QPaintDevice* TPdfPrinter::Device()
{
    if (!writer_) {
        writer_ = std::make_unique<QPdfWriter>(fileName_);
        SetUpPage(*writer_, Orientation(), Title());
    }
    return writer_.get();
}

QPainter* TPdfPrinter::BeginDoc()
{
    painter_.reset();
    writer_ = std::make_unique<QPdfWriter>(fileName_);
    SetUpPage(*writer_, Orientation(), Title());
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(writer_.get()))
        return nullptr;
    painter_ = std::move(painter);
    page_ = 1;
    aborted_ = false;
    return painter_.get();
}

bool TPdfPrinter::NewPage()
{
    if (!painter_ || !writer_->newPage())
        return false;
    ++page_;
    return true;
}

bool TPdfPrinter::EndDoc()
{
    if (!painter_)
        return false;
    const bool ok = painter_->end();
    painter_.reset();
    writer_.reset();
    return ok;
}

void TPdfPrinter::Abort()
{
    if (!painter_)
        return;
    painter_->end();
    painter_.reset();
    writer_.reset();
    QFile::remove(fileName_);
    aborted_ = true;
}

bool SavePagesToPdf(const TPrinterPreview& recorder, int orientation, const QString& fileName)
{
    TPdfPrinter printer(fileName);
    printer.SetOrientation(orientation);
    QPainter* painter = printer.BeginDoc();
    if (!painter)
        return false;
    for (int n = 1; n <= recorder.PrintedPageCount(); ++n) {
        if (n > 1)
            printer.NewPage();
        recorder.DrawPage(*painter, n);
    }
    return printer.EndDoc();
}
