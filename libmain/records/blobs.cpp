/*
 * Moves the contents of one blob column between the record's row and a stream. Both directions
 * look the field up as a TFldBlob, address the row with AddKeyWhere and run on the shared query_.
 * A field of another kind gives false before any SQL is run. An exception while the statements run
 * goes to ReportFailure with the SQL concerned and becomes a false result.
 */
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/lzhpack.h"

// The blob operations of the table record: bytea columns are never part of
// the generated SELECT, INSERT and UPDATE, and move only through these.

bool TTableRec::LoadBlob(const QString& fieldName, QIODevice& stream)
{
    auto* blob = dynamic_cast<TFldBlob*>(FindField(fieldName));
    if (!blob)
        return false;
    QStringList lines{QStringLiteral("SELECT ") + SqlName(blob->FieldName()),
                      QStringLiteral("FROM ") + SqlName(TableName())};
    AddKeyWhere(lines);
    bool ok = false;
    try {
        query_->SetSql(lines);
        if (TryRunQuery(query_.get(), true)) {
            // No row and a NULL column both give empty bytes here, and the load still counts as
            // done.
            const QVariant v = query_->IsEmpty() ? QVariant() : query_->ValueAt(0);
            LoadBlobField(v.toByteArray(), stream, blob->Packed());
            ok = true;
        }
    } catch (const std::exception& e) {
        ReportFailure(e, lines);
    }
    query_->Close();
    return ok;
}

bool TTableRec::SaveBlob(const QString& fieldName, QIODevice& stream)
{
    auto* blob = dynamic_cast<TFldBlob*>(FindField(fieldName));
    if (!blob)
        return false;
    QStringList where;
    AddKeyWhere(where);
    QStringList sent;
    // SaveBlobField gets its statements run through this. Each one must touch exactly one row;
    // with 0 rows, as when the key matches nothing, it throws and the save ends in the catch
    // below. The last statement stays in sent, so the report shows the one that failed.
    auto run = [this, &sent](const QStringList& sql, const QByteArray* maket) {
        sent = sql;
        query_->Parameters().clear();
        query_->SetSql(sql);
        if (maket)
            query_->SetParam(QStringLiteral("maket"), *maket);
        RunQuery(query_.get(), false);
        const qint64 rows = query_->RowsAffected();
        query_->Parameters().clear();
        if (rows != 1)
            throw EQueryException(RowVanishedMessage(), 0, databaseName_, sql);
    };
    try {
        SaveBlobField(run, SqlName(TableName()), SqlName(blob->FieldName()), false, blob->Packed(), &stream,
                      where.join(u'\n'));
        return true;
    } catch (const std::exception& e) {
        query_->Parameters().clear();
        ReportFailure(e, sent);
        return false;
    }
}
