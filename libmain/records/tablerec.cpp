/*
 * Holds one table row as fields and runs the SELECT, INSERT, UPDATE and DELETE for it. Opening
 * takes the structure from a listed record of the same table, or else from the server. Key values
 * exist twice: the fields hold the current ones, fldsSav_ those last saved, and GetKeyWhere uses
 * the saved ones. Read, Insert, Update and Delete go through RunOperation to virtual Do methods,
 * which build SQL lines and run them on the shared query_. Attached sources hear of field changes,
 * and each connection keeps a list of its open records and templates.
 */
#include "libmain/records/tablerec.h"

#include "libmain/records/rowversion.h"

#include "libmain/db/columntypes.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryrec.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/nextkey.h"
#include "libmain/records/recsource.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/variant.h"

#include <QCoreApplication>

namespace {

// Names are trimmed and blank parts dropped: " a, ,b" gives "a" and "b".
QStringList SplitNames(const QString& names, QChar sep = u',')
{
    QStringList out;
    for (const QString& n : names.split(sep, Qt::SkipEmptyParts))
        if (!n.trimmed().isEmpty())
            out.append(n.trimmed());
    return out;
}

bool IsServerBlob(const TFldRec* f)
{
    return f->ServerMaintained && dynamic_cast<const TFldBlob*>(f);
}

bool IsWritable(const TFldRec* f)
{
    return !f->ServerMaintained && !f->Calculated();
}

} // namespace

void SetAmountDisplay(TTableRec* rec, const QStringList& fields)
{
    if (!rec)
        return;
    // A name that has no field, or whose field is not numeric, is passed over: the cast gives null
    // in both cases.
    for (const QString& name : fields)
        if (auto* field = dynamic_cast<TFldNumeric*>(rec->FindField(name)))
            field->DisplayFormat = kAmountDisplayFormat;
}

// A name that starts with a quote passes as it is. Others are lowercased part by part, the way
// PostgreSQL folds unquoted names: "Docs.Items" is quoted as docs and items, joined by a dot.
QString SqlName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.startsWith(u'"'))
        return n;
    QStringList parts;
    for (const QString& p : n.split(u'.'))
        parts.append(SqlQuoteIdent(p.toLower(), 0));
    return parts.join(u'.');
}

TTableRec::TTableRec() : query_(std::make_unique<TLwQuery>(QString()))
{}

TTableRec::TTableRec(const QString& databaseName, const QString& tableName, const QString& primaryFields,
                     const QString& keyColumn)
    : TTableRec()
{
    SetDatabaseName(databaseName);
    SetTableName(tableName);
    // The structure has to be loaded before SetKeys, which drops key names that have no field.
    Open();
    SetKeys(primaryFields, keyColumn);
}

TTableRec::TTableRec(const TFldsRec& source) : TFldsRec(source), query_(std::make_unique<TLwQuery>(QString()))
{
    if (auto* t = dynamic_cast<const TTableRec*>(&source)) {
        SetDatabaseName(t->databaseName_);
        // identity_ has to point at this record's own copy of the field, so it is found by name
        // and not copied from the source.
        if (t->identity_)
            identity_ = FindField(t->identity_->FieldName());
        SetKeys(t->primaryFields_, t->keyColumn_);
    }
}

TTableRec::~TTableRec()
{
    try {
        if (active_)
            DoClose();
    } catch (...) {
        // A record that goes while its connection is failing leaves no template.
    }
    // Each DetachSource shortens the list and clears the source's rec_, so a source that outlives
    // the record does not keep pointing at it.
    while (!sources_.isEmpty())
        DetachSource(sources_.last());
}

void TTableRec::SetDatabaseName(const QString& name)
{
    if (active_) {
        // An open record is listed by its connection, which forgets its
        // records when it goes: the record moves to the list of the new
        // connection, or closes when that one is not there to take it.
        if (TLwVirtualDatabase* old = FindDatabase(databaseName_); old && old->TableRecList)
            old->TableRecList->Remove(this);
        TLwVirtualDatabase* next = FindDatabase(name);
        if (next && next->Connected())
            TableRecListOf(next)->Add(this);
        else
            active_ = false;
    }
    databaseName_ = name;
    query_->Close();
    query_->SetDatabaseName(name);
}

