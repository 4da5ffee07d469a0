/*
 * Runs the search and replace dialogs and the searching itself for plain text editors.
 * SynShowSearchDialog fills a dialog from the shared options, stores the answers back and starts
 * SynSearchNext, which can also be called alone to repeat the search. SynSearchNext walks from
 * match to match through FindMatch and, when replacing, asks about a match through AskReplace. The
 * options are one object for all editors, so a search in one editor changes what the next search
 * in another will do.
 */
#include "libmain/sqlmon/gui/synsearch.h"

#include "libmain/comp/modalrunner.h"
#include "libmain/sqlmon/gui/searchdialogs.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

namespace {

constexpr int kSearchHistoryLimit = 10;

// Cuts from the end, which holds the oldest entries because the history runs newest first.
QStringList Newest(QStringList items)
{
    while (items.size() > kSearchHistoryLimit)
        items.removeLast();
    return items;
}

// The next match from position in the direction, within [from, to]; a null
// cursor when there is none.
QTextCursor FindMatch(const QTextDocument& document, int position, bool backward, int from, int to)
{
    const TSynSearchOptions& o = SynSearchOptions();
    QTextDocument::FindFlags flags;
    if (backward)
        flags |= QTextDocument::FindBackward;
    if (o.MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (o.WholeWordOnly)
        flags |= QTextDocument::FindWholeWords;
    QTextCursor at(const_cast<QTextDocument*>(&document));
    at.setPosition(position);
    QTextCursor found;
    if (o.RegularExpression) {
        QRegularExpression re(o.SearchText, o.MatchCase ? QRegularExpression::NoPatternOption
                                                        : QRegularExpression::CaseInsensitiveOption);
        // An invalid pattern counts as no match, so the user gets the ordinary "not found"
        // message.
        if (!re.isValid())
            return QTextCursor();
        found = document.find(re, at, flags);
    } else {
        found = document.find(o.SearchText, at, flags);
    }
    // A match that crosses a bound is refused: with the range 10 to 20, one at 18 to 22 ends the
    // search. Empty matches, such as "x*" can give, are refused too, since they would not move the
    // position on and the replace loop could repeat forever.
    if (found.isNull() || found.selectionStart() < from || found.selectionEnd() > to || !found.hasSelection())
        return QTextCursor();
    return found;
}

int AskReplace(QPlainTextEdit* editor, const QTextCursor& match)
{
    TConfirmReplaceDialog dialog(editor);
    // cursorRect answers in viewport coordinates, so the viewport's global origin is added: with
    // the origin at y = 200, a line top of 30 becomes 230 on the screen.
    const QRect line = editor->cursorRect(match);
    const QPoint origin = editor->viewport()->mapToGlobal(QPoint(0, 0));
    dialog.PlaceNearMatch(QRect(origin, editor->viewport()->size()), origin.x() + line.left(), origin.y() + line.top(),
                          origin.y() + line.bottom(), SynSearchOptions().SearchText);
    return RunModal(dialog);
}

} // namespace

TSynSearchOptions& SynSearchOptions()
{
    static TSynSearchOptions options;
    return options;
}

QString EditorSearchText(const QPlainTextEdit& editor)
{
    // This is a copy of the editor's cursor, so selecting the word below does not change what the
    // user has selected.
    QTextCursor c = editor.textCursor();
    if (c.hasSelection()) {
        const QString selected = c.selectedText();
        // A selection over lines holds paragraph separators.
        if (!selected.contains(QChar::ParagraphSeparator))
            return selected;
    }
    c.clearSelection();
    c.select(QTextCursor::WordUnderCursor);
    return c.selectedText();
}

bool SynShowSearchDialog(QPlainTextEdit* editor, bool replace, bool skipSame)
{
    if (!editor)
        return false;
    TSynSearchOptions& o = SynSearchOptions();
    std::unique_ptr<TTextSearchDialog> dialog(replace ? new TTextReplaceDialog(editor) : new TTextSearchDialog(editor));
    // Null for a plain search dialog, which is how the replace fields are skipped here and after
    // the dialog closes.
    auto* replaceDialog = qobject_cast<TTextReplaceDialog*>(dialog.get());
    dialog->SetSearchBackwards(o.Backward);
    dialog->SetSearchCaseSensitive(o.MatchCase);
    dialog->SetSearchFromCursor(o.FromCaret);
    dialog->SetSearchInSelectionOnly(o.SelectedOnly);
    dialog->SetSearchRegularExpression(o.RegularExpression);
    dialog->SetSearchWholeWords(o.WholeWordOnly);
    dialog->SetSearchHistory(o.SearchHistory);
    dialog->SetSearchText(o.TakeFromEditor ? EditorSearchText(*editor) : o.SearchText);
    if (replaceDialog) {
        replaceDialog->SetReplaceHistory(o.ReplaceHistory);
        replaceDialog->SetReplaceText(o.ReplaceText);
    }
    // Cancelling returns before anything is stored, so the previous options stay in force.
    if (RunModal(*dialog) != QDialog::Accepted)
        return false;
    o.Backward = dialog->SearchBackwards();
    o.MatchCase = dialog->SearchCaseSensitive();
    o.FromCaret = dialog->SearchFromCursor();
    o.SelectedOnly = dialog->SearchInSelectionOnly();
    o.RegularExpression = dialog->SearchRegularExpression();
    o.WholeWordOnly = dialog->SearchWholeWords();
    o.SearchText = dialog->SearchText();
    o.SearchHistory = Newest(dialog->SearchHistory());
    if (replaceDialog) {
        o.ReplaceText = replaceDialog->ReplaceText();
        o.ReplaceHistory = Newest(replaceDialog->ReplaceHistory());
    }
    // The first search obeys the dialog's choice of starting point; afterwards the flag is on, so
    // a repeated search goes on from the match just found.
    o.ContinueFromCaret = o.FromCaret;
    if (!o.SearchText.isEmpty()) {
        SynSearchNext(editor, replace, o.Backward, skipSame);
        o.ContinueFromCaret = true;
    }
    return true;
}

int SynSearchNext(QPlainTextEdit* editor, bool replace, bool backward, bool skipSame)
{
    if (!editor)
        return 0;
    TSynSearchOptions& o = SynSearchOptions();
    QTextDocument& document = *editor->document();
    QTextCursor caret = editor->textCursor();
    int from = 0;
    // The count includes the final paragraph separator, so the last valid cursor position is one
    // less.
    int to = document.characterCount() - 1;
    if (o.SelectedOnly && caret.hasSelection()) {
        from = caret.selectionStart();
        to = caret.selectionEnd();
    }
    int position = backward ? to : from;
    // Starting at the selection's far edge in the search direction keeps the current match from
    // being found again. A search limited to a selection starts at that selection's edge instead.
    if (o.ContinueFromCaret && !(o.SelectedOnly && caret.hasSelection()))
        position = backward ? caret.selectionStart() : caret.selectionEnd();

    int found = 0;
    bool replaceAll = false;
    QTextCursor edit(&document);
    // Groups all replacements of this call into one undo step; each way out of the loop reaches
    // endEditBlock.
    edit.beginEditBlock();
    while (!o.SearchText.isEmpty()) {
        QTextCursor match = FindMatch(document, position, backward, from, to);
        if (match.isNull())
            break;
        // Counts matches, not replacements: those skipped, declined or cancelled at the question
        // are included.
        ++found;
        editor->setTextCursor(match);
        if (!replace)
            break;
        if (skipSame && match.selectedText() == o.ReplaceText) {
            position = backward ? match.selectionStart() : match.selectionEnd();
            continue;
        }
        int answer = replaceAll ? mrYesToAll : AskReplace(editor, match);
        if (answer == mrCancel)
            break;
        if (answer == mrYesToAll)
            replaceAll = true;
        if (answer == mrYes || answer == mrYesToAll) {
            const int before = document.characterCount();
            match.insertText(o.ReplaceText);
            // The end bound moves with the text: replacing "ab" by "abcd" adds 2, so the search
            // still covers the same remaining text.
            to += document.characterCount() - before;
            editor->setTextCursor(match);
        }
        position = backward ? match.selectionStart() : match.selectionEnd();
        // After an insertion the cursor stands behind the new text with no selection. Going
        // backward, the search must resume before it: a match at 10 to 12 replaced by "abcd"
        // leaves the cursor at 14, and 14 - 4 gives 10.
        if (backward && !match.hasSelection())
            position = match.position() - static_cast<int>(o.ReplaceText.size());
    }
    edit.endEditBlock();
    if (found == 0) {
        QApplication::beep();
        ShowMessage(QStringLiteral("Искомая строка '%1' не найдена").arg(o.SearchText));
        QTextCursor c = editor->textCursor();
        const int at = backward ? c.selectionStart() : c.selectionEnd();
        c.setPosition(at);
        editor->setTextCursor(c);
    }
    return found;
}
