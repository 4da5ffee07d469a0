#include "libmain/refs/refusage.h"

#include "libmain/refs/customref.h"
#include "libmain/refs/sprref.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/update/versioninfo.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kDependTable = QStringLiteral("#RefDepend");

using Dependency = TDependItem;

// The server type of the key column for RefDepend.Id; empty for a key that
// is neither integer nor uuid.
QString KeyColumnType(const TFldRec* key)
{
    if (!key)
        return QString();
    if (key->DataType() == ftGuid)
        return QStringLiteral("uuid");
    if (key->DataType() == ftLargeint)
        return QStringLiteral("bigint");
    if (key->IsIntegerKind())
        return QStringLiteral("integer");
    return QString();
}

// The columns that LwDepend lists as holding keys of the table's column.
QList<Dependency> ReadDependencies(const QString& databaseName, const QString& table, const QString& key)
{
    QList<Dependency> dependencies;
    TLwQuery list(databaseName);
    RunQueryLines(&list, true,
                  {QStringLiteral("SELECT"), QStringLiteral("DstTbl,DstCol,DstWhere"), QStringLiteral("FROM LwDepend"),
                   QStringLiteral("WHERE SrcTbl=") + SqlQuoteStr(table),
                   QStringLiteral("AND SrcCol=") + SqlQuoteStr(key), QStringLiteral("ORDER BY DstTbl, DstCol")});
    for (list.First(); !list.Eof(); list.Next())
        dependencies.append({list.ValueAt(0).toString().trimmed(), list.ValueAt(1).toString().trimmed(),
                             list.ValueAt(2).toString().trimmed()});
    list.Close();
    return dependencies;
}

// One line per dependent row that holds the key: its non-empty values
// joined by ", ".
QStringList UsageRows(const QString& databaseName, const Dependency& dep, const QString& keyLiteral, bool onlyFirst)
{
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM ") + dep.DstTbl,
                    QStringLiteral("WHERE ") + dep.DstCol + u'=' + keyLiteral};
    if (!dep.DstWhere.isEmpty())
        sql.append(QStringLiteral("AND (") + dep.DstWhere + u')');
    if (onlyFirst)
        sql.append(QStringLiteral("LIMIT 1"));
    TLwQuery query(databaseName);
    RunQueryLines(&query, true, sql);
    QStringList lines;
    for (int row = 0; row < query.RowCount(); ++row) {
        QStringList values;
        for (int c = 0; c < query.FieldCount(); ++c) {
            const QString text = query.RowText(row, c).trimmed();
            if (!text.isEmpty())
                values.append(query.FieldName(c) + u' ' + text);
        }
        if (!values.isEmpty())
            lines.append(values.join(QStringLiteral(", ")));
    }
    query.Close();
    return lines;
}

// Why an entry may not be removed or replaced; the text is shown to the
// user once the transaction is over, so that no row stays locked while a
// message waits.
class ERefRefused : public Exception {
public:
    using Exception::Exception;
};

// The SQL literal of the record's key; refused for a record without one.
QString OwnKeyLiteral(TTableRec& rec)
{
    const TFldRec* key = rec.FindField(rec.PrimaryFields());
    if (!key || key->IsNull())
        throw ERefRefused(QStringLiteral("Ключ записи не определен"));
    return key->GetSqlValue();
}

// The heading and rows of every dependent table that holds the key. A
// dependency whose statement fails (a condition that no longer runs, a
// column of another type, a table the user may not read) is a refusal: the
// rows it would have shown may exist.
QStringList UsageLines(TCustomRef& book, const QString& keyName, const QString& keyLiteral, bool onlyFirst)
{
    QStringList lines;
    for (const Dependency& dep : ReadDependencies(book.GetDatabaseName(), book.GetTableName(), keyName)) {
        QStringList rows;
        try {
            rows = UsageRows(book.GetDatabaseName(), dep, keyLiteral, onlyFirst);
        } catch (const std::exception& e) {
            throw ERefRefused(QStringLiteral("Нельзя проверить использование записи в ") + dep.DstTbl + u'.'
                              + dep.DstCol + QStringLiteral(":\r\n") + QString::fromUtf8(e.what()));
        }
        if (rows.isEmpty())
            continue;
        lines.append(QStringLiteral("***** ") + dep.DstTbl + u'.' + dep.DstCol);
        lines.append(rows);
    }
    return lines;
}

