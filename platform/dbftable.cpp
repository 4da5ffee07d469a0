/*
 * Reads dBase tables in two ways that share one header check: TDbfTable keeps all the bytes and
 * reaches a record by its number, while TDbfStream holds one record and moves forward with Next.
 * ParseHeader turns the header into field offsets, a record count and two lengths, and refuses the
 * file if they do not agree with each other or with the file's size. The later record access
 * relies on those checks and computes positions without repeating them. Field text is cut out by
 * offset and decoded only when asked for.
 */
#include "platform/dbftable.h"

#include "platform/codepage.h"

#include <QFile>

namespace {

constexpr int kHeaderSize = 32;
constexpr int kLanguageByte = 29;
constexpr int kFieldDescSize = 32;
constexpr char kFieldListEnd = 0x0D;
constexpr int kBackLinkSize = 263; // the database container path some writers keep after the field list
constexpr char kDeletedMark = '*';

// Least significant byte first: bytes 41 01 give 0x0141 = 321. The cast to quint8 stops bytes
// above 0x7F from being sign-extended. The caller makes sure that at + size lies within the bytes.
quint32 ReadLe(const QByteArray& bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes[at + i]);
    return value;
}

QString Damaged(const QString& fileName, const QString& what)
{
    return QStringLiteral("Файл %1 поврежден: %2").arg(fileName, what);
}

} // namespace

// The encoding is the caller's choice; the header's language byte is not consulted here, unlike in
// TDbfStream. A caller that wants the declared page asks DeclaredEncoding first.
TDbfTable::TDbfTable(const QString& fileName, Encoding encoding) : encoding_(encoding)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file.errorString()));
    bytes_ = file.readAll();
    Parse(fileName);
}

TDbfTable::TDbfTable(const QByteArray& bytes, const QString& fileName, Encoding encoding)
    : bytes_(bytes), encoding_(encoding)
{
    Parse(fileName);
}

namespace {

// Reads the header and the field list from the file's first bytes and checks
// them against the file's size; raises EDbfDamaged.
void ParseHeader(const QByteArray& bytes, qint64 fileSize, const QString& fileName, QList<TDbfField>& fields,
                 int& recordCount, int& headerLength, int& recordLength)
{
    if (bytes.size() < kHeaderSize)
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("заголовок неполон")));
    const quint32 count = ReadLe(bytes, 4, 4);
    headerLength = static_cast<int>(ReadLe(bytes, 8, 2));
    recordLength = static_cast<int>(ReadLe(bytes, 10, 2));
    // The header needs at least one byte after the fixed part for the end mark of the field list.
    // A record length of 0 must stop here because it is a divisor below, and a header longer than
    // the bytes at hand would let the field loop read past them.
    if (headerLength < kHeaderSize + 1 || recordLength < 1 || headerLength > bytes.size())
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("заголовок неполон")));

    int offset = 1; // the deletion mark comes first
    for (int at = kHeaderSize;; at += kFieldDescSize) {
        if (at >= headerLength)
            throw EDbfDamaged(Damaged(fileName, QStringLiteral("список полей не завершен")));
        if (bytes[at] == kFieldListEnd) {
            // The records start right after the end of the field list, or
            // after the back-link block some writers add. Another header
            // length would read every record shifted, as garbled values.
            const int fieldListEnd = at + 1;
            // With three fields the end mark is at 32 + 3 * 32 = 128, so fieldListEnd is 129 and
            // the header length must be 129, or 392 with the back-link block.
            if (headerLength != fieldListEnd && headerLength != fieldListEnd + kBackLinkSize)
                throw EDbfDamaged(
                    Damaged(fileName, QStringLiteral("длина заголовка (%1) не сходится со списком полей (%2)")
                                          .arg(headerLength)
                                          .arg(fieldListEnd)));
            break;
        }
        if (at + kFieldDescSize > headerLength)
            throw EDbfDamaged(Damaged(fileName, QStringLiteral("список полей не завершен")));
        TDbfField field;
        const QByteArray rawName = bytes.mid(at, 11);
        // The name ends at the first zero byte; whatever follows it within the 11 bytes is
        // ignored.
        const int nul = rawName.indexOf('\0');
        field.name = QString::fromLatin1(nul < 0 ? rawName : rawName.left(nul)).trimmed();
        field.type = bytes[at + 11];
        // Read as unsigned, so that a field longer than 127 bytes does not get a negative length.
        field.length = static_cast<quint8>(bytes[at + 16]);
        field.decimals = static_cast<quint8>(bytes[at + 17]);
        field.offset = offset;
        offset += field.length;
        fields.append(field);
    }
    // Keeps every field inside its record. Fields of 10 and 5 bytes end at offset 16, so a record
    // length of 15 is refused; a longer record is accepted and its spare bytes are never read as a
    // field.
    if (offset > recordLength)
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("поля не помещаются в запись")));

    // A count the file cannot hold: the first record that is cut off is named.
    const qint64 fit = (fileSize - headerLength) / recordLength;
    // With a 129-byte header, 100-byte records and a file of 1129 bytes, 10 records fit; a count
    // of 12 is refused naming record 11. Extra bytes after the last record are allowed.
    if (fit < count)
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("запись %1 из %2 не дописана").arg(fit + 1).arg(count)));
    recordCount = static_cast<int>(count);
}

