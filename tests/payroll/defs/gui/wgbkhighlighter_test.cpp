/*
 * Checks the wagebook highlighter's starting look and the way its settings travel through an ini
 * file. The first test reads names, colours and styles from a fresh highlighter. The second
 * changes a few of them, saves, and loads the file into new objects, which start from the defaults
 * and take over just the stored differences.
 */
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/defs/gui/wgbkhighlighter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns a pointer into the highlighter's own attributes, so writing through it changes the
// highlighter. It is null when no attribute has the name.
TSqlHighlighterAttribute* Named(TSynWgbkSyn& h, const QString& name)
{
    for (TSqlHighlighterAttribute& a : h.Attributes())
        if (a.Name == name)
            return &a;
    return nullptr;
}

} // namespace

TEST(WgbkHighlighter, starts_with_the_editors_look_in_the_settings_order)
{
    TSynWgbkSyn h;
    QStringList names;
    for (const TSqlHighlighterAttribute& a : h.Attributes())
        names << a.Name;
    EXPECT_EQ(names, (QStringList{"Пробелы", "Комментарии", "Идентификаторы", "Ключевые слова", "Процедуры",
                                  "Переменные и параметры задания", "Внешние параметры", "Коды начислений", "Числа",
                                  "Строки", "Символы"}));
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::Comment)->Foreground, QColor(0, 0, 0x80));
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::Comment)->Style, fsItalic);
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::Number)->Foreground, QColor(0, 0, 0xFF));
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::String)->Foreground, QColor(0xFF, 0, 0));
    for (TWgbkTokenKind bold : {TWgbkTokenKind::Keyword, TWgbkTokenKind::Procedure, TWgbkTokenKind::External})
        EXPECT_EQ(h.AttributeOf(bold)->Style, fsBold);
    // An invalid colour means that identifiers have no foreground of their own.
    EXPECT_FALSE(h.AttributeOf(TWgbkTokenKind::Identifier)->Foreground.isValid());
}

TEST(WgbkHighlighter, settings_keep_only_what_differs_from_the_defaults_and_read_back)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wagebook.ini"));
    {
        TLwIniFile ini(file);
        // A leftover key in the section, which saving has to remove: it must be missing from the
        // keys read below.
        ini.WriteString(QStringLiteral("WgbkHLSets"), QStringLiteral("Stale"), QStringLiteral("1"));
        TSynWgbkSyn h;
        Named(h, QStringLiteral("Числа"))->Foreground = QColor(0, 0x80, 0);
        Named(h, QStringLiteral("Коды начислений"))->Style = fsBold | fsUnderline;
        TWgbkEditorSettings settings;
        // Starting from the default font leaves the size as the one difference, so Font.Size is
        // written and no key for the family.
        settings.Font = DefaultWgbkFont();
        settings.Font.setPointSize(14);
        settings.Hint = false;
        SaveWgbkSettings(ini, h, settings);
        const QStringList keys = ini.ReadSection(QStringLiteral("WgbkHLSets"));
        EXPECT_EQ(keys, (QStringList{"Коды начислений_Style", "Числа_Foreground", "Font.Size", "Hint"}));
        // Green sits in the middle byte, so this value does not show whether red or blue is stored
        // first.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("WgbkHLSets"), QStringLiteral("Числа_Foreground"), 0), 0x008000);
        EXPECT_EQ(ini.ReadString(QStringLiteral("WgbkHLSets"), QStringLiteral("Коды начислений_Style"), QString()),
                  QStringLiteral("FSBOLD,FSUNDERLINE"));
    }
    // The first ini object and highlighter are gone by now, so the values can come only from the
    // file or the defaults.
    TLwIniFile ini(file);
    TSynWgbkSyn h;
    TWgbkEditorSettings settings;
    LoadWgbkSettings(ini, h, settings);
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::Number)->Foreground, QColor(0, 0x80, 0));
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::CodeRef)->Style, fsBold | fsUnderline);
    EXPECT_EQ(h.AttributeOf(TWgbkTokenKind::Comment)->Style, fsItalic) << "a missing key keeps the default";
    EXPECT_EQ(settings.Font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(settings.Font.pointSize(), 14);
    EXPECT_FALSE(settings.Hint);
}