void ShowUsageLines(const QStringList& lines)
{
    Dialogs().MessageDlg(lines.join(QStringLiteral("\r\n")), TMsgDlgType::Information, mbOK,
                         QStringLiteral("Запись используется"));
}

// A book row as it stands on the server, locked for the caller's
// transaction.
struct LockedEntry {
    QString keyLiteral;
    bool found = false;
    int del = 0;
    bool group = false;
    QString fullPath{}; // the path of a group's members
    QString name{};
};

// Locks the rows of the keys (in key order, so that two users locking the
// same pair wait for each other instead of deadlocking) and reads their
// state; the answer follows the order of the literals given.
QList<LockedEntry> LockEntries(TCustomRef& book, TTableRec& rec, const QStringList& literals)
{
    const QString key = rec.PrimaryFields();
    const QString del = book.ColumnName(QStringLiteral("del"));
    const QString path = book.ColumnName(QStringLiteral("path"));
    const QString shifr = book.ColumnName(QStringLiteral("shifr"));
    const QString flggrp = book.ColumnName(QStringLiteral("flggrp"));
    const QString name = book.ColumnName(QStringLiteral("name"));
    const auto column = [](const QString& c) { return c.isEmpty() ? QStringLiteral("NULL") : c; };
    TLwQuery query(book.GetDatabaseName());
    TQueryCloser closer(query);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"),
                   key + QStringLiteral(",COALESCE(") + column(del) + QStringLiteral(",0),") + column(path) + u','
                       + column(shifr) + u',' + column(flggrp) + u',' + column(name),
                   QStringLiteral("FROM ") + rec.TableName(),
                   QStringLiteral("WHERE ") + key + QStringLiteral(" IN (") + literals.join(u',') + u')',
                   QStringLiteral("ORDER BY ") + key, QStringLiteral("FOR UPDATE")});
    QList<LockedEntry> entries;
    for (const QString& literal : literals)
        entries.append({literal});
    for (query.First(); !query.Eof(); query.Next()) {
        const QString literal = RefKeyLiteral(rec, query.ValueAt(0));
        for (LockedEntry& entry : entries) {
            if (entry.keyLiteral != literal)
                continue;
            entry.found = true;
            entry.del = query.ValueAt(1).toInt();
            entry.group = !flggrp.isEmpty() && !path.isEmpty() && query.ValueAt(4).toString().trimmed() == u'*';
            entry.fullPath = GroupFullPath(book, query.ValueAt(2).toString(), query.ValueAt(3).toString().trimmed());
            entry.name = query.ValueAt(5).toString().trimmed();
        }
    }
    return entries;
}

// A group keeps its members' path: removing it for good would leave them
// under a path no group has.
void RefuseGroupWithMembers(TCustomRef& book, const LockedEntry& entry, const QString& what)
{
    if (!entry.group)
        return;
    const int members = CountInGroup(book, entry.fullPath);
    if (members > 0)
        throw ERefRefused(QStringLiteral("Группа \"") + entry.name + QStringLiteral("\" содержит записей: ")
                          + QString::number(members) + QStringLiteral(". ") + what
                          + QStringLiteral(" можно только пустую группу."));
}

enum class PurgeStep { Check, Write };

// Ends the purge's transaction before the usage is shown.
struct ERefUsed {};

// The purge of the read record in one transaction: its row locked, still
// there, no members when it is a group, no use in any dependent table. A
// refusal is shown after the transaction ended.
bool PurgeLocked(TCustomRef& book, TTableRec& rec, PurgeStep step)
{
    QStringList usage;
    try {
        TFldRec* del = rec.FindField(book.ColumnName(QStringLiteral("del")));
        if (!del)
            throw ERefRefused(QStringLiteral("Справочник не отмечает удаленные записи"));
        // Nothing tells where the book's keys are used, so nothing may be
        // taken for unused.
        if (!book.HasDependents())
            throw ERefRefused(QStringLiteral("Нет зависимостей справочника!"));
        const QString literal = OwnKeyLiteral(rec);
        PgTransaction transaction(book.GetDatabase()->Connection());
        const LockedEntry entry = LockEntries(book, rec, {literal}).first();
        if (!entry.found)
            throw ERefRefused(QStringLiteral("Запись не найдена"));
        if (entry.del == 2)
            return true; // another user removed it first
        RefuseGroupWithMembers(book, entry, QStringLiteral("Навсегда удалить"));
        usage = UsageLines(book, rec.PrimaryFields(), literal, true);
        if (!usage.isEmpty())
            throw ERefUsed();
        if (step == PurgeStep::Check)
            return true;
        const QVariant oldDel = del->GetValue();
        del->SetAsInteger(2);
        book.BeforeWrite(&rec, 3);
        if (!rec.Update()) {
            del->SetAsVariant(oldDel);
            return false; // the record has shown why
        }
        transaction.Commit();
        return true;
    } catch (const ERefUsed&) {
        ShowUsageLines(usage);
        return false;
    } catch (const ERefRefused& e) {
        ShowMessage(e.Message());
        return false;
    } catch (const std::exception& e) {
        ShowQueryError(e);
        return false;
    }
}

} // namespace

