#pragma once

#include "libmain/comp/sqlhighlighter.h"
#include "payroll/defs/formulatokens.h"

#include <QFont>
#include <QList>
#include <QSyntaxHighlighter>

class IniFile;
class TLwIniFile;

inline constexpr const char* kWgbkEditSection = "WgbkHLSets";

// The formula language's highlighter: colours the tokens of every line by
// the attribute of their kind. The words it knows (procedures, variables,
// external parameters) are set by the formula card.
class TSynWgbkSyn : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit TSynWgbkSyn(QTextDocument* document = nullptr);

    // In the order the settings list them: "Пробелы", "Комментарии",
    // "Идентификаторы", "Ключевые слова", "Процедуры", "Переменные и
    // параметры задания", "Внешние параметры", "Коды начислений", "Числа",
    // "Строки", "Символы".
    QList<TSqlHighlighterAttribute>& Attributes() { return attributes_; }
    const QList<TSqlHighlighterAttribute>& Attributes() const { return attributes_; }
    // The attribute a kind is drawn with; null for Other.
    const TSqlHighlighterAttribute* AttributeOf(TWgbkTokenKind kind) const;

    const TWgbkKeywords& Keywords() const { return keywords_; }
    void SetProcWords(const QStringList& words);
    void SetVarWords(const QStringList& words);
    void SetExtWords(const QStringList& words);
    // Attributes and word lists of another highlighter; repaints.
    void Assign(const TSynWgbkSyn& other);
    bool IsKeyword(TWgbkTokenKind kind) const { return kind == TWgbkTokenKind::Keyword; }

protected:
    void highlightBlock(const QString& text) override;

private:
    QList<TSqlHighlighterAttribute> attributes_;
    TWgbkKeywords keywords_;
};

// What the formula editor's user sets: the highlighter's attributes, the
// font and the hint on click.
struct TWgbkEditorSettings {
    QFont Font;
    bool Hint = true;
};

// The font the formula editor starts with: Courier New, 10 points.
QFont DefaultWgbkFont();
// Reads the section into the highlighter and settings; a value that cannot be
// read keeps the default.
void LoadWgbkSettings(const IniFile& ini, TSynWgbkSyn& highlighter, TWgbkEditorSettings& settings);
// Replaces the section: every attribute (what equals its default is left
// out), the font and "Hint".
void SaveWgbkSettings(TLwIniFile& ini, const TSynWgbkSyn& highlighter, const TWgbkEditorSettings& settings);
