#pragma once

#include <QList>
#include <QString>

// The strict integer conversion: decimal digits with an optional sign, within
// 32 bits, nothing else. Throws Exception "'<S>' не является целым числом"
// otherwise (the empty text included).
int StrToIntStrict(const QString& S);

// The values in decimal joined by "," without blanks.
QString IntsToCommaText(const QList<int>& Values);
