#pragma once

#include <QString>

// The small shared pieces of the print engine: page-number options, the
// units printing code converts between, and the check that runs before
// anything is printed.
//
// Three units:
// - print unit: 1/2500 inch (settings show it as a hundredth of a
//   millimetre; every conversion uses 2500 a inch, not 2540);
// - screen pixel: report layouts are designed at 96 pixels per inch, on
//   every machine, whatever the real screen;
// - printer pixel: the recorder's page device, 600 pixels per inch in both
//   directions (see TPrinterPreview), whatever printer is installed.
// Every conversion is a multiply-divide on integers rounded to the nearest,
// halves away from zero (MulDiv).

// Where and whether page numbers are printed.
class TPaginationOptions {
public:
    bool Enabled = false;
    // 0 top of the page, 1 foot.
    int Position = 0;
    // 0 left, 1 right, 2 centre.
    int Alignment = 0;

    void Assign(const TPaginationOptions& source) { *this = source; }
    bool operator==(const TPaginationOptions&) const = default;
};

// The date line of a grid print.
struct TCurrentDateOptions {
    bool Enabled = false;
    int Position = 0;
    int Alignment = 0;
    QString Text;
    bool operator==(const TCurrentDateOptions&) const = default;
};

// The totals line of a grid print.
struct TTotalsOptions {
    bool Enabled = false;
    QString Text;
    QString Format;
    bool operator==(const TTotalsOptions&) const = default;
};

inline constexpr int kReportScreenPixelsPerInch = 96;
inline constexpr int kRecorderPixelsPerInch = 600;
inline constexpr int kPrintUnitsPerInch = 2500;

// n × mul ÷ div rounded to the nearest, halves away from zero; -1 when div
// is 0.
int MulDiv(int n, int mul, int div);

// Print units to screen pixels (MulDivScreen(1000) is 38).
int MulDivScreen(int units);
// Print units to printer pixels (UnitsToPrinterX(2500) is 600).
int UnitsToPrinterX(int units);
int UnitsToPrinterY(int units);
// Printer pixels to screen pixels.
int ScaleToScreen(int pixels);
int ScaleToScreenY(int pixels);
// Screen pixels to printer pixels.
int ScaleToPrinterX(int pixels);
int ScaleToPrinterY(int pixels);
int PrinterPixelsPerInchX();
int PrinterPixelsPerInchY();

// Places a text of width in space: alignment 1 (right) gives space - width,
// 2 (centre) half of it rounded toward zero, any other 0.
int AlignOffset(int alignment, int space, int width);

// True when printing cannot go on: every entry point that prints calls it
// first and stops on true. With no printer installed, or one that cannot be
// opened, the user is told once ("Нет принтеров", "Неправильно определен
// принтер"): the note "NoPrinterMessaged" of section "Printer" in the
// program settings keeps that he was told, and a good check clears it, so
// the next failure is told again. A failure is never passed as "go on",
// except that the preview works without a usable printer (the recorder's
// ShowPreviewMode).
bool CheckPrinter();
// Forgets the note read in this run (tests, and a program that changes its
// settings file).
void ResetPrinterNote();

// The folder of report-generator templates ("Reports" until set), and
// whether the folder setting is offered at all.
QString& ReportTemplatesDir();
bool& ReportTemplatesOption();
