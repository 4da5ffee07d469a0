/*
 * Stores a font as settings entries and converts it to and from Qt fonts, display text and the
 * font dialog. IniWriteFont and IniReadFont are the two directions of the storage and share the
 * name tables below with the text functions. Size and height recompute each other at the
 * PixelsPerInch of that moment, so the order of assignments matters while a font is read.
 * ChooseFont passes through ToQFont, then the dialog or its replacement, then Assign.
 */
#include "libmain/settings/gui/fontsettings.h"

#include <QFontDialog>

#include <cmath>

namespace {

// While this is empty, ChooseFont opens the Qt dialog.
TFontChooser g_fontChooser;

// The name goes into the settings and is searched for in upper case when read back; the words
// serve FontToText only. The table's order is the order of styles in every text built from it.
struct StyleName {
    TFontStyle style;
    const char* name;
    const char* words;
};
const StyleName kStyles[] = {
    {fsBold, "fsBold", "полужирный"},
    {fsItalic, "fsItalic", "наклонный"},
    {fsUnderline, "fsUnderline", "с подчеркиванием"},
    {fsStrikeOut, "fsStrikeOut", "с зачеркиванием"},
};

struct PitchName {
    TFontPitch pitch;
    const char* name;
};
const PitchName kPitches[] = {
    {TFontPitch::fpDefault, "fpDefault"},
    {TFontPitch::fpVariable, "fpVariable"},
    {TFontPitch::fpFixed, "fpFixed"},
};

// a * b / c rounded half away from zero, as the old pixel arithmetic did.
int MulDivRounded(int a, int b, int c)
{
    // A zero divisor can come from SetHeight when PixelsPerInch is 0; the size then becomes 1.
    if (c == 0)
        return -1;
    // The product is formed as a double, so large factors do not overflow an int.
    return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

QString Key(const QString& prefix, const char* suffix)
{
    return prefix + QLatin1String(suffix);
}

// IniDeleteFont removes exactly these keys. A key added to IniWriteFont must be added here too, or
// deleting a font leaves it behind.
const char* const kSuffixes[] = {".Name",          ".Color", ".Height",  ".Pitch",
                                 ".PixelsPerInch", ".Size",  ".CharSet", ".Style"};

} // namespace

void TLwFont::SetSize(int points)
{
    size_ = points;
    // 10 points at 96 pixels per inch are 13.33 pixels, stored as -13; 8 points give the default
    // -11.
    height_ = -MulDivRounded(points, PixelsPerInch, 72);
}

void TLwFont::SetHeight(int pixels)
{
    height_ = pixels;
    // The sign is turned back: -13 at 96 gives 9.75, so 10 points. A positive height yields a
    // negative size, which ToQFont does not apply.
    size_ = -MulDivRounded(pixels, 72, PixelsPerInch);
}

QFont TLwFont::ToQFont() const
{
    QFont font(Name);
    if (size_ > 0)
        font.setPointSize(size_);
    font.setBold(Style & fsBold);
    font.setItalic(Style & fsItalic);
    font.setUnderline(Style & fsUnderline);
    font.setStrikeOut(Style & fsStrikeOut);
    font.setFixedPitch(Pitch == TFontPitch::fpFixed);
    return font;
}

void TLwFont::Assign(const QFont& font)
{
    Name = font.family();
    // Qt reports -1 points for a font sized in pixels; the old size and height then stay.
    if (font.pointSize() > 0)
        SetSize(font.pointSize());
    Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0)
            | (font.strikeOut() ? fsStrikeOut : 0);
    // fpVariable survives a font that is not fixed, since Qt's flag cannot tell it from fpDefault;
    // only a former fpFixed is dropped.
    if (font.fixedPitch())
        Pitch = TFontPitch::fpFixed;
    else if (Pitch == TFontPitch::fpFixed)
        Pitch = TFontPitch::fpDefault;
}

void IniWriteFont(IniFile& ini, const TLwFont& font, const QString& section, const QString& prefix)
{
    ini.WriteString(section, Key(prefix, ".Name"), font.Name);
    ini.WriteInteger(section, Key(prefix, ".Color"), font.Color);
    ini.WriteInteger(section, Key(prefix, ".Height"), font.Height());
    ini.WriteInteger(section, Key(prefix, ".CharSet"), font.CharSet);
    QString pitch;
    for (const PitchName& p : kPitches) {
        if (p.pitch == font.Pitch)
            pitch = QLatin1String(p.name);
    }
    ini.WriteString(section, Key(prefix, ".Pitch"), pitch);
    ini.WriteInteger(section, Key(prefix, ".PixelsPerInch"), font.PixelsPerInch);
    ini.WriteInteger(section, Key(prefix, ".Size"), font.Size());
    QStringList styles;
    for (const StyleName& s : kStyles) {
        if (font.Style & s.style)
            styles << QLatin1String(s.name);
    }
    // Bold and italic give "[fsBold,fsItalic]"; no style gives "[]", which is not empty and so
    // clears the styles on reading.
    ini.WriteString(section, Key(prefix, ".Style"), u'[' + styles.join(u',') + u']');
}

