#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

class QRegularExpression;
class QRegularExpressionMatch;

// Small text helpers that every layer uses to build and take texts apart.
// Positions are 1-based (1 is the first character); 0 means "not found".
// Case rules are Unicode's, applied letter by letter, so Cyrillic folds as
// Latin does. Nothing here raises.

// Token lists: items separated by a one-character separator. A separator
// longer than one character never matches, so the rest of the text is one
// token; an empty separator makes the whole text one token.
//
// Reads the token that starts at pos and moves pos past the separator that
// ends it. With quoteAware a stretch opened by ' or " (closed by the same
// quote) may hold separators; the quotes stay in the token.
void NextToken(const QString& text, const QString& sep, int& pos, QString& token, bool quoteAware = false);
// Tokens read from position 1 until the end: 0 for an empty text, a trailing
// separator adds no empty token, a leading one gives an empty first token.
int TokenCount(const QString& text, const QString& sep);
// Token number index (0-based); empty when there are fewer tokens.
QString GetToken(const QString& text, const QString& sep, int index);
// 0-based index of the first token equal to item ignoring case (tokens are
// not trimmed); -1 when none.
int TokenIndex(const QString& text, const QString& sep, const QString& item);
bool TokenInList(const QString& text, const QString& sep, const QString& item);
// Appends every token to strings (not cleared first).
void SplitToStrings(const QString& text, QStringList& strings, const QString& sep, bool quoteAware = false);
// Clears strings when asked, then appends items in order.
void AddStringArray(QStringList& strings, const QStringList& items, bool clear);

// Building and splitting.
//
// item empty: s unchanged; s empty: s = item; else s = s + sep + item.
void AppendSep(QString& s, const QString& sep, const QString& item);
QString DupeStr(const QString& text, int n); // empty for n <= 0
// Position of subStr in s at or after offset (1 = plain search); 0 when none.
// An empty subStr is never found; an offset below 1 counts as 1.
int PosEx(const QString& subStr, const QString& s, int offset = 1);
int LastDelimiterPos(const QString& delimiters, const QString& s);
// At the last ch of s: left = text before, right = text after; without ch:
// left empty, right = s.
void SplitAtLast(const QString& s, QChar ch, QString& left, QString& right);
// first empty: second; first ending with ch: first + second; else first + ch + second.
QString JoinWithChar(QChar ch, const QString& first, const QString& second);
QString Slashed(const QString& text); // "/ text /", empty for an empty text
// The text on one line: CR LF or a lone CR becomes one blank, a lone LF is
// dropped.
QString JoinLines(const QString& text);
// "(A) B" → A and B, trimmed; without a leading "(" the whole trimmed text is A.
void SplitParenPrefix(const QString& text, QString& a, QString& b);
// The inverse: "(" + A + ")" + B, A alone when B is empty, empty when both are.
QString JoinParenPrefix(const QString& a, const QString& b);
// Text in the OEM code page 866 and back, one byte per character; a character
// the page lacks becomes a substitution byte.
QByteArray CharToOemStr(const QString& text);
QString OemToCharStr(const QByteArray& text);

// Upper case letter by letter: the length never changes (unlike
// QString::toUpper, which turns ß into SS), so positions stay valid.
QString UpperChars(const QString& text);
// Trims characters up to the blank (controls included), as the system's
// Trim does; a non-breaking space is kept.
QString TrimBlanks(const QString& text);
// The text cut to at most width characters as the database counts them (a
// character outside the Basic Multilingual Plane is one, never split);
// width 0 or less: no limit. Text is cut this way before it is written to a
// column narrower than it.
QString CutToWidth(const QString& text, int width);

// Templates and matches.
//
// Same length and every character fits: 'L' a Latin letter, 'N' a digit,
// 'R' a Russian letter, 'S' a Latin or Russian letter, anything else itself.
bool MatchPattern(const QString& text, const QString& templ);
bool IsLatinLetter(QChar ch);
bool IsCyrillicLetter(QChar ch); // the 33 Russian letters, either case

// Other.
//
// The Russian name of a list-window operation kind; empty for unknown kinds.
QString AccessKindName(int kind);
inline QString IfThenStr(bool condition, const QString& a, const QString& b)
{
    return condition ? a : b;
}
inline int IfThenInt(bool condition, int a, int b)
{
    return condition ? a : b;
}
inline double IfThenFloat(bool condition, double a, double b)
{
    return condition ? a : b;
}

// The code of the calculation place the workstation works for (process-wide).
QString GetCurPlace();
void SetCurPlace(const QString& code);
// Whether grids may export to a workbook (process-wide; true until set).
bool GetGridCanExport();
void SetGridCanExport(bool value);

// The text with every match of re replaced by what replace gives for it,
// taken as it is (no back-references).
QString ReplaceEachMatch(const QString& text, const QRegularExpression& re,
                         const std::function<QString(const QRegularExpressionMatch& match)>& replace);