QString RefKeyLiteral(TTableRec& rec, const QVariant& value)
{
    TFldRec* key = rec.FindField(rec.PrimaryFields());
    if (!key)
        throw Exception(QStringLiteral("Нет ключевого поля ") + rec.PrimaryFields());
    // The field converts the value to the key's kind; its own value is put
    // back exactly.
    const QVariant own = key->GetValue();
    key->SetAsVariant(value);
    const QString literal = key->GetSqlValue();
    key->SetAsVariant(own);
    return literal;
}

bool ShowUsage(TCustomRef& book, TTableRec& rec, bool onlyFirst)
{
    if (!book.HasDependents()) {
        // Nothing tells where the book's keys are used, so nothing may be
        // taken for unused.
        ShowMessage(QStringLiteral("Нет зависимостей справочника!"));
        return true;
    }
    QStringList lines;
    try {
        lines = UsageLines(book, rec.PrimaryFields(), OwnKeyLiteral(rec), onlyFirst);
    } catch (const ERefRefused& e) {
        // What cannot be checked may be used.
        ShowMessage(e.Message());
        return true;
    }
    if (lines.isEmpty())
        return false;
    ShowUsageLines(lines);
    return true;
}

QList<QVariant> UnusedKeys(TCustomRef& book)
{
    QList<QVariant> keys;
    if (!book.CreateDependTable())
        return keys;
    struct Dropper {
        TCustomRef& book;
        ~Dropper()
        {
            try {
                book.DropDependTable();
            } catch (...) {
                // The session table goes with the session anyway.
            }
        }
    } dropper{book};
    book.FillDependTable(false);
    TLwQuery query(book.GetDatabaseName());
    TQueryCloser closer(query);
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT"), QStringLiteral("Id"), QStringLiteral("FROM ") + TempTableName(kDependTable)});
    for (query.First(); !query.Eof(); query.Next())
        if (!query.ValueAt(0).isNull())
            keys.append(query.ValueAt(0));
    return keys;
}

bool CanPurge(TCustomRef& book, TTableRec& rec)
{
    return PurgeLocked(book, rec, PurgeStep::Check);
}

bool PurgeRecord(TCustomRef& book, TTableRec& rec)
{
    return PurgeLocked(book, rec, PurgeStep::Write);
}

bool IsOwnKey(TTableRec& rec, const QVariant& key)
{
    const TFldRec* field = rec.FindField(rec.PrimaryFields());
    return field && RefKeyLiteral(rec, key) == field->GetSqlValue();
}

void ReplaceInDependents(TCustomRef& book, TTableRec& rec, const QVariant& newKey)
{
    const QString keyName = rec.PrimaryFields();
    const QString newLiteral = RefKeyLiteral(rec, newKey);
    const QString oldLiteral = OwnKeyLiteral(rec);
    if (oldLiteral == newLiteral)
        throw Exception(QStringLiteral("Запись на саму себя не меняем"));
    TFldRec* del = rec.FindField(book.ColumnName(QStringLiteral("del")));
    const QVariant oldDel = del ? del->GetValue() : QVariant();
    try {
        // Every dependent table or none: a row left pointing at the removed
        // entry would be lost to every list that joins the book.
        PgTransaction transaction(book.GetDatabase()->Connection());
        // What the user saw may be stale: another user may have removed
        // either entry, or be replacing them crosswise right now.
        const QList<LockedEntry> entries = LockEntries(book, rec, {oldLiteral, newLiteral});
        if (!entries[0].found || entries[0].del == 2)
            throw Exception(QStringLiteral("Заменяемая запись уже удалена"));
        if (!entries[1].found)
            throw Exception(QStringLiteral("Запись, на которую заменяют, не найдена"));
        if (entries[1].del != 0)
            throw Exception(QStringLiteral("Запись, на которую заменяют, удалена"));
        RefuseGroupWithMembers(book, entries[0], QStringLiteral("Заменить"));
        TLwQuery query(book.GetDatabaseName());
        for (const Dependency& dep : ReadDependencies(book.GetDatabaseName(), book.GetTableName(), keyName)) {
            QStringList sql{QStringLiteral("UPDATE ") + dep.DstTbl + QStringLiteral("  SET"),
                            dep.DstCol + QStringLiteral(" = ") + newLiteral,
                            QStringLiteral("WHERE ") + dep.DstCol + u'=' + oldLiteral};
            if (!dep.DstWhere.isEmpty())
                sql.append(QStringLiteral("AND (") + dep.DstWhere + u')');
            RunQueryLines(&query, false, sql);
        }
        if (del) {
            del->SetAsInteger(2);
            if (!rec.Update())
                throw EAbort(); // the record has shown why
        }
        transaction.Commit();
    } catch (...) {
        if (del) {
            del->SetAsVariant(oldDel);
            rec.SaveState();
        }
        throw;
    }
}

