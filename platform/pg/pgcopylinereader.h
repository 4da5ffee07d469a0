#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QtGlobal>

#include <cstddef>
#include <cstring>

// Reads a line of "COPY … TO STDOUT" in the text format field by field,
// left to right, in one pass over its bytes, for the forms the server
// writes for keys, amounts and days: an integer, a numeric of at most four
// decimals, a date as YYYY-MM-DD, and NULL of each, read as zero (as
// PgCopyOutRow reads NULL). A reader that knows its columns reads a
// line so without splitting it first: splitting and then reading each field
// cost several times the reading alone, on the rows a calculation reads most.
//
// Each reader answers false for a field in any other form (an escape,
// more digits or decimals, a year of other than four digits, a day that does
// not exist, a missing field): the caller then splits the line and reads it
// with PgCopyOutRow, which gives the same value for every form read here.
// After a false answer the reader's place is undefined.
class PgCopyLineReader {
public:
    PgCopyLineReader() = default;
    PgCopyLineReader(const char* line, int size) { Start(line, size); }

    // Starts on the line as PgConnection::ExecCopyOutLines passes it, its
    // end of line within size or not. A reader serves line after line: the
    // day it read last is kept, as the rows of a month repeat their days.
    void Start(const char* line, int size)
    {
        at_ = line;
        end_ = line + size;
        ended_ = false;
        if (size > 0 && line[size - 1] == '\n')
            --end_;
    }

    // An integer of at most 18 digits with an optional minus, as
    // PgCopyOutRow::IntegerAt reads a column of the kind Integer.
    bool Integer(qint64& out)
    {
        if (const TField field = Begin(out); field != TField::Value)
            return field == TField::Null;
        const char* p = at_;
        bool negative = false;
        quint64 value = 0;
        const auto digits = SignedDigits(p, negative, value);
        if (digits == 0 || digits > 18 || !EndField(p))
            return false;
        out = negative ? -qint64(value) : qint64(value);
        return true;
    }

    // A numeric of at most 14 whole digits and 4 decimals with an optional
    // minus, as exact money: what PgCopyOutRow::CurrencyAt reads of it.
    bool Money(Currency& out)
    {
        if (const TField field = Begin(out); field != TField::Value)
            return field == TField::Null;
        const char* p = at_;
        bool negative = false;
        quint64 units = 0;
        const auto digits = SignedDigits(p, negative, units);
        if (digits == 0 || digits > 14)
            return false;
        qint64 fraction = 0;
        int decimals = 0;
        if (p < end_ && *p == '.') {
            ++p;
            for (unsigned digit = 0; p < end_ && (digit = unsigned(*p) - '0') < 10u; ++p, ++decimals) {
                if (decimals == 4)
                    return false;
                fraction = fraction * 10 + digit;
            }
        }
        if (!EndField(p))
            return false;
        for (; decimals < 4; ++decimals)
            fraction *= 10;
        const qint64 raw = qint64(units) * Currency::kScale + fraction;
        out = Currency::FromRaw(negative ? -raw : raw);
        return true;
    }

    // A date as YYYY-MM-DD, as PgCopyOutRow::DateTimeAt reads a column of
    // the kind Date.
    bool Date(TDateTime& out)
    {
        if (const TField field = Begin(out); field != TField::Value)
            return field == TField::Null;
        const char* const p = at_;
        if (end_ - p < 10 || p[4] != '-' || p[7] != '-' || !EndField(p + 10))
            return false;
        if (std::memcmp(p, lastDay_, sizeof lastDay_) == 0) {
            out = lastDayValue_;
            return true;
        }
        const int year = Digits(p, 4), month = Digits(p + 5, 2), day = Digits(p + 8, 2);
        if (year < 0 || month < 0 || day < 0 || !TDateTime::TryFromDate(year, month, day, out))
            return false;
        std::memcpy(lastDay_, p, sizeof lastDay_);
        lastDayValue_ = out;
        return true;
    }

private:
    enum class TField { Ended, Null, Value };

    // Where the next field stands: past the line's end, or NULL (stepped
    // over, out set to zero), or a value to read.
    template <typename T>
    TField Begin(T& out)
    {
        if (ended_)
            return TField::Ended;
        if (Null()) {
            out = T();
            return TField::Null;
        }
        return TField::Value;
    }

    // Reads an optional minus and the digits after it from p, which ends
    // after them; the number of digits read.
    std::ptrdiff_t SignedDigits(const char*& p, bool& negative, quint64& value) const
    {
        negative = p < end_ && *p == '-';
        if (negative)
            ++p;
        const char* const first = p;
        for (unsigned digit = 0; p < end_ && (digit = unsigned(*p) - '0') < 10u; ++p)
            value = value * 10 + digit;
        return p - first;
    }

    // Steps over a field of NULL: \N (a backslash of a value is doubled).
    bool Null() { return end_ - at_ >= 2 && at_[0] == '\\' && at_[1] == 'N' && EndField(at_ + 2); }

    // The number of count digits at p, or -1 when any is no digit.
    static int Digits(const char* p, int count)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const unsigned digit = unsigned(p[i]) - '0';
            if (digit >= 10u)
                return -1;
            value = value * 10 + int(digit);
        }
        return value;
    }

    // Ends the field at p, which must be a tab or the line's end; the next
    // field starts after the tab. A line read to its end has no more fields.
    bool EndField(const char* p)
    {
        if (p == end_) {
            ended_ = true;
            return true;
        }
        if (*p != '\t')
            return false;
        at_ = p + 1;
        return true;
    }

    const char* at_ = nullptr;
    const char* end_ = nullptr;
    bool ended_ = true;
    // The text of the day read last (no day's before the first) and its value.
    char lastDay_[10] = {};
    TDateTime lastDayValue_;
};
