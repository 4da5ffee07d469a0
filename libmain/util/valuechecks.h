#pragma once

#include "platform/datetime.h"

#include <QString>

// The checks behind the input validators of cards and dialogs, on text alone,
// so that they run without a window. Each returns true when the value is
// accepted; on a refusal msg holds the text to show the user (the field's
// label is added by the window layer). Nothing here raises.

// s := s trimmed. Not empty: accepted when maxLen <= 0 or the length is at
// most maxLen, else "Длина строки больше <maxLen>". Empty: refused with
// "Обязательный ввод!" when required, else accepted.
bool CheckStrValue(QString& s, QString& msg, bool required, int maxLen);

// A search mask: s trimmed (as CheckStrValue with no length limit, required
// honoured). With allowTrailingStar one "*" is allowed as the last character
// only ("AB*" and "*" pass, "*AB" gives "Недопустимая звездочка в начале
// строки", "A*B" and "AB**" give "Недопустимая звездочка в середине строки");
// without it any "*" gives "Недопустимая звездочка".
bool CheckMaskValue(QString& s, QString& msg, bool allowTrailingStar, int maxLen, bool required);

// A number typed as an amount (ParseAmount: blanks and thousands separators
// ignored, the system decimal separator ","). On success s becomes x written
// with at most `decimals` decimals (halves away from zero) and the system
// separator, and x is exactly what s says. A text that does not convert is
// "Недопустимое значение!" and leaves s and x alone; required and a value of
// 0 is "Обязательное значение".
bool CheckFloatValue(QString& s, double& x, QString& msg, int decimals, bool required);

// Blanks, thousands separators and non-breaking spaces taken out of text.
QString RemoveNumberBlanks(const QString& text);

// An integer written without blanks: empty is 0; otherwise the whole text
// must be a 32-bit integer with an optional sign ("Недопустимое значение!");
// required and 0 is "Обязательное значение". n is 0 on a refusal for a bad text.
bool CheckIntValue(const QString& text, int& n, QString& msg, bool required);

// A date typed day first ("05.03.24", "5.3.2024", "05.03"). A text that is
// empty, only blanks and separators (an untouched mask) or the zero date
// "00.00.00" / "00.00.0000" means no date: d := 0, refused with
// "Обязательное значение" when required. Anything else must be a real date
// ("Неправильная дата!").
bool CheckDateValue(const QString& text, TDateTime& d, QString& msg, bool required);

// A date editor's own value: refused with "Обязательная дата!" when required
// and d is no date.
bool CheckDateRequiredValue(TDateTime d, bool required, QString& msg);

// A period from..to where no date at either end means an open end: refused
// with "Начальная дата больше конечной!" only when both are dates and from
// is later than to.
bool CheckDateRangeValue(TDateTime from, TDateTime to, QString& msg);
