#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

// The search options and texts of every text editor of the program, kept
// for the program's run: the search and replace dialogs start from them
// and give them back.
struct TSynSearchOptions {
    bool Backward = false;
    bool MatchCase = false;
    bool FromCaret = false;
    bool SelectedOnly = false;
    bool WholeWordOnly = false;
    bool RegularExpression = false;
    // The next search starts at the caret rather than at the text's end.
    bool ContinueFromCaret = false;
    QString SearchText;
    QString ReplaceText;
    QStringList SearchHistory; // newest first, at most 10
    QStringList ReplaceHistory;
    // Set by the caller before a dialog: the search text comes from the
    // editor (the selection within one line, else the word at the caret).
    bool TakeFromEditor = false;
};
TSynSearchOptions& SynSearchOptions();

// The selection when it lies within one line, else the word at the caret.
QString EditorSearchText(const QPlainTextEdit& editor);

// The search (or replace) dialog, then a search with what it gave; false
// when it was cancelled. skipSame: see SynSearchNext.
bool SynShowSearchDialog(QPlainTextEdit* editor, bool replace, bool skipSame = false);
// One search with the stored options, from the caret when ContinueFromCaret
// is on, else from the start (the end, backward) of the text or of the
// selection with SelectedOnly. A match is selected. With replace every
// match is replaced after the question of TConfirmReplaceDialog. Nothing
// found: a beep and "Искомая строка '<text>' не найдена", and the selection
// collapses to its end (its start, backward). Answers the matches found.
// With skipSame a match that already reads as the replacement is passed
// over without the question.
int SynSearchNext(QPlainTextEdit* editor, bool replace, bool backward, bool skipSame = false);