QList<TDependItem> ExistingDependencies(TCustomRef& book)
{
    QList<TDependItem> existing;
    if (!book.DependTableExists() || !book.Rec)
        return existing;
    const QString databaseName = book.GetDatabaseName();
    for (const Dependency& dep : ReadDependencies(databaseName, book.GetTableName(), book.Rec->PrimaryFields()))
        if (ColumnExists(databaseName, dep.DstTbl, dep.DstCol))
            existing.append(dep);
    return existing;
}

namespace {

// The SQL literal of a guid, NULL when there is none.
QString GuidLiteral(const QVariant& guid)
{
    const QString text = guid.isNull() ? QString() : guid.toString().trimmed();
    return text.isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(text);
}

// Locks the receiver and the other rows (in key order, see LockEntries)
// and refuses unless the receiver is there and active and every other row
// is there and not removed for good.
void LockForFold(TCustomRef& book, const QString& receiver, const QStringList& others)
{
    const QList<LockedEntry> entries = LockEntries(book, *book.Rec, QStringList{receiver} + others);
    if (!entries[0].found)
        throw ERefRefused(QStringLiteral("Приемник не найден"));
    if (entries[0].del != 0)
        throw ERefRefused(QStringLiteral("Приемник удален"));
    for (qsizetype i = 1; i < entries.size(); ++i)
        if (!entries[i].found || entries[i].del == 2)
            throw ERefRefused(QStringLiteral("Запись (Код: ") + entries[i].keyLiteral
                              + QStringLiteral(") уже удалена"));
}

// The literals of the choices' sources; refuses a field the record lacks,
// as the field's name goes into the statement.
QStringList MergeSources(TTableRec& rec, const QList<TMergeChoice>& choices)
{
    QStringList sources;
    for (const TMergeChoice& choice : choices) {
        if (!rec.FindField(choice.FieldName))
            throw Exception(QStringLiteral("Нет поля ") + choice.FieldName);
        sources.append(RefKeyLiteral(rec, choice.SourceKey));
    }
    return sources;
}

// Copies the chosen fields into the receiver on the caller's transaction,
// whose lock already holds every row named.
void CopyMergeFields(TCustomRef& book, TLwQuery& query, const QString& receiver, const QList<TMergeChoice>& choices,
                     const QStringList& sources)
{
    TTableRec& rec = *book.Rec;
    const QString key = rec.PrimaryFields();
    const QString table = rec.TableName();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString field = choices[i].FieldName;
        RunQueryLines(&query, false,
                      {QStringLiteral("UPDATE ") + table + QStringLiteral(" Dst SET"),
                       QStringLiteral("  ") + field + QStringLiteral(" = Src.") + field,
                       QStringLiteral("FROM ") + table + QStringLiteral(" Src"),
                       QStringLiteral("WHERE Dst.") + key + u'=' + receiver + QStringLiteral(" AND"),
                       QStringLiteral("      Src.") + key + u'=' + sources[i]});
    }
}

} // namespace

void MergeRefFields(TCustomRef& book, const QVariant& receiverKey, const QList<TMergeChoice>& choices)
{
    if (choices.isEmpty())
        return;
    TTableRec& rec = *book.Rec;
    const QString receiver = RefKeyLiteral(rec, receiverKey);
    const QStringList sources = MergeSources(rec, choices);
    // The receiver takes every chosen value or none.
    PgTransaction transaction(book.GetDatabase()->Connection());
    LockForFold(book, receiver, sources);
    TLwQuery query(book.GetDatabaseName());
    CopyMergeFields(book, query, receiver, choices, sources);
    transaction.Commit();
}

