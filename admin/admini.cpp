/*
 * Composes the list query over the settings values and writes one new value to a chosen set of
 * rows by Id.
 */
#include "admin/admini.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

QStringList IniSelectSql(const QString& extraWhere, const QString& orderClause)
{
    // The table is joined to itself for the file row. Kind=0 stands in the ON part because in
    // WHERE it would drop values without a file row.
    QStringList lines{QStringLiteral("SELECT"),
                      QStringLiteral("Val.Id,Val.Kind,Val.FileId,"),
                      QStringLiteral("Val.Section,Val.Ident,Val.Value,Val.Comm,"),
                      QStringLiteral("Fil.Section Host,Fil.Ident FileName"),
                      QStringLiteral("FROM LwSqlIniFile Val"),
                      QStringLiteral("LEFT OUTER JOIN LwSqlIniFile Fil"),
                      QStringLiteral("ON Fil.Kind=0"),
                      QStringLiteral("AND Fil.Id=Val.FileId"),
                      QStringLiteral("WHERE Val.Kind=2")};
    if (!extraWhere.isEmpty())
        lines << QStringLiteral("AND (") + extraWhere + u')';
    if (!orderClause.isEmpty())
        lines << orderClause;
    return lines;
}

void SetIniValues(TLwQuery& query, const QList<int>& ids, const QString& value)
{
    if (ids.isEmpty())
        return;
    PgTransaction transaction(query.Database()->Connection());
    query.ClearSql();
    const QString set = QStringLiteral("UPDATE LwSqlIniFile SET Value=") + SqlStr(value) + QStringLiteral(" WHERE Id=");
    for (int id : ids)
        AppendSqlToBatch(&query, set + QString::number(id) + u';');
    // Sends the statements still waiting in the batch. This must precede the commit; an exception
    // here leaves the transaction uncommitted.
    if (!query.SqlText().trimmed().isEmpty())
        RunQuery(&query, false);
    transaction.Commit();
}
