#pragma once

#include "libmain/print/engine/printunits.h"

#include <QList>
#include <QPageSize>
#include <QPair>
#include <QString>

// How a grid is printed and exported: the page, the caption, the lines, the
// totals, the date line and how the columns are fitted onto the page.
// Lengths are hundredths of a millimetre (print units, 2500 an inch).
//
// A set is kept in a section of the program settings, one key a setting;
// a key whose value equals the default below is removed rather than
// written, so an empty section is exactly the defaults.
struct TGridPrintParms {
    // 0 portrait, 1 landscape ("Orientation" is written only as "Landscape").
    int Orientation = 0;
    bool IsShowPreview = true;
    // The caption two points larger and bold.
    bool IsLargeCaption = false;
    // Straight to the printer, without the preview; never stored.
    bool DirectToPrinter = false;
    int LMargin = 1000;
    int TMargin = 1000;
    int RMargin = 1000;
    int BMargin = 1000;
    TPaginationOptions Pagination = {false, 1, 1};
    // "Отпечатано 05 марта 2024г." under the caption (Position 0) or under
    // the totals (1).
    TCurrentDateOptions CurrentDate = {false, 0, 2, QStringLiteral("Отпечатано")};
    TTotalsOptions Totals = {false, QStringLiteral("Итого:"), QStringLiteral("#,##0.00")};
    // Cell lines: 0 only above and below the header cells, 1 horizontal,
    // 2 vertical, 3 a full table.
    int DrawingType = 3;
    // Lines separated by a carriage return.
    QString Caption;
    int CaptionBMargin = 200;
    // Extra height of every data row.
    int BetweenLine = 0;
    // The printer's paper code (see PaperCodes); -1 the printer's own.
    int PaperSize = -1;
    // Empty: the current printer.
    QString PrinterName;
    // Data cells wrap and a row is as high as its tallest cell.
    bool DetailAutoHeight = false;
    // Set together with DetailAutoHeight; never stored.
    bool HeaderAutoHeight = false;
    // The column widths scaled so that the table fills the page width.
    bool ByPageWidth = false;
    // The first column again at the left of every further group of columns.
    bool RepeatFirstColumn = false;
    // The table at its full width, cut into sheets by the page recorder,
    // instead of whole columns distributed over pages.
    bool CutColumn = false;
    // The filter's description under the caption.
    bool PrintSqlCaption = false;

    bool operator==(const TGridPrintParms&) const = default;

    void SetDetailAutoHeight(bool value);
    // A copy of the program's default set (read first when not yet read).
    void AssignDefaults();
    // Reads or writes every setting in the section; nothing happens while
    // there are no program settings. DirectToPrinter is off after a load.
    void LoadFromSection(const QString& section);
    void SaveToSection(const QString& section) const;
};

// The program's default set (section "prngridDefault").
TGridPrintParms& DefaultGridPrintParms();
// Reads the default set and, when offered, the report templates folder;
// false (the set unchanged) while there are no program settings.
bool InitGridPrintParms();
// Writes the default set and the templates folder.
void SaveGridPrintParmsDefault();
// Forgets that the default set was read (a program that changes its
// settings, and tests).
void ResetGridPrintParmsDefault();
inline const QString kGridPrintDefaultSection = QStringLiteral("prngridDefault");

// Paper codes: the numbers the settings keep for a paper size (those of the
// printer drivers: 9 is A4, 8 A3, 11 A5, 1 Letter ...), with Qt's page size
// for each. An unknown code gives QPageSize::Custom, a size without a code
// -1.
QPageSize::PageSizeId PaperCodePageSize(int code);
int PageSizePaperCode(QPageSize::PageSizeId id);
// Code and name of every paper the current printer offers, in the
// printer's order.
QList<QPair<int, QString>> PrinterPapers();
// The current printer's paper code; -1 without printers or when its paper
// has no code.
int GetPrinterPaperSize();
// Sets the current printer's paper; nothing for -1 or without printers.
void SetPrinterPaperSize(int code);