TLwVirtualDatabase* TTableRec::GetDatabase() const
{
    TLwVirtualDatabase* db = FindDatabase(databaseName_);
    if (!db)
        throw Exception(QStringLiteral("Database is nil"));
    return db;
}

void TTableRec::SetTableName(const QString& name)
{
    TFldsRec::SetTableName(name);
}

void TTableRec::SetActive(bool on)
{
    if (on == active_)
        return;
    if (on)
        DoOpen();
    else
        DoClose();
}

void TTableRec::Reopen()
{
    SetActive(false);
    SetActive(true);
}

void TTableRec::DoOpen()
{
    if (databaseName_.isEmpty())
        throw Exception(QStringLiteral("TableRec DatabaseName is empty"));
    TLwVirtualDatabase* db = DatabaseList().FindByName(databaseName_);
    if (!db)
        throw Exception(QStringLiteral("Not find database %1 for TableRec").arg(databaseName_));
    if (!db->Connected())
        throw Exception(QStringLiteral("Database %1 not connected").arg(databaseName_));
    query_->SetDatabaseName(databaseName_);
    // The record joins the list only after its structure is loaded, because LoadStructure searches
    // that list by table name and would otherwise find this still empty record as its own model.
    LoadStructure();
    TableRecListOf(db)->Add(this);
    active_ = true;
    SetModified(false);
}

void TTableRec::DoClose()
{
    TLwVirtualDatabase* db = FindDatabase(databaseName_);
    TTableRecList* list = db ? db->TableRecList : nullptr;
    // The last listed record of a table leaves a template, so that the next open can copy the
    // structure without asking the server. With two records open the count is 2 and the first
    // close leaves nothing; the second finds 1 and makes the template. An existing template counts
    // as well, so there is no second one.
    if (list && !template_ && !ReReading && list->KeepTemplates && !QCoreApplication::closingDown()
        && list->CountByTable(TableName()) == 1 && list->Contains(this))
        MakeTemplate();
    if (list)
        list->Remove(this);
    active_ = false;
}

// Makes a record with the structure and keys but no row. It is marked active without DoOpen, so
// nothing is read from the server, and from the Add on it belongs to the list, whose Clear deletes
// it.
void TTableRec::MakeTemplate()
{
    auto* t = new TTableRec();
    t->SetDatabaseName(databaseName_);
    t->SetTableName(TableName());
    t->CopyStructure(*this);
    if (identity_)
        t->identity_ = t->FindField(identity_->FieldName());
    t->SetKeys(primaryFields_, identity_ ? QString() : keyColumn_);
    // With an identity SetKeys returns before it touches the key column, so the name is copied
    // directly.
    if (identity_)
        t->keyColumn_ = keyColumn_;
    t->template_ = true;
    t->active_ = true;
    TableRecListOf(GetDatabase())->Add(t);
}

void TTableRec::LoadStructure()
{
    // The key names are put aside because the members are cleared below; SetKeys applies them
    // again once the fields exist, so a reopened record keeps its keys.
    const QString primary = primaryFields_;
    const QString keyColumn = keyColumn_;
    ClearFields();
    // Links of bound editors hold the freed fields: they let go of them now
    // and bind the new ones once the structure is read.
    RebindSources();
    fldsSav_.ClearFields();
    primaryFields_.clear();
    identity_ = nullptr;
    keyColumn_.clear();
    selectList_.clear();
    // ReReading forces a fresh look at the server; otherwise the first listed record of the table,
    // open or template, serves as the model.
    TTableRec* model = ReReading ? nullptr : TableRecListOf(GetDatabase())->FindByTable(TableName());
    if (model) {
        CopyStructure(*model);
        if (model->identity_) {
            identity_ = FindField(model->identity_->FieldName());
            keyColumn_ = identity_ ? identity_->FieldName() : QString();
        }
    } else {
        ReadStructure();
    }
    SetKeys(primary, keyColumn);
    RebindSources();
}

void TTableRec::RebindSources()
{
    // The loop runs over a copy, because a handler called by NotifyLinks may attach or detach
    // sources.
    const QList<TRecSource*> sources = sources_;
    for (TRecSource* s : sources)
        s->NotifyLinks();
}

