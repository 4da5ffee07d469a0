#pragma once

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

class IniFile;
class TLwIniFile;
class QTextBlock;

// How one kind of token is painted. An invalid colour means "no colour": the
// editor's own colour shows. Style holds TFontStyle bits (fontsettings.h).
struct TSqlHighlighterAttribute {
    QString Name;
    QColor Foreground;
    QColor Background;
    int Style = 0;

    QTextCharFormat Format() const;
};

// The kinds of tokens of PostgreSQL's SQL, in the order of the highlighter's
// attributes.
enum class TSqlTokenKind {
    Comment,
    DataType,
    DelimitedIdentifier,
    Function,
    Identifier,
    Number,
    ReservedWord,
    String,
    Symbol,
    TableName,
    Variable,
    Space,
};

struct TSqlToken {
    TSqlTokenKind Kind = TSqlTokenKind::Space;
    int Start = 0;
    int Length = 0;
};

// The SQL highlighter of the framework's SQL editors. Keywords, data types,
// functions and table names match without regard to case. Block comments
// (which nest, as in PostgreSQL), string literals, quoted identifiers and
// dollar-quoted bodies continue across lines through the block state.
class TSqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TSqlHighlighter(QTextDocument* document = nullptr);

    // The attribute of a kind; call rehighlight() after changing it.
    TSqlHighlighterAttribute& Attribute(TSqlTokenKind kind);
    const TSqlHighlighterAttribute& Attribute(TSqlTokenKind kind) const;
    // Every attribute except Space's, in kind order.
    QList<TSqlHighlighterAttribute*> Attributes();

    // Names highlighted as tables; repaints the document.
    void SetTableNames(const QStringList& names);
    QStringList TableNames() const;

    // The tokens of one line, read from the block state the previous line
    // ended in (-1 for none); returns the state at the line's end. Blanks
    // produce no tokens.
    int Tokenize(const QString& text, int state, QList<TSqlToken>& tokens) const;
    // The kind of the token holding the character at position (within the
    // block); Space outside every token.
    TSqlTokenKind TokenKindAt(const QTextBlock& block, int position) const;

    // Section keys: "TableNamesList" (names separated by ";") and the keys of
    // LoadHighlighterAttribute for each attribute. A value that cannot be
    // applied leaves the attribute as it was. Repaints the document.
    void LoadSettings(const IniFile& ini, const QString& section);
    void SaveSettings(IniFile& ini, const QString& section) const;

protected:
    void highlightBlock(const QString& text) override;

private:
    int TagIndex(const QString& tag) const;
    void StoreTableNames(const QStringList& names);

    QList<TSqlHighlighterAttribute> attributes_;
    QSet<QString> tableNames_;
    // Dollar-quote tags seen, so that a block state can name the open one.
    mutable QStringList tags_;
};

// The kind of the token of a line holding the character at position; Space
// outside every token.
TSqlTokenKind TokenKindIn(const QList<TSqlToken>& tokens, int position);

// The attribute of that name as it is before any settings: "Comment" navy and
// italic, "Number" blue, "String" red, "Data Type", "Function" and "Reserved
// Word" bold (and the other bold and italic names of the settings scheme,
// the formula editor's Russian ones among them).
TSqlHighlighterAttribute DefaultHighlighterAttribute(const QString& name);

// The keys Name + "_Foreground" and Name + "_Background" (colour numbers
// 0x00BBGGRR; 0x1FFFFFFF for no colour) and Name + "_Style" ("FSBOLD",
// "FSITALIC", "FSUNDERLINE", "FSSTRIKEOUT" joined by ","). A missing key
// gives the default of DefaultHighlighterAttribute.
void LoadHighlighterAttribute(const IniFile& ini, const QString& section, TSqlHighlighterAttribute& attribute);
void SaveHighlighterAttribute(IniFile& ini, const QString& section, const TSqlHighlighterAttribute& attribute);
// The same keys, each removed instead of written when it holds the default.
void SaveHighlighterAttributeDef(TLwIniFile& ini, const QString& section, const TSqlHighlighterAttribute& attribute);
