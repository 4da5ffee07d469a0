#pragma once

#include "platform/datetime.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class PgConnection;
class PgResult;

// SQL texts that administrators keep in the formulas table under reserved
// negative codes, run after their "<#Name>" parameters are expanded.
constexpr int kEsnRecalcSqlCode = -1;
constexpr int kRecalcOsnDoxSqlCode = -2;
constexpr int kCheckCalcsSqlCode = -3;

// The text the check of unclosed calculations starts from: per calculation
// of the place's month, whether every employee's run is closed.
QString CheckCalcsDefaultSql();

// The stored text of the code; exists tells whether the row is there. With a
// default text a missing row is first stored from it, by an administrator
// (only administrators write these rows; anyone else runs the default text).
QString LoadStoredSql(PgConnection& connection, int code, bool* exists = nullptr,
                      const QString& defaultText = QString());
// Stores the text of the code (administrators only; the server stamps the
// author and the time). With expected, only while the stored text (empty
// for none) is still the expected one: false, and nothing written, when
// another user stored a different text meanwhile.
bool SaveStoredSql(PgConnection& connection, int code, const QString& body, const QString* expected = nullptr);

// The stored text of the code runs with the runner's rights: when another
// user changed it since the runner last agreed to it, he is shown the text
// as it stands now and asked (the dialog seam, "Нет" the default); his "Да"
// holds until the next change. body becomes the text as it stands. False
// when he said "Нет": nothing may run then.
bool ConfirmStoredSql(PgConnection& connection, int code, const QString& caption, QString& body);

// The parameters of a stored text: names (any case) and the SQL literals
// that replace them; other names expand to nothing.
using TStoredSqlParams = QHash<QString, QString>;
QString ExpandStoredSql(const QString& body, const TStoredSqlParams& params);

// Expands the text and runs it, batch by batch at its "GO" lines, in one
// transaction: all of it or nothing. Answers the last result that has
// columns. An empty text is refused with "Нет запроса".
PgResult RunStoredSql(PgConnection& connection, const QString& body, const TStoredSqlParams& params);

// The parameters of the two utilities, as literals.
TStoredSqlParams RecalcOsnDoxParams(TDateTime minMonth, TDateTime maxMonth);
TStoredSqlParams CheckCalcsParams(TDateTime month, int placeCode);
