#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/pg/pgresult.h"

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>
#include <vector>

// Reads a row of "COPY … TO STDOUT (FORMAT binary)" field by field, left to
// right, as PgConnection::ExecCopyOutLines passes it: a row a message, the
// copy's header before its first row, and a message of its own that ends
// the copy. The fields are the server's own bytes: an integer is a swap of
// its bytes, a date a count of days, a numeric its groups of four decimal
// digits, which costs a fraction of reading the same values from their
// text. NULL reads as zero, as PgCopyLineReader reads it. The readers are
// inlined into the reading of a row: a call for each of a block's hundreds
// of thousands of fields cost as much as the reading itself.
//
// Each reader answers false for a field it does not read as the text
// reader would read the same value (a numeric beyond money or with more
// than four decimals, a day outside the years 1 to 9999, a field of another
// width, a row of fewer fields; AtEnd tells a row of more): the caller
// then takes the row's text
// (TextLine) and reads that as it reads a copy in the text format, which
// gives the same value for every field read here. After a false answer the
// reader's place is undefined.
class PgCopyBinaryReader {
public:
    // What a message holds: a row, none (the copy's end; the header
    // alone), or bytes no copy sends.
    enum class TMessage { Row, NoRow, Malformed };

    // Starts on a message; a row's fields are then read in turn.
    Q_ALWAYS_INLINE TMessage Start(const char* data, int size)
    {
        at_ = data;
        end_ = data + size;
        if (size >= kSignatureSize && std::memcmp(data, kSignature, kSignatureSize) == 0) {
            // The header: the signature, flags and the length of an
            // extension, which is skipped.
            if (size < kSignatureSize + 8)
                return TMessage::Malformed;
            at_ += kSignatureSize + 4;
            const qint32 extension = ReadInt32();
            if (extension < 0 || end_ - at_ < extension)
                return TMessage::Malformed;
            at_ += extension;
            if (at_ == end_)
                return TMessage::NoRow;
        }
        if (end_ - at_ < 2)
            return TMessage::Malformed;
        const qint16 count = qint16(Load<quint16>(at_));
        at_ += 2;
        if (count == -1)
            return TMessage::NoRow;
        if (count < 0)
            return TMessage::Malformed;
        fields_ = count;
        return TMessage::Row;
    }

    // Whether every byte of the row was read: its last field was, and no
    // other row shares its message.
    bool AtEnd() const { return at_ == end_; }

    // An integer of two, four or eight bytes (the last below 10^18 in
    // magnitude, as the text reader reads at most 18 digits).
    Q_ALWAYS_INLINE bool Integer(qint64& out)
    {
        // Most fields are keys of four bytes: one look at the length.
        if (end_ - at_ >= 8 && Load<quint32>(at_) == 4u) {
            out = qint32(Load<quint32>(at_ + 4));
            at_ += 8;
            return true;
        }
        qint32 size = 0;
        if (!Begin(size, out))
            return size == kNull;
        const char* const p = at_;
        switch (size) {
        case 2:
            out = qint16(Load<quint16>(p));
            break;
        case 4:
            out = qint32(Load<quint32>(p));
            break;
        case 8:
            out = qint64(Load<quint64>(p));
            if (out >= kIntegerBound || out <= -kIntegerBound)
                return false;
            break;
        default:
            return false;
        }
        at_ += size;
        return true;
    }