bool IniReadFont(const IniFile& ini, TLwFont& font, const QString& section, const QString& prefix)
{
    const QString p = prefix.trimmed();
    if (p.isEmpty())
        return true;
    const QString name = ini.ReadString(section, Key(p, ".Name"), QString());
    if (name.isEmpty())
        return true;
    // Work goes on in a copy, so font changes in one assignment after all keys are read.
    TLwFont copy = font;
    copy.Name = name;
    copy.Color = ini.ReadInteger(section, Key(p, ".Color"), copy.Color);
    copy.SetHeight(ini.ReadInteger(section, Key(p, ".Height"), copy.Height()));
    const QString pitch = ini.ReadString(section, Key(p, ".Pitch"), QString());
    // An absent or unknown pitch name matches no entry and leaves the pitch as it was.
    for (const PitchName& entry : kPitches) {
        if (QString::compare(pitch, QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            copy.Pitch = entry.pitch;
    }
    copy.PixelsPerInch = ini.ReadInteger(section, Key(p, ".PixelsPerInch"), copy.PixelsPerInch);
    // SetSize runs even without a stored size, and it must follow PixelsPerInch: it rebuilds the
    // height from the points at the final resolution. The height read above therefore matters only
    // through the size it gave.
    copy.SetSize(ini.ReadInteger(section, Key(p, ".Size"), copy.Size()));
    copy.CharSet = ini.ReadInteger(section, Key(p, ".CharSet"), copy.CharSet);
    const QString style = ini.ReadString(section, Key(p, ".Style"), QString());
    if (!style.isEmpty())
        copy.Style = StrToFontStyle(style.toUpper());
    font = copy;
    return true;
}

void IniDeleteFont(IniFile& ini, const QString& section, const QString& prefix)
{
    for (const char* suffix : kSuffixes)
        ini.DeleteKey(section, Key(prefix, suffix));
}

QString FontToText(const TLwFont* font)
{
    if (!font)
        return QString();
    QString text = font->Name + u',' + QString::number(font->Size());
    if (font->Style == 0)
        return text + QStringLiteral(",обычный");
    for (const StyleName& s : kStyles) {
        if (font->Style & s.style)
            text += u',' + QString::fromUtf8(s.words);
    }
    return text;
}

bool SameFont(const TLwFont& a, const TLwFont& b)
{
    return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) == 0 && a.Color == b.Color && a.Height() == b.Height()
           && a.CharSet == b.CharSet && a.Pitch == b.Pitch && a.PixelsPerInch == b.PixelsPerInch && a.Size() == b.Size()
           && a.Style == b.Style;
}

QString FontStyleToStr(TFontStyles style)
{
    QStringList names;
    for (const StyleName& s : kStyles) {
        if (style & s.style)
            names << QString::fromLatin1(s.name).toUpper();
    }
    return names.join(u',');
}

TFontStyles StrToFontStyle(const QString& text)
{
    TFontStyles style = 0;
    for (const StyleName& s : kStyles) {
        // Brackets and commas need no parsing, as a name counts wherever it occurs:
        // "[FSBOLD,FSITALIC]" gives 1 | 2 = 3. Lower-case text matches nothing.
        if (text.contains(QString::fromLatin1(s.name).toUpper()))
            style |= s.style;
    }
    return style;
}

TFontChooser SetFontChooser(TFontChooser chooser)
{
    TFontChooser previous = std::move(g_fontChooser);
    g_fontChooser = std::move(chooser);
    return previous;
}

bool ChooseFont(TLwFont& font)
{
    const QFont start = font.ToQFont();
    QFont chosen;
    bool ok = false;
    if (g_fontChooser)
        ok = g_fontChooser(start, chosen);
    else
        chosen = QFontDialog::getFont(&ok, start);
    // On cancel font is left untouched, whatever chosen holds.
    if (ok)
        font.Assign(chosen);
    return ok;
}
