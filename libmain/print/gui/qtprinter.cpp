/*
 * Wraps one QPrinter as the page recorder's device printer, choosing it by name from the system's
 * list. Copies, orientation, title and page size go to the base class first and then to the
 * QPrinter, so both hold the setting. The constructor takes the system's default printer, if there
 * is one, before applying the page layout.
 */
#include "libmain/print/gui/qtprinter.h"

#include "libmain/print/engine/pdfprinter.h"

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

TQtPrinter::~TQtPrinter() = default;

QStringList TQtPrinter::Printers() const
{
    return QPrinterInfo::availablePrinterNames();
}

int TQtPrinter::PrinterIndex() const
{
    // Gives -1 when the selected name is not in the system's list.
    return int(Printers().indexOf(printer_.printerName()));
}

void TQtPrinter::SetPrinterIndex(int index)
{
    const QStringList names = Printers();
    // An index out of range, such as the -1 of PrinterIndex, leaves the selection as it was.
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
    // The name is tested too, because a QPrinter with an empty name turns to PDF output.
    return printer_.isValid() && !printer_.printerName().isEmpty() ? &printer_ : nullptr;
}

void TQtPrinter::SetCopies(int copies)
{
    TPlatformPrinter::SetCopies(copies);
    // The QPrinter gets at least one copy: 0 becomes 1, while the base class keeps the number as
    // given.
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

QList<QPageSize::PageSizeId> TQtPrinter::PageSizes() const
{
    QList<QPageSize::PageSizeId> ids;
    // Several sizes can share one id, as custom sizes do, so each id is listed once.
    for (const QPageSize& size : QPrinterInfo(printer_).supportedPageSizes())
        if (!ids.contains(size.id()))
            ids << size.id();
    return ids;
}

void TQtPrinter::SetPageSize(QPageSize::PageSizeId id)
{
    TPlatformPrinter::SetPageSize(id);
    printer_.setPageSize(QPageSize(id));
}

void TQtPrinter::ApplyLayout()
{
    printer_.setPageLayout(RecorderPageLayout(Orientation()));
}

TQtPrinter& QtPrinter()
{
    static TQtPrinter printer;
    return printer;
}
