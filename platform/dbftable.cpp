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

void TDbfTable::Parse(const QString& fileName)
{
    if (bytes_.size() < kHeaderSize)
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("заголовок неполон")));
    const quint32 count = ReadLe(bytes_, 4, 4);
    headerLength_ = static_cast<int>(ReadLe(bytes_, 8, 2));
    recordLength_ = static_cast<int>(ReadLe(bytes_, 10, 2));
    if (headerLength_ < kHeaderSize + 1 || recordLength_ < 1 || headerLength_ > bytes_.size())
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("заголовок неполон")));

    int offset = 1; // the deletion mark comes first
    for (int at = kHeaderSize; ; at += kFieldDescSize) {
        if (at >= headerLength_)
            throw EDbfDamaged(Damaged(fileName, QStringLiteral("список полей не завершен")));
        if (bytes_[at] == kFieldListEnd) {
            // The records start right after the end of the field list, or
            // after the back-link block some writers add. Another header
            // length would read every record shifted, as garbled values.
            const int fieldListEnd = at + 1;
            if (headerLength_ != fieldListEnd && headerLength_ != fieldListEnd + kBackLinkSize)
                throw EDbfDamaged(Damaged(fileName, QStringLiteral("длина заголовка (%1) не сходится со списком полей (%2)")
                                                        .arg(headerLength_)
                                                        .arg(fieldListEnd)));
            break;
        }
        if (at + kFieldDescSize > headerLength_)
            throw EDbfDamaged(Damaged(fileName, QStringLiteral("список полей не завершен")));
        TDbfField field;
        const QByteArray rawName = bytes_.mid(at, 11);
        const int nul = rawName.indexOf('\0');
        field.name = QString::fromLatin1(nul < 0 ? rawName : rawName.left(nul)).trimmed();
        field.type = bytes_[at + 11];
        field.length = static_cast<quint8>(bytes_[at + 16]);
        field.decimals = static_cast<quint8>(bytes_[at + 17]);
        field.offset = offset;
        offset += field.length;
        fields_.append(field);
    }
    if (offset > recordLength_)
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("поля не помещаются в запись")));

    // A count the file cannot hold: the first record that is cut off is named.
    const qint64 fit = (bytes_.size() - headerLength_) / recordLength_;
    if (fit < count)
        throw EDbfDamaged(Damaged(fileName, QStringLiteral("запись %1 из %2 не дописана").arg(fit + 1).arg(count)));
    recordCount_ = static_cast<int>(count);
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

std::optional<TDbfTable::Encoding> TDbfTable::DeclaredEncoding(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DeclaredEncoding(file.read(kHeaderSize));
}

int TDbfTable::FieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TDbfTable::IsDeleted(int record) const
{
    return bytes_[headerLength_ + record * recordLength_] == kDeletedMark;
}

QString TDbfTable::Text(int record, int field) const
{
    const TDbfField& f = fields_[field];
    const QByteArray raw = bytes_.mid(headerLength_ + record * recordLength_ + f.offset, f.length);
    return encoding_ == Encoding::Oem866 ? FromOem866(raw) : FromCp1251(raw);
}
