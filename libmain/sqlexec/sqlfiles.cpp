/*
 * Reads and writes console files as whole byte arrays, with LF as the line end in memory and the
 * encoding chosen at the file's edge.
 */
#include "libmain/sqlexec/sqlfiles.h"

#include <QFile>
#include <QSaveFile>

bool ReadSqlFile(const QString& fileName, bool dos, QString& text, TextEncoding* encoding)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // Decoding goes into a local, so the caller's text changes only once the read has succeeded.
    QString read;
    if (dos) {
        read = FromOem866(bytes);
    } else {
        TextEncoding found = TextEncoding::Utf8;
        read = DecodeTextAuto(bytes, &found);
        if (encoding)
            *encoding = found;
    }
    read.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    read.replace(u'\r', u'\n');
    text = read;
    return true;
}

bool WriteSqlFile(const QString& fileName, const QString& text, bool dos, TextEncoding encoding)
{
    QByteArray bytes;
    if (dos) {
        QString crlf = text;
        // Expects LF line ends, as ReadSqlFile gives them; a CR LF would gain a second CR.
        crlf.replace(u'\n', QStringLiteral("\r\n"));
        bytes = ToOem866(crlf);
    } else {
        bytes = EncodeText(text, encoding);
        if (encoding == TextEncoding::Utf8Bom)
            bytes.prepend(kUtf8Bom);
    }
    // The old file stays whole when the new one cannot be written out.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Leaving without commit drops the temporary file and keeps the old one.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
