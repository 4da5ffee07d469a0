/*
 * Loads and saves a set of grid print settings as keys of one settings section, keeps the
 * program's default set in memory, and turns stored paper codes into Qt page sizes and back.
 * InitGridPrintParms fills the shared default set, AssignDefaults copies it out after reading it
 * if needed, and SaveGridPrintParmsDefault writes it back. Loading falls back on a freshly
 * constructed set and saving compares with one, so the two must agree on its values. Without
 * program settings nothing is read or written, and the paper functions ask the printer reached
 * through the print preview.
 */
#include "libmain/print/engine/gridprintparms.h"

#include "libmain/print/engine/platformprinter.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"

namespace {

// The shared default set; it counts as current only while loaded is true and from still equals
// ProgramSettings().
struct DefaultSet {
    TGridPrintParms parms;
    bool loaded = false;
    // The settings it was read from: another store is read afresh.
    const TLwSqlIniFile* from = nullptr;
};

DefaultSet& Defaults()
{
    static DefaultSet set;
    return set;
}

// The settings object takes the default before the value, the other way round from this helper;
// both have the same type, so a swap would still compile.
void WriteString(TLwSqlIniFile* ini, const QString& section, const char* key, const QString& value, const QString& def)
{
    ini->WriteStringDef(section, QLatin1String(key), def, value);
}

void WriteInt(TLwSqlIniFile* ini, const QString& section, const char* key, int value, int def)
{
    ini->WriteIntegerDef(section, QLatin1String(key), def, value);
}

void WriteBool(TLwSqlIniFile* ini, const QString& section, const char* key, bool value, bool def)
{
    ini->WriteBoolDef(section, QLatin1String(key), def, value);
}

// The orientation the printer reports; landscape when there is no printer
// to ask.
int PrinterOrientation()
{
    TPlatformPrinter& printer = GetPrinterPreview()->PrinterObject();
    return printer.Printers().isEmpty() ? 1 : printer.Orientation();
}

// Searched from the top in both directions. Each code and each size stands here once, so a code
// turned into a size and back is the same code. The codes are kept in saved settings, so changing
// one changes what an old setting means.
const struct {
    int code;
    QPageSize::PageSizeId id;
} kPapers[] = {
    {1, QPageSize::Letter},      {3, QPageSize::Tabloid},     {4, QPageSize::Ledger},      {5, QPageSize::Legal},
    {7, QPageSize::Executive},   {8, QPageSize::A3},          {9, QPageSize::A4},          {11, QPageSize::A5},
    {12, QPageSize::B4},         {13, QPageSize::B5},         {14, QPageSize::Folio},      {20, QPageSize::Envelope10},
    {27, QPageSize::EnvelopeDL}, {28, QPageSize::EnvelopeC5}, {29, QPageSize::EnvelopeC3}, {30, QPageSize::EnvelopeC4},
    {31, QPageSize::EnvelopeC6}, {34, QPageSize::EnvelopeB5}, {66, QPageSize::A2},         {70, QPageSize::A6},
};

} // namespace

// HeaderAutoHeight follows only on a real change: if it was set to true by itself while
// DetailAutoHeight is false, a call with false returns early and leaves it true.
void TGridPrintParms::SetDetailAutoHeight(bool value)
{
    if (value == DetailAutoHeight)
        return;
    DetailAutoHeight = value;
    HeaderAutoHeight = value;
}

// Copies the shared set, so later edits of this object do not reach it. Without program settings
// the reading fails and the copy is whatever the shared set holds at that moment.
void TGridPrintParms::AssignDefaults()
{
    if (!Defaults().loaded || Defaults().from != ProgramSettings())
        InitGridPrintParms();
    *this = Defaults().parms;
}

