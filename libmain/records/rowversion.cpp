/*
 * Writes a record's row only while its PostgreSQL xmin still equals the one read earlier, and
 * tells the user why when nothing was written. ReadRowVersion fetches the xmin;
 * UpdateRowIfUnchanged puts it into the WHERE of an UPDATE and takes the new one from RETURNING.
 * SayWhyRowNotWritten looks the row up again by key alone, to tell a changed row from a deleted
 * one. They share the record's own query, so each result is read before the query is closed or
 * reused.
 */
#include "libmain/records/rowversion.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

namespace {

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The stamp columns a stamping record writes with every change.
bool IsStamp(const TTableRec& rec, const TFldRec& field)
{
    const auto* stamped = dynamic_cast<const TLogRecCustom*>(&rec);
    if (!stamped || !stamped->Stamping)
        return false;
    const QString& name = field.FieldName();
    return Same(name, stamped->GetDateColumn()) || Same(name, stamped->GetUserIdColumn())
           || Same(name, stamped->GetUserNameColumn());
}

// Answers an empty name unless the record is a TLogRecCustom with a user name column. Stamping is
// not asked for, because the column is only read here.
QString WriterColumn(const TTableRec& rec)
{
    const auto* stamped = dynamic_cast<const TLogRecCustom*>(&rec);
    return stamped && rec.FindField(stamped->GetUserNameColumn()) ? stamped->GetUserNameColumn() : QString();
}

QString KeyWhere(TTableRec& rec)
{
    const QString key = rec.GetKeyWhere();
    return key.isEmpty() ? QString() : QStringLiteral("WHERE ") + key;
}

} // namespace

// With alias "t" and name "v" this gives "t.xmin::text v"; without an alias the prefix and its dot
// are left out.
QString RowVersionSql(const QString& alias, const QString& name)
{
    return (alias.isEmpty() ? QString() : alias + u'.') + QStringLiteral("xmin::text ") + name;
}

QString RowChangedMessage(const QString& writer)
{
    const QString who = writer.trimmed().isEmpty() ? QStringLiteral("другим пользователем")
                                                   : QStringLiteral("пользователем ") + writer.trimmed();
    return QStringLiteral("Запись изменена %1 после того, как была прочитана. Изменение не записано.").arg(who);
}

QString ReadRowVersion(TTableRec& rec)
{
    const QString where = KeyWhere(rec);
    // Without a key the SELECT would have no WHERE and could return the version of some other row.
    if (where.isEmpty())
        return QString();
    TLwQuery& query = rec.Query();
    query.SetSql({QStringLiteral("SELECT ") + RowVersionSql(QString(), QStringLiteral("v")),
                  QStringLiteral("FROM ") + SqlName(rec.TableName()), where});
    QString version;
    if (TryRunQuery(&query, true) && !query.IsEmpty())
        version = query.Field(0).AsString();
    query.Close();
    return version;
}

TRowWriteResult UpdateRowIfUnchanged(TTableRec& rec, const QStringList& fields, QString& version)
{
    const QString where = KeyWhere(rec);
    // The version condition below begins with AND, so it needs the key's WHERE before it, and
    // without a version there is nothing to compare.
    if (where.isEmpty() || version.isEmpty())
        return TRowWriteResult::Failed;
    QStringList assigns;
    for (TFldRec* f : rec.Fields()) {
        if (f->ServerMaintained || f->Calculated())
            continue;
        // Stamp columns are written even when the caller did not list them: with fields {"Note"}
        // and Stamping on, the date and user columns the record has are assigned beside Note.
        if (!fields.isEmpty() && !fields.contains(f->FieldName(), Qt::CaseInsensitive) && !IsStamp(rec, *f))
            continue;
        assigns << SqlName(f->FieldName()) + u'=' + rec.GetFieldSqlValue(*f);
    }
    if (assigns.isEmpty())
        return TRowWriteResult::Written;
    TLwQuery& query = rec.Query();
    try {
        RunQueryLines(&query, true,
                      {QStringLiteral("UPDATE ") + SqlName(rec.TableName()) + QStringLiteral(" SET"),
                       assigns.join(u','), where,
                       QStringLiteral("AND xmin=") + SqlQuoteStr(version) + QStringLiteral("::xid"),
                       QStringLiteral("RETURNING ") + RowVersionSql(QString(), QStringLiteral("v"))});
        // RETURNING gives a row only when the UPDATE matched one, so an empty result means that no
        // row has both this key and this version.
        const bool written = !query.IsEmpty();
        if (written)
            version = query.Field(0).AsString();
        query.Close();
        if (written) {
            // Stamping covers one successful write: the user fields take the session's values,
            // then it is switched off. After a refused write it stays on.
            if (auto* stamped = dynamic_cast<TLogRecCustom*>(&rec); stamped && stamped->Stamping) {
                stamped->ReadBackStamp();
                stamped->Stamping = false;
            }
            rec.SaveState();
            return TRowWriteResult::Written;
        }
        // Nothing written: the row is gone, or it is another version now.
        return SayWhyRowNotWritten(rec);
    } catch (const std::exception& e) {
        query.Close();
        ShowQueryError(e);
        return TRowWriteResult::Failed;
    }
}

TRowWriteResult SayWhyRowNotWritten(TTableRec& rec)
{
    const QString where = KeyWhere(rec);
    const QString writer = WriterColumn(rec);
    TLwQuery& query = rec.Query();
    try {
        // Without a writer column NULL is selected, so that the presence of a row still answers
        // whether it exists.
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT ") + (writer.isEmpty() ? QStringLiteral("NULL") : SqlName(writer)),
                       QStringLiteral("FROM ") + SqlName(rec.TableName()), where});
        const bool exists = !query.IsEmpty();
        const QString name = exists ? query.Field(0).AsString() : QString();
        query.Close();
        if (!exists) {
            ShowMessage(
                QStringLiteral("Запись таблицы %1 не найдена: её удалил другой пользователь").arg(rec.TableName()));
            return TRowWriteResult::Vanished;
        }
        ShowMessage(RowChangedMessage(name));
        return TRowWriteResult::Changed;
    } catch (const std::exception& e) {
        query.Close();
        ShowQueryError(e);
        return TRowWriteResult::Failed;
    }
}
