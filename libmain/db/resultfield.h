#pragma once

#include "platform/currency.h"
#include "platform/datetime.h"

#include <QString>
#include <QVariant>

class PgResult;

// One value of a row of a result, read as the framework's queries read their
// fields (TLwField stands on it): character columns come without trailing
// blanks, NULL reads as empty text, 0 or a zero date. The kinds a reader of
// many rows asks for are taken straight from the result, without a variant.
// The row and column must exist; the result must outlive the field.
class TResultField {
public:
    TResultField(const PgResult& rows, int row, int column) : rows_(rows), row_(row), column_(column) {}

    // The value; text without trailing blanks; VarNull() for NULL.
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const; // "" for NULL
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const; // 0 for NULL
    bool AsBoolean() const;
    // Whether the text is empty once trimmed; a text with a character that is
    // plainly no blank is told so from the server's bytes, without the text
    // being made (a file asks it of every record's required fields).
    bool IsBlank() const;

private:
    const PgResult& rows_;
    int row_;
    int column_;
};