void TTableRec::ReadStructure()
{
    // The condition is never true, so the server sends the column descriptions without any row.
    RunQueryLines(query_.get(), true,
                  {QStringLiteral("SELECT * FROM ") + SqlName(TableName()), QStringLiteral("WHERE 1=0")});
    // The result is kept apart from the query, which is closed here and used again by
    // FindIdentityColumn.
    const PgResult result = query_->Result();
    query_->Close();
    unsigned tableOid = 0;
    for (int c = 0; c < result.ColumnCount(); ++c) {
        const TFieldType type = ColumnFieldType(result, c);
        // A column of an unknown type gets no field, so it is missing from the select and write
        // lists too.
        if (type == ftUnknown)
            continue;
        if (!tableOid)
            tableOid = result.ColumnTableOid(c);
        TFldRec* f = CreateFldRec(this, type, result.ColumnName(c));
        if (auto* s = dynamic_cast<TFldString*>(f))
            s->SetSize(result.ColumnWidth(c) > 0 ? result.ColumnWidth(c) : 0);
        else if (auto* fl = dynamic_cast<TFldFloat*>(f); fl && type != ftCurrency)
            fl->SetDecimals(ColumnDecimals(result, c));
    }
    if (tableOid)
        FindIdentityColumn(tableOid);
}

// The first column that the server numbers itself: an identity column, or a
// serial one (a default taken from a sequence).
void TTableRec::FindIdentityColumn(unsigned tableOid)
{
    RunQueryLines(
        query_.get(), true,
        {QStringLiteral("SELECT a.attname FROM pg_attribute a"),
         QStringLiteral("LEFT JOIN pg_attrdef d ON d.adrelid=a.attrelid AND d.adnum=a.attnum"),
         QStringLiteral("WHERE a.attrelid=") + SqlValue(QVariant(qlonglong(tableOid)))
             + QStringLiteral(" AND a.attnum>0 AND NOT a.attisdropped"),
         QStringLiteral("AND (a.attidentity<>'' OR pg_get_expr(d.adbin,d.adrelid) LIKE 'nextval(%' ESCAPE '!')"),
         QStringLiteral("ORDER BY a.attnum LIMIT 1")});
    QString name;
    if (!query_->IsEmpty())
        name = query_->ValueAt(0).toString();
    query_->Close();
    identity_ = name.isEmpty() ? nullptr : FindField(name);
    // ServerMaintained keeps the column out of INSERT and UPDATE; GetReturningColumns asks for the
    // number the server gave after an insert.
    if (identity_) {
        identity_->ServerMaintained = true;
        keyColumn_ = identity_->FieldName();
    }
}

// Builds fldsSav_ anew with one field for each key name the record has; unknown names are dropped
// and the field's own spelling is kept. The new key fields hold no values until SaveState runs.
// The same non-empty list again returns early and so keeps the saved values. GUID keys that the
// server does not maintain also go into guidKeys_, and an insert lets the server generate those.
void TTableRec::SetPrimaryFields(const QString& names)
{
    if (!names.isEmpty() && names.compare(primaryFields_, Qt::CaseInsensitive) == 0)
        return;
    fldsSav_.ClearFields();
    QStringList kept;
    QStringList guids;
    for (const QString& n : SplitNames(names)) {
        TFldRec* f = FindField(n);
        if (!f)
            continue;
        TFldRec* s = CreateFldRec(&fldsSav_, f->DataType(), f->FieldName());
        s->ServerMaintained = f->ServerMaintained;
        kept.append(f->FieldName());
        if (f->DataType() == ftGuid && !f->ServerMaintained)
            guids.append(f->FieldName());
    }
    primaryFields_ = kept.join(u',');
    guidKeys_ = guids.join(u',');
}

void TTableRec::SetKeys(const QString& primaryFields, const QString& keyColumn)
{
    SetPrimaryFields(primaryFields);
    // An identity column outranks the caller's choice: keyColumn_ stays as it was set along with
    // identity_.
    if (identity_)
        return;
    // Without an identity, keyColumn_ is the column DoInsert numbers through ReadNextKey. An empty
    // name means no numbering. A name without a field falls back to the primary field if there is
    // exactly one. A GUID column is refused, since its values cannot be counted up.
    keyColumn_.clear();
    TFldRec* f = keyColumn.isEmpty() ? nullptr : FindField(keyColumn);
    if (!f && !keyColumn.isEmpty() && SplitNames(primaryFields_).size() == 1)
        f = FindField(primaryFields_);
    if (f && f->DataType() != ftGuid)
        keyColumn_ = f->FieldName();
}

