/*
 * Hands print jobs, settings and the canvas to one platform printer, reached through the virtual
 * Printer() on each call, so no state is kept here. The page size comes from fixed constants and
 * the orientation, and the fonts from Qt's font database, so neither depends on the selected
 * printer. Choosing by index ends in choosing by name, through other virtual methods a derived
 * class may replace.
 */
#include "libmain/print/engine/virtualprinter.h"

#include "libmain/print/engine/platformprinter.h"

#include <QFontDatabase>

TPlatformPrinter& TVirtualPrinter::Printer()
{
    return PlatformPrinter();
}

bool TVirtualPrinter::GetAborted()
{
    return Printer().Aborted();
}

QPainter* TVirtualPrinter::GetCanvas()
{
    return Printer().Canvas();
}

int TVirtualPrinter::GetCapabilities()
{
    return 0;
}

QStringList TVirtualPrinter::GetFonts()
{
    return QFontDatabase::families();
}

QPaintDevice* TVirtualPrinter::GetHandle()
{
    return Printer().Device();
}

int TVirtualPrinter::GetNumCopies()
{
    return Printer().Copies();
}

int TVirtualPrinter::GetOrientation()
{
    return Printer().Orientation();
}

// Landscape swaps the two portrait constants: the height is 6744 at orientation 0 and 4676 at 1.
// Any value but 1 counts as portrait; GetPageWidth must keep the same test.
int TVirtualPrinter::GetPageHeight()
{
    return GetOrientation() == 1 ? kPageWidthPortrait : kPageHeightPortrait;
}

int TVirtualPrinter::GetPageNumber()
{
    return Printer().PageNumber();
}

int TVirtualPrinter::GetPageWidth()
{
    return GetOrientation() == 1 ? kPageHeightPortrait : kPageWidthPortrait;
}

int TVirtualPrinter::GetPrinterIndex()
{
    return Printer().PrinterIndex();
}

QStringList TVirtualPrinter::GetPrinters()
{
    return Printer().Printers();
}

bool TVirtualPrinter::GetPrinting()
{
    return Printer().Printing();
}

QString TVirtualPrinter::GetTitle()
{
    return Printer().Title();
}

void TVirtualPrinter::SetNumCopies(int copies)
{
    Printer().SetCopies(copies);
}

void TVirtualPrinter::SetOrientation(int orientation)
{
    Printer().SetOrientation(orientation);
}

void TVirtualPrinter::SetPrinterIndex(int index)
{
    Printer().SetPrinterIndex(index);
}

void TVirtualPrinter::SetTitle(const QString& title)
{
    Printer().SetTitle(title);
}

void TVirtualPrinter::Abort()
{
    Printer().Abort();
}

void TVirtualPrinter::BeginDoc()
{
    Printer().BeginDoc();
}

void TVirtualPrinter::EndDoc()
{
    Printer().EndDoc();
}

void TVirtualPrinter::NewPage()
{
    Printer().NewPage();
}

void TVirtualPrinter::GetPrinter(QString& device, QString& driver, QString& port)
{
    // QStringList::value gives an empty name for an index outside the list, so having no selected
    // printer is no error here.
    device = GetPrinters().value(GetPrinterIndex());
    driver.clear();
    port.clear();
}

void TVirtualPrinter::SetPrinter(const QString& device, const QString& driver, const QString& port)
{
    Q_UNUSED(driver);
    Q_UNUSED(port);
    Printer().SelectByName(device);
}

void TVirtualPrinter::SelectPrinter(int index)
{
    if (index == -1) {
        Printer().SelectDefault();
        return;
    }
    const QStringList printers = GetPrinters();
    // With an empty list every index except -1 throws, 0 included.
    if (index < 0 || index >= printers.size())
        throw EPrinter(QStringLiteral("Printer index out of range"));
    SetPrinter(printers.at(index), QString(), QString());
}

void TVirtualPrinter::Refresh()
{}
