/*
 * Cuts a formula text into tokens, one at a time. Scan does the reading: it starts at state_.Pos,
 * skips blanks and comments, classifies what follows by its first character and leaves the token
 * and the position after it in state_. Going forward repeats Scan, while going back, or to a line
 * or offset, rescans from the start of the text unless the one state saved in previous_ will do.
 * ZpScan decides how much of a run of number characters is a number.
 */
#include "payroll/calc/customscanner.h"

#include "payroll/calc/zpvariables.h"

namespace {

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= u'А' && c <= u'я');
}

bool IsIdentChar(char16_t c)
{
    return IsLetter(c) || (c >= u'0' && c <= u'9');
}

bool IsBlank(char16_t c)
{
    return c <= 32 || c == 127;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// Wider than any one number form: the exponent's E and e come in as hexadecimal digits. Scan
// shortens the run until it really is a number.
bool IsNumberChar(char16_t c)
{
    return c == u'$' || c == u'+' || c == u'-' || c == u'.' || IsHexDigit(c);
}

struct Keyword {
    const char16_t* name;
    int code;
};

// Looked up in this order; a name not found is an identifier.
constexpr Keyword kKeywords[] = {
    {u"ЕСЛИ", ZpToken::If},      {u"ТО", ZpToken::Then},      {u"ИНАЧЕ", ZpToken::Else},
    {u"НАЧАЛО", ZpToken::Begin}, {u"КОНЕЦ", ZpToken::Finish}, {u"ПОВТОРИТЬ", ZpToken::Repeat},
};

int KeywordCode(QStringView word)
{
    if (word.size() > 15)
        return ZpToken::Identifier;
    for (const Keyword& k : kKeywords) {
        if (SameFormulaName(word, QStringView(k.name)))
            return k.code;
    }
    return ZpToken::Identifier;
}

} // namespace

void TCustomScanner::SetText(const QString& text)
{
    source_ = text;
    // Drops the saved state too, which holds offsets into the old text.
    Reset();
}

void TCustomScanner::Reset()
{
    state_ = State();
    hasPrevious_ = false;
    Scan();
}

int TCustomScanner::NextToken()
{
    // Scan overwrites state_, so the copy comes first. At the end of the text a further call reads
    // End again.
    previous_ = state_;
    hasPrevious_ = true;
    Scan();
    return state_.Token;
}

int TCustomScanner::Column() const
{
    // At 0 the search below would start from -1, which Qt takes as the last character. On the
    // first line lastIndexOf gives -1, so lineStart becomes 0.
    if (state_.TokenStart == 0)
        return 0;
    const int lineStart = int(source_.lastIndexOf(u'\n', state_.TokenStart - 1)) + 1;
    return state_.TokenStart - lineStart;
}

void TCustomScanner::Scan()
{
    const int size = int(source_.size());
    const char16_t* s = reinterpret_cast<const char16_t*>(source_.constData());
    int pos = state_.Pos;
    int line = state_.PosLine;
    state_.TextLength = 0;
    for (;;) {
        while (pos < size && IsBlank(s[pos])) {
            if (s[pos] == u'\n')
                ++line;
            ++pos;
        }
        if (pos >= size) {
            state_.Token = ZpToken::End;
            state_.TokenStart = size;
            state_.TextStart = size;
            state_.Line = line;
            state_.Pos = size;
            state_.PosLine = line;
            return;
        }
        if (s[pos] == u'/' && pos + 1 < size && s[pos + 1] == u'/') {
            // A comment runs to the end of its line; the token after it is the result.
            while (pos < size && s[pos] != u'\n')
                ++pos;
            // The line feed is left for the blank loop, which counts it; another comment may
            // follow.
            continue;
        }
        break;
    }

    const int start = pos;
    const char16_t c = s[pos];
    state_.TokenStart = start;
    state_.TextStart = start;
    state_.Line = line;
    int length = 1;
    if (IsLetter(c)) {
        while (start + length < size && IsIdentChar(s[start + length]))
            ++length;
        state_.Token = KeywordCode(QStringView(s + start, length));
    } else if (c == u'$' || c == u'+' || c == u'-' || c == u'.' || IsDigit(c)) {
        while (start + length < size && IsNumberChar(s[start + length]))
            ++length;
        // The longest leading part that is a number wins: 5-3 is 5 and -3.
        state_.Token = c;
        // Cuts one character at a time from the right and leaves the rest for the next call: 12AB
        // gives 12 and then the identifier AB, 1.5.2 gives 1.5 and .2. A lone + fails both tests
        // and stays a one-character token.
        for (;;) {
            const QStringView run(s + start, length);
            if (ZpScan::IsIntegerText(run)) {
                state_.Token = ZpToken::Integer;
                break;
            }
            if (ZpScan::IsFloatText(run)) {
                state_.Token = ZpToken::Real;
                break;
            }
            if (length == 1)
                break;
            --length;
        }
    } else if (c == u'\'') {
        // No escape for an apostrophe; an unclosed literal runs to the end.
        int end = start + 1;
        while (end < size && s[end] != u'\'')
            ++end;
        state_.Token = ZpToken::String;
        // The text leaves out the quotes, while TokenStart stays on the opening one: 'ab' at
        // offset 0 has text start 1, length 2 and next position 4.
        state_.TextStart = start + 1;
        state_.TextLength = end - start - 1;
        // Line was set before this, so the literal keeps the line it opens on, and the tokens
        // after it get the count with its line feeds.
        for (int i = start; i < end && i < size; ++i) {
            if (s[i] == u'\n')
                ++line;
        }
        state_.Pos = end < size ? end + 1 : size;
        state_.PosLine = line;
        return;
    } else {
        // Characters up to 32 were skipped as blanks, so this code cannot collide with End,
        // Identifier and the other codes 0 to 5.
        state_.Token = c;
    }
    state_.TextLength = length;
    state_.Pos = start + length;
    state_.PosLine = line;
}

