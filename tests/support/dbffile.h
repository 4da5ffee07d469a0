/*
 * Builds a whole table in memory and writes it to disk. DbfBytes lays down the header, one
 * descriptor per column, the fixed-width records and the end mark; WriteFileBytes then replaces
 * the target file's content with such bytes.
 */
#pragma once

#include "platform/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// A dBase III table written byte by byte, as the published code files are:
// character fields only, text in code page 866 or 1251.
struct DbfColumn {
    QString name;
    // Width in bytes; the descriptor stores it in a single byte, so it must not exceed 255.
    int length;
};

inline QByteArray DbfBytes(const QList<DbfColumn>& columns, const QList<QStringList>& rows, bool oem866,
                           const QList<int>& deletedRows = {})
{
    // Appends the lowest byte first: 321 in two bytes gives 41 01 in hex.
    auto le = [](QByteArray& b, quint32 v, int size) {
        for (int i = 0; i < size; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    // Starts at 1 for the deletion mark before each record: columns of 10 and 5 make 16.
    int recordLength = 1;
    for (const DbfColumn& c : columns)
        recordLength += c.length;
    const int headerLength = 32 + 32 * int(columns.size()) + 1;
    QByteArray b;
    b.append(char(0x03));
    b.append(char(126)).append(char(1)).append(char(15));
    le(b, quint32(rows.size()), 4);
    le(b, quint32(headerLength), 2);
    le(b, quint32(recordLength), 2);
    b.append(QByteArray(20, '\0'));
    for (const DbfColumn& c : columns) {
        // At most 10 bytes of the 11, so a zero always ends the name.
        QByteArray name = c.name.toLatin1().left(10);
        name.append(QByteArray(11 - name.size(), '\0'));
        b.append(name);
        b.append('C');
        b.append(QByteArray(4, '\0'));
        b.append(char(c.length));
        b.append(char(0));
        b.append(QByteArray(14, '\0'));
    }
    b.append(char(0x0D));
    for (int r = 0; r < rows.size(); ++r) {
        // Indexes count from 0 in rows; a deleted row is still written and counted in the header.
        b.append(deletedRows.contains(r) ? '*' : ' ');
        for (int i = 0; i < columns.size(); ++i) {
            // A row shorter than the columns gives empty values, which become spaces.
            QByteArray v = oem866 ? ToOem866(rows[r].value(i)) : ToCp1251(rows[r].value(i));
            v = v.left(columns[i].length);
            v.append(QByteArray(columns[i].length - v.size(), ' '));
            b.append(v);
        }
    }
    b.append(char(0x1A));
    return b;
}

inline void WriteFileBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
