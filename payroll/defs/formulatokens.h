#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The kinds of tokens the formula editor colours.
enum class TWgbkTokenKind {
    Space,
    Comment,
    Keyword,
    Identifier,
    Symbol,
    String,
    Number,
    CodeRef,
    Variable,
    Procedure,
    External,
    Other,
};

struct TWgbkToken {
    TWgbkTokenKind Kind = TWgbkTokenKind::Space;
    int Start = 0;
    int Length = 0;
};

// Digits, Latin letters, "_", the Cyrillic letters and Ё, ё.
bool IsFormulaIdentChar(QChar c);
bool IsFormulaLetter(QChar c);

// The words the editor knows, each with its kind; a word is looked up in any
// letter case. The language's keywords come first, then procedures,
// variables and external words: a word already present keeps its first kind,
// so a built-in function that is also a global variable is a procedure.
class TWgbkKeywords {
public:
    TWgbkKeywords();

    const QStringList& ProcWords() const { return proc_; }
    const QStringList& VarWords() const { return var_; }
    const QStringList& ExtWords() const { return ext_; }
    void SetProcWords(const QStringList& words);
    void SetVarWords(const QStringList& words);
    void SetExtWords(const QStringList& words);

    // Identifier when the word is none of them.
    TWgbkTokenKind KindOf(QStringView word) const;

    // The tokens of one line; blanks form Space tokens.
    QList<TWgbkToken> Tokenize(const QString& line) const;

private:
    void Rebuild();

    QStringList proc_;
    QStringList var_;
    QStringList ext_;
    QHash<QString, TWgbkTokenKind> table_;
};