// Remembers the key under which the row is stored, so that editing a key field does not change
// which row is found. After reading id 5 and setting it to 7, Update writes id=7 WHERE id=5, and
// only its success saves 7 as the new key.
void TTableRec::SaveState()
{
    for (TFldRec* s : fldsSav_.Fields())
        if (TFldRec* f = FindField(s->FieldName()))
            s->LoadValueFrom(*f);
}

namespace {

// The column that carries the row's version in a guarded record's reads and
// writes; no field of a record is named so.
const QString kRowVersionColumn = QStringLiteral("lw_rowver");

QString ReturnedRowVersion(const TLwQuery& query)
{
    if (!query.Active() || query.IsEmpty())
        return QString();
    // Searched by name, because the number of columns before the version varies with the
    // statement.
    for (int c = 0; c < query.FieldCount(); ++c)
        if (query.FieldName(c).compare(kRowVersionColumn, Qt::CaseInsensitive) == 0)
            return query.Field(c).AsString();
    return QString();
}

} // namespace

void TTableRec::Clear()
{
    // The version and the saved key go together with the values; otherwise a later write could
    // still be aimed at the row held before.
    rowVersion_.clear();
    TFldsRec::Clear();
    SaveState();
    AfterWrite();
}

bool TTableRec::RunOperation(int kind)
{
    // GetFieldSqlValue looks at operation_ to learn that an INSERT is being built.
    operation_ = kind;
    bool ok = false;
    {
        // Tells the SQL monitor who runs the statement.
        TQueryContext context(QStringLiteral("TableRec"), TableName(), AccessKindName(kind));
        TFldsRecUpdate update(*this);
        switch (kind) {
        case kRecRead:
            ok = DoRead();
            break;
        case kRecInsert:
            ok = DoInsert();
            break;
        case kRecUpdate:
            ok = DoUpdate();
            break;
        case kRecDelete:
            ok = DoDelete();
            break;
        default:
            break;
        }
    }
    SetModified(false);
    operation_ = kRecNone;
    return ok;
}

bool TTableRec::Read()
{
    return RunOperation(kRecRead);
}

bool TTableRec::Insert()
{
    return RunOperation(kRecInsert);
}

bool TTableRec::Update()
{
    return RunOperation(kRecUpdate);
}

bool TTableRec::Delete()
{
    return RunOperation(kRecDelete);
}

bool TTableRec::Execute(int kind)
{
    if (kind != kRecInsert && kind != kRecUpdate && kind != kRecDelete)
        return false;
    return RunOperation(kind);
}

bool TTableRec::ReadByKey(const QVariant& value)
{
    TFldsRec::Clear();
    if (fldsSav_.Count() != 1)
        return Read();
    FieldByName(fldsSav_.Field(0)->FieldName())->SetAsVariant(value);
    return Read();
}

bool TTableRec::DeleteByKey(const QVariant& value)
{
    if (fldsSav_.Count() == 1)
        FieldByName(fldsSav_.Field(0)->FieldName())->SetAsVariant(value);
    // DoRead saves the key itself, but DoDelete uses fldsSav_ as it stands, so the value just set
    // has to be saved first.
    SaveState();
    return Delete();
}

void TTableRec::BuildSql(int kind, QStringList& lines)
{
    const QString table = SqlName(TableName());
    if (kind == kRecInsert || kind == kRecUpdate) {
        // The two lists are matched by position, so an override of one has to keep the order and
        // count of the other: columns a, b with values 1, 2 become a=1,b=2.
        const QStringList columns = GetWriteColumns();
        const QStringList values = GetWriteValues();
        // With nothing writable the lines stay empty: DoInsert treats that as an error, DoUpdate
        // as success.
        if (columns.isEmpty())
            return;
        if (kind == kRecInsert) {
            lines << QStringLiteral("INSERT INTO ") + table + u'(' << columns.join(u',') << QStringLiteral(") VALUES(")
                  << values.join(u',') << QStringLiteral(")");
        } else {
            QStringList assigns;
            for (qsizetype i = 0; i < columns.size(); ++i)
                assigns.append(columns.at(i) + u'=' + values.at(i));
            lines << QStringLiteral("UPDATE ") + table + QStringLiteral(" SET") << assigns.join(u',');
            AddKeyWhere(lines);
        }
    } else if (kind == kRecDelete) {
        lines << QStringLiteral("DELETE FROM ") + table;
        AddKeyWhere(lines);
    }
}

