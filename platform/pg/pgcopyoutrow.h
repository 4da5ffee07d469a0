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
    bool IntegerAt(int column, PgResult::Kind kind, qint64& out) const;
    bool CurrencyAt(int column, PgResult::Kind kind, Currency& out) const;
    bool FloatAt(int column, PgResult::Kind kind, double& out) const;
    bool DateTimeAt(int column, PgResult::Kind kind, TDateTime& out) const;

private:
    struct Field {
        const char* Text;
        int Size;
        bool Null;
    };
    std::vector<Field> fields_;
};
