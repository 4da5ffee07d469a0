/*
 * Builds a dBase III table in memory and writes it out. AddField lays out the record, so all
 * columns must be in place before the first AddRecord, which fits its cells to that layout and
 * appends them to data_. Bytes puts a header made from the field list and the counters before the
 * collected rows, and Save sends the result to disk.
 */
#include "platform/dbfwriter.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QSaveFile>

namespace {

void PutLe(QByteArray& b, quint32 v, int size)
{
    for (int i = 0; i < size; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

TDbfWriter::TDbfWriter(TDbfTable::Encoding encoding) : encoding_(encoding)
{}

char TDbfWriter::LanguageDriver(TDbfTable::Encoding encoding)
{
    return encoding == TDbfTable::Encoding::Oem866 ? char(0x26) : char(0xC9);
}

void TDbfWriter::AddField(const QString& name, char type, int length, int decimals)
{
    // Latin-1 and UTF-8 give equal bytes only for ASCII text, so the comparison refuses other
    // letters; 10 characters leave a closing zero in the 11-byte name slot.
    if (name.isEmpty() || name.size() > 10 || name.toLatin1() != name.toUtf8())
        throw Exception(QStringLiteral("Недопустимое имя поля DBF: ") + name);
    if (length < 1 || length > 254 || (type != 'C' && type != 'N' && type != 'D'))
        throw Exception(QStringLiteral("Недопустимое поле DBF: ") + name);
    TDbfField field;
    field.name = name;
    field.type = type;
    field.length = type == 'D' ? 8 : length;
    field.decimals = type == 'N' ? decimals : 0;
    // recordLength_ starts at 1 for the deletion mark, which offsets leave out: fields of 10 and 8
    // bytes get offsets 0 and 10 and a recordLength_ of 19.
    field.offset = recordLength_ - 1;
    recordLength_ += field.length;
    fields_.append(field);
}

void TDbfWriter::AddRecord(const QStringList& values)
{
    QByteArray record(" ");
    for (int i = 0; i < fields_.size(); ++i) {
        const TDbfField& f = fields_[i];
        const QString value = values.value(i);
        QByteArray cell;
        if (f.type == 'C') {
            const bool oem = encoding_ == TDbfTable::Encoding::Oem866;
            cell = oem ? ToOem866(value) : ToCp1251(value);
            if (const QString lost = oem ? Oem866Losses(value) : Cp1251Losses(value); !lost.isEmpty())
                losses_.append({records_, f.name, value, lost});
            // Measured in encoded bytes; both code pages use one byte per character, so the cut
            // never splits one.
            if (cell.size() > f.length) {
                truncations_.append({records_, f.name, value});
                cell.truncate(f.length);
            }
            cell.append(QByteArray(f.length - cell.size(), ' '));
        } else if (f.type == 'N') {
            cell = value.trimmed().toLatin1();
            if (cell.size() > f.length)
                throw Exception(QStringLiteral("Число %1 не помещается в поле %2").arg(value, f.name));
            cell.prepend(QByteArray(f.length - cell.size(), ' '));
        } else {
            cell = value.trimmed().toLatin1();
            if (cell.isEmpty())
                cell = QByteArray(8, ' ');
            else if (cell.size() != 8)
                throw Exception(QStringLiteral("Недопустимая дата %1 в поле %2").arg(value, f.name));
        }
        record.append(cell);
    }
    // Appended only once every cell is built, so a refused number or date leaves no partial row in
    // data_.
    data_.append(record);
    ++records_;
}

QByteArray TDbfWriter::Bytes(const QDate& written) const
{
    // A 32-byte block, 32 bytes per field and the closing 0x0D: two fields give 97.
    const int headerLength = 32 + 32 * int(fields_.size()) + 1;
    QByteArray b;
    b.append(char(0x03));
    b.append(char(written.year() - 1900)).append(char(written.month())).append(char(written.day()));
    PutLe(b, quint32(records_), 4);
    PutLe(b, quint32(headerLength), 2);
    PutLe(b, quint32(recordLength_), 2);
    b.append(QByteArray(17, '\0'));
    b.append(LanguageDriver(encoding_));
    b.append(QByteArray(2, '\0'));
    for (const TDbfField& f : fields_) {
        QByteArray name = f.name.toLatin1();
        name.append(QByteArray(11 - name.size(), '\0'));
        b.append(name);
        b.append(f.type);
        b.append(QByteArray(4, '\0'));
        b.append(char(f.length));
        b.append(char(f.decimals));
        b.append(QByteArray(14, '\0'));
    }
    b.append(char(0x0D));
    b.append(data_);
    b.append(char(0x1A));
    return b;
}

void TDbfWriter::Save(const QString& fileName, const QDate& written) const
{
    // QSaveFile writes to a temporary file that commit renames over the old one; any earlier
    // failure skips commit and the temporary is dropped.
    QSaveFile file(fileName);
    const QByteArray bytes = Bytes(written);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Невозможно записать файл ") + fileName + QStringLiteral(": ")
                        + file.errorString());
}
