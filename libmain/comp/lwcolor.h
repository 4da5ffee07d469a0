#pragma once

#include <QColor>
#include <QString>

// A colour as the column strings and stored layouts write it: an RGB value
// 0x00BBGGRR, or a system colour 0xFF0000nn (negative as an int).
using TColor = int;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);

// The name of a named colour ("clRed"), else "$" and eight hexadecimal
// digits ("$00123456").
QString ColorToString(TColor color);
// A colour name (case ignored), or a number: decimal, "$hex" or "0xhex".
// Throws Exception "'<text>' is not a valid integer value" for anything else.
TColor StringToColor(const QString& text);
// Whether the colour has a name among the named colours.
bool IsNamedColor(TColor color);
// The colour to paint with; system colours come from the application palette.
QColor ToQColor(TColor color);
