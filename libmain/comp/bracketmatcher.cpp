/*
 * Finds the bracket next to the caret and its partner, and colours both in the editor. Each caret
 * move or text change runs Update, which builds a test for whether a bracket counts, passes it to
 * FindBracketMatch and turns the result into extra selections. The test comes from the highlighter
 * when there is one, else from the caller's function, else every bracket counts. The search itself
 * knows nothing of the editor and works on the document alone.
 */
#include "libmain/comp/bracketmatcher.h"

#include "libmain/comp/sqlhighlighter.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Characters at the same index form a pair. A further pair needs both strings extended and the
// loop bound in PairIndex raised.
const char16_t kOpening[] = u"([{<";
const char16_t kClosing[] = u")]}>";

// Returns the pair's index, or -1 for any other character; opening is written only when a bracket
// is found.
int PairIndex(QChar c, bool& opening)
{
    for (int i = 0; i < 4; ++i) {
        if (c == QChar(kOpening[i])) {
            opening = true;
            return i;
        }
        if (c == QChar(kClosing[i])) {
            opening = false;
            return i;
        }
    }
    return -1;
}

} // namespace

TBracketMatch FindBracketMatch(const QTextDocument& document, int caret, const std::function<bool(int)>& counts)
{
    TBracketMatch match;
    const QTextBlock block = document.findBlock(caret);
    if (!block.isValid())
        return match;
    // With the text "(a)" and the caret at 3, the block length is 4, so the right-hand character
    // is skipped as the separator. The bracket at 2 is taken instead and the search runs back to
    // 0. At the start of a line there is no left neighbour, so the line above is not looked at.
    const int inBlock = caret - block.position();
    bool opening = false;
    int pair = -1;
    // The last character of a block is its paragraph separator, no text.
    if (inBlock < block.length() - 1)
        pair = PairIndex(document.characterAt(caret), opening);
    if (pair >= 0)
        match.Bracket = caret;
    else if (inBlock > 0 && (pair = PairIndex(document.characterAt(caret - 1), opening)) >= 0)
        match.Bracket = caret - 1;
    if (match.Bracket < 0)
        return match;
    auto isBracket = [&](int position) { return !counts || counts(position); };
    if (!isBracket(match.Bracket))
        return TBracketMatch();

    const QChar same = QChar(opening ? kOpening[pair] : kClosing[pair]);
    const QChar other = QChar(opening ? kClosing[pair] : kOpening[pair]);
    const int step = opening ? 1 : -1;
    const int end = document.characterCount();
    int depth = 0;
    // The scan begins on the bracket itself, which raises depth to 1 at once. In "(a(b))" from
    // position 0 the depth goes 1, 2, 1, 0 and the partner is 5. If the text ends first, Partner
    // stays -1.
    for (int p = match.Bracket; p >= 0 && p < end; p += step) {
        const QChar c = document.characterAt(p);
        // Brackets of other pairs are ignored, so "([)" still matches its round ones.
        if ((c != same && c != other) || !isBracket(p))
            continue;
        depth += c == same ? 1 : -1;
        if (depth == 0) {
            match.Partner = p;
            break;
        }
    }
    return match;
}

TBracketMatcher::TBracketMatcher(QPlainTextEdit* editor, TSqlHighlighter* highlighter)
    : QObject(editor), editor_(editor), highlighter_(highlighter)
{
    connect(editor_, &QPlainTextEdit::cursorPositionChanged, this, &TBracketMatcher::Update);
    connect(editor_, &QPlainTextEdit::textChanged, this, &TBracketMatcher::Update);
}

TBracketMatcher::TBracketMatcher(QPlainTextEdit* editor, TCounts counts)
    : TBracketMatcher(editor, static_cast<TSqlHighlighter*>(nullptr))
{
    // The highlighter was passed on as null, which makes Update fall through to this function.
    counts_ = std::move(counts);
}

void TBracketMatcher::Update()
{
    const QTextDocument& document = *editor_->document();
    std::function<bool(int)> counts;
    // Tokenizing a line per bracket would be slow on long texts: the kinds
    // of the last line asked are kept.
    int cachedBlock = -1;
    QList<TSqlToken> tokens;
    if (highlighter_) {
        // Captures locals of Update by reference, so this function must not outlive the call.
        counts = [&](int position) {
            const QTextBlock block = document.findBlock(position);
            if (block.blockNumber() != cachedBlock) {
                cachedBlock = block.blockNumber();
                const QTextBlock previous = block.previous();
                // The state left by the previous line is the starting state here, so that a
                // comment or string opened further up is still recognised. The first line starts
                // with -1, Qt's value for no state.
                highlighter_->Tokenize(block.text(), previous.isValid() ? previous.userState() : -1, tokens);
            }
            return TokenKindIn(tokens, position - block.position()) == TSqlTokenKind::Symbol;
        };
    } else if (counts_) {
        counts = [&](int position) { return counts_(document, position); };
    }
    current_ = FindBracketMatch(document, editor_->textCursor().position(), counts);

    QList<QTextEdit::ExtraSelection> selections;
    for (int position : {current_.Bracket, current_.Partner}) {
        if (position < 0)
            continue;
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(editor_->document());
        s.cursor.setPosition(position);
        s.cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        s.format.setForeground(Qt::red);
        selections << s;
    }
    // Replaces the editor's whole list of extra selections: an empty list removes the old
    // colouring, and selections set by other code are dropped too.
    editor_->setExtraSelections(selections);
}
