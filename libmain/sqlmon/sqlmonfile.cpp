/*
 * Builds script files in memory from statement records and writes the finished bytes to disk as a
 * separate step. Both builders gather bare lines in one list, and Encode adds the line ends and
 * converts the whole text once. The records are only read, so they can be saved again in the other
 * code page.
 */
#include "libmain/sqlmon/sqlmonfile.h"

#include "libmain/sqlmon/sqldata.h"
#include "platform/codepage.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// The lines of a text, whatever line ends it came with; a text that ends
// with a line end has no empty last line.
QStringList LinesOf(QString text)
{
    text.remove(u'\r');
    // Only one line end goes: "a\n\n" gives "a" and an empty line, and an empty text still gives
    // one empty line.
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

void AddItem(QStringList& lines, const TSqlItem& item)
{
    if (item.Failed()) {
        lines << QStringLiteral("/*Ошибка");
        lines << LinesOf(item.ErrorText);
        lines << QStringLiteral("*/");
    }
    lines << LinesOf(item.Text);
}

QByteArray Encode(const QStringList& lines, bool dos)
{
    if (lines.isEmpty())
        return QByteArray();
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return dos ? ToOem866(text) : ToCp1251(text);
}

} // namespace

QByteArray SqlItemFile(const TSqlItem& item, bool dos)
{
    QStringList lines;
    AddItem(lines, item);
    return Encode(lines, dos);
}

QByteArray SqlItemsFile(const QList<const TSqlItem*>& items, bool insertGO, bool dos)
{
    QStringList lines;
    for (const TSqlItem* item : items) {
        lines << QString();
        AddItem(lines, *item);
        if (insertGO)
            lines << QStringLiteral("GO");
    }
    return Encode(lines, dos);
}

bool WriteSqlFile(const QString& path, const QByteArray& bytes, QString& error)
{
    // The bytes go to a temporary file that replaces path only at commit(), so a failed write
    // leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
