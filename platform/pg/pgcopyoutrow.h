#pragma once

#include "platform/pg/pgresult.h"

#include <QByteArrayView>
#include <QVariant>

#include <vector>

class Currency;
class TDateTime;

// A row of "COPY … TO STDOUT" in the text format, as
// PgConnection::ExecCopyOut passes it: its fields split, and their escapes
// undone, in the row's own buffer. A copy sends no kinds of its columns: the
// reader names the kind of each column it reads (PgResult::Kind), and the
// typed readers give what PgResult's give for the same value of that kind;
// NULL reads as 0.
class PgCopyOutRow {
public:
    // Takes a line of the copy (its end of line, if any, within size), whose
    // buffer holds a NUL one byte past size, and splits it in place.
    void Split(char* line, int size);

    int ColumnCount() const { return int(fields_.size()); }
    bool IsNullAt(int column) const { return fields_[size_t(column)].Null; }
    // The value's text, empty for NULL; valid while the line's buffer lives.
    QByteArrayView RawAt(int column) const;
    // The value as PgResult::ValueAt gives a column of the kind (an integer as
    // qlonglong, a numeric as Currency when it fits, a date or timestamp as
    // TDateTime; Other as its text); NULL as VarNull().
    QVariant ValueAt(int column, PgResult::Kind kind) const;
    // The column and its kind must exist (see PgResult's readers of a kind).
    bool IntegerAt(int column, PgResult::Kind kind, qint64& out) const
    {
        // Most of a copy's fields are keys and codes: their digits are read
        // here at once; any other text goes the way of every reader.
        const Field& f = fields_[size_t(column)];
        if (kind == PgResult::Kind::Integer && f.Size == 0) {
            out = 0; // NULL, or an empty text, which the server never writes for a number
            return true;
        }
        if (kind == PgResult::Kind::Integer && f.Size <= 18) {
            quint64 value = 0;
            int i = 0;
            for (unsigned digit = 0; i < f.Size && (digit = unsigned(f.Text[i]) - '0') < 10u; ++i)
                value = value * 10 + digit;
            if (i == f.Size) {
                out = qint64(value);
                return true;
            }
        }
        return TextIntegerAt(column, kind, out);
    }
    bool CurrencyAt(int column, PgResult::Kind kind, Currency& out) const;
    bool FloatAt(int column, PgResult::Kind kind, double& out) const;
    bool DateTimeAt(int column, PgResult::Kind kind, TDateTime& out) const;

private:
    bool TextIntegerAt(int column, PgResult::Kind kind, qint64& out) const;

    struct Field {
        const char* Text;
        int Size;
        bool Null;
    };
    std::vector<Field> fields_;
};
