#include "libmain/util/sqlbatches.h"

#include <utility>

namespace {

// The end of a dollar quote's opening tag at i ("$" or "$name$"), or -1.
qsizetype DollarTagEnd(const QString& text, qsizetype i)
{
    qsizetype j = i + 1;
    while (j < text.size() && (text.at(j).isLetterOrNumber() || text.at(j) == u'_'))
        ++j;
    if (j < text.size() && text.at(j) == u'$' && (j == i + 1 || !text.at(i + 1).isDigit()))
        return j + 1;
    return -1;
}

// Skips what starts at i and is no statement text of its own: a quoted
// text, a dollar-quoted body or a comment. Answers the position after it,
// or i when nothing of that kind starts there.
qsizetype SkipQuoted(const QString& text, qsizetype i)
{
    const qsizetype n = text.size();
    const QChar c = text.at(i);
    const QChar next = i + 1 < n ? text.at(i + 1) : QChar();
    if (c == u'-' && next == u'-') {
        const qsizetype end = text.indexOf(u'\n', i);
        return end < 0 ? n : end;
    }
    if (c == u'/' && next == u'*') {
        int depth = 0;
        qsizetype j = i;
        while (j < n) {
            if (text.at(j) == u'/' && j + 1 < n && text.at(j + 1) == u'*') {
                ++depth;
                j += 2;
            } else if (text.at(j) == u'*' && j + 1 < n && text.at(j + 1) == u'/') {
                j += 2;
                if (--depth == 0)
                    return j;
            } else {
                ++j;
            }
        }
        return n;
    }
    if (c == u'\'' || c == u'"') {
        // E'…' keeps backslash escapes; the E stands just before.
        const bool escapes = c == u'\'' && i > 0 && (text.at(i - 1) == u'E' || text.at(i - 1) == u'e')
                             && (i < 2 || !(text.at(i - 2).isLetterOrNumber() || text.at(i - 2) == u'_'));
        qsizetype j = i + 1;
        while (j < n) {
            if (escapes && text.at(j) == u'\\') {
                j += 2;
                continue;
            }
            if (text.at(j) == c) {
                if (j + 1 < n && text.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'$' && (i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == u'_'))) {
        const qsizetype tagEnd = DollarTagEnd(text, i);
        if (tagEnd < 0)
            return i;
        const QString tag = text.mid(i, tagEnd - i);
        const qsizetype close = text.indexOf(tag, tagEnd);
        return close < 0 ? n : close + tag.size();
    }
    return i;
}

// What a line break of a script stands in: plain statement text (or the
// end of a line comment), a quoted literal or identifier (its line breaks
// are data), or a block comment.
enum class BreakKind { Code, Quoted, Comment };

QString TrimTrailingSpace(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// The kind of each line's closing break (the last line has none), the
// lines read as one text: a break that a quoted text, a dollar quote or a
// block comment spans belongs to it.
QList<BreakKind> LineBreakKinds(const QStringList& lines)
{
    QList<BreakKind> kinds(lines.size(), BreakKind::Code);
    if (lines.size() < 2)
        return kinds;
    const QString text = lines.join(u'\n');
    qsizetype line = 0;
    qsizetype lineBreak = lines.first().size();
    // Classifies the breaks before `to`: those at `from` or after as kind.
    const auto mark = [&](qsizetype from, qsizetype to, BreakKind kind) {
        while (line + 1 < lines.size() && lineBreak < to) {
            if (lineBreak >= from)
                kinds[line] = kind;
            ++line;
            lineBreak += 1 + lines.at(line).size();
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype skipped = SkipQuoted(text, i);
        if (skipped == i) {
            ++i;
            continue;
        }
        const QChar c = text.at(i);
        mark(i, skipped, c == u'\'' || c == u'"' || c == u'$' ? BreakKind::Quoted : BreakKind::Comment);
        i = skipped;
    }
    return kinds;
}

void Finish(QStringList& batch, QList<QStringList>& batches)
{
    while (!batch.isEmpty() && batch.last().isEmpty())
        batch.removeLast();
    if (!batch.isEmpty())
        batches.append(batch);
    batch.clear();
}

} // namespace

QStringList SplitSqlLines(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    if (t.endsWith(u'\n'))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

QList<QStringList> SplitSqlBatches(const QStringList& lines)
{
    const QList<BreakKind> breaks = LineBreakKinds(lines);
    QList<QStringList> batches;
    QStringList batch;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        // Blanks at the end of a line that goes on inside a literal are the
        // literal's own.
        const bool continuesQuoted = breaks.at(k) == BreakKind::Quoted;
        const QString line = continuesQuoted ? lines.at(k) : TrimTrailingSpace(lines.at(k));
        const bool startsInCode = k == 0 || breaks.at(k - 1) == BreakKind::Code;
        if (startsInCode && line.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            Finish(batch, batches);
        else
            batch.append(line);
    }
    Finish(batch, batches);
    return batches;
}

QStringList SplitSqlStatements(const QString& text)
{
    QStringList statements;
    qsizetype start = 0;
    qsizetype i = 0;
    auto finish = [&](qsizetype end) {
        const QString piece = text.mid(start, end - start);
        if (!piece.trimmed().isEmpty())
            statements.append(piece);
    };
    while (i < text.size()) {
        const qsizetype skipped = SkipQuoted(text, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (text.at(i) == u';') {
            finish(i);
            start = i + 1;
        }
        ++i;
    }
    finish(text.size());
    return statements;
}

namespace {

// Where the statement's first word stands, leading comments and blanks aside.
std::pair<qsizetype, qsizetype> FirstWordSpan(const QString& statement)
{
    qsizetype i = 0;
    while (i < statement.size()) {
        if (statement.at(i).isSpace()) {
            ++i;
            continue;
        }
        const qsizetype skipped = SkipQuoted(statement, i);
        if (skipped == i || statement.at(i) == u'\'' || statement.at(i) == u'"' || statement.at(i) == u'$')
            break;
        i = skipped;
    }
    qsizetype end = i;
    while (end < statement.size() && statement.at(end).isLetter())
        ++end;
    return {i, end};
}

} // namespace

QString SqlStatementFirstWord(const QString& statement)
{
    const auto [start, end] = FirstWordSpan(statement);
    return statement.mid(start, end - start).toUpper();
}

bool IsTransactionStatement(const QString& statement)
{
    const auto [start, end] = FirstWordSpan(statement);
    const QString word = statement.mid(start, end - start).toUpper();
    static const QStringList kWords{QStringLiteral("BEGIN"),     QStringLiteral("START"),    QStringLiteral("COMMIT"),
                                    QStringLiteral("END"),       QStringLiteral("ROLLBACK"), QStringLiteral("ABORT"),
                                    QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"),  QStringLiteral("PREPARE")};
    if (word == QLatin1String("PREPARE"))
        return statement.mid(end).trimmed().startsWith(QLatin1String("TRANSACTION"), Qt::CaseInsensitive);
    return kWords.contains(word);
}