void TGridPrintParms::LoadFromSection(const QString& section)
{
    const TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    // The fallback for each absent key. SaveToSection drops keys equal to these same values, so
    // changing a default in the struct also changes what sections already saved load as.
    const TGridPrintParms d;
    const QString orientation = ini->ReadString(section, QStringLiteral("Orientation"), QStringLiteral("Portrait"));
    // Case is ignored, so landscape in small letters gives 1. An absent key reads as Portrait; any
    // other text, such as Auto, takes what the printer reports.
    if (orientation.compare(QStringLiteral("Portrait"), Qt::CaseInsensitive) == 0)
        Orientation = 0;
    else if (orientation.compare(QStringLiteral("Landscape"), Qt::CaseInsensitive) == 0)
        Orientation = 1;
    else
        Orientation = PrinterOrientation();
    IsShowPreview = ini->ReadBool(section, QStringLiteral("IsShowPreview"), d.IsShowPreview);
    IsLargeCaption = ini->ReadBool(section, QStringLiteral("IsLargeCaption"), d.IsLargeCaption);
    DirectToPrinter = false;
    LMargin = ini->ReadInteger(section, QStringLiteral("LMargin"), d.LMargin);
    TMargin = ini->ReadInteger(section, QStringLiteral("TMargin"), d.TMargin);
    RMargin = ini->ReadInteger(section, QStringLiteral("RMargin"), d.RMargin);
    BMargin = ini->ReadInteger(section, QStringLiteral("BMargin"), d.BMargin);
    Pagination.Enabled = ini->ReadBool(section, QStringLiteral("Pagination.Enabled"), d.Pagination.Enabled);
    Pagination.Position = ini->ReadInteger(section, QStringLiteral("Pagination.Position"), d.Pagination.Position);
    Pagination.Alignment = ini->ReadInteger(section, QStringLiteral("Pagination.Alignment"), d.Pagination.Alignment);
    CurrentDate.Enabled = ini->ReadBool(section, QStringLiteral("Date.Enabled"), d.CurrentDate.Enabled);
    CurrentDate.Position = ini->ReadInteger(section, QStringLiteral("Date.Position"), d.CurrentDate.Position);
    CurrentDate.Alignment = ini->ReadInteger(section, QStringLiteral("Date.Alignment"), d.CurrentDate.Alignment);
    CurrentDate.Text = ini->ReadString(section, QStringLiteral("Date.Text"), d.CurrentDate.Text);
    Totals.Enabled = ini->ReadBool(section, QStringLiteral("Totals.Enabled"), d.Totals.Enabled);
    Totals.Text = ini->ReadString(section, QStringLiteral("Totals.Text"), d.Totals.Text);
    Totals.Format = ini->ReadString(section, QStringLiteral("Totals.Format"), d.Totals.Format);
    DrawingType = ini->ReadInteger(section, QStringLiteral("DrawingType"), d.DrawingType);
    Caption = ini->ReadString(section, QStringLiteral("Caption"), d.Caption);
    CaptionBMargin = ini->ReadInteger(section, QStringLiteral("CaptionBMargin"), d.CaptionBMargin);
    BetweenLine = ini->ReadInteger(section, QStringLiteral("BetweenLine"), d.BetweenLine);
    PaperSize = ini->ReadInteger(section, QStringLiteral("PaperSize"), d.PaperSize);
    PrinterName = ini->ReadString(section, QStringLiteral("PrinterName"), d.PrinterName);
    // Through the setter, because HeaderAutoHeight has no key of its own and has to follow.
    SetDetailAutoHeight(ini->ReadBool(section, QStringLiteral("DetailAutoHeight"), d.DetailAutoHeight));
    ByPageWidth = ini->ReadBool(section, QStringLiteral("ByPageWidth"), d.ByPageWidth);
    RepeatFirstColumn = ini->ReadBool(section, QStringLiteral("RepeatFirstColumn"), d.RepeatFirstColumn);
    CutColumn = ini->ReadBool(section, QStringLiteral("CutColumn"), d.CutColumn);
    PrintSqlCaption = ini->ReadBool(section, QStringLiteral("PrintSqlCaption"), d.PrintSqlCaption);
}

void TGridPrintParms::SaveToSection(const QString& section) const
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    const TGridPrintParms d;
    // An absent key loads as portrait, so the key is deleted for it; otherwise a Landscape saved
    // earlier would come back.
    if (Orientation == 1)
        ini->WriteString(section, QStringLiteral("Orientation"), QStringLiteral("Landscape"));
    else
        ini->DeleteKey(section, QStringLiteral("Orientation"));
    // From here on a value equal to the default leaves no key: LMargin 1500 is written, 1000 is
    // not, and loading the section then gives 1000 again.
    WriteBool(ini, section, "IsShowPreview", IsShowPreview, d.IsShowPreview);
    WriteBool(ini, section, "IsLargeCaption", IsLargeCaption, d.IsLargeCaption);
    WriteInt(ini, section, "LMargin", LMargin, d.LMargin);
    WriteInt(ini, section, "TMargin", TMargin, d.TMargin);
    WriteInt(ini, section, "RMargin", RMargin, d.RMargin);
    WriteInt(ini, section, "BMargin", BMargin, d.BMargin);
    WriteBool(ini, section, "Pagination.Enabled", Pagination.Enabled, d.Pagination.Enabled);
    WriteInt(ini, section, "Pagination.Position", Pagination.Position, d.Pagination.Position);
    WriteInt(ini, section, "Pagination.Alignment", Pagination.Alignment, d.Pagination.Alignment);
    WriteBool(ini, section, "Date.Enabled", CurrentDate.Enabled, d.CurrentDate.Enabled);
    WriteInt(ini, section, "Date.Position", CurrentDate.Position, d.CurrentDate.Position);
    WriteInt(ini, section, "Date.Alignment", CurrentDate.Alignment, d.CurrentDate.Alignment);
    WriteString(ini, section, "Date.Text", CurrentDate.Text, d.CurrentDate.Text);
    WriteBool(ini, section, "Totals.Enabled", Totals.Enabled, d.Totals.Enabled);
    WriteString(ini, section, "Totals.Text", Totals.Text, d.Totals.Text);
    WriteString(ini, section, "Totals.Format", Totals.Format, d.Totals.Format);
    WriteInt(ini, section, "DrawingType", DrawingType, d.DrawingType);
    WriteString(ini, section, "Caption", Caption, d.Caption);
    WriteInt(ini, section, "CaptionBMargin", CaptionBMargin, d.CaptionBMargin);
    WriteInt(ini, section, "BetweenLine", BetweenLine, d.BetweenLine);
    WriteInt(ini, section, "PaperSize", PaperSize, d.PaperSize);
    WriteString(ini, section, "PrinterName", PrinterName, d.PrinterName);
    WriteBool(ini, section, "DetailAutoHeight", DetailAutoHeight, d.DetailAutoHeight);
    WriteBool(ini, section, "ByPageWidth", ByPageWidth, d.ByPageWidth);
    WriteBool(ini, section, "RepeatFirstColumn", RepeatFirstColumn, d.RepeatFirstColumn);
    WriteBool(ini, section, "CutColumn", CutColumn, d.CutColumn);
    WriteBool(ini, section, "PrintSqlCaption", PrintSqlCaption, d.PrintSqlCaption);
}

