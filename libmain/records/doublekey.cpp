/*
 * Inserts a row and then copies its generated key into the primary column, both in one
 * transaction. With several primary columns, no key field, or a primary field that is itself the
 * key, the plain insert is enough.
 */
#include "libmain/records/doublekey.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "platform/pg/pgconnection.h"

bool TDblKeyRec::DoInsert()
{
    TFldRec* primary = PrimaryFields().contains(u',') ? nullptr : FindField(PrimaryFields());
    TFldRec* key = IdentityField() ? IdentityField() : FindField(KeyColumn());
    if (!primary || !key || primary == key)
        return TTableRec::DoInsert();
    QStringList lines;
    try {
        PgTransaction tx(GetDatabase()->Connection());
        if (!TTableRec::DoInsert())
            return false;
        // The key is known only after the insert. A key of 57 goes into the primary field and
        // gives an UPDATE that sets the primary column to 57 where the key column is 57.
        primary->SetAsLargeInt(key->GetAsLargeInt());
        lines << QStringLiteral("UPDATE ") + SqlName(TableName()) + QStringLiteral(" SET")
              << SqlName(primary->FieldName()) + u'=' + key->GetSqlValue()
              << QStringLiteral("WHERE ") + SqlName(key->FieldName()) + u'=' + key->GetSqlValue();
        if (!RunSingleRowStatement(lines, kRecNone))
            return false;
        tx.Commit();
        SaveState();
        return true;
    } catch (const std::exception& e) {
        ReportFailure(e, lines);
        return false;
    }
}
