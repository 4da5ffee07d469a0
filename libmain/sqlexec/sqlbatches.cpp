/*
 * Cuts script text into lines, and lines into batches at the GO lines, which themselves land in no
 * batch.
 */
#include "libmain/sqlexec/sqlbatches.h"

namespace {

QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && (s.at(n - 1) == u' ' || s.at(n - 1) == u'\t'))
        --n;
    return s.left(n);
}

// Leaves the batch empty on every path, so the caller can go on filling it.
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
    // CR LF goes first; otherwise the CR replacement would make two line ends of each pair.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    // "a\n" gives one line, "a\n\n" gives two.
    if (t.endsWith(u'\n'))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split(u'\n');
}

QList<QStringList> SplitSqlBatches(const QStringList& lines)
{
    QList<QStringList> batches;
    QStringList batch;
    for (const QString& raw : lines) {
        const QString line = TrimRight(raw);
        if (line.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            Finish(batch, batches);
        else
            batch.append(line);
    }
    Finish(batch, batches);
    return batches;
}
