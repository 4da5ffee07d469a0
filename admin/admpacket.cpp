/*
 * Turns a service packet into plain SQL lines without executing them. ParseServicePacket reads and
 * decodes the file and splits it into lines; ParseServicePacketLines walks them once, remembering
 * the open block's table and columns, and writes one INSERT per value line.
 */
#include "admin/admpacket.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QFile>

QStringList ParseServicePacketLines(const QStringList& lines)
{
    QStringList out;
    QString table;
    QString columns;
    bool inBlock = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("<#")) && line.endsWith(u'>') && line.size() >= 3) {
            // Cuts off "<#" and ">": "<#Tbl A,B>" has 10 characters, so 7 are taken from position
            // 2, giving table "Tbl" and columns "A,B".
            const QString header = line.mid(2, line.size() - 3);
            const qsizetype blank = header.indexOf(u' ');
            table = blank < 0 ? header : header.left(blank);
            columns = blank < 0 ? QString() : header.mid(blank + 1).trimmed();
            inBlock = true;
        } else if (line.compare(QStringLiteral("</") + table + u'>', Qt::CaseInsensitive) == 0) {
            table.clear();
            columns.clear();
            inBlock = false;
        } else if (!inBlock || line.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            out.append(line);
        } else {
            out.append(QStringLiteral("INSERT INTO ") + table
                       + (columns.isEmpty() ? QString() : QStringLiteral("(") + columns + u')')
                       + QStringLiteral(" VALUES (") + line + QStringLiteral(");"));
        }
    }
    return out;
}

QStringList ParseServicePacket(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл \"%1\": %2").arg(fileName, file.errorString()));
    QString text = DecodeTextAuto(file.readAll());
    // Must precede the split: a CR left at the end would keep a header from ending in ">" and a
    // closing line from matching.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // The line break that ends the last line opens no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return ParseServicePacketLines(lines);
}
