/*
 * Splits, joins, trims, converts and matches texts, and holds two process-wide settings. Counting,
 * picking, finding and splitting tokens all run through one loop that calls NextToken until the
 * position passes the end of the text, so they agree on what a token is. The settings are reached
 * through getters and setters that share one mutex. The remaining helpers keep no state between
 * calls.
 */
#include "libmain/util/strutils.h"

#include <QRegularExpression>

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

bool IsSeparator(const QString& sep, QChar ch)
{
    return sep.size() == 1 && sep[0] == ch;
}

// Calls f for every token read from position 1 to the end of text; stops
// early when f answers false.
template <typename F>
void ForEachToken(const QString& text, const QString& sep, bool quoteAware, F f)
{
    int pos = 1;
    QString token;
    // Each call moves pos forward by at least one, so the loop ends. After "a;" has given "a", pos
    // is 3 and the size 2, which is why a trailing separator yields no empty token.
    while (pos <= text.size()) {
        NextToken(text, sep, pos, token, quoteAware);
        if (!f(token))
            return;
    }
}

// Capitals are enough here because IsCyrillicLetter upper-cases the character before the lookup.
const QString kCyrillicCapitals = QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");

// The process-wide values; the message listener's thread may read them.
QMutex g_globalsMutex;
QString g_curPlace;
bool g_gridCanExport = true;

} // namespace

void NextToken(const QString& text, const QString& sep, int& pos, QString& token, bool quoteAware)
{
    const int length = static_cast<int>(text.size());
    if (sep.isEmpty()) {
        // The whole text is returned whatever pos was, and pos is put past the end so that a
        // reading loop stops after this one token.
        token = text;
        pos = length + 1;
        return;
    }
    if (pos < 1)
        pos = 1;
    int i = pos;
    QChar quote;
    bool quoted = false;
    bool atSeparator = false;
    // For "a;b" from position 1 the scan stops at i = 2, giving "a" and pos 3. The next call runs
    // out at i = 4, giving "b" and pos 4, which is past the end.
    for (; i <= length; ++i) {
        const QChar ch = text[i - 1];
        if (quoteAware && quoted) {
            // Only the quote that opened the stretch closes it. A doubled quote closes and at once
            // reopens it, so separators after it stay protected; an unclosed quote makes the token
            // run to the end of the text.
            if (ch == quote)
                quoted = false;
            continue;
        }
        if (quoteAware && (ch == u'\'' || ch == u'"')) {
            quoted = true;
            quote = ch;
            continue;
        }
        if (IsSeparator(sep, ch)) {
            atSeparator = true;
            break;
        }
    }
    token = text.mid(pos - 1, i - pos);
    pos = atSeparator ? i + 1 : i;
}

int TokenCount(const QString& text, const QString& sep)
{
    int count = 0;
    ForEachToken(text, sep, false, [&](const QString&) {
        ++count;
        return true;
    });
    return count;
}

QString GetToken(const QString& text, const QString& sep, int index)
{
    QString result;
    int i = 0;
    ForEachToken(text, sep, false, [&](const QString& token) {
        // The counter advances on every token, matching or not. A negative index equals none of
        // them, so the result stays empty.
        if (i++ != index)
            return true;
        result = token;
        return false;
    });
    return result;
}

int TokenIndex(const QString& text, const QString& sep, const QString& item)
{
    int found = -1;
    int i = 0;
    ForEachToken(text, sep, false, [&](const QString& token) {
        if (token.compare(item, Qt::CaseInsensitive) == 0) {
            found = i;
            return false;
        }
        ++i;
        return true;
    });
    return found;
}

bool TokenInList(const QString& text, const QString& sep, const QString& item)
{
    return TokenIndex(text, sep, item) != -1;
}

void SplitToStrings(const QString& text, QStringList& strings, const QString& sep, bool quoteAware)
{
    ForEachToken(text, sep, quoteAware, [&](const QString& token) {
        strings.append(token);
        return true;
    });
}

void AddStringArray(QStringList& strings, const QStringList& items, bool clear)
{
    if (clear)
        strings.clear();
    strings.append(items);
}

void AppendSep(QString& s, const QString& sep, const QString& item)
{
    if (item.isEmpty())
        return;
    if (s.isEmpty())
        s = item;
    else
        s += sep + item;
}

QString DupeStr(const QString& text, int n)
{
    return n > 0 ? text.repeated(n) : QString();
}

int PosEx(const QString& subStr, const QString& s, int offset)
{
    if (subStr.isEmpty())
        return 0;
    if (offset < 1)
        offset = 1;
    if (offset > s.size())
        return 0;
    // indexOf answers -1 for no match, and adding 1 turns that into the 0 that means not found.
    return static_cast<int>(s.indexOf(subStr, offset - 1)) + 1;
}

int LastDelimiterPos(const QString& delimiters, const QString& s)
{
    // Any one character of delimiters counts, not the whole string: "/." in "a/b.c" gives 4, the
    // position of the point.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (delimiters.contains(s[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void SplitAtLast(const QString& s, QChar ch, QString& left, QString& right)
{
    const qsizetype i = s.lastIndexOf(ch);
    if (i < 0) {
        left.clear();
        right = s;
        return;
    }
    left = s.left(i);
    right = s.mid(i + 1);
}

QString JoinWithChar(QChar ch, const QString& first, const QString& second)
{
    if (first.isEmpty())
        return second;
    if (first.endsWith(ch))
        return first + second;
    // An empty second still gets the character before it, so "a" and "" joined with "/" give "a/".
    return first + ch + second;
}

QString Slashed(const QString& text)
{
    return text.isEmpty() ? QString() : QStringLiteral("/ ") + text + QStringLiteral(" /");
}

QString JoinLines(const QString& text)
{
    QString result;
    // The result is never longer than the text, since characters are only kept, replaced one for
    // one or dropped.
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == u'\r') {
            // A CR and the character after it, whatever that is, make one
            // blank: texts written here always follow a CR with an LF, and
            // stored texts were joined so.
            result += u' ';
            ++i;
        } else if (ch != u'\n') {
            result += ch;
        }
    }
    return result;
}

