/*
 * Checks that fonts survive storage in an INI file, are described as text and can be picked
 * through a replaceable chooser. A font is spread over several keys sharing a prefix, such as
 * "Grid.Style", and reading changes just the properties whose keys are found. The chooser is a
 * process-wide hook, so its test clears it at the end.
 */
#include "libmain/settings/gui/fontsettings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FontSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in order of
    // declaration.
    IniFile ini_{dir_.filePath(QStringLiteral("w.usr"))};
};

TEST_F(FontSettingsTest, a_written_font_reads_back_the_same)
{
    TLwFont font;
    font.Name = QStringLiteral("Arial");
    font.Color = 255;
    font.CharSet = 204;
    font.Pitch = TFontPitch::fpFixed;
    font.PixelsPerInch = 120;
    font.SetSize(11);
    font.Style = fsBold | fsStrikeOut;
    IniWriteFont(ini_, font, QStringLiteral("Fonts"), QStringLiteral("Grid"));
    EXPECT_EQ(ini_.ReadString(QStringLiteral("Fonts"), QStringLiteral("Grid.Style"), {}),
              QStringLiteral("[fsBold,fsStrikeOut]"));
    EXPECT_EQ(ini_.ReadString(QStringLiteral("Fonts"), QStringLiteral("Grid.Pitch"), {}), QStringLiteral("fpFixed"));
    // One font takes eight keys. IniDeleteFont below has to remove them all, or the section would
    // not end up empty.
    EXPECT_EQ(ini_.ReadSection(QStringLiteral("Fonts")).size(), 8);

    TLwFont read;
    // The spaces around the name are trimmed, so this reads the same "Grid." keys.
    EXPECT_TRUE(IniReadFont(ini_, read, QStringLiteral("Fonts"), QStringLiteral(" Grid ")));
    EXPECT_TRUE(SameFont(read, font));
    // Guards against a SameFont that answers true for any pair.
    EXPECT_FALSE(SameFont(read, TLwFont()));

    IniDeleteFont(ini_, QStringLiteral("Fonts"), QStringLiteral("Grid"));
    EXPECT_TRUE(ini_.ReadSection(QStringLiteral("Fonts")).isEmpty());
}

TEST_F(FontSettingsTest, reading_keeps_what_is_missing_and_takes_styles_in_any_case)
{
    ini_.WriteString(QStringLiteral("F"), QStringLiteral("P.Name"), QStringLiteral("Courier"));
    ini_.WriteString(QStringLiteral("F"), QStringLiteral("P.Style"), QStringLiteral("[fsBold]"));
    ini_.WriteString(QStringLiteral("F"), QStringLiteral("P.Pitch"), QStringLiteral("FPVARIABLE"));
    TLwFont font;
    font.Style = fsItalic;
    font.Color = 7;
    IniReadFont(ini_, font, QStringLiteral("F"), QStringLiteral("P"));
    EXPECT_EQ(font.Name, QStringLiteral("Courier"));
    // A stored style replaces the old one instead of adding to it, so the italic set beforehand is
    // gone. Color has no key and keeps its 7.
    EXPECT_EQ(font.Style, fsBold);
    EXPECT_EQ(font.Pitch, TFontPitch::fpVariable);
    EXPECT_EQ(font.Color, 7);
    EXPECT_EQ(font.Size(), 8);

    TLwFont untouched = font;
    // Neither a blank name nor a prefix without keys may alter the font.
    IniReadFont(ini_, font, QStringLiteral("F"), QStringLiteral("  "));
    IniReadFont(ini_, font, QStringLiteral("F"), QStringLiteral("Other"));
    EXPECT_TRUE(SameFont(font, untouched));
}

TEST_F(FontSettingsTest, a_stored_size_wins_over_the_height)
{
    ini_.WriteString(QStringLiteral("F"), QStringLiteral("P.Name"), QStringLiteral("Arial"));
    ini_.WriteString(QStringLiteral("F"), QStringLiteral("P.Height"), QStringLiteral("-20"));
    ini_.WriteString(QStringLiteral("F"), QStringLiteral("P.Size"), QStringLiteral("12"));
    TLwFont font;
    IniReadFont(ini_, font, QStringLiteral("F"), QStringLiteral("P"));
    EXPECT_EQ(font.Size(), 12);
    // The height follows from the stored size, not from the stored -20: 12 points at 96 pixels per
    // inch are 12 * 96 / 72 = 16 pixels, kept as a negative number.
    EXPECT_EQ(font.Height(), -16);
}

TEST(FontText, names_the_face_size_and_styles_in_russian)
{
    TLwFont font;
    font.Name = QStringLiteral("Arial");
    font.SetSize(10);
    font.Style = fsItalic | fsBold;
    EXPECT_EQ(FontToText(&font), QStringLiteral("Arial,10,полужирный,наклонный"));
    font.Style = 0;
    EXPECT_EQ(FontToText(&font), QStringLiteral("Arial,10,обычный"));
    EXPECT_EQ(FontToText(nullptr), QString());
    EXPECT_EQ(FontStyleToStr(fsBold | fsUnderline), QStringLiteral("FSBOLD,FSUNDERLINE"));
    EXPECT_EQ(StrToFontStyle(QStringLiteral("[FSITALIC,FSSTRIKEOUT]")), fsItalic | fsStrikeOut);
    // This function knows only the capital spelling that FontStyleToStr produces, and other names
    // add no style. IniReadFont does accept "[fsBold]", so the two must not be taken as
    // interchangeable.
    EXPECT_EQ(StrToFontStyle(QStringLiteral("[fsBold]")), 0);
}

TEST(ChooseFont, takes_the_choice_only_when_confirmed)
{
    TLwFont font;
    // Stands in for the font dialog. It starts from the current font, so what it leaves alone
    // carries over to the result.
    SetFontChooser([](const QFont& start, QFont& chosen) {
        chosen = start;
        chosen.setPointSize(14);
        chosen.setUnderline(true);
        return true;
    });
    EXPECT_TRUE(ChooseFont(font));
    EXPECT_EQ(font.Size(), 14);
    EXPECT_EQ(font.Style, fsUnderline);
    // A refused choice must leave the font as the previous call set it.
    SetFontChooser([](const QFont&, QFont&) { return false; });
    EXPECT_FALSE(ChooseFont(font));
    EXPECT_EQ(font.Size(), 14);
    SetFontChooser(nullptr);
}

} // namespace
