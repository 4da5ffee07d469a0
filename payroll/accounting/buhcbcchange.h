#pragma once

#include "platform/datetime.h"

#include <QList>
#include <QString>

class TLwQuery;

// The replacement of the КВК of stored balances in bulk. TempCbcCng keeps,
// per balance row, the code it had when the work began ("Старое КВК") and
// the code the last replacement gave it.

// The balance rows the work is about (alias Ost): those of the current
// chart with a КВК on the balance date, of the user's RUZ.
QString CngCbcCond(TDateTime balanceDate);

// Records the codes of the rows once per chart, balance date and RUZ: later
// openings add nothing. Rows of balances that no longer exist are cleared
// first, so a code recorded for a deleted row never reappears. One
// transaction.
void RecordOldCbc(TLwQuery& query, TDateTime balanceDate);

// The list of the rows: filterWhere (the filter's own conditions, may be
// empty), then onlyOld: -1 all rows, 1 the rows not yet changed, 0 the rows
// already changed; orderBy may be empty.
QStringList CngCbcSelectSql(TDateTime balanceDate, const QString& filterWhere, int onlyOld, const QString& orderBy);

// The codes of the КБК book (columns behind aliasPrefix) a balance row may
// be given: of 20 characters, valid on the date.
QString NewCbcCond(const QString& aliasPrefix, TDateTime date);

// Why a code typed by hand cannot be given: empty when the КБК book has it
// with 20 characters and valid on the date.
QString NewCbcError(TLwQuery& query, const QString& cbc, TDateTime date);

// A balance row as the clerk saw it: its id and its КВК then.
struct TShownCbc {
    int Id = 0;
    QString Cbc;
};

// Gives the rows the code, in the balances and in their records, in one
// statement; a row whose КВК another clerk changed since it was shown is
// left as he left it. Returns the number of rows given the code.
int ReplaceCbc(TLwQuery& query, const QList<TShownCbc>& rows, const QString& cbc);