QStringList TTableRec::GetWriteColumns() const
{
    QStringList columns;
    for (const TFldRec* f : Fields())
        if (IsWritable(f))
            columns.append(SqlName(f->FieldName()));
    return columns;
}

QStringList TTableRec::GetWriteValues()
{
    QStringList values;
    for (const TFldRec* f : Fields())
        if (IsWritable(f))
            values.append(GetFieldSqlValue(*f));
    return values;
}

// Lets a derived record alter the finished statement. The version condition of a guarded update
// and the RETURNING clause are appended later, so the text has to end where they can follow.
void TTableRec::AfterBuildSql(int, QStringList&)
{}

QString TTableRec::GetFieldSqlValue(const TFldRec& field)
{
    // On insert a GUID key's value in the record is ignored and the server makes a new one, which
    // comes back through GetReturningColumns. Other operations write the field's own value.
    if (operation_ == kRecInsert && !guidKeys_.isEmpty()
        && SplitNames(guidKeys_).contains(field.FieldName(), Qt::CaseInsensitive))
        return QStringLiteral("gen_random_uuid()");
    return field.GetSqlValue();
}

QStringList TTableRec::GetReturningColumns(int kind)
{
    QStringList columns;
    if (kind != kRecInsert)
        return columns;
    if (identity_)
        columns.append(identity_->FieldName());
    else if (!keyColumn_.isEmpty())
        columns.append(keyColumn_);
    for (const QString& g : SplitNames(guidKeys_))
        if (!columns.contains(g, Qt::CaseInsensitive))
            columns.append(g);
    return columns;
}

QString TTableRec::GetKeyWhere()
{
    QStringList parts;
    for (TFldRec* f : fldsSav_.Fields()) {
        // In SQL a comparison with NULL is never true, so an empty key part needs IS NULL: a saved
        // key of id 5 and an empty part gives id=5 AND part IS NULL.
        if (f->IsNull())
            parts.append(SqlName(f->FieldName()) + QStringLiteral(" IS NULL"));
        else
            parts.append(SqlName(f->FieldName()) + u'=' + f->GetSqlValue());
    }
    return parts.join(QStringLiteral(" AND "));
}

QString TTableRec::GetMaxWhere()
{
    return QString();
}

void TTableRec::AddKeyWhere(QStringList& lines)
{
    // No WHERE at all is added for an empty condition. DoUpdate, DoDelete and DoRead therefore
    // stop earlier when no primary key is defined.
    const QString cond = GetKeyWhere();
    if (!cond.isEmpty())
        lines.append(QStringLiteral("WHERE ") + cond);
}

void TTableRec::AfterWrite()
{}

void TTableRec::ReportFailure(const std::exception& e, const QStringList& sql)
{
    // The user declined to reconnect: nothing more to say.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    try {
        if (dynamic_cast<const EQueryException*>(&e)) {
            ShowQueryError(e);
            return;
        }
        EQueryException wrapped(&e, query_.get());
        // The query's text may be an earlier statement: the lines being
        // written stand in unless the error names the statement that failed.
        const auto* pg = dynamic_cast<const EPgError*>(&e);
        if (!pg || pg->Statement().isEmpty())
            wrapped.SetSql(sql);
        ShowQueryError(wrapped);
    } catch (...) {
        // Showing an error must not turn the answer false into an exception.
    }
}

QString TTableRec::RowVanishedMessage() const
{
    return QStringLiteral("Запись таблицы %1 не найдена: её удалил или изменил другой пользователь").arg(TableName());
}

void TTableRec::TakeReturnedRow()
{
    if (!query_->Active() || query_->IsEmpty())
        return;
    // Columns are matched to fields by name, so the version column, which has no field, is passed
    // over.
    for (int c = 0; c < query_->FieldCount(); ++c)
        if (TFldRec* f = FindField(query_->FieldName(c)))
            f->SetAsVariant(ValueFrom(*query_, c, f));
}