    // A numeric of at most 14 whole digits and 4 decimals, as exact money.
    Q_ALWAYS_INLINE bool Money(Currency& out)
    {
        qint32 size = 0;
        if (!Begin(size, out))
            return size == kNull;
        if (size < 8)
            return false;
        const char* p = at_;
        const int digits = qint16(Load<quint16>(p));
        const int weight = qint16(Load<quint16>(p + 2));
        const quint16 sign = Load<quint16>(p + 4);
        const int scale = Load<quint16>(p + 6);
        p += 8;
        // A group of four digits stands at weight, weight - 1 …; money's
        // last is the group of the first four decimals (weight -1).
        if (digits < 0 || size != 8 + 2 * digits || (sign != kPositive && sign != kNegative) || scale > 4
            || (digits > 0 && (weight > 3 || weight - digits + 1 < -1)))
            return false;
        qint64 raw = 0;
        for (int place = digits > 0 ? weight : -1, i = 0; place >= -1; --place, ++i) {
            const unsigned group = i < digits ? Load<quint16>(p + 2 * i) : 0u;
            // Past 14 whole digits before the last group: beyond money.
            if (group >= 10000u || raw >= kMoneyBound / 10000)
                return false;
            raw = raw * 10000 + qint64(group);
        }
        at_ += size;
        out = Currency::FromRaw(sign == kNegative ? -raw : raw);
        return true;
    }

    // A date of the years 1 to 9999.
    Q_ALWAYS_INLINE bool Date(TDateTime& out)
    {
        qint32 size = 0;
        if (end_ - at_ >= 8 && Load<quint32>(at_) == 4u) {
            at_ += 4;
        } else {
            if (!Begin(size, out))
                return size == kNull;
            if (size != 4)
                return false;
        }
        const qint32 days = qint32(Load<quint32>(at_));
        if (days < kFirstDay || days > kLastDay)
            return false;
        at_ += 4;
        out = TDateTime(double(days) + kDaysBefore2000);
        return true;
    }

    // The row of a message as the line a copy in the text format sends for
    // it, the columns of the kinds given (Integer, Numeric, Date): false
    // for a row that is not one of those kinds' values.
    static bool TextLine(const char* data, int size, const std::vector<PgResult::Kind>& kinds, QByteArray& line);

private:
    static constexpr int kSignatureSize = 11;
    static constexpr char kSignature[kSignatureSize + 1] = "PGCOPY\n\377\r\n";
    static constexpr qint32 kNull = -1;
    static constexpr quint16 kPositive = 0x0000, kNegative = 0x4000;
    static constexpr qint64 kIntegerBound = 1000000000000000000LL;
    static constexpr qint64 kMoneyBound = 100000000000000LL * Currency::kScale;
    // The server's days count from 1.1.2000, 36 526 days after the zero
    // date; the days of 1.1.1 and of 31.12.9999.
    static constexpr double kDaysBefore2000 = 36526;
    static constexpr qint32 kFirstDay = -730119, kLastDay = 2921939;

    // Steps to the next field: false for NULL (out set to zero, size
    // kNull) and for a field past the row's end or cut short (size 0).
    template <typename T>
    Q_ALWAYS_INLINE bool Begin(qint32& size, T& out)
    {
        if (end_ - at_ < 4) {
            size = 0;
            return false;
        }
        size = ReadInt32();
        if (size == kNull) {
            out = T();
            return false;
        }
        // A length below -1 reads as one beyond the row, as does a cut field.
        if (quint32(size) > quint64(end_ - at_)) {
            size = 0;
            return false;
        }
        return true;
    }
    Q_ALWAYS_INLINE qint32 ReadInt32()
    {
        const qint32 value = qint32(Load<quint32>(at_));
        at_ += 4;
        return value;
    }
    // A big-endian value of the bytes at p. The compiler's own swaps: the
    // library's were left as calls in the reading of a row.
    template <typename T>
    static Q_ALWAYS_INLINE T Load(const char* p)
    {
        T value;
        std::memcpy(&value, p, sizeof value);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
            return value;
        else if constexpr (sizeof value == 2)
            return T(__builtin_bswap16(value));
        else if constexpr (sizeof value == 4)
            return T(__builtin_bswap32(value));
        else
            return T(__builtin_bswap64(value));
    }

    const char* at_ = nullptr;
    const char* end_ = nullptr;
    int fields_ = 0;
};
