#pragma once

class IniFile;
class TLwIniFile;
class TSqlEdit;

// The look of the SQL editors, one for all of them in a program: the
// highlighter's colours and styles and table names (section SQLHLSets, keys
// of the highlighter's settings), the gutter ("Gutter", pixels, 30), its
// colour ("GutterColor", the button face), the right edge ("Edge", column,
// 80), and the font (section "Font", prefix "SQLEdit").
inline constexpr const char* kSqlEditSection = "SQLHLSets";

// Reads the look into the editor. An attribute that cannot be read keeps
// what it had; a font without a stored name stays.
void LoadSqlEditorLook(const IniFile& ini, TSqlEdit& editor);
// Replaces the stored look by the editor's: what equals its default is not
// written.
void SaveSqlEditorLook(TLwIniFile& ini, const TSqlEdit& editor);
// The same on the program's settings; nothing while there are none.
void LoadSqlEditorLook(TSqlEdit& editor);
void SaveSqlEditorLook(const TSqlEdit& editor);

// Attributes, table names, font, gutter and edge of one editor onto another.
void CopySqlEditorLook(const TSqlEdit& from, TSqlEdit& to);