QVariant TTableRec::ValueFrom(const TLwQuery& source, int column, const TFldRec* field) const
{
    // Key fields take StoredValue and not ValueAt, because what they hold goes back into the WHERE
    // of later statements.
    return fldsSav_.FindField(field->FieldName()) ? source.StoredValue(column) : source.ValueAt(column);
}

bool TTableRec::TakeKeyByMax()
{
    // DoInsert has already checked that this field exists, so the pointer is not null.
    TFldRec* key = FindField(keyColumn_);
    key->SetAsLargeInt(ReadNextKey(*query_, TableName(), keyColumn_, GetMaxWhere(), KeyStep, MinKey));
    return true;
}

bool TTableRec::DoInsert()
{
    QStringList lines;
    bool ok = false;
    try {
        PgTransaction tx(GetDatabase()->Connection());
        // The record picks a number itself only when the server does not number the row and the
        // key column has a field.
        const bool byMax = !identity_ && !keyColumn_.isEmpty() && FindField(keyColumn_);
        BuildSql(kRecInsert, lines);
        if (lines.isEmpty())
            // Nothing to write: no row is made, so no key may be taken either.
            throw Exception(QStringLiteral("Нет полей для записи в таблицу %1").arg(TableName()));
        // The first build only showed that there is something to write. Taking the number changes
        // the key field, so the lines are built again to contain it.
        if (byMax) {
            TakeKeyByMax();
            lines.clear();
            BuildSql(kRecInsert, lines);
        }
        AfterBuildSql(kRecInsert, lines);
        QStringList returning;
        for (const QString& c : GetReturningColumns(kRecInsert))
            returning.append(SqlName(c));
        if (GuardRowVersion)
            returning.append(QStringLiteral("xmin::text AS ") + kRowVersionColumn);
        if (!returning.isEmpty())
            lines.append(QStringLiteral("RETURNING ") + returning.join(u','));
        RunQueryLines(query_.get(), !returning.isEmpty(), lines);
        // The version and the returned columns have to be taken before Close, which ends the
        // result.
        if (GuardRowVersion)
            rowVersion_ = ReturnedRowVersion(*query_);
        TakeReturnedRow();
        query_->Close();
        tx.Commit();
        // The saved key changes only after the commit, so a failed insert leaves the former one in
        // place.
        SaveState();
        ok = true;
    } catch (const std::exception& e) {
        query_->Close();
        ReportFailure(e, lines);
    }
    // AfterWrite runs after a failure too, so an override cannot take the call as a sign of
    // success.
    AfterWrite();
    return ok;
}

// Runs the given lines first and then deletes this record's row, for example to remove dependent
// rows before their parent. The outer transaction is committed only when the delete succeeded.
bool TTableRec::DeleteAfter(const QStringList& lines)
{
    try {
        PgTransaction tx(GetDatabase()->Connection());
        RunQueryLines(query_.get(), false, lines);
        query_->Close();
        // The qualified call skips overrides, so a derived DoDelete can use DeleteAfter without
        // calling itself endlessly.
        if (!TTableRec::DoDelete())
            return false;
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        query_->Close();
        ReportFailure(e, lines);
        return false;
    }
}

