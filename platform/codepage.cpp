#include "platform/codepage.h"

#include <QStringDecoder>

#include <array>

namespace {

using UpperHalf = std::array<char16_t, 128>;

constexpr char16_t kUndefined = 0xFFFD;

// Bytes 0x80-0xFF of Windows-1251.
constexpr UpperHalf kCp1251 = {
    0x0402,     0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC,     0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    kUndefined, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0,     0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401,     0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0,     0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451,     0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410,     0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418,     0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420,     0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428,     0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430,     0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438,     0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440,     0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448,     0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Bytes 0x80-0xFF of OEM 866.
constexpr UpperHalf kOem866 = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // 80
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // 88
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // 90
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // 98
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // A0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // E0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // E8
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0, // F8
};

QString Decode(const QByteArray& bytes, const UpperHalf& table)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = QChar(b < 0x80 ? char16_t(b) : table[b - 0x80]);
    }
    return text;
}

// The way back from a character to its byte, built from the page's table
// when the program is compiled: a byte for each character of the few blocks
// of 256 the page draws on (Latin-1, Cyrillic, punctuation, box drawing), and
// for each block of the Basic Multilingual Plane the place of its bytes, or
// none. Every letter of a long text is then two reads instead of a search of
// the 128 entries. The undefined entry is never placed, so U+FFFD becomes '?'.
class TReverseTable {
public:
    explicit constexpr TReverseTable(const UpperHalf& table)
    {
        for (auto& place : place_)
            place = kNone;
        for (char16_t code : table) {
            if (code == kUndefined)
                continue;
            const int block = code >> 8;
            if (place_[block] == kNone) {
                place_[block] = static_cast<unsigned char>(used_++);
                for (int i = 0; i < 256; ++i)
                    bytes_[place_[block]][i] = '?';
            }
        }
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i] != kUndefined)
                bytes_[place_[table[i] >> 8]][table[i] & 0xFF] = static_cast<char>(0x80 + i);
        }
    }

    constexpr char Byte(char32_t code) const
    {
        if (code < 0x80)
            return static_cast<char>(code);
        if (code > 0xFFFF)
            return '?';
        const unsigned char place = place_[code >> 8];
        return place == kNone ? '?' : bytes_[place][code & 0xFF];
    }

private:
    static constexpr unsigned char kNone = 0xFF;
    // Block 0 holds ASCII, which never reaches the table, and the upper half
    // of Latin-1; a page spreads its 128 characters over a handful of blocks.
    static constexpr int kMaxBlocks = 8;

    std::array<unsigned char, 256> place_{};
    std::array<std::array<char, 256>, kMaxBlocks> bytes_{};
    int used_ = 0;
};

constexpr TReverseTable kToCp1251(kCp1251);
constexpr TReverseTable kToOem866(kOem866);

QByteArray Encode(const QString& text, const TReverseTable& page)
{
    const qsizetype n = text.size();
    // At most one byte a character: the room is made once, the rest cut.
    QByteArray bytes(n, Qt::Uninitialized);
    char* out = bytes.data();
    const QChar* in = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = in[i];
        if (ch.isHighSurrogate() && i + 1 < n && in[i + 1].isLowSurrogate()) {
            *out++ = '?';
            ++i;
            continue;
        }
        *out++ = page.Byte(ch.unicode());
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

} // namespace

QByteArray ToCp1251(const QString& text)
{
    return Encode(text, kToCp1251);
}

namespace {

QString Losses(const QString& text, const TReverseTable& page)
{
    QString lost;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        const bool pair = ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        const QString one = pair ? text.mid(i, 2) : QString(ch);
        if (pair)
            ++i;
        if ((pair || page.Byte(ch.unicode()) == '?') && ch != u'?' && !lost.contains(one))
            lost += one;
    }
    return lost;
}

} // namespace

QString Cp1251Losses(const QString& text)
{
    return Losses(text, kToCp1251);
}

void AppendCp1251(QByteArray& bytes, QStringView text, QString* losses)
{
    const qsizetype n = text.size();
    // At most one byte a character: the room is made once, the rest cut.
    const qsizetype start = bytes.size();
    bytes.resize(start + n);
    char* out = bytes.data() + start;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        const bool pair = ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate();
        const char byte = pair ? '?' : kToCp1251.Byte(ch.unicode());
        *out++ = byte;
        if (losses && byte == '?' && ch != u'?') {
            const QStringView one = text.mid(i, pair ? 2 : 1);
            if (!losses->contains(one))
                losses->append(one);
        }
        if (pair)
            ++i;
    }
    bytes.truncate(out - bytes.constData());
}

bool EncodeCp1251Whole(QStringView text, char* out)
{
    for (const QChar ch : text) {
        // A surrogate, of a pair or alone, has no byte of the page either.
        const char byte = kToCp1251.Byte(ch.unicode());
        if (byte == '?' && ch != u'?')
            return false;
        *out++ = byte;
    }
    return true;
}

QString Oem866Losses(const QString& text)
{
    return Losses(text, kToOem866);
}

QString FromCp1251(const QByteArray& bytes)
{
    return Decode(bytes, kCp1251);
}

QByteArray ToOem866(const QString& text)
{
    return Encode(text, kToOem866);
}

QString FromOem866(const QByteArray& bytes)
{
    return Decode(bytes, kOem866);
}

namespace {

bool HasBom(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayView(kUtf8Bom, 3));
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works when its result becomes a string.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

bool IsAscii(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

TextEncoding DetectTextEncoding(const QByteArray& bytes)
{
    if (HasBom(bytes))
        return TextEncoding::Utf8Bom;
    if (!IsAscii(bytes) && IsValidUtf8(bytes))
        return TextEncoding::Utf8;
    return TextEncoding::Cp1251;
}

QString DecodeText(const QByteArray& bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QString::fromUtf8(HasBom(bytes) ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes));
    case TextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::Cp1251:
        break;
    }
    return FromCp1251(bytes);
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    return encoding == TextEncoding::Cp1251 ? ToCp1251(text) : text.toUtf8();
}

QString DecodeTextAuto(const QByteArray& bytes, TextEncoding* encoding)
{
    const TextEncoding found = DetectTextEncoding(bytes);
    if (encoding)
        *encoding = found;
    return DecodeText(bytes, found);
}