void SplitParenPrefix(const QString& text, QString& a, QString& b)
{
    const QString s = TrimBlanks(text);
    if (!s.startsWith(u'(')) {
        a = s;
        b.clear();
        return;
    }
    // The first closing parenthesis ends the prefix and nesting is not counted: "(a(b)c) d" gives
    // "a(b" and "c) d". With no closing one, everything after the opening one goes to a.
    const qsizetype close = s.indexOf(u')');
    if (close < 0) {
        a = TrimBlanks(s.mid(1));
        b.clear();
        return;
    }
    a = TrimBlanks(s.mid(1, close - 1));
    b = TrimBlanks(s.mid(close + 1));
}

QString JoinParenPrefix(const QString& a, const QString& b)
{
    const QString ta = TrimBlanks(a);
    const QString tb = TrimBlanks(b);
    // An empty a with a filled b still writes the parentheses, "()b", which SplitParenPrefix takes
    // apart into the same two parts.
    if (tb.isEmpty())
        return ta;
    return u'(' + ta + u')' + tb;
}

QByteArray CharToOemStr(const QString& text)
{
    QStringEncoder encoder("IBM866");
    return encoder.encode(text);
}

QString OemToCharStr(const QByteArray& text)
{
    QStringDecoder decoder("IBM866");
    return decoder.decode(text);
}

QString UpperChars(const QString& text)
{
    QString result = text;
    // QChar::toUpper maps one code unit to one code unit, which is what keeps the length. Searches
    // elsewhere use positions found in the upper-cased text on the original one.
    for (QChar& ch : result)
        ch = ch.toUpper();
    return result;
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The comparison covers tabs and line breaks as well as the blank. In a text of blanks only,
    // this loop reaches the end and the next one has nothing left to do.
    while (begin < end && text[begin].unicode() <= u' ')
        ++begin;
    while (end > begin && text[end - 1].unicode() <= u' ')
        --end;
    return text.mid(begin, end - begin);
}

QString CutToWidth(const QString& text, int width)
{
    // The size counts UTF-16 units and is never below the number of characters, so a text that
    // passes this test needs no counting.
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype end = 0;
    // Each step takes one character, two units for a surrogate pair and one for anything else, a
    // lone surrogate included. With width 2, a letter followed by a pair and another letter is cut
    // at end = 3, after the pair.
    for (int n = 0; n < width && end < text.size(); ++n)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return text.first(end);
}

bool MatchPattern(const QString& text, const QString& templ)
{
    if (text.size() != templ.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        bool fits = false;
        // "LNN-R" fits "A12-Б". The letters L, N, R and S in a template are always classes, so
        // they can't stand for themselves; other characters must match exactly, case included.
        switch (templ[i].unicode()) {
        case u'L':
            fits = IsLatinLetter(ch);
            break;
        case u'N':
            // Compared as a range so that only 0 to 9 fit, not the digits of other scripts that
            // Unicode also knows.
            fits = ch >= u'0' && ch <= u'9';
            break;
        case u'R':
            fits = IsCyrillicLetter(ch);
            break;
        case u'S':
            fits = IsLatinLetter(ch) || IsCyrillicLetter(ch);
            break;
        default:
            fits = ch == templ[i];
        }
        if (!fits)
            return false;
    }
    return true;
}

bool IsLatinLetter(QChar ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

bool IsCyrillicLetter(QChar ch)
{
    return kCyrillicCapitals.contains(ch.toUpper());
}

QString AccessKindName(int kind)
{
    // Kinds 1 and 8 share a name, as do 6 and 7, so a name can't be turned back into its kind.
    switch (kind) {
    case 1:
    case 8:
        return QStringLiteral("Добавление");
    case 2:
        return QStringLiteral("Изменение");
    case 3:
        return QStringLiteral("Удаление");
    case 4:
        return QStringLiteral("Просмотр");
    case 5:
        return QStringLiteral("Выбор");
    case 6:
    case 7:
        return QStringLiteral("Печать");
    case 9:
        return QStringLiteral("Фильтр");
    case 10:
        return QStringLiteral("Сортировка");
    case 13:
        return QStringLiteral("Обновление");
    default:
        return QString();
    }
}

QString GetCurPlace()
{
    // The returned copy is made before the lock is released, so a concurrent SetCurPlace can't
    // change the string while it is being read.
    QMutexLocker lock(&g_globalsMutex);
    return g_curPlace;
}

void SetCurPlace(const QString& code)
{
    QMutexLocker lock(&g_globalsMutex);
    g_curPlace = code;
}

bool GetGridCanExport()
{
    QMutexLocker lock(&g_globalsMutex);
    return g_gridCanExport;
}

void SetGridCanExport(bool value)
{
    QMutexLocker lock(&g_globalsMutex);
    g_gridCanExport = value;
}

QString ReplaceEachMatch(const QString& text, const QRegularExpression& re,
                         const std::function<QString(const QRegularExpressionMatch& match)>& replace)
{
    QString out;
    qsizetype pos = 0;
    // Matches are looked up in the original text, so inserted text is never searched. With digits
    // replaced by "#", "a1b22" is built from "a", "#", "b", "#" and an empty tail; pos holds the
    // end of the previous match.
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        out += replace(m);
        pos = m.capturedEnd();
    }
    out += QStringView(text).mid(pos);
    return out;
}