int LockedGroupMembers(TCustomRef& book, const QString& keyLiteral)
{
    const LockedEntry entry = LockEntries(book, *book.Rec, {keyLiteral}).first();
    return entry.found && entry.group ? CountInGroup(book, entry.fullPath) : 0;
}

void RemoveRowForGood(TCustomRef& book, TLwQuery& query, const QString& keyLiteral, const QString& what)
{
    RefuseGroupWithMembers(book, LockEntries(book, *book.Rec, {keyLiteral}).first(), what);
    const QString table = book.Rec->TableName();
    const QString key = book.Rec->PrimaryFields();
    const QString del = book.ColumnName(QStringLiteral("del"));
    if (!del.isEmpty())
        RunQueryLines(&query, false,
                      {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET"), del + QStringLiteral("=2"),
                       QStringLiteral("WHERE ") + key + QStringLiteral(" = ") + keyLiteral});
    else
        RunQueryLines(&query, false,
                      {QStringLiteral("DELETE FROM ") + table,
                       QStringLiteral("WHERE ") + key + QStringLiteral(" = ") + keyLiteral});
}

void InsertTablesLink(TCustomRef& book, TLwQuery& query, const QVariant& srcCode, const QVariant& srcGuid,
                      const QString& dstTable, const QVariant& dstCode, const QVariant& dstGuid)
{
    const auto* database = dynamic_cast<const TLwDatabase*>(book.GetDatabase());
    const QString user = database ? SqlInt(database->UserCode()) : QStringLiteral("NULL");
    const QString dst = dstCode.isNull() ? QStringLiteral("NULL") : SqlQuoteStr(dstCode.toString());
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO LwTablesLink("),
                   QStringLiteral("Arm, SrcTBL, SrcCode, SrcID, DstTBL, DstCode, DstID, UserID, RegDate"),
                   QStringLiteral(") VALUES ("),
                   SqlQuoteStr(GetProductName()) + u',' + SqlQuoteStr(book.Rec->TableName()) + u',',
                   SqlQuoteStr(srcCode.toString()) + u',' + GuidLiteral(srcGuid) + u',' + SqlQuoteStr(dstTable) + u',',
                   dst + u',' + GuidLiteral(dstGuid) + u',', user + QStringLiteral(", now())")});
}

bool ConsolidateRefs(TCustomRef& book, const QVariant& receiverKey, const QVariant& receiverGuid,
                     const QList<TRefDuplicate>& duplicates, const TConsolidateProgress& progress,
                     const QList<TMergeChoice>& choices)
{
    TTableRec& rec = *book.Rec;
    const QString table = rec.TableName();
    const QString receiver = RefKeyLiteral(rec, receiverKey);
    QStringList literals;
    for (const TRefDuplicate& duplicate : duplicates) {
        literals.append(RefKeyLiteral(rec, duplicate.Key));
        if (literals.last() == receiver)
            throw Exception(QStringLiteral("Запись на саму себя не меняем"));
    }
    const QStringList sources = MergeSources(rec, choices);
    for (const QString& source : sources)
        if (!literals.contains(source))
            throw Exception(QStringLiteral("Запись (Код: ") + source + QStringLiteral(") не из объединяемых"));
    const QList<TDependItem> dependencies = ExistingDependencies(book);
    // Every duplicate or none: a consolidation cut short would leave
    // references split between a duplicate and the receiver, or the
    // receiver with a duplicate's values while the duplicate stays.
    PgTransaction transaction(book.GetDatabase()->Connection());
    try {
        LockForFold(book, receiver, literals);
    } catch (const ERefRefused& e) {
        throw Exception(e.Message());
    }
    TLwQuery query(book.GetDatabaseName());
    CopyMergeFields(book, query, receiver, choices, sources);
    for (qsizetype i = 0; i < duplicates.size(); ++i) {
        const QString duplicate = literals[i];
        if (progress
            && !progress(QStringLiteral("(Код: ") + duplicates[i].Key.toString() + QStringLiteral(") ")
                         + duplicates[i].Name))
            return false;
        for (const TDependItem& dep : dependencies) {
            QStringList sql{QStringLiteral("UPDATE ") + dep.DstTbl + QStringLiteral(" SET"),
                            dep.DstCol + QStringLiteral(" = ") + receiver,
                            QStringLiteral("WHERE ") + dep.DstCol + QStringLiteral(" = ") + duplicate};
            if (!dep.DstWhere.isEmpty())
                sql.append(QStringLiteral("AND (") + dep.DstWhere + u')');
            RunQueryLines(&query, false, sql);
        }
        RemoveRowForGood(book, query, duplicate, QStringLiteral("Объединить"));
        InsertTablesLink(book, query, duplicates[i].Key, duplicates[i].Guid, table, receiverKey, receiverGuid);
    }
    transaction.Commit();
    return true;
}

