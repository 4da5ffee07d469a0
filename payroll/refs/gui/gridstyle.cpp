/*
 * Keeps the highlights of a list's row kinds and applies them while the grid draws its cells.
 * Attach hooks ApplyRowStyle into the grid; it loads the settings on first use, asks the derived
 * class for the row's kind and changes the cell's font and text colour. Configure also loads
 * before it opens the dialog, and the destructor saves a style that was loaded. Dialog and grid
 * work on the same items, so an accepted change shows the next time a cell is styled.
 */
#include "payroll/refs/gui/gridstyle.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/refs/gui/gridstyleform.h"

#include <QApplication>
#include <QFileInfo>
#include <QPalette>

namespace {

const QString kColorSuffix = QStringLiteral("_Color");
const QString kStyleSuffix = QStringLiteral("_Style");

} // namespace

int FontStyleBits(const QFont& font)
{
    return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0)
           | (font.strikeOut() ? fsStrikeOut : 0);
}

// All four attributes are set, so a clear bit also removes what the font had: bits 5 on an italic
// font give bold and underlined, no longer italic.
void ApplyFontStyleBits(QFont& font, int bits)
{
    font.setBold(bits & fsBold);
    font.setItalic(bits & fsItalic);
    font.setUnderline(bits & fsUnderline);
    font.setStrikeOut(bits & fsStrikeOut);
}

TCustomGridStyle::TCustomGridStyle(QString className, std::initializer_list<TDefault> items)
    : className_(std::move(className))
{
    for (const TDefault& d : items) {
        TStyleItem item;
        item.Caption = QString::fromUtf16(d.caption);
        item.DefColor = item.Color = d.color;
        item.DefStyle = item.Style = d.style;
        items_.append(item);
    }
}

TCustomGridStyle::~TCustomGridStyle()
{
    // A style that was never loaded still holds its defaults, and saving those would erase the
    // user's stored choice. Virtual calls made from a destructor resolve to this class, so an
    // overriding Save or GetSectionName is not used here.
    if (loaded_) {
        try {
            Save();
        } catch (...) {
            // A settings file that cannot be written loses the style, not the window.
        }
    }
}

QFont TCustomGridStyle::MapStyle(const TLwDataSet&, int, const QFont& font) const
{
    return font;
}

TColor TCustomGridStyle::MapColor(const TLwDataSet&, int, TColor color) const
{
    return color;
}

void TCustomGridStyle::Load()
{
    if (loaded_)
        return;
    for (TStyleItem& item : items_)
        ReadItem(item);
    loaded_ = true;
}

void TCustomGridStyle::ReadItem(TStyleItem& item) const
{
    const TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    const QString section = GetSectionName();
    // A stored kind outside 0 to 3, such as 7, falls back to the item's default instead of
    // becoming a value that neither UsesColor nor UsesStyle recognises.
    const int kind = ini->ReadInteger(section, item.Caption, int(item.DefKind));
    item.Kind = kind >= 0 && kind <= 3 ? THighlightKind(kind) : item.DefKind;
    item.Color = ini->ReadInteger(section, item.Caption + kColorSuffix, item.DefColor);
    item.Style =
        StrToFontStyle(ini->ReadString(section, item.Caption + kStyleSuffix, FontStyleToStr(item.DefStyle)).toUpper());
}

void TCustomGridStyle::Save()
{
    TLwIniFile* ini = UserSettings();
    if (!ini)
        return;
    const QString section = GetSectionName();
    // Values equal to their defaults are not written below, so without erasing first the old key
    // of an item returned to its default would survive and be read again.
    ini->EraseSection(section);
    for (const TStyleItem& item : items_) {
        ini->WriteIntegerDef(section, item.Caption, int(item.DefKind), int(item.Kind));
        ini->WriteIntegerDef(section, item.Caption + kColorSuffix, item.DefColor, item.Color);
        ini->WriteStringDef(section, item.Caption + kStyleSuffix, FontStyleToStr(item.DefStyle),
                            FontStyleToStr(item.Style));
    }
}

void TCustomGridStyle::ClearSettings()
{
    if (TLwIniFile* ini = UserSettings())
        ini->EraseSection(GetSectionName());
}

bool TCustomGridStyle::Configure()
{
    Load();
    return TDistTypeCfgForm::Run(*this);
}

void TCustomGridStyle::Attach(TLwDBGrid* grid)
{
    // The callback keeps raw pointers to the style and the grid, so the style must live as long as
    // the grid may call it.
    grid->OnCellStyle = [this, grid](int row, int, bool current, bool marked, QFont& font, QColor& textColor) {
        ApplyRowStyle(*grid, row, current, marked, font, textColor);
    };
}

void TCustomGridStyle::ApplyRowStyle(const TLwDBGrid& grid, int row, bool current, bool marked, QFont& font,
                                     QColor& textColor)
{
    Load();
    const TLwDataSet* dataset = grid.DataSet();
    if (!dataset || !dataset->Active())
        return;
    // An index outside the items, negative included, leaves font and colour as the grid passed
    // them.
    const int index = GetRowStyleIndex(*dataset, row);
    if (index < 0 || index >= Count())
        return;
    const TStyleItem& item = items_[index];
    QFont styled = font;
    if (item.UsesStyle())
        ApplyFontStyleBits(styled, item.Style);
    // The cell under the cursor and the marked rows keep the selection's colours.
    if (!current && !marked && item.UsesColor())
        textColor = ToQColor(MapColor(*dataset, index, item.Color));
    // MapStyle runs even for a kind that uses no font style, while MapColor is asked only when the
    // colour will be used.
    font = MapStyle(*dataset, index, styled);
}