// Hands out the shared set itself without reading it: before InitGridPrintParms it holds the
// struct's own defaults. Edits through the reference are stored only by SaveGridPrintParmsDefault,
// and InitGridPrintParms reads over them.
TGridPrintParms& DefaultGridPrintParms()
{
    return Defaults().parms;
}

bool InitGridPrintParms()
{
    // Cleared first, so that after a failure the next AssignDefaults tries again.
    Defaults().loaded = false;
    if (!ProgramSettings())
        return false;
    Defaults().parms.LoadFromSection(kGridPrintDefaultSection);
    // The present folder is the fallback, so an absent key leaves it as it is.
    if (ReportTemplatesOption())
        ReportTemplatesDir() =
            ProgramSettings()->ReadString(kGridPrintDefaultSection, QStringLiteral("PrnDirTmp"), ReportTemplatesDir());
    Defaults().loaded = true;
    Defaults().from = ProgramSettings();
    return true;
}

void SaveGridPrintParmsDefault()
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    Defaults().parms.SaveToSection(kGridPrintDefaultSection);
    if (ReportTemplatesOption())
        WriteString(ini, kGridPrintDefaultSection, "PrnDirTmp", ReportTemplatesDir(), QString());
}

// Assigns into the existing object, so references from DefaultGridPrintParms stay valid and then
// show the struct's defaults. The templates folder is not reset.
void ResetGridPrintParmsDefault()
{
    Defaults() = DefaultSet();
}

QPageSize::PageSizeId PaperCodePageSize(int code)
{
    for (const auto& paper : kPapers)
        if (paper.code == code)
            return paper.id;
    return QPageSize::Custom;
}

int PageSizePaperCode(QPageSize::PageSizeId id)
{
    for (const auto& paper : kPapers)
        if (paper.id == id)
            return paper.code;
    return -1;
}

QList<QPair<int, QString>> PrinterPapers()
{
    QList<QPair<int, QString>> papers;
    TPlatformPrinter& printer = GetPrinterPreview()->PrinterObject();
    if (printer.Printers().isEmpty())
        return papers;
    for (QPageSize::PageSizeId id : printer.PageSizes()) {
        // A size without a code could not be kept in the settings, so it is not offered.
        const int code = PageSizePaperCode(id);
        if (code >= 0)
            papers.append({code, QPageSize::name(id)});
    }
    return papers;
}

// The -1 may be passed on to SetPrinterPaperSize, which then changes nothing.
int GetPrinterPaperSize()
{
    TPlatformPrinter& printer = GetPrinterPreview()->PrinterObject();
    if (printer.Printers().isEmpty())
        return -1;
    return PageSizePaperCode(printer.PageSize());
}

void SetPrinterPaperSize(int code)
{
    TPlatformPrinter& printer = GetPrinterPreview()->PrinterObject();
    if (code == -1 || printer.Printers().isEmpty())
        return;
    // A code outside the table, such as 2, gives Custom and leaves the printer's paper alone; 9
    // sets A4.
    const QPageSize::PageSizeId id = PaperCodePageSize(code);
    if (id != QPageSize::Custom)
        printer.SetPageSize(id);
}
