/*
 * Checks a planned transfer, lists databases and tables, and carries one table at a time between
 * two PostgreSQL connections. TTableTransfer::Transfer drives the work in a fixed order: lock,
 * clear the old table, read the source's structure, create, copy the rows, move the identity
 * counter, build the indexes. Apart from the row copy, its changes to the destination go through
 * Run, which either executes a statement or appends it to Script. Both connections must be open
 * beforehand, since even a script reads the structure from Source and looks for the table in
 * Destination.
 */
#include "admin/backuptransfer.h"

#include "admin/admdbftool.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/sqlexec/sqlobj.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgcopystream.h"

#include <algorithm>

namespace {

// Tables with their columns as one list of quoted names; generated columns
// are the server's to fill, never copied.
QString CopyColumns(const TSqlTable& table)
{
    QStringList names;
    for (const TSqlColumn& column : table.Columns.Items)
        if (!column.Generated)
            names.append(column.QuotedName());
    return names.join(u',');
}

} // namespace

TTransferRefusal CheckTransfer(const TTransferSide& source, const TTransferSide& destination)
{
    if (!source.Connected)
        return {QStringLiteral("Не присоединен сервер-источник!"), TTransferField::SrcServer};
    if (source.Database.isEmpty())
        return {QStringLiteral("Не выбрана база-источник!"), TTransferField::SrcDatabase};
    if (!destination.Connected)
        return {QStringLiteral("Не присоединен сервер-приемник!"), TTransferField::DstServer};
    if (destination.Database.isEmpty())
        return {QStringLiteral("Не выбрана база-приемник!"), TTransferField::DstDatabase};
    // An empty address proves nothing, so two sides without one are compared by server name alone.
    // Two different names that both answer on localhost:5432 count as one server.
    const bool sameServer = source.Server.compare(destination.Server, Qt::CaseInsensitive) == 0
                            || (!source.Address.isEmpty() && source.Address == destination.Address);
    if (sameServer && source.Database.compare(destination.Database, Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Источник и приемник совпадают!"), TTransferField::None};
    return {};
}

QList<TTransferSlice> TransferSlices(qint64 min, qint64 max)
{
    QList<TTransferSlice> slices;
    if (max - min <= 1000)
        return slices;
    // From 1 to 5001 the step is max(50, 1000) = 1000, giving six slices that start at 1, 1001 and
    // so on up to 5001. The loop runs while s <= max because To is exclusive: without the slice
    // 5001 to 6001 the row with key 5001 would be lost.
    const qint64 step = std::max<qint64>((max - min) / 100, 1000);
    for (qint64 s = min; s <= max; s += step)
        slices.append({s, s + step});
    return slices;
}

QString ServerAddress(const PgParams& params)
{
    // Absent parameters are filled with the defaults so that addresses compare equal: a connection
    // that gives no port matches one that gives 5432.
    const QString host = params.value(QStringLiteral("host"), QStringLiteral("localhost"));
    return host + u':' + params.value(QStringLiteral("port"), QStringLiteral("5432"));
}

QStringList ServerDatabaseNames(PgConnection& maintenance)
{
    // The right is asked by the database's number, not its name: a database
    // another administrator drops while the catalogue is read is then left
    // out (the number finds nothing) instead of failing the whole list with
    // "database does not exist".
    const PgResult rows = maintenance.Exec(
        QStringLiteral("SELECT datname::text FROM pg_database WHERE datallowconn AND NOT datistemplate "
                       "AND has_database_privilege(oid, 'CONNECT') IS TRUE ORDER BY datname"));
    QStringList names;
    for (int row = 0; row < rows.RowCount(); ++row)
        names.append(rows.TextAt(row, 0));
    return names;
}

QStringList ServerTableNames(PgConnection& database, const QString& mask)
{
    // Kinds 'r' and 'p' are ordinary and partitioned tables; views, sequences and foreign tables
    // stay out.
    QString sql = QStringLiteral("SELECT c.relname::text AS name FROM pg_class c "
                                 "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind IN ('r', 'p')");
    if (const QString condition = SqlMaskCond(QStringLiteral("c.relname::text"), mask, false); !condition.isEmpty())
        sql += QStringLiteral(" AND ") + condition;
    const PgResult rows = database.Exec(sql + QStringLiteral(" ORDER BY 1"));
    QStringList names;
    for (int row = 0; row < rows.RowCount(); ++row)
        names.append(rows.TextAt(row, 0));
    return names;
}

QStringList NewTableNames(const QStringList& source, const QStringList& destination)
{
    QStringList fresh;
    for (const QString& name : source)
        if (!destination.contains(name, Qt::CaseInsensitive))
            fresh.append(name);
    return fresh;
}

void TTableTransfer::Say(const QString& text) const
{
    if (Status)
        Status(text);
}

void TTableTransfer::Run(const QString& statement)
{
    // In script mode nothing reaches the server: the statement is split at CR LF into separate
    // script lines and closed with its own GO.
    if (Script) {
        Script->append(statement.split(QStringLiteral("\r\n")));
        Script->append(QStringLiteral("GO"));
        return;
    }
    TLwQuery query(Destination);
    query.SetSql(statement.split(QStringLiteral("\r\n")));
    RunQuery(&query, false);
}

bool TTableTransfer::DestinationHas(const QString& table)
{
    // to_regclass answers NULL for an unknown name where a cast to regclass would raise an error
    // and abort the open transaction. The name is quoted twice, first as an identifier so that its
    // case survives, then as the string literal the function takes.
    TLwQuery query(Destination);
    query.SetSql({QStringLiteral("SELECT to_regclass(") + SqlQuoteStr(SqlQuoteIdent(table, 1))
                  + QStringLiteral(") IS NOT NULL")});
    RunQuery(&query, true);
    return query.Field(0).AsBoolean();
}

bool TTableTransfer::Transfer(const QString& table)
{
    const QString quoted = SqlQuoteIdent(table, 1);
    // Everything a table's carrying changes in the destination is one
    // transaction: a drop is undone when the copy after it fails.
    const bool own = !Script;
    // A script changes nothing, so it needs neither transaction nor lock. The start stands outside
    // the try: if it fails there is nothing to roll back.
    if (own)
        Destination->StartTransaction();
    try {
        if (own) {
            TLwQuery lock(Destination);
            // The lock comes before the existence check, so the answer is not made stale by
            // another transfer that takes the same lock. An empty holder means the lock is ours.
            if (const QString holder = TakeTableLoadLock(lock, quoted); !holder.isEmpty()) {
                // The transaction ends before the message is shown, so it does not stay open while
                // the user reads.
                Destination->Rollback();
                ShowMessage(QStringLiteral("Таблицу %1 сейчас загружает %2").arg(table, holder));
                return false;
            }
        }
        Say(QStringLiteral("Проверка существования таблицы %1").arg(table));
        // The destination is asked in script mode too, so the script clears the table only if it
        // exists at the time of writing.
        if (DestinationHas(table)) {
            switch (Op) {
            case TTransferOp::Recreate:
                Say(QStringLiteral("Унитожение таблицы %1").arg(table));
                Run(QStringLiteral("DROP TABLE ") + quoted);
                break;
            case TTransferOp::Truncate:
                Say(QStringLiteral("Очистка таблицы %1").arg(table));
                Run(QStringLiteral("TRUNCATE TABLE ") + quoted);
                break;
            case TTransferOp::Delete:
                Say(QStringLiteral("Удаление таблицы %1").arg(table));
                Run(QStringLiteral("DELETE FROM ") + quoted);
                break;
            }
        }
        Say(QStringLiteral("Считываем структуру таблицы %1").arg(table));
        // WithGo is off because Run adds GO itself, and WithIndexes because the indexes are run
        // separately once the rows are in.
        TSqlTable structure;
        structure.ObjectName = table;
        structure.WithGo = false;
        structure.WithIndexes = false;
        structure.WithTriggers = false;
        structure.UseBaseTypes = true;
        {
            // The block ends the query before the source connection is used for the copy.
            TLwQuery read(Source);
            structure.ReadFromDatabase(read);
        }
        // Only Recreate makes a table; Truncate and Delete need one already there with the same
        // column names.
        if (Op == TTransferOp::Recreate) {
            Say(QStringLiteral("Создание таблицы %1").arg(table));
            Run(structure.GetCreateScript());
        }
        // COPY matches values by position, so both statements use this one list; the destination's
        // own column order then does not matter.
        const QString columns = CopyColumns(structure);
        const QString key = structure.GetIdentityColumn();
        const QString copyIn = QStringLiteral("COPY %1(%2) FROM STDIN").arg(quoted, columns);
        const auto copyOut = [&](const QString& where) {
            return QStringLiteral("COPY (SELECT %1 FROM %2%3) TO STDOUT").arg(columns, quoted, where);
        };
        Say(QStringLiteral("Копирование таблицы %1").arg(table));
        if (Script) {
            // The script gets no rows, only the source query as an SQL comment above the COPY that
            // would take them.
            Script->append(QStringLiteral("-- строки из %1: ").arg(SourceTitle) + copyOut(QString()));
            Script->append(copyIn);
            Script->append(QStringLiteral("GO"));
        } else {
            QList<TTransferSlice> slices;
            qint64 max = 0;
            if (!key.isEmpty()) {
                const QString k = SqlQuoteIdent(key, 1);
                const PgResult range = Source->Connection().Exec(
                    QStringLiteral("SELECT MIN(%1)::bigint, MAX(%1)::bigint FROM %2").arg(k, quoted));
                // MIN over an empty table is NULL, read here as empty text; slices then stays
                // empty and the plain copy below carries zero rows.
                if (!range.TextAt(0, 0).isEmpty()) {
                    max = range.TextAt(0, 1).toLongLong();
                    slices = TransferSlices(range.TextAt(0, 0).toLongLong(), max);
                }
            }
            // The slices are the progress the window shows; the destination
            // takes them all as one copy, so that it never waits between
            // them for a copy to end and the next to start.
            PgCopyInto into(Destination->Connection(), copyIn);
            if (slices.isEmpty())
                into.From(Source->Connection(), copyOut(QString()));
            // Each slice starts where the one before ended and excludes its upper bound, so no key
            // is read twice.
            for (const TTransferSlice& slice : slices) {
                Say(QStringLiteral("Копирование таблицы %1 %2:%3(%4)")
                        .arg(table)
                        .arg(slice.From)
                        .arg(slice.To)
                        .arg(max));
                into.From(Source->Connection(), copyOut(QStringLiteral(" WHERE %1>=%2 AND %1<%3")
                                                            .arg(SqlQuoteIdent(key, 1))
                                                            .arg(slice.From)
                                                            .arg(slice.To)));
            }
            // The destination connection accepts no other statement until the COPY is ended, so
            // this must precede the counter reset and the indexes.
            into.Finish();
        }
        // Copied keys keep their values: the counter moves past them.
        if (!key.isEmpty())
            Run(SqlIdentityResetStatement(quoted, key));
        // Truncate and Delete leave the table's indexes in place, so only a recreated table needs
        // them. Building them over the loaded rows is cheaper than updating them row by row.
        if (Op == TTransferOp::Recreate)
            for (const TSqlIndex& index : structure.Indexes.Items) {
                Say(QStringLiteral("Создание индекса %1").arg(index.Name));
                Run(index.GetScript());
            }
        if (own)
            Destination->Commit();
        return true;
    } catch (...) {
        // A failed COMMIT may already have ended the transaction, hence the test. The original
        // error goes on to the caller.
        if (own && Destination->Connection().InTransaction())
            Destination->Rollback();
        throw;
    }
}
