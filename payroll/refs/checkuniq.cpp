/*
 * Decides uniqueness with a single COUNT query: each key field becomes a "differs" condition, each
 * compared field an "equals" condition, and all are joined with AND. The values come from the
 * record in memory, and zero counted rows means unique.
 */
#include "payroll/refs/checkuniq.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"

#include <QStringList>

bool TCheckUniq::Check(TTableRec& rec, const QString& keyFields, const QString& fields)
{
    const QStringList keys = keyFields.split(u';', Qt::SkipEmptyParts);
    const QStringList compared = fields.split(u';', Qt::SkipEmptyParts);
    if (keys.isEmpty() && compared.isEmpty())
        return true;
    QStringList conditions;
    // With Id 5 as key and Shifr 7 compared, the conditions read roughly (Id<>5) AND (Shifr=7).
    auto condition = [&](const QString& name, bool isKey) {
        TFldRec* field = rec.FindField(name.trimmed());
        if (!field)
            throw EChkUniq(QStringLiteral("%1: Поле %2 не найдено.").arg(Name, name.trimmed()));
        const QString column = SqlName(field->FieldName());
        // SQL comparisons with NULL are never true, so an empty value needs its own form; an empty
        // key is matched against the rows that do have a key.
        if (field->IsNull())
            return u'(' + column + (isKey ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")) + u')';
        return u'(' + column + (isKey ? QStringLiteral("<>") : QStringLiteral("=")) + rec.GetFieldSqlValue(*field)
               + u')';
    };
    for (const QString& name : keys)
        conditions.append(condition(name, true));
    for (const QString& name : compared)
        conditions.append(condition(name, false));
    TLwQuery& query = rec.Query();
    TQueryCloser closer(query);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT COUNT(*) FROM ") + SqlName(rec.TableName()) + QStringLiteral(" WHERE"),
                   conditions.join(QStringLiteral(" AND "))});
    return query.Field(0).AsInteger() == 0;
}

bool CheckUnique(TTableRec& rec, const QString& keyFields, const QString& fields)
{
    TCheckUniq check;
    return check.Check(rec, keyFields, fields);
}
