#pragma once

#include <QObject>

#include <functional>

class QPlainTextEdit;
class QTextDocument;
class TSqlHighlighter;

// A bracket at the caret and its partner, as document positions; -1 for
// none. A bracket without a partner has Partner -1.
struct TBracketMatch {
    int Bracket = -1;
    int Partner = -1;
};

// The pairs ( ), [ ], { } and < >. The bracket right of the caret is taken
// when there is one, else the one left of it (both within the caret's line).
// The partner is searched forward from an opening bracket and backward from a
// closing one, counting nested brackets of the same pair. counts(position)
// tells whether a bracket character is one (not inside a string or a
// comment); a bracket that does not count is passed over, and when the caret's
// own bracket does not count there is no match. An empty counts takes every
// bracket character.
TBracketMatch FindBracketMatch(const QTextDocument& document, int caret,
                               const std::function<bool(int position)>& counts = {});

// Shows the bracket at the caret of an editor and its partner in red, as
// extra selections of the editor, on every caret move. With a highlighter
// only brackets that it reads as symbols count. Owned by the editor.
class TBracketMatcher : public QObject {
    Q_OBJECT
public:
    explicit TBracketMatcher(QPlainTextEdit* editor, TSqlHighlighter* highlighter = nullptr);
    // For another language: counts(document, position) tells whether the
    // bracket character there is one.
    using TCounts = std::function<bool(const QTextDocument& document, int position)>;
    TBracketMatcher(QPlainTextEdit* editor, TCounts counts);

    // The match shown now.
    TBracketMatch Current() const { return current_; }
    void Update();

private:
    QPlainTextEdit* editor_;
    TSqlHighlighter* highlighter_;
    TCounts counts_;
    TBracketMatch current_;
};
