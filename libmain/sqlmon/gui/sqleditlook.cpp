/*
 * Moves the look of an SQL editor between the editor, the settings and other editors. Loading
 * falls back to the defaults named here, and saving compares with the same defaults, so both
 * directions must use the same constants. The overloads without a settings argument pass the
 * program's settings on to the full ones.
 */
#include "libmain/sqlmon/gui/sqleditlook.h"

#include "libmain/comp/sqlhighlighter.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/sqlmon/gui/sqledit.h"

namespace {

const QString kEditorFontSection = QStringLiteral("Font");
const QString kFontPrefix = QStringLiteral("SQLEdit");
constexpr int kDefaultGutter = 30;
constexpr int kDefaultEdge = 80;

QString Section()
{
    return QString::fromLatin1(kSqlEditSection);
}

} // namespace

void LoadSqlEditorLook(const IniFile& ini, TSqlEdit& editor)
{
    if (TSqlHighlighter* h = editor.Highlighter())
        h->LoadSettings(ini, Section());
    editor.SetGutterWidth(ini.ReadInteger(Section(), QStringLiteral("Gutter"), kDefaultGutter));
    editor.SetGutterColor(ini.ReadInteger(Section(), QStringLiteral("GutterColor"), clBtnFace));
    editor.SetRightEdge(ini.ReadInteger(Section(), QStringLiteral("Edge"), kDefaultEdge));
    // Starts from the editor's present font, so whatever the settings do not supply is kept.
    TLwFont font = editor.EditorFont();
    IniReadFont(ini, font, kEditorFontSection, kFontPrefix);
    editor.SetEditorFont(font);
}

void SaveSqlEditorLook(TLwIniFile& ini, const TSqlEdit& editor)
{
    // Erasing first removes keys left from an earlier save, so a value that is back at its default
    // leaves no old key behind.
    ini.EraseSection(Section());
    if (TSqlHighlighter* h = editor.Highlighter()) {
        ini.WriteStringDef(Section(), QStringLiteral("TableNamesList"), QString(), h->TableNames().join(u';'));
        for (const TSqlHighlighterAttribute* a : h->Attributes())
            SaveHighlighterAttributeDef(ini, Section(), *a);
    }
    // The font lives in a section of its own, which the erase above does not touch, so a default
    // font has to be deleted explicitly.
    const TLwFont font = editor.EditorFont();
    if (SameFont(font, DefaultSqlEditorFont()))
        IniDeleteFont(ini, kEditorFontSection, kFontPrefix);
    else
        IniWriteFont(ini, font, kEditorFontSection, kFontPrefix);
    // A gutter of 40 is stored, while 30 leaves no key and is read back as 30 through the default.
    ini.WriteIntegerDef(Section(), QStringLiteral("Gutter"), kDefaultGutter, editor.GutterWidth());
    ini.WriteIntegerDef(Section(), QStringLiteral("Edge"), kDefaultEdge, editor.RightEdge());
    ini.WriteIntegerDef(Section(), QStringLiteral("GutterColor"), clBtnFace, editor.GutterColor());
}

void LoadSqlEditorLook(TSqlEdit& editor)
{
    if (const IniFile* ini = ProgramSettings())
        LoadSqlEditorLook(*ini, editor);
}

void SaveSqlEditorLook(const TSqlEdit& editor)
{
    if (TLwIniFile* ini = ProgramSettings())
        SaveSqlEditorLook(*ini, editor);
}

void CopySqlEditorLook(const TSqlEdit& from, TSqlEdit& to)
{
    TSqlHighlighter* source = from.Highlighter();
    TSqlHighlighter* target = to.Highlighter();
    // Attributes are paired by position, up to the end of the shorter list, and assigned into the
    // target's own objects. If either editor is plain, this part is skipped and the rest is still
    // copied.
    if (source && target) {
        const auto a = source->Attributes();
        const auto b = target->Attributes();
        for (int i = 0; i < a.size() && i < b.size(); ++i)
            *b[i] = *a[i];
        target->SetTableNames(source->TableNames());
    }
    to.SetEditorFont(from.EditorFont());
    to.SetGutterWidth(from.GutterWidth());
    to.SetGutterColor(from.GutterColor());
    to.SetRightEdge(from.RightEdge());
}
