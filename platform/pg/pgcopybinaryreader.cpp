/*
 * Turns one binary COPY row into the line that the text format would send for it. TextLine walks
 * the row with the header's own cursor, and for each value hands the bytes and the shared output
 * line to a TFieldText, whose conversion appends to it. Every length is checked before its bytes
 * are read. A false answer from any step abandons the row and leaves the line partly written.
 */
#include "platform/pg/pgcopybinaryreader.h"

#include <cstdio>
#include <limits>

namespace {

// Renders a field's bytes as the server's text output of its type would;
// false for bytes no value of the kind has.
class TFieldText {
public:
    // Borrows both the bytes and the output, so neither may go away while the object is in use.
    // Conversions append, which keeps the columns already in the line.
    TFieldText(const char* p, qint32 size, QByteArray& out) : p_(p), size_(size), out_(out) {}

    bool Integer()
    {
        // The width picks the type, and the cast to the signed type of that width comes before
        // widening: the bytes FF FE give -2, not 65534.
        qint64 value = 0;
        if (size_ == 2)
            value = qint16(qFromBigEndian<quint16>(p_));
        else if (size_ == 4)
            value = qint32(qFromBigEndian<quint32>(p_));
        else if (size_ == 8)
            value = qint64(qFromBigEndian<quint64>(p_));
        else
            return false;
        out_ += QByteArray::number(value);
        return true;
    }

    // As the server's numeric output: NaN and the infinities by name, else
    // the whole digits (0 when none), then exactly the scale's decimals.
    bool Numeric()
    {
        if (size_ < 8)
            return false;
        const int digits = qint16(qFromBigEndian<quint16>(p_));
        const int weight = qint16(qFromBigEndian<quint16>(p_ + 2));
        const quint16 sign = qFromBigEndian<quint16>(p_ + 4);
        const int scale = qFromBigEndian<quint16>(p_ + 6);
        // Four 16-bit words, then two bytes a group: the exact match of sizes is what keeps
        // group() inside the field.
        if (digits < 0 || size_ != 8 + 2 * digits)
            return false;
        switch (sign) {
        case 0xC000:
            out_ += "NaN";
            return true;
        case 0xD000:
            out_ += "Infinity";
            return true;
        case 0xF000:
            out_ += "-Infinity";
            return true;
        case 0x4000:
            out_ += '-';
            break;
        case 0x0000:
            break;
        default:
            return false;
        }
        const auto group = [&](int place) { // the group of digits at a place, 0 outside the digits
            const int i = weight - place;
            return i >= 0 && i < digits ? int(qFromBigEndian<quint16>(p_ + 8 + 2 * i)) : 0;
        };
        char four[8];
        if (weight < 0) {
            out_ += '0';
        } else {
            // Only the leading group goes without padding. 12345.67 has weight 1, groups 1, 2345,
            // 6700 and scale 2: "1", "2345", ".", then "67" cut from "6700".
            out_ += QByteArray::number(group(weight));
            for (int place = weight - 1; place >= 0; --place) {
                std::snprintf(four, sizeof four, "%04d", group(place));
                out_ += four;
            }
        }
        if (scale > 0) {
            out_ += '.';
            for (int place = -1, left = scale; left > 0; --place, left -= 4) {
                std::snprintf(four, sizeof four, "%04d", group(place));
                out_.append(four, qMin(left, 4));
            }
        }
        return true;
    }

    // As the server's date output in the ISO style: YYYY-MM-DD, a year of
    // at least four digits, "BC" after a year before 1, the infinities by name.
    bool Date()
    {
        if (size_ != 4)
            return false;
        const qint32 days = qint32(qFromBigEndian<quint32>(p_));
        if (days == std::numeric_limits<qint32>::max()) {
            out_ += "infinity";
            return true;
        }
        if (days == std::numeric_limits<qint32>::min()) {
            out_ += "-infinity";
            return true;
        }
        // The proleptic Gregorian day, counted from 1.3.0000 (730 425 days
        // before 1.1.2000) in eras of 400 years.
        const qint64 z = qint64(days) + 730425;
        // Rounds down for days before the epoch too: z = -1 gives era -1 and day 146096 of it,
        // where plain division would give era 0.
        const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
        const qint64 dayOfEra = z - era * 146097;
        const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        // Months count from March, so a leap day falls last in its year. Day count 0 gives era 4,
        // year 399, day 306, mp 10: January 1, and the year goes up by one to 2000.
        const qint64 mp = (5 * dayOfYear + 2) / 153;
        const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
        const int month = int(mp < 10 ? mp + 3 : mp - 9);
        qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        const bool bc = year < 1;
        // Year 0 is 1 BC and year -1 is 2 BC.
        if (bc)
            year = 1 - year;
        char text[40];
        std::snprintf(text, sizeof text, "%04lld-%02d-%02d%s", static_cast<long long>(year), month, day,
                      bc ? " BC" : "");
        out_ += text;
        return true;
    }

private:
    const char* p_;
    qint32 size_;
    QByteArray& out_;
};

} // namespace

bool PgCopyBinaryReader::TextLine(const char* data, int size, const std::vector<PgResult::Kind>& kinds,
                                  QByteArray& line)
{
    line.clear();
    PgCopyBinaryReader row;
    // A header alone or the copy's end holds no row and answers false as well.
    if (row.Start(data, size) != TMessage::Row || row.fields_ != int(kinds.size()))
        return false;
    for (size_t column = 0; column < kinds.size(); ++column) {
        if (column > 0)
            line += '\t';
        // ReadInt32 checks no bounds itself.
        if (row.end_ - row.at_ < 4)
            return false;
        const qint32 fieldSize = row.ReadInt32();
        // NULL has no bytes after its length, so the cursor already stands at the next field. This
        // comes before the switch, so a NULL passes in a column of any kind.
        if (fieldSize == kNull) {
            line += "\\N";
            continue;
        }
        if (fieldSize < 0 || row.end_ - row.at_ < fieldSize)
            return false;
        TFieldText field(row.at_, fieldSize, line);
        row.at_ += fieldSize;
        switch (kinds[column]) {
        case PgResult::Kind::Integer:
            if (!field.Integer())
                return false;
            break;
        case PgResult::Kind::Numeric:
            if (!field.Numeric())
                return false;
            break;
        case PgResult::Kind::Date:
            if (!field.Date())
                return false;
            break;
        // Other kinds have no conversion here.
        default:
            return false;
        }
    }
    // Bytes left over, such as a second row in the message, refuse the whole line.
    if (!row.AtEnd())
        return false;
    line += '\n';
    return true;
}
