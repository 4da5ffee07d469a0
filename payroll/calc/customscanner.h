#pragma once

#include <QString>

// Token codes of the formula language. A keyword's code is the code of a
// character, so `#`, `?`, `@`, `{` and `}` written in a formula read exactly
// as ИНАЧЕ, ЕСЛИ, ТО, НАЧАЛО and КОНЕЦ.
namespace ZpToken {
enum : int {
    End = 0,
    Identifier = 1,
    String = 2,
    Integer = 3,
    Real = 4,
    Repeat = 5,  // ПОВТОРИТЬ
    Else = '#',  // ИНАЧЕ
    If = '?',    // ЕСЛИ
    Then = '@',  // ТО
    Begin = '{', // НАЧАЛО
    Finish = '}' // КОНЕЦ
};
}

// Splits a formula text into tokens. Reads forward token by token and can
// also step back one token, go to the first token of a line or to the token
// at an offset. Offsets are character positions in the text; lines count
// every line feed before the token, those inside comments and strings too,
// so that line and offset are what the user sees in the formula editor.
//
// Letters are the Latin ones, `_` and the Cyrillic А..я (Ё and ё are not
// letters); any character that starts no token is returned as a one-character
// token. The scanner raises nothing.
class TCustomScanner {
public:
    // The reading position; a snapshot taken by Save can be restored to step
    // back to any earlier token at no cost.
    struct State {
        int Token = ZpToken::End;
        int TokenStart = 0;
        int Line = 0;
        int Pos = 0;
        int PosLine = 0;
        int TextStart = 0;
        int TextLength = 0;
    };

    TCustomScanner() = default;
    explicit TCustomScanner(const QString& text) { SetText(text); }

    // Sets the text and reads its first token.
    void SetText(const QString& text);
    const QString& Source() const { return source_; }

    // Back to the start of the text: reads the first token.
    void Reset();
    int NextToken();
    // Makes the token before the current one current again; on the first
    // token of the text (white space and comments before it included) nothing
    // changes. Returns the current token.
    int StepBack();
    // The first token that starts at or after the start of line N (0-based;
    // negative counts as 0; past the last line: the end of the text).
    int GotoLine(int line);
    // The last token that starts at or before Offset (the first token when
    // none does); an offset at or past the end of the text reads the end.
    int GotoOffset(int offset);

    State Save() const { return state_; }
    void Restore(const State& state)
    {
        state_ = state;
        hasPrevious_ = false;
    }

    int Token() const { return state_.Token; }
    QString Text() const { return source_.mid(state_.TextStart, state_.TextLength); }
    // The current token's text without a copy.
    QStringView TextView() const { return QStringView(source_).mid(state_.TextStart, state_.TextLength); }
    int TokenStart() const { return state_.TokenStart; }
    // Line feeds before the current token.
    int Line() const { return state_.Line; }
    // 0-based position of the current token within its line.
    int Column() const;

private:
    // Scans one token starting at the reading position.
    void Scan();
    // Scans from the start of the text to the last token that starts before
    // (or, with inclusive, at) Offset; false when there is none.
    bool ScanTo(int offset, bool inclusive);

    QString source_;
    State state_;
    // The state before the last NextToken, so one step back costs nothing.
    State previous_;
    bool hasPrevious_ = false;
};

// The number rules of the scanner, usable on their own.
namespace ZpScan {
// 1-based position of the first character of S that is in Set, 0 when none.
// Only the first 255 characters are examined.
int CharPosInSet(QStringView s, QStringView set);
// Whether S is an integer literal: optional signs, then decimal digits or `$`
// and hexadecimal digits. "+-5" is one; "+", "$" and "5$" are not.
bool IsIntegerText(QStringView s);
// Whether S is a real literal: a sign, digits with at most one point and an
// exponent. A lone point and "1e" pass (they fail when converted).
bool IsFloatText(QStringView s);
} // namespace ZpScan
