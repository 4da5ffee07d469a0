#pragma once

#include "platform/codepage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

// A dBase III file of any field types, written byte by byte so that a test
// can also write what no writer would (a bad number, a wrong page byte, a
// file cut short). Texts go in code page 866 unless the page byte says 1251.
struct DbfSampleField {
    QString name;
    char type;
    int length;
    int decimals = 0;
};

inline QByteArray DbfSampleBytes(const QList<DbfSampleField>& fields, const QList<QStringList>& rows,
                                 quint8 pageByte = 0x26, const QList<int>& deleted = {})
{
    const auto le = [](QByteArray& b, quint32 v, int size) {
        for (int i = 0; i < size; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    int recordLength = 1;
    for (const DbfSampleField& f : fields)
        recordLength += f.length;
    QByteArray b;
    b.append(char(0x03)).append(char(126)).append(char(1)).append(char(15));
    le(b, quint32(rows.size()), 4);
    le(b, quint32(32 + 32 * fields.size() + 1), 2);
    le(b, quint32(recordLength), 2);
    b.append(QByteArray(17, '\0'));
    b.append(char(pageByte));
    b.append(QByteArray(2, '\0'));
    for (const DbfSampleField& f : fields) {
        QByteArray name = f.name.toLatin1().left(10);
        name.append(QByteArray(11 - name.size(), '\0'));
        b.append(name).append(f.type).append(QByteArray(4, '\0'));
        b.append(char(f.length)).append(char(f.decimals)).append(QByteArray(14, '\0'));
    }
    b.append(char(0x0D));
    for (int r = 0; r < rows.size(); ++r) {
        b.append(deleted.contains(r) ? '*' : ' ');
        for (int i = 0; i < fields.size(); ++i) {
            const QString text = rows[r].value(i);
            QByteArray v = pageByte == 0xC9 ? ToCp1251(text) : ToOem866(text);
            v = v.left(fields[i].length);
            const QByteArray pad(fields[i].length - v.size(), ' ');
            // Numbers stand right-aligned, as dBase writes them.
            b.append(fields[i].type == 'N' || fields[i].type == 'M' ? pad + v : v + pad);
        }
    }
    b.append(char(0x1A));
    return b;
}

// A memo file of the older layout: 512-byte blocks, the texts from block 1.
inline QByteArray DbtSampleBytes(const QStringList& texts)
{
    QByteArray b(512, '\0');
    const quint32 next = 1 + quint32(texts.size());
    for (int i = 0; i < 4; ++i)
        b[i] = char((next >> (8 * i)) & 0xFF);
    for (const QString& text : texts) {
        QByteArray block = ToOem866(text) + "\x1A\x1A";
        block.append(QByteArray(512 - block.size() % 512, '\0'));
        b.append(block);
    }
    return b;
}

inline void WriteSample(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