bool TTableRec::RunSingleRowStatement(QStringList lines, int kind)
{
    // An update of a guarded record writes the row only in the version read.
    const bool guarded = kind == kRecUpdate && GuardRowVersion && !rowVersion_.isEmpty();
    try {
        PgTransaction tx(GetDatabase()->Connection());
        // This line continues the WHERE written by AddKeyWhere, so a guarded update needs a key
        // condition. With no version held yet the row is found by key alone, and RETURNING
        // supplies a version for the next update.
        if (guarded)
            lines.append(QStringLiteral("AND xmin=") + SqlQuoteStr(rowVersion_) + QStringLiteral("::xid"));
        QStringList returning;
        for (const QString& c : GetReturningColumns(kind))
            returning.append(SqlName(c));
        if (GuardRowVersion && kind == kRecUpdate)
            returning.append(QStringLiteral("xmin::text AS ") + kRowVersionColumn);
        const bool open = !returning.isEmpty();
        if (open)
            lines.append(QStringLiteral("RETURNING ") + returning.join(u','));
        RunQueryLines(query_.get(), open, lines);
        // With RETURNING the rows that come back are counted; without it the statement has no
        // result set and the affected count is used.
        const qint64 rows = open ? query_->RecordCount() : query_->RowsAffected();
        // The query is closed first because SayWhyRowNotWritten and DoRead run on the same one.
        // Even after a reload the answer is false, since the user's change was not written.
        if (rows == 0 && guarded) {
            query_->Close();
            // Changed or removed meanwhile: said, and the row read as it is now.
            if (SayWhyRowNotWritten(*this) == TRowWriteResult::Changed)
                DoRead();
            return false;
        }
        // Exactly one row may be touched. If the key condition matches 3 rows, the message names 3
        // and the method returns before Commit.
        if (rows != 1) {
            query_->Close();
            const QString msg =
                rows == 0
                    ? RowVanishedMessage()
                    : QStringLiteral("Условие ключа таблицы %1 выбрало %2 записей вместо одной; изменение отменено")
                          .arg(TableName())
                          .arg(rows);
            ReportFailure(EQueryException(msg, 0, databaseName_, lines), lines);
            return false;
        }
        if (GuardRowVersion && kind == kRecUpdate)
            rowVersion_ = ReturnedRowVersion(*query_);
        TakeReturnedRow();
        query_->Close();
        tx.Commit();
        return true;
    } catch (const std::exception& e) {
        query_->Close();
        ReportFailure(e, lines);
        return false;
    }
}

bool TTableRec::DoUpdate()
{
    // Without a key the UPDATE would have no WHERE and would change the whole table.
    if (primaryFields_.isEmpty())
        return false;
    QStringList lines;
    bool ok = false;
    try {
        BuildSql(kRecUpdate, lines);
        AfterBuildSql(kRecUpdate, lines);
        // Nothing to write counts as success, and no statement is sent.
        ok = lines.isEmpty() || RunSingleRowStatement(lines, kRecUpdate);
    } catch (const std::exception& e) {
        ReportFailure(e, lines);
    }
    if (ok)
        SaveState();
    AfterWrite();
    return ok;
}

bool TTableRec::DoDelete()
{
    // Without a key the DELETE would empty the table.
    if (primaryFields_.isEmpty())
        return false;
    QStringList lines;
    try {
        BuildSql(kRecDelete, lines);
        AfterBuildSql(kRecDelete, lines);
        return RunSingleRowStatement(lines, kRecDelete);
    } catch (const std::exception& e) {
        ReportFailure(e, lines);
        return false;
    }
}

bool TTableRec::DoRead()
{
    bool ok = false;
    if (TFldRec* ts = FindField(QStringLiteral("TimeStamp")))
        ts->SetEmpty();
    // A read looks for the key now in the fields, while update and delete use the one saved
    // earlier. Setting a key field and calling Read therefore moves the record to another row.
    SaveState();
    if (fldsSav_.Count() == 0) {
        ShowMessage(QStringLiteral("Не определен первичный ключ в таблице ") + TableName());
        AfterWrite();
        return false;
    }
    QStringList lines;
    try {
        lines << QStringLiteral("SELECT") << GetSelectList();
        if (GuardRowVersion)
            lines << QStringLiteral(",xmin::text AS ") + kRowVersionColumn;
        lines << QStringLiteral("FROM ") + SqlName(TableName());
        AddKeyWhere(lines);
        lines << QStringLiteral("LIMIT 1");
        query_->SetSql(lines);
        // Cleared before the query runs, so that a read that finds nothing does not leave the
        // version of the previous row.
        rowVersion_.clear();
        if (TryRunQuery(query_.get(), true) && !query_->IsEmpty()) {
            if (GuardRowVersion)
                rowVersion_ = ReturnedRowVersion(*query_);
            SaveToDataSet(*query_);
            SaveState();
            ok = true;
        }
    } catch (const std::exception& e) {
        ReportFailure(e, lines);
    }
    query_->Close();
    AfterWrite();
    return ok;
}

QString TTableRec::GetFieldList(const QStringList& except, const QString& prefix) const
{
    QStringList out;
    for (TFldRec* f : Fields()) {
        // Calculated fields and server-maintained blobs are left out of the list; other
        // server-maintained fields are still read.
        if (f->Calculated() || IsServerBlob(f) || except.contains(f->FieldName(), Qt::CaseInsensitive))
            continue;
        out.append(prefix + SqlName(f->FieldName()));
    }
    return out.join(u',');
}

