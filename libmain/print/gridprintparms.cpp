/*
 * Carries the grid print parameters between the struct and a named section of the program
 * settings. Reading lays stored values over those already held, so sources can be stacked: start
 * from ForTables(), then call LoadDefaults(), then LoadFromSettings() with a window's section, the
 * later one winning. The user's defaults are an ordinary section under a fixed name, handled by
 * the same two methods.
 */
#include "libmain/print/gridprintparms.h"

#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"

namespace {
// Shared by LoadDefaults and SaveAsDefaults, so both meet in one section; a window saving under
// this name would overwrite the user's defaults.
const QString kDefaultSection = QStringLiteral("prngridDefault");
}

TGridPrintParms TGridPrintParms::ForTables()
{
    // Starts from the struct's own initial values, so what is not set below, such as the 10 mm
    // margins, keeps them.
    TGridPrintParms parms;
    parms.CutColumns = true;
    parms.DrawType = 3;
    parms.Totals = false;
    parms.Landscape = true;
    return parms;
}

void TGridPrintParms::LoadDefaults()
{
    LoadFromSettings(kDefaultSection);
}

void TGridPrintParms::SaveAsDefaults() const
{
    SaveToSettings(kDefaultSection);
}

void TGridPrintParms::LoadFromSettings(const QString& section)
{
    const TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    // Each field is passed as its own fallback, so a missing key leaves it as it was: after
    // ForTables(), a section without DrawType still gives 3, not the struct's 1.
    Caption = ini->ReadString(section, QStringLiteral("Caption"), Caption);
    FilterInTitle = ini->ReadBool(section, QStringLiteral("FilterInTitle"), FilterInTitle);
    // Some keys differ from the field names, here and for CaptionBMargin. They must match those in
    // SaveToSettings, or a saved value would not be found again.
    LargeCaption = ini->ReadBool(section, QStringLiteral("IsLargeCaption"), LargeCaption);
    CaptionBottomMargin = ini->ReadInteger(section, QStringLiteral("CaptionBMargin"), CaptionBottomMargin);
    CutColumns = ini->ReadBool(section, QStringLiteral("CutColumns"), CutColumns);
    DrawType = ini->ReadInteger(section, QStringLiteral("DrawType"), DrawType);
    Totals = ini->ReadBool(section, QStringLiteral("Totals"), Totals);
    Landscape = ini->ReadBool(section, QStringLiteral("Landscape"), Landscape);
    LeftMargin = ini->ReadInteger(section, QStringLiteral("LeftMargin"), LeftMargin);
    TopMargin = ini->ReadInteger(section, QStringLiteral("TopMargin"), TopMargin);
    RightMargin = ini->ReadInteger(section, QStringLiteral("RightMargin"), RightMargin);
    BottomMargin = ini->ReadInteger(section, QStringLiteral("BottomMargin"), BottomMargin);
}

void TGridPrintParms::SaveToSettings(const QString& section) const
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    // Every value is written: a window's own defaults differ from these, so
    // a value dropped as "default" would come back as the window's.
    ini->WriteString(section, QStringLiteral("Caption"), Caption);
    ini->WriteBool(section, QStringLiteral("FilterInTitle"), FilterInTitle);
    ini->WriteBool(section, QStringLiteral("IsLargeCaption"), LargeCaption);
    ini->WriteInteger(section, QStringLiteral("CaptionBMargin"), CaptionBottomMargin);
    ini->WriteBool(section, QStringLiteral("CutColumns"), CutColumns);
    ini->WriteInteger(section, QStringLiteral("DrawType"), DrawType);
    ini->WriteBool(section, QStringLiteral("Totals"), Totals);
    ini->WriteBool(section, QStringLiteral("Landscape"), Landscape);
    ini->WriteInteger(section, QStringLiteral("LeftMargin"), LeftMargin);
    ini->WriteInteger(section, QStringLiteral("TopMargin"), TopMargin);
    ini->WriteInteger(section, QStringLiteral("RightMargin"), RightMargin);
    ini->WriteInteger(section, QStringLiteral("BottomMargin"), BottomMargin);
}
