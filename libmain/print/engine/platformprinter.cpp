/*
 * Keeps the one installed printer and runs a document's life on a paint device. A derived class
 * supplies the device and its page feeds through hooks, and BeginDoc, NewPage, EndDoc and Abort
 * drive them around one painter. That painter is the document state: without it the last three
 * change nothing.
 */
#include "libmain/print/engine/platformprinter.h"

#include "libmain/print/engine/printunits.h"

#include <QPaintDevice>
#include <QPainter>

namespace {

TPlatformPrinter* installed = nullptr;

} // namespace

TPlatformPrinter* SetPlatformPrinter(TPlatformPrinter* printer)
{
    TPlatformPrinter* previous = installed;
    installed = printer;
    return previous;
}

TPlatformPrinter& PlatformPrinter()
{
    static TPlatformPrinter none;
    return installed ? *installed : none;
}

TDevicePrinter::TDevicePrinter() = default;

TDevicePrinter::~TDevicePrinter()
{
    if (painter_)
        painter_->end();
}

QPainter* TDevicePrinter::BeginDoc()
{
    painter_.reset();
    QPaintDevice* device = StartDevice();
    if (!device)
        return nullptr;
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device)) {
        DeviceEnded(true);
        return nullptr;
    }
    // A device of 1200 pixels per inch gets a scale of 2, so 600 recorded pixels still cover one
    // inch.
    painter->scale(qreal(device->logicalDpiX()) / kRecorderPixelsPerInch,
                   qreal(device->logicalDpiY()) / kRecorderPixelsPerInch);
    painter_ = std::move(painter);
    page_ = 1;
    aborted_ = false;
    return painter_.get();
}

bool TDevicePrinter::NewPage()
{
    if (!painter_ || !NextDevicePage())
        return false;
    ++page_;
    return true;
}

bool TDevicePrinter::EndDoc()
{
    if (!painter_)
        return false;
    const bool ok = painter_->end();
    painter_.reset();
    DeviceEnded(false);
    return ok;
}

void TDevicePrinter::Abort()
{
    if (!painter_)
        return;
    AbortDevice();
    painter_->end();
    painter_.reset();
    aborted_ = true;
    DeviceEnded(true);
}
