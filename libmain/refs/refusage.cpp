#include "libmain/refs/refusage.h"

#include "libmain/refs/customref.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kDependTable = QStringLiteral("#RefDepend");

struct Dependency {
    QString table;
    QString column;
    QString where; // the administrator's own SQL condition, used as written
};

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
                   QStringLiteral("AND SrcCol=") + SqlQuoteStr(key)});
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
    QStringList sql{QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM ") + dep.table,
                    QStringLiteral("WHERE ") + dep.column + u'=' + keyLiteral};
    if (!dep.where.isEmpty())
        sql.append(QStringLiteral("AND (") + dep.where + u')');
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

} // namespace

bool ShowUsage(TCustomRef& book, TTableRec& rec, bool onlyFirst)
{
    if (!book.HasDependents()) {
        // Nothing tells where the book's keys are used, so nothing may be
        // taken for unused.
        ShowMessage(QStringLiteral("Нет зависимостей справочника!"));
        return true;
    }
    const QString key = rec.PrimaryFields();
    const TFldRec* keyField = rec.FindField(key);
    if (!keyField || keyField->IsNull())
        return false;
    const QString literal = keyField->GetSqlValue();
    QStringList lines;
    for (const Dependency& dep : ReadDependencies(book.GetDatabaseName(), book.GetTableName(), key)) {
        QStringList rows;
        try {
            rows = UsageRows(book.GetDatabaseName(), dep, literal, onlyFirst);
        } catch (const std::exception&) {
            continue; // a dependency that cannot be read tells nothing
        }
        if (rows.isEmpty())
            continue;
        lines.append(QStringLiteral("***** ") + dep.table + u'.' + dep.column);
        lines.append(rows);
    }
    if (lines.isEmpty())
        return false;
    Dialogs().MessageDlg(lines.join(QStringLiteral("\r\n")), TMsgDlgType::Information, mbOK,
                         QStringLiteral("Запись используется"));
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
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"), QStringLiteral("Id"),
                   QStringLiteral("FROM ") + TempTableName(kDependTable)});
    for (query.First(); !query.Eof(); query.Next())
        if (!query.ValueAt(0).isNull())
            keys.append(query.ValueAt(0));
    return keys;
}

bool PurgeRecord(TCustomRef& book, TTableRec& rec)
{
    if (ShowUsage(book, rec, true))
        return false;
    TFldRec* del = rec.FindField(book.ColumnName(QStringLiteral("del")));
    if (!del)
        return false;
    del->SetAsInteger(2);
    book.BeforeWrite(&rec, 3);
    return rec.Update();
}

namespace {

// The SQL literal of the value as the record's key field writes it.
QString KeyLiteral(TTableRec& rec, const QVariant& value)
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

} // namespace

bool IsOwnKey(TTableRec& rec, const QVariant& key)
{
    const TFldRec* field = rec.FindField(rec.PrimaryFields());
    return field && KeyLiteral(rec, key) == field->GetSqlValue();
}

void ReplaceInDependents(TCustomRef& book, TTableRec& rec, const QVariant& newKey)
{
    const QString keyName = rec.PrimaryFields();
    const QString newLiteral = KeyLiteral(rec, newKey);
    const QString oldLiteral = rec.FindField(keyName)->GetSqlValue();
    if (oldLiteral == newLiteral)
        throw Exception(QStringLiteral("Запись на саму себя не меняем"));
    TFldRec* del = rec.FindField(book.ColumnName(QStringLiteral("del")));
    const QVariant oldDel = del ? del->GetValue() : QVariant();
    try {
        // Every dependent table or none: a row left pointing at the removed
        // entry would be lost to every list that joins the book.
        PgTransaction transaction(book.GetDatabase()->Connection());
        TLwQuery query(book.GetDatabaseName());
        for (const Dependency& dep : ReadDependencies(book.GetDatabaseName(), book.GetTableName(), keyName)) {
            QStringList sql{QStringLiteral("UPDATE ") + dep.table + QStringLiteral("  SET"),
                            dep.column + QStringLiteral(" = ") + newLiteral,
                            QStringLiteral("WHERE ") + dep.column + u'=' + oldLiteral};
            if (!dep.where.isEmpty())
                sql.append(QStringLiteral("AND (") + dep.where + u')');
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
                        QStringLiteral(") SELECT DISTINCT"), SqlInt(n) + u',' + dep.column,
                        QStringLiteral("FROM ") + dep.table};
        if (!dep.where.isEmpty())
            sql.append(QStringLiteral("WHERE ") + dep.where);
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