QString TTableRec::GetSelectList()
{
    // Built at first use and kept until LoadStructure clears it, so it reflects the fields as they
    // were then.
    if (selectList_.isEmpty())
        selectList_ = GetFieldList();
    return selectList_;
}

QString TTableRec::GetFieldListExcept(const QString& except, const QString& alias) const
{
    return GetFieldList(SplitNames(except), alias.isEmpty() ? QString() : alias + u'.');
}

// Uses the same filter and order as GetFieldListExcept, so names and values pair up by position.
// It takes each field's own GetSqlValue, so the substitutions of GetFieldSqlValue do not apply.
QString TTableRec::GetValueListExcept(const QString& except)
{
    const QStringList left = SplitNames(except);
    QStringList out;
    for (TFldRec* f : Fields())
        if (!f->Calculated() && !IsServerBlob(f) && !left.contains(f->FieldName(), Qt::CaseInsensitive))
            out.append(f->GetSqlValue());
    return out.join(u',');
}

// Each item sets a column from the column of the same name under alias: for a field Qty and alias
// s, qty is assigned from s.qty.
QString TTableRec::GetAssignListExcept(const QString& except, const QString& alias) const
{
    const QStringList left = SplitNames(except);
    const QString prefix = alias.isEmpty() ? QString() : alias + u'.';
    QStringList out;
    for (TFldRec* f : Fields())
        if (!f->Calculated() && !IsServerBlob(f) && !left.contains(f->FieldName(), Qt::CaseInsensitive))
            out.append(SqlName(f->FieldName()) + u'=' + prefix + SqlName(f->FieldName()) + QStringLiteral("\r\n"));
    return out.join(u',');
}

void TTableRec::AttachSource(TRecSource* source)
{
    if (!source || sources_.contains(source))
        return;
    sources_.append(source);
    // rec_ is set before the links are told, because they reach the record through the source when
    // they bind again.
    source->rec_ = this;
    source->NotifyLinks();
}

void TTableRec::DetachSource(TRecSource* source)
{
    if (!source)
        return;
    // Cleared first, so that the links find no record when NotifyLinks makes them bind again.
    source->rec_ = nullptr;
    sources_.removeAll(source);
    source->NotifyLinks();
}

void TTableRec::NotifySources(TFldRec* field)
{
    const QList<TRecSource*> sources = sources_;
    for (TRecSource* s : sources)
        s->FieldChanged(field);
}

void TTableRec::FieldChanged(TFldRec* field)
{
    TFldsRec::FieldChanged(field);
    NotifySources(field);
}

TTableRecList::~TTableRecList()
{
    // Stops records that close from leaving new templates in a list that is going away.
    KeepTemplates = false;
    Clear();
}

void TTableRecList::Clear()
{
    // The list is emptied before anything is deleted, and active_ is switched off so that a
    // template's destructor skips DoClose. Records that are not templates belong to others: they
    // are only marked closed.
    const QList<TTableRec*> items = items_;
    items_.clear();
    for (TTableRec* r : items) {
        if (r->template_) {
            r->active_ = false;
            delete r;
        } else {
            r->active_ = false;
        }
    }
}

void TTableRecList::Add(TTableRec* rec)
{
    if (!items_.contains(rec))
        items_.append(rec);
}

void TTableRecList::Remove(TTableRec* rec)
{
    items_.removeAll(rec);
}

int TTableRecList::CountByTable(const QString& table) const
{
    int n = 0;
    for (TTableRec* r : items_)
        if (r->TableName().compare(table, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

TTableRec* TTableRecList::FindByTable(const QString& table) const
{
    for (TTableRec* r : items_)
        if (r->TableName().compare(table, Qt::CaseInsensitive) == 0)
            return r;
    return nullptr;
}

TTableRecList* TableRecListOf(TLwVirtualDatabase* database)
{
    // The list is made at first use. The shared deleter is set before it, so there is a way to
    // free a list before the first one exists.
    if (!database->TableRecList) {
        TLwVirtualDatabase::FreeTableRecList = [](TTableRecList* list) { delete list; };
        database->TableRecList = new TTableRecList();
    }
    return database->TableRecList;
}