int IndexOf(const QList<TDbfField>& fields, const QString& name)
{
    // When two fields share a name, the first one is found.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString DecodeField(const QByteArray& raw, TDbfTable::Encoding encoding)
{
    return encoding == TDbfTable::Encoding::Oem866 ? FromOem866(raw) : FromCp1251(raw);
}

} // namespace

void TDbfTable::Parse(const QString& fileName)
{
    ParseHeader(bytes_, bytes_.size(), fileName, fields_, recordCount_, headerLength_, recordLength_);
}

// Knows the same four codes as DeclaredEncoding. Change both together, or a stream and a caller
// asking for the declared page will decode the same file differently.
TDbfTable::Encoding TDbfTable::EncodingOf(quint8 languageDriver, Encoding fallback)
{
    switch (languageDriver) {
    case 0x26: // Russian DOS (866)
    case 0x65:
        return Encoding::Oem866;
    case 0x57: // Windows ANSI, written for Russian by our writers and others
    case 0xC9: // Russian Windows (1251)
        return Encoding::Windows1251;
    default:
        return fallback;
    }
}

TDbfStream::TDbfStream(const QString& fileName, TDbfTable::Encoding fallback) : file_(fileName), fileName_(fileName)
{
    if (!file_.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, file_.errorString()));
    // The fixed part comes first because it tells how long the whole header is. A short read is
    // not handled here: ParseHeader gets what was read and raises EDbfDamaged.
    QByteArray head = file_.read(kHeaderSize);
    if (head.size() == kHeaderSize) {
        const int length = static_cast<int>(ReadLe(head, 8, 2));
        if (length > kHeaderSize)
            head += file_.read(length - kHeaderSize);
    }
    ParseHeader(head, file_.size(), fileName, fields_, recordCount_, headerLength_, recordLength_);
    // Must follow ParseHeader, which guarantees that head holds the full fixed part and so has
    // this byte.
    encoding_ = TDbfTable::EncodingOf(static_cast<quint8>(head[29]), fallback);
    // Next reads on from the file position without seeking, so it has to start at the first
    // record.
    file_.seek(headerLength_);
}

int TDbfStream::FieldIndex(const QString& name) const
{
    return IndexOf(fields_, name);
}

bool TDbfStream::Next()
{
    // current_ starts at -1, so a table with no records ends at once. After the last record, false
    // leaves that record in place and Text still reads it.
    if (current_ + 1 >= recordCount_)
        return false;
    record_ = file_.read(recordLength_);
    // The size was checked on opening, so a short read means the file shrank or reading failed
    // since then. The message counts from 1: with current_ at 4, the failing record has index 5
    // and is named 6.
    if (record_.size() != recordLength_)
        throw EDbfDamaged(
            Damaged(fileName_, QStringLiteral("запись %1 из %2 не дописана").arg(current_ + 2).arg(recordCount_)));
    ++current_;
    return true;
}

// Next does not skip deleted records, so callers test this themselves. Before the first Next there
// is no record and the answer is false.
bool TDbfStream::IsDeleted() const
{
    return !record_.isEmpty() && record_[0] == kDeletedMark;
}

// The field must be a valid index; the -1 that FieldIndex gives for an unknown name must not be
// passed on. The offset already counts the deletion mark.
QString TDbfStream::Text(int field) const
{
    const TDbfField& f = fields_[field];
    return DecodeField(record_.mid(f.offset, f.length), encoding_);
}

std::optional<TDbfTable::Encoding> TDbfTable::DeclaredEncoding(const QByteArray& header)
{
    if (header.size() < kHeaderSize)
        return std::nullopt;
    switch (static_cast<quint8>(header[kLanguageByte])) {
    case 0x26: // DOS Russian, as our writer and the finance authorities' programs mark it
    case 0x65:
        return Encoding::Oem866;
    case 0xC9: // Windows Cyrillic
    case 0x57:
        return Encoding::Windows1251;
    default:
        return std::nullopt;
    }
}

// Reads only the fixed part of the header and does not check the rest, so an answer here does not
// mean that the table will open.
std::optional<TDbfTable::Encoding> TDbfTable::DeclaredEncoding(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DeclaredEncoding(file.read(kHeaderSize));
}

int TDbfTable::FieldIndex(const QString& name) const
{
    return IndexOf(fields_, name);
}

// The record number counts from 0 and must be below RecordCount(); it is not checked here.
bool TDbfTable::IsDeleted(int record) const
{
    return bytes_[headerLength_ + record * recordLength_] == kDeletedMark;
}

QString TDbfTable::Text(int record, int field) const
{
    const TDbfField& f = fields_[field];
    // With a 129-byte header and 16-byte records, the field at offset 11 of record 2 starts at 129
    // + 2 * 16 + 11 = 172.
    return DecodeField(bytes_.mid(headerLength_ + record * recordLength_ + f.offset, f.length), encoding_);
}