// best trails one token behind the reading, since only the next token shows that the limit is
// passed. When nothing is found, state_ is left on the token that stopped the loop, and both
// callers put it right.
bool TCustomScanner::ScanTo(int offset, bool inclusive)
{
    State best;
    bool found = false;
    state_ = State();
    Scan();
    while (state_.Token != ZpToken::End && (state_.TokenStart < offset || (inclusive && state_.TokenStart == offset))) {
        best = state_;
        found = true;
        Scan();
    }
    if (found)
        state_ = best;
    return found;
}

int TCustomScanner::StepBack()
{
    if (hasPrevious_) {
        state_ = previous_;
        hasPrevious_ = false;
        return state_.Token;
    }
    const State current = state_;
    // Rescanning from the start keeps strings and comments that span lines
    // in step, and always ends.
    if (!ScanTo(current.TokenStart, false))
        state_ = current;
    return state_.Token;
}

int TCustomScanner::GotoLine(int line)
{
    hasPrevious_ = false;
    int offset = 0;
    // Finds the line by counting line feeds in the raw text; the tokens are then read from the
    // start, so a string opened on an earlier line is passed as a whole.
    for (int n = 0; n < line; ++n) {
        const int lf = int(source_.indexOf(u'\n', offset));
        if (lf < 0) {
            offset = int(source_.size());
            break;
        }
        offset = lf + 1;
    }
    state_ = State();
    Scan();
    while (state_.Token != ZpToken::End && state_.TokenStart < offset)
        Scan();
    return state_.Token;
}

int TCustomScanner::GotoOffset(int offset)
{
    hasPrevious_ = false;
    if (offset >= source_.size()) {
        state_ = State();
        state_.Pos = int(source_.size());
        state_.PosLine = int(source_.count(u'\n'));
        Scan();
        return state_.Token;
    }
    if (!ScanTo(offset < 0 ? 0 : offset, true)) {
        state_ = State();
        Scan();
    }
    return state_.Token;
}

namespace ZpScan {

int CharPosInSet(QStringView s, QStringView set)
{
    const qsizetype n = qMin<qsizetype>(s.size(), 255);
    for (qsizetype i = 0; i < n; ++i) {
        if (set.contains(s[i]))
            return int(i) + 1;
    }
    return 0;
}

bool IsIntegerText(QStringView s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    // Skips leading characters outside ! to ~, but no trailing ones: " 5" passes, "5 " does not.
    // Signs may repeat but have to stand before the $, so -$1F passes and $-1 does not.
    while (i < n && (s[i].unicode() < u'!' || s[i].unicode() > u'~'))
        ++i;
    while (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool hex = false;
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    }
    if (i >= n)
        return false;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (hex ? !IsHexDigit(c) : !IsDigit(c))
            return false;
    }
    return true;
}

// One pass in which the flags tell what kind of character may come next. In 1.5e-3 the 1 closes
// the sign and opens the exponent, the point closes itself, e opens the sign again and closes
// point and exponent, and - closes the sign. 1e5.2 fails at its point.
bool IsFloatText(QStringView s)
{
    // The allowed characters change as the text is read.
    bool blanks = true, signs = true, point = true, digits = true, exponent = false;
    bool onlyTrailing = false;
    bool started = false;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        bool allowed;
        if (c <= 32)
            allowed = blanks;
        else if (onlyTrailing)
            allowed = false;
        else if (c == u'+' || c == u'-')
            allowed = signs;
        else if (c == u'.')
            allowed = point;
        else if (IsDigit(c))
            allowed = digits;
        else if (c == u'E' || c == u'e')
            allowed = exponent;
        else
            allowed = false;
        if (!allowed)
            return false;
        if (!started && c >= u'!' && c <= u'~') {
            started = true;
            exponent = true;
            signs = false;
            if ((c == u'+' || c == u'-') && (i + 1 >= n || s[i + 1].unicode() <= 32))
                return false;
        } else if (started && c < u'"') {
            // A blank after the number has begun: only blanks may follow, so "1 2" fails.
            onlyTrailing = true;
        }
        if (c == u'.') {
            point = false;
        } else if (IsDigit(c) || c == u'+' || c == u'-') {
            signs = false;
        } else if (c == u'E' || c == u'e') {
            signs = true;
            point = false;
            exponent = false;
        }
    }
    return started;
}

} // namespace ZpScan
