#include "platform/pg/pgcopyoutrow.h"

#include "platform/pg/pgvaluetext.h"
#include "platform/variant.h"

#include <cstring>

namespace {

// The character a backslash and c stand for in the text format, or 0 when
// c starts no one-letter escape.
char Escaped(char c)
{
    switch (c) {
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    default:
        return 0;
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes the escapes of the field from start to stop, writing it back over
// itself (which only ever shortens it) and ending it by a NUL; answers its
// length.
int Unescape(char* start, const char* stop)
{
    const char* read = start;
    char* write = start;
    while (read < stop) {
        if (*read != '\\' || read + 1 == stop) {
            *write++ = *read++;
            continue;
        }
        const char c = read[1];
        read += 2;
        if (const char one = Escaped(c)) {
            *write++ = one;
        } else if (c >= '0' && c <= '7') {
            int v = c - '0';
            for (int i = 0; i < 2 && read < stop && *read >= '0' && *read <= '7'; ++i)
                v = v * 8 + (*read++ - '0');
            *write++ = char(v);
        } else if (c == 'x' && read < stop && HexDigit(*read) >= 0) {
            int v = HexDigit(*read++);
            if (read < stop && HexDigit(*read) >= 0)
                v = v * 16 + HexDigit(*read++);
            *write++ = char(v);
        } else {
            *write++ = c; // a backslash, or any other character taken as itself
        }
    }
    *write = '\0';
    return int(write - start);
}

unsigned OidOf(PgResult::Kind kind)
{
    switch (kind) {
    case PgResult::Kind::Integer:
        return PgOid::kInt8;
    case PgResult::Kind::Numeric:
        return PgOid::kNumeric;
    case PgResult::Kind::Float:
        return PgOid::kFloat8;
    case PgResult::Kind::Date:
        return PgOid::kDate;
    case PgResult::Kind::Timestamp:
        return PgOid::kTimestamp;
    case PgResult::Kind::Other:
        break;
    }
    return PgOid::kText;
}

} // namespace

void PgCopyOutRow::Split(char* line, int size)
{
    fields_.clear();
    if (size > 0 && line[size - 1] == '\n')
        --size;
    line[size] = '\0';
    char* const end = line + size;
    for (char* start = line;;) {
        char* tab = static_cast<char*>(std::memchr(start, '\t', size_t(end - start)));
        char* const stop = tab ? tab : end;
        *stop = '\0';
        const auto length = stop - start;
        if (length == 2 && start[0] == '\\' && start[1] == 'N') {
            // NULL: the whole field is \N (a backslash of a text is doubled).
            *start = '\0';
            fields_.push_back(Field{start, 0, true});
        } else if (!std::memchr(start, '\\', size_t(length))) {
            fields_.push_back(Field{start, int(length), false}); // numbers and dates: nothing to undo
        } else {
            fields_.push_back(Field{start, Unescape(start, stop), false});
        }
        if (!tab)
            break;
        start = tab + 1;
    }
}

QByteArrayView PgCopyOutRow::RawAt(int column) const
{
    const Field& f = fields_[size_t(column)];
    return QByteArrayView(f.Text, f.Size);
}

QVariant PgCopyOutRow::ValueAt(int column, PgResult::Kind kind) const
{
    if (IsNullAt(column))
        return VarNull();
    return PgTextToVariant(OidOf(kind), RawAt(column).toByteArray());
}

bool PgCopyOutRow::TextIntegerAt(int column, PgResult::Kind kind, qint64& out) const
{
    return PgValueText::IntegerOf(fields_[size_t(column)].Text, kind, out);
}

bool PgCopyOutRow::CurrencyAt(int column, PgResult::Kind kind, Currency& out) const
{
    return PgValueText::CurrencyOf(fields_[size_t(column)].Text, kind, out);
}

bool PgCopyOutRow::FloatAt(int column, PgResult::Kind kind, double& out) const
{
    return PgValueText::FloatOf(fields_[size_t(column)].Text, kind, out);
}

bool PgCopyOutRow::DateTimeAt(int column, PgResult::Kind kind, TDateTime& out) const
{
    return PgValueText::DateTimeOf(fields_[size_t(column)].Text, kind, out);
}
