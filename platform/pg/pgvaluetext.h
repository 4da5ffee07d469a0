#pragma once

#include "platform/pg/pgresult.h"

#include <QByteArrayView>

class Currency;
class TDateTime;

// The server's texts of values in the text format, read as the connection's
// readers read them: PgResult's values and PgCopyOutRow's are the same for the
// same text.
namespace PgValueText {

// DateStyle 'ISO, MDY' texts: a day, a time of day ("HH:MM:SS[.ffffff]", as
// a fraction of a day), a day with its time; ok false for any other text.
TDateTime ParseDate(QByteArrayView text, bool& ok);
double ParseTime(QByteArrayView text, bool& ok);
TDateTime ParseTimestamp(QByteArrayView text, bool& ok);

// A value of a column of the kind from its text, which ends in a NUL: false,
// and out left alone, for a column of another kind or a text the kind would
// not give (a numeric of more than four decimals, a date the text does not
// hold). The server never writes a number or a date as an empty text, so an
// empty one is NULL, read as 0.
bool IntegerOf(const char* text, PgResult::Kind kind, qint64& out);
bool CurrencyOf(const char* text, PgResult::Kind kind, Currency& out);
bool FloatOf(const char* text, PgResult::Kind kind, double& out);
bool DateTimeOf(const char* text, PgResult::Kind kind, TDateTime& out);

} // namespace PgValueText