bool TCustomRef::DependTableExists()
{
    if (!dependLooked_) {
        dependExists_ = TableExists(QStringLiteral("LwDepend"), GetDatabaseName());
        dependLooked_ = true;
    }
    return dependExists_;
}

bool TCustomRef::HasDependents()
{
    if (dependentsLooked_)
        return dependentsExist_;
    dependentsExist_ = false;
    if (DependTableExists() && Rec) {
        TLwQuery& query = Rec->Query();
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM LwDepend"),
                       QStringLiteral("WHERE SrcTbl=") + SqlQuoteStr(GetTableName()), QStringLiteral("LIMIT 1")});
        dependentsExist_ = !query.IsEmpty();
        query.Close();
    }
    dependentsLooked_ = true;
    return dependentsExist_;
}

bool TCustomRef::CreateDependTable()
{
    if (!HasDependents())
        return false;
    const QString type = KeyColumnType(Rec->FindField(Rec->PrimaryFields()));
    if (type.isEmpty())
        return false;
    const QString table = TempTableName(kDependTable);
    // A table left by a check that was cut short would make every later
    // check of the session fail.
    RunQueryLines(&Rec->Query(), false, {QStringLiteral("DROP TABLE IF EXISTS ") + table});
    RunQueryLines(&Rec->Query(), false,
                  {QStringLiteral("CREATE TEMP TABLE ") + table + u'(', QStringLiteral("Nn INTEGER NULL,"),
                   QStringLiteral("Id ") + type + QStringLiteral(" NULL"), QStringLiteral(")")});
    RunQueryLines(&Rec->Query(), false, {QStringLiteral("CREATE INDEX ById ON ") + table + QStringLiteral("(Id)")});
    return true;
}

void TCustomRef::FillDependTable(bool usedOnly)
{
    const QString table = TempTableName(kDependTable);
    const QString key = Rec->PrimaryFields();
    const QList<Dependency> dependencies = ReadDependencies(GetDatabaseName(), GetTableName(), key);
    TLwQuery& query = Rec->Query();
    // Every statement must succeed: skipping a dependency that cannot be read
    // would report the keys it uses as free, and a list would delete rows
    // that are still referenced.
    for (int n = 0; n < dependencies.size(); ++n) {
        const Dependency& dep = dependencies.at(n);
        QStringList sql{QStringLiteral("INSERT INTO ") + table + u'(', QStringLiteral("Nn,Id"),
                        QStringLiteral(") SELECT DISTINCT"), SqlInt(n) + u',' + dep.DstCol,
                        QStringLiteral("FROM ") + dep.DstTbl};
        if (!dep.DstWhere.isEmpty())
            sql.append(QStringLiteral("WHERE ") + dep.DstWhere);
        RunQueryLines(&query, false, sql);
        if (n > 0)
            RunQueryLines(&query, false,
                          {QStringLiteral("DELETE FROM ") + table + QStringLiteral(" Dst"),
                           QStringLiteral("USING ") + table + QStringLiteral(" Src"),
                           QStringLiteral("WHERE Dst.Id=Src.Id"), QStringLiteral("AND Src.Nn=") + SqlInt(n),
                           QStringLiteral("AND Dst.Nn<>") + SqlInt(n)});
    }
    if (usedOnly)
        return;
    const QString m = SqlInt(int(dependencies.size()) + 1);
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ") + table + u'(', QStringLiteral("Nn,Id"),
                   QStringLiteral(") SELECT DISTINCT"), m + QStringLiteral(",Src.") + key,
                   QStringLiteral("FROM ") + GetTableName() + QStringLiteral(" Src"),
                   QStringLiteral("LEFT OUTER JOIN ") + table + QStringLiteral(" Dst ON Dst.Id=Src.") + key,
                   QStringLiteral("WHERE Dst.Id IS NULL")});
    RunQueryLines(&query, false, {QStringLiteral("DELETE FROM ") + table, QStringLiteral("WHERE Nn<>") + m});
}

void TCustomRef::DropDependTable()
{
    if (Rec)
        DropTable(&Rec->Query(), kDependTable);
}
