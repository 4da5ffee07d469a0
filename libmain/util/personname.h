#pragma once

#include <QString>

// A Russian person's full name: family name, given name and patronymic in one
// text, separated by blanks. Initials are a part's first letter followed by ".".

// Splits s (trimmed) at blanks into the first three words; missing parts come
// back empty, a fourth word and beyond is dropped.
void SplitFullName(const QString& s, QString& family, QString& name, QString& patronymic);
// The three parts, each trimmed, joined by one blank; empty parts are skipped.
QString JoinFullName(const QString& family, const QString& name, const QString& patronymic);
// "Иванов Петр Сергеевич" → "Иванов П. С."; a family name alone stays as it is.
QString FamilyInitials(const QString& s);
// s (trimmed) unchanged when it holds a "." or no blank; otherwise the family
// name followed by " X." for each of the next two words: "Петров Пётр" →
// "Петров П.".
QString ShortFullName(const QString& s);
// s without leading blanks, its first character upper-cased.
QString UpperFirst(const QString& s);
