/*
 * Colours formula text by token kind and keeps the colours, font and hint switch in an ini
 * section. For each text block the word lists cut the line into tokens, each kind is mapped to an
 * index in the attribute list, and that attribute's format is applied to the token's range.
 * Loading and saving go through the same attribute list, and whatever changes the words or
 * attributes here ends with a repaint.
 */
#include "payroll/defs/gui/wgbkhighlighter.h"

#include "libmain/settings/lwinifile.h"
#include "platform/inifile.h"

namespace {

// The position in this array is the index that AttributeIndex returns, and the constructor fills
// attributes_ in the same order. A name added or moved here needs the matching change in that
// switch, or tokens take another kind's colours.
const char16_t* const kAttributeNames[] = {u"Пробелы",
                                           u"Комментарии",
                                           u"Идентификаторы",
                                           u"Ключевые слова",
                                           u"Процедуры",
                                           u"Переменные и параметры задания",
                                           u"Внешние параметры",
                                           u"Коды начислений",
                                           u"Числа",
                                           u"Строки",
                                           u"Символы"};

// The index in the attribute list of each token kind, in the kinds' order.
int AttributeIndex(TWgbkTokenKind kind)
{
    switch (kind) {
    case TWgbkTokenKind::Space:
        return 0;
    case TWgbkTokenKind::Comment:
        return 1;
    case TWgbkTokenKind::Identifier:
        return 2;
    case TWgbkTokenKind::Keyword:
        return 3;
    case TWgbkTokenKind::Procedure:
        return 4;
    case TWgbkTokenKind::Variable:
        return 5;
    case TWgbkTokenKind::External:
        return 6;
    case TWgbkTokenKind::CodeRef:
        return 7;
    case TWgbkTokenKind::Number:
        return 8;
    case TWgbkTokenKind::String:
        return 9;
    case TWgbkTokenKind::Symbol:
        return 10;
    // Other has no attribute: the -1 becomes a null pointer in AttributeOf, and highlightBlock
    // leaves such a token unformatted.
    case TWgbkTokenKind::Other:
        break;
    }
    return -1;
}

const QString kFontName = QStringLiteral("Font.Name");
const QString kFontCharSet = QStringLiteral("Font.CharSet");
const QString kFontSize = QStringLiteral("Font.Size");
const QString kHint = QStringLiteral("Hint");
// The Cyrillic character set of the stored font; kept for the settings'
// sake, the text itself is Unicode.
constexpr int kCyrillicCharSet = 204;

} // namespace

TSynWgbkSyn::TSynWgbkSyn(QTextDocument* document) : QSyntaxHighlighter(document)
{
    for (const char16_t* name : kAttributeNames)
        attributes_ << DefaultHighlighterAttribute(QString::fromUtf16(name));
}

const TSqlHighlighterAttribute* TSynWgbkSyn::AttributeOf(TWgbkTokenKind kind) const
{
    const int index = AttributeIndex(kind);
    // The pointer leads into attributes_ itself, so it must not be kept across a change of that
    // list, such as Assign.
    return index < 0 ? nullptr : &attributes_[index];
}

void TSynWgbkSyn::SetProcWords(const QStringList& words)
{
    keywords_.SetProcWords(words);
    // Qt highlights a block again only when its text changes, so lines already shown need this to
    // take up the new words.
    rehighlight();
}

void TSynWgbkSyn::SetVarWords(const QStringList& words)
{
    keywords_.SetVarWords(words);
    rehighlight();
}

void TSynWgbkSyn::SetExtWords(const QStringList& words)
{
    keywords_.SetExtWords(words);
    rehighlight();
}

void TSynWgbkSyn::Assign(const TSynWgbkSyn& other)
{
    attributes_ = other.attributes_;
    keywords_ = other.keywords_;
    rehighlight();
}

void TSynWgbkSyn::highlightBlock(const QString& text)
{
    for (const TWgbkToken& token : keywords_.Tokenize(text))
        if (const TSqlHighlighterAttribute* attribute = AttributeOf(token.Kind))
            setFormat(token.Start, token.Length, attribute->Format());
}

QFont DefaultWgbkFont()
{
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

void LoadWgbkSettings(const IniFile& ini, TSynWgbkSyn& highlighter, TWgbkEditorSettings& settings)
{
    const QString section = QString::fromLatin1(kWgbkEditSection);
    for (TSqlHighlighterAttribute& attribute : highlighter.Attributes()) {
        try {
            // Loading goes into a copy, so a read that throws halfway leaves the attribute whole
            // as it was, and the loop goes on to the next one.
            TSqlHighlighterAttribute loaded = attribute;
            LoadHighlighterAttribute(ini, section, loaded);
            attribute = loaded;
        } catch (const std::exception&) {
        }
    }
    try {
        QFont font = DefaultWgbkFont();
        font.setFamily(ini.ReadString(section, kFontName, font.family()));
        const int size = ini.ReadInteger(section, kFontSize, font.pointSize());
        // Qt accepts only point sizes above zero; for 0 or less the default size stays.
        if (size > 0)
            font.setPointSize(size);
        // The font is stored only once both its name and size are read. If reading the hint then
        // throws, the new font stays and Hint keeps its earlier value.
        settings.Font = font;
        settings.Hint = ini.ReadBool(section, kHint, true);
    } catch (const std::exception&) {
    }
    highlighter.rehighlight();
}

void SaveWgbkSettings(TLwIniFile& ini, const TSynWgbkSyn& highlighter, const TWgbkEditorSettings& settings)
{
    const QString section = QString::fromLatin1(kWgbkEditSection);
    // Values equal to their default are not written, so without erasing first an old setting would
    // survive a return to the default and be loaded again.
    ini.EraseSection(section);
    for (const TSqlHighlighterAttribute& attribute : highlighter.Attributes())
        SaveHighlighterAttributeDef(ini, section, attribute);
    // These defaults must be the ones LoadWgbkSettings falls back on, since a value left out here
    // is filled in there.
    const QFont def = DefaultWgbkFont();
    ini.WriteStringDef(section, kFontName, def.family(), settings.Font.family());
    ini.WriteIntegerDef(section, kFontCharSet, kCyrillicCharSet, kCyrillicCharSet);
    ini.WriteIntegerDef(section, kFontSize, def.pointSize(), settings.Font.pointSize());
    ini.WriteBoolDef(section, kHint, true, settings.Hint);
}
