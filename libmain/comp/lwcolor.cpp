/*
 * Converts colours between the TColor number, its text form and Qt's QColor. One table of names
 * serves both directions of the text conversion; a colour without a name is written in
 * hexadecimal, which StringToColor reads back to the same number. A number whose top byte is FF
 * stands for a system colour, and ToQColor looks it up in the application palette at each call.
 */
#include "libmain/comp/lwcolor.h"

#include "platform/exception.h"

#include <QApplication>
#include <QPalette>

#include <climits>

namespace {

struct NamedColor {
    TColor color;
    const char* name;
};

// The top byte FF marks a system colour and n is its index: Sys(0x05) is 0xFF000005. ToQColor
// tests for that byte.
constexpr TColor Sys(unsigned n)
{
    return static_cast<TColor>(0xFF000000u | n);
}

// Plain colours hold blue, green and red from the high byte down, so 0x0000FF is red. No value or
// name occurs twice, so the order of the entries does not affect a search.
constexpr NamedColor kNamedColors[] = {
    {0x000000, "clBlack"},          {0x000080, "clMaroon"},
    {0x008000, "clGreen"},          {0x008080, "clOlive"},
    {0x800000, "clNavy"},           {0x800080, "clPurple"},
    {0x808000, "clTeal"},           {0x808080, "clGray"},
    {0xC0C0C0, "clSilver"},         {0x0000FF, "clRed"},
    {0x00FF00, "clLime"},           {0x00FFFF, "clYellow"},
    {0xFF0000, "clBlue"},           {0xFF00FF, "clFuchsia"},
    {0xFFFF00, "clAqua"},           {0xFFFFFF, "clWhite"},
    {0xC0DCC0, "clMoneyGreen"},     {0xF0CAA6, "clSkyBlue"},
    {0xF0FBFF, "clCream"},          {0xA4A0A0, "clMedGray"},
    {Sys(0x00), "clScrollBar"},     {Sys(0x01), "clBackground"},
    {Sys(0x02), "clActiveCaption"}, {Sys(0x03), "clInactiveCaption"},
    {Sys(0x04), "clMenu"},          {Sys(0x05), "clWindow"},
    {Sys(0x06), "clWindowFrame"},   {Sys(0x07), "clMenuText"},
    {Sys(0x08), "clWindowText"},    {Sys(0x09), "clCaptionText"},
    {Sys(0x0A), "clActiveBorder"},  {Sys(0x0B), "clInactiveBorder"},
    {Sys(0x0C), "clAppWorkSpace"},  {Sys(0x0D), "clHighlight"},
    {Sys(0x0E), "clHighlightText"}, {Sys(0x0F), "clBtnFace"},
    {Sys(0x10), "clBtnShadow"},     {Sys(0x11), "clGrayText"},
    {Sys(0x12), "clBtnText"},       {Sys(0x13), "clInactiveCaptionText"},
    {Sys(0x14), "clBtnHighlight"},  {Sys(0x15), "cl3DDkShadow"},
    {Sys(0x16), "cl3DLight"},       {Sys(0x17), "clInfoText"},
    {Sys(0x18), "clInfoBk"},        {0x1FFFFFFF, "clNone"},
    {0x20000000, "clDefault"},
};

} // namespace

QString ColorToString(TColor color)
{
    for (const auto& named : kNamedColors)
        if (named.color == color)
            return QString::fromLatin1(named.name);
    // Padded to eight digits: 0x123456 becomes $00123456.
    return u'$' + QStringLiteral("%1").arg(static_cast<quint32>(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool IsNamedColor(TColor color)
{
    for (const auto& named : kNamedColors)
        if (named.color == color)
            return true;
    return false;
}

TColor StringToColor(const QString& text)
{
    const QString t = text.trimmed();
    for (const auto& named : kNamedColors)
        if (t.compare(QLatin1String(named.name), Qt::CaseInsensitive) == 0)
            return named.color;
    bool ok = false;
    qint64 value = 0;
    if (t.startsWith(u'$'))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    // Signed and unsigned spellings of 32 bits both pass: -16777211 and 4278190085 each end up as
    // 0xFF000005, clWindow. Empty text fails the conversion and throws as well.
    if (!ok || value < INT_MIN || value > static_cast<qint64>(UINT_MAX))
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return static_cast<TColor>(static_cast<quint32>(value));
}

QColor ToQColor(TColor color)
{
    const auto bits = static_cast<quint32>(color);
    if ((bits & 0xFF000000u) == 0xFF000000u) {
        const QPalette palette = QApplication::palette();
        switch (bits & 0xFF) {
        case 0x05:
            return palette.color(QPalette::Base);
        case 0x08:
            return palette.color(QPalette::Text);
        case 0x0D:
            return palette.color(QPalette::Highlight);
        case 0x0E:
            return palette.color(QPalette::HighlightedText);
        case 0x0F:
            return palette.color(QPalette::Button);
        case 0x11:
            return palette.color(QPalette::PlaceholderText);
        case 0x12:
            return palette.color(QPalette::ButtonText);
        case 0x17:
            return palette.color(QPalette::ToolTipText);
        case 0x18:
            return palette.color(QPalette::ToolTipBase);
        // System colours without a case above, such as clMenu, take the window colour.
        default:
            return palette.color(QPalette::Window);
        }
    }
    // Red is the lowest byte: 0xF0CAA6 becomes red A6, green CA, blue F0. The top byte is dropped,
    // so clNone comes out white and clDefault black.
    return QColor(bits & 0xFF, (bits >> 8) & 0xFF, (bits >> 16) & 0xFF);
}
