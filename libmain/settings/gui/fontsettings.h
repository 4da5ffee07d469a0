#pragma once

#include "platform/inifile.h"

#include <QFont>
#include <QString>

#include <functional>

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// Style bits of a font, in the order the settings write them.
enum TFontStyle : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = int;

// A font as the settings keep it. Size is in points; Height is the pixel
// height at PixelsPerInch, negative for the character height (as the
// settings of the system wrote it): setting one recomputes the other.
// Color is a colour number (0x00BBGGRR).
struct TLwFont {
    QString Name = QStringLiteral("Tahoma");
    int Color = 0;
    int CharSet = 1;
    TFontPitch Pitch = TFontPitch::fpDefault;
    int PixelsPerInch = 96;
    TFontStyles Style = 0;

    int Size() const { return size_; }
    int Height() const { return height_; }
    void SetSize(int points);
    void SetHeight(int pixels);

    QFont ToQFont() const;
    // The face, point size, pitch and styles of a Qt font; the rest kept.
    void Assign(const QFont& font);

private:
    int size_ = 8;
    int height_ = -11;
};

// The eight keys Prefix + ".Name", ".Color", ".Height", ".Pitch",
// ".PixelsPerInch", ".Size", ".CharSet", ".Style" of a section.
void IniWriteFont(IniFile& ini, const TLwFont& font, const QString& section, const QString& prefix);
// Reads what is there over font: nothing changes for a blank prefix or a
// missing name; each missing key keeps its value (a stored size wins over
// the height). Always true.
bool IniReadFont(const IniFile& ini, TLwFont& font, const QString& section, const QString& prefix);
void IniDeleteFont(IniFile& ini, const QString& section, const QString& prefix);

// "Arial,10,полужирный,наклонный"; "Name,Size,обычный" without styles; empty
// for no font.
QString FontToText(const TLwFont* font);
bool SameFont(const TLwFont& a, const TLwFont& b);
// "FSBOLD,FSITALIC,…" for the styles present.
QString FontStyleToStr(TFontStyles style);
// The styles whose upper-case name occurs in text (the caller upper-cases).
TFontStyles StrToFontStyle(const QString& text);

// Shows the font dialog starting from font; on confirmation font takes the
// choice. True when confirmed.
bool ChooseFont(TLwFont& font);
// Replaces the dialog (tests answer it without a modal wait): answers the
// chosen Qt font, or false. nullptr restores the dialog; the previous one is
// returned.
using TFontChooser = std::function<bool(const QFont& start, QFont& chosen)>;
TFontChooser SetFontChooser(TFontChooser chooser);
