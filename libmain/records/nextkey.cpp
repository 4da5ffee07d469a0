/*
 * Works out the next number of a key column, and stores the next code into a record's field.
 */
#include "libmain/records/nextkey.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "platform/variant.h"

qint64 ReadNextKey(TLwQuery& query, const QString& table, const QString& column, const QString& where, int step,
                   int minimum)
{
    // The lock must precede the SELECT: taken after it, two sessions could read the same maximum.
    BeginNextCode(&query, table);
    QStringList lines{QStringLiteral("SELECT MAX(") + SqlName(column) + QStringLiteral(") FROM ") + SqlName(table)};
    if (!where.isEmpty())
        lines.append(QStringLiteral("WHERE ") + where);
    RunQueryLines(&query, true, lines);
    const QVariant max = query.IsEmpty() ? QVariant() : query.ValueAt(0);
    query.Close();
    // With step 1 and minimum 100, a maximum of 41 gives 42 and is raised to 100, while 250 gives
    // 251.
    const qint64 next = (VarIsEmptyOrNull(max) ? 0 : max.toLongLong()) + step;
    return next < minimum ? minimum : next;
}

void SetNextCodeValue(TTableRec& rec, const QString& fieldName, const QString& cond, bool byOrder, bool belowMaxInt)
{
    TFldRec* field = rec.FieldByName(fieldName);
    // The column is passed in the field's own spelling, because the lookup by fieldName ignores
    // case.
    const qint64 code =
        TakeNextCode(&rec.Query(), rec.TableName(), field->FieldName(), byOrder ? rec.PrimaryFields() : QString(), cond,
                     field->IsStringKind(), belowMaxInt);
    field->SetAsString(QString::number(code));
}
