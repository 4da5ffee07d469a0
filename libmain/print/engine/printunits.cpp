#include "libmain/print/engine/printunits.h"

#include "libmain/print/engine/printerpreview.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dialogs.h"

#include <cstdlib>

namespace {

const QString kPrinterSection = QStringLiteral("Printer");
const QString kNoPrinterKey = QStringLiteral("NoPrinterMessaged");

struct PrinterNote {
    bool read = false;
    bool value = false;
};

PrinterNote& Note()
{
    static PrinterNote note;
    return note;
}

} // namespace

int MulDiv(int n, int mul, int div)
{
    if (div == 0)
        return -1;
    const qint64 product = qint64(n) * mul;
    qint64 quotient = product / div;
    const qint64 remainder = product % div;
    if (2 * std::llabs(remainder) >= std::llabs(qint64(div)))
        quotient += ((product < 0) != (div < 0)) ? -1 : 1;
    return int(quotient);
}

int MulDivScreen(int units)
{
    return MulDiv(units, kReportScreenPixelsPerInch, kPrintUnitsPerInch);
}

int UnitsToPrinterX(int units)
{
    return MulDiv(units, PrinterPixelsPerInchX(), kPrintUnitsPerInch);
}

int UnitsToPrinterY(int units)
{
    return MulDiv(units, PrinterPixelsPerInchY(), kPrintUnitsPerInch);
}

int ScaleToScreen(int pixels)
{
    return MulDiv(pixels, kReportScreenPixelsPerInch, PrinterPixelsPerInchX());
}

int ScaleToScreenY(int pixels)
{
    return MulDiv(pixels, kReportScreenPixelsPerInch, PrinterPixelsPerInchY());
}

int ScaleToPrinterX(int pixels)
{
    return MulDiv(pixels, PrinterPixelsPerInchX(), kReportScreenPixelsPerInch);
}

int ScaleToPrinterY(int pixels)
{
    return MulDiv(pixels, PrinterPixelsPerInchY(), kReportScreenPixelsPerInch);
}

// Pages are recorded on the page device whatever printer is installed, and
// printed scaled to the printer's own resolution: the resolution that
// layouts convert to is the device's.
int PrinterPixelsPerInchX()
{
    return kRecorderPixelsPerInch;
}

int PrinterPixelsPerInchY()
{
    return kRecorderPixelsPerInch;
}

int AlignOffset(int alignment, int space, int width)
{
    const int d = space - width;
    switch (alignment) {
    case 1:
        return d;
    case 2:
        return d / 2;
    default:
        return 0;
    }
}

bool CheckPrinter()
{
    PrinterNote& note = Note();
    TLwSqlIniFile* settings = ProgramSettings();
    if (!note.read) {
        note.value = settings ? settings->ReadBool(kPrinterSection, kNoPrinterKey, false) : false;
        note.read = true;
    }
    const bool remembered = note.value;
    TPrinterPreview* recorder = GetPrinterPreview();
    bool result = false;
    if (recorder->GetPrinters().isEmpty()) {
        if (!note.value)
            ShowMessage(QStringLiteral("Нет принтеров"));
        result = true;
    } else if (!recorder->GetHandle()) {
        if (!note.value)
            ShowMessage(QStringLiteral("Неправильно определен принтер"));
        result = true;
    }
    // The note says that the user was told of the printer failing now; a
    // good check clears it, so that a printer lost later is told again,
    // and a failing printer is never let through for a note once set.
    note.value = result;
    if (result && recorder->ShowPreviewMode)
        result = false;
    if (note.value != remembered)
        IniWriteBoolDef(kPrinterSection, kNoPrinterKey, note.value, false);
    return result;
}

void ResetPrinterNote()
{
    Note() = PrinterNote();
}

QString& ReportTemplatesDir()
{
    static QString dir = QStringLiteral("Reports");
    return dir;
}

bool& ReportTemplatesOption()
{
    static bool option = false;
    return option;
}
