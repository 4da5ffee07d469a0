#pragma once

#include "payroll/core/zpnutypes.h"

#include <QList>
#include <QString>

class TZpNuList;

// A typed list of codes ("100,150,200") as the code fields hold it.

// The longest comma text a code field keeps; a selection of this many
// characters or more is refused.
inline constexpr int kMaxNuCodesText = 512;

// Reads a comma list of integer codes; false for anything else. An empty or
// blank text is an empty list.
bool ParseNuCodeText(const QString& text, QList<int>& codes);
// "Неверно задан список: '<text>'. \r\nНужно перечислить коды через запятую."
QString BadNuCodeTextMessage(const QString& text);
// "Слишком много кодов.\r\nРазбейте список на два." for a text of
// kMaxNuCodesText characters or more; empty otherwise.
QString NuCodeTextLengthRefusal(const QString& text);

// The codes a field may hold: those that exist in the dictionary and are
// in the allowed list when one is given, else of a type of the set (types 1
// to 4 when the set is empty). Order and repeats of codes are kept.
QList<int> RetainAllowedNuCodes(const QList<int>& codes, const TZpNuList& dictionary, const QString& allowedText,
                                TNuTypeSet types);
// The set a field offers: types 1 to 4 when empty.
TNuTypeSet EffectiveNuTypes(TNuTypeSet types);
// The query of the selection dialog: the codes of the types, narrowed to the
// allowed list when one is given, ordered by code.
QStringList NuCodeSelectSql(const QString& allowedText, TNuTypeSet types);
