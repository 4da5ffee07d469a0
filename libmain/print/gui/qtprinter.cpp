#include "libmain/print/gui/qtprinter.h"

#include "libmain/print/engine/virtualprinter.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinterInfo>

TQtPrinter::TQtPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull())
        printer_.setPrinterName(info.printerName());
    ApplyLayout();
}

TQtPrinter::~TQtPrinter()
{
    if (painter_)
        painter_->end();
}

QStringList TQtPrinter::Printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

int TQtPrinter::PrinterIndex() const
{
    return int(Printers().indexOf(printer_.printerName()));
}

void TQtPrinter::SetPrinterIndex(int index)
{
    const QStringList names = Printers();
    if (index >= 0 && index < names.size())
        printer_.setPrinterName(names.at(index));
}

void TQtPrinter::SelectDefault()
{
    printer_.setPrinterName(QPrinterInfo::defaultPrinterName());
}

bool TQtPrinter::SelectByName(const QString& device)
{
    if (!Printers().contains(device))
        return false;
    printer_.setPrinterName(device);
    return true;
}

QPaintDevice* TQtPrinter::Device()
{
    return printer_.isValid() && !printer_.printerName().isEmpty() ? &printer_ : nullptr;
}

void TQtPrinter::SetCopies(int copies)
{
    TPlatformPrinter::SetCopies(copies);
    printer_.setCopyCount(std::max(1, copies));
}

void TQtPrinter::SetOrientation(int orientation)
{
    TPlatformPrinter::SetOrientation(orientation);
    ApplyLayout();
}

void TQtPrinter::SetTitle(const QString& title)
{
    TPlatformPrinter::SetTitle(title);
    printer_.setDocName(title);
}

// The sheet's border of the page geometry: what the recorder draws at (0, 0)
// lands where the page geometry says.
void TQtPrinter::ApplyLayout()
{
    const qreal x = qreal(kPageOffsetX) / 600 * 25.4;
    const qreal y = qreal(kPageOffsetY) / 600 * 25.4;
    const bool landscape = Orientation() == 1;
    printer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                       landscape ? QMarginsF(y, x, y, x) : QMarginsF(x, y, x, y),
                                       QPageLayout::Millimeter));
}

QPainter* TQtPrinter::BeginDoc()
{
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&printer_))
        return nullptr;
    painter->scale(qreal(printer_.resolution()) / 600, qreal(printer_.resolution()) / 600);
    painter_ = std::move(painter);
    page_ = 1;
    aborted_ = false;
    return painter_.get();
}

bool TQtPrinter::NewPage()
{
    if (!painter_ || !printer_.newPage())
        return false;
    ++page_;
    return true;
}

bool TQtPrinter::EndDoc()
{
    if (!painter_)
        return false;
    const bool ok = painter_->end();
    painter_.reset();
    return ok;
}

void TQtPrinter::Abort()
{
    if (!painter_)
        return;
    printer_.abort();
    painter_->end();
    painter_.reset();
    aborted_ = true;
}

TQtPrinter& QtPrinter()
{
    static TQtPrinter printer;
    return printer;
}
