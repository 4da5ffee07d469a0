#pragma once

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"

#include <QStringList>

// The two ways the cards' set-based work runs a statement on its query;
// both throw the query wrapper's exception on a database error.

inline void CardsExec(TLwQuery& query, const QStringList& sql)
{
    query.SetSql(sql);
    RunQuery(&query, false);
}

// The first column of the first row as an integer; 0 without a row.
inline int CardsScalarInt(TLwQuery& query, const QStringList& sql)
{
    query.SetSql(sql);
    RunQuery(&query, true);
    const int value = query.Eof() ? 0 : query.Field(0).AsInteger();
    query.Close();
    return value;
}
