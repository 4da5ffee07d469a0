#pragma once

#include "libmain/records/fldsrec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QIODevice;
class TLwQuery;
class TLwVirtualDatabase;
class TRecSource;

// Kinds of the record's statements (Execute, BuildSql, Operation).
enum TRecOperation : int { kRecNone = 0, kRecInsert = 1, kRecUpdate = 2, kRecDelete = 3, kRecRead = 5 };

// A record bound to a table of a connection. Opening learns the columns from
// the server (or from the structure the connection keeps for the table):
// one field per column of a known type (smallint, integer, bigint, numeric,
// real and double, the character kinds, date, time, timestamp, boolean,
// uuid, bytea). The record keeps the key values of its last read or write
// (FldsSav) and reads, inserts, updates and deletes its row with SQL it
// builds itself; every statement runs through the query wrapper on the
// record's own query.
//
// Generated statements never raise for database errors: the error is shown
// (ShowQueryError) and the operation answers false. Updates and deletes must
// touch exactly one row; none (the row vanished or its key changed
// underneath) or several are reported and answer false, and nothing is
// changed. New keys come back from the INSERT itself (RETURNING): the
// identity column's value, uuid keys made by the server, and a key column
// numbered MAX + KeyStep, which is taken under a table lock inside the
// inserting transaction so that two sessions never take the same number.
// Table and column names are written lower-cased in double quotes (the
// schema's names are unquoted, so the server keeps them in lower case); a
// name already written in double quotes is used as it stands.
class TTableRec : public TFldsRec {
public:
    TTableRec();
    // Bound to the connection named databaseName, given the table and opened
    // (throws as SetActive does); then the primary fields and key column.
    TTableRec(const QString& databaseName, const QString& tableName, const QString& primaryFields = QString(),
              const QString& keyColumn = QString());
    // The structure, values and table name of source; closed.
    explicit TTableRec(const TFldsRec& source);
    ~TTableRec() override;

    const QString& DatabaseName() const { return databaseName_; }
    // While open, the record moves to the new connection's list of records
    // (it is closed when there is no such connection, or it is not connected).
    void SetDatabaseName(const QString& name);
    // The connection of DatabaseName. Throws Exception "Database is nil" when
    // there is none.
    TLwVirtualDatabase* GetDatabase() const;
    TLwQuery& Query() { return *query_; }

    bool Active() const { return active_; }
    // Opening throws Exception: "TableRec DatabaseName is empty", "Not find
    // database <name> for TableRec", "Database <name> not connected", or the
    // query's error when the structure cannot be read.
    void SetActive(bool on);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    void Reopen();
    // While on, opening reads the structure from the server even when the
    // connection keeps one for the table, and closing leaves no template.
    bool ReReading = false;
    bool IsTemplate() const { return template_; }

    // While on, a read keeps the row's version (the server's xmin, which
    // every write of the row changes) and an update writes only while the
    // row still has it; otherwise the user is told who changed the row, the
    // record reads the row as it is now and the update answers false. So a
    // card opened before another user's or another operation's change of
    // its row never writes the old values back unseen. Cards turn it on.
    bool GuardRowVersion = false;
    // The version the last read, insert or update of the row saw; empty when
    // not guarded or not known.
    const QString& RowVersion() const { return rowVersion_; }
    // Puts back the version seen before a write whose transaction was then
    // rolled back: the row still has it.
    void RestoreRowVersion(const QString& version) { rowVersion_ = version; }

    const QString& PrimaryFields() const { return primaryFields_; }
    // A comma list; names the record lacks are dropped.
    void SetPrimaryFields(const QString& names);
    // The primary fields and, unless the record has an identity field, the
    // key column numbered by MAX: keyColumn when it names a field, else the
    // primary fields when they are one field; never a uuid field.
    void SetKeys(const QString& primaryFields, const QString& keyColumn);
    const TFldsRec& FldsSav() const { return fldsSav_; }
    TFldRec* IdentityField() const { return identity_; }
    const QString& KeyColumn() const { return keyColumn_; }
    const QString& GuidKeys() const { return guidKeys_; }
    int KeyStep = 1;
    int MinKey = 1;
    int Operation() const { return operation_; }

    // Copies the key fields' values into FldsSav.
    void SaveState();

    // Each answers true on success; errors are shown, never thrown.
    bool Read();
    bool Insert();
    bool Update();
    bool Delete();
    // 1 insert, 2 update, 3 delete; anything else answers false.
    bool Execute(int kind);
    // Clears the record, sets the single primary field and reads.
    bool ReadByKey(const QVariant& value);
    // Sets the single primary field, saves it as unchanged and deletes.
    bool DeleteByKey(const QVariant& value);

    // Empties the clearable fields, then SaveState and AfterWrite.
    void Clear() override;
    void SetTableName(const QString& name) override;

    // The statement of kind 1, 2 or 3 without RETURNING; no lines when an
    // insert or update has no field to write.
    virtual void BuildSql(int kind, QStringList& lines);
    // The quoted columns and the literals of the fields BuildSql writes, for
    // a statement that inserts several rows at once (the columns are the
    // same for every row of one record).
    QStringList GetWriteColumns() const;
    QStringList GetWriteValues();
    virtual void AfterBuildSql(int kind, QStringList& lines);
    // The literal of a field in INSERT and UPDATE. May throw Exception (a
    // kind without a literal); the operation then fails and shows it.
    virtual QString GetFieldSqlValue(const TFldRec& field);
    // Columns the statement of the kind (1 or 2) returns into the fields of
    // the same name: the identity, the key column and uuid keys on insert.
    virtual QStringList GetReturningColumns(int kind);
    // The key fields of FldsSav: "name"=literal joined by " AND "; a null key
    // as "name" IS NULL.
    virtual QString GetKeyWhere();
    // A condition for the MAX of the key column; empty here.
    virtual QString GetMaxWhere();
    // Adds "WHERE " + GetKeyWhere() when the condition is not empty.
    void AddKeyWhere(QStringList& lines);
    virtual void AfterWrite();

    // Quoted names of the fields that are not calculated, not left out (case
    // ignored) and not server-maintained blobs, each after prefix; joined by ",".
    QString GetFieldList(const QStringList& except = QStringList(), const QString& prefix = QString()) const;
    QString GetSelectList();
    QString GetFieldListExcept(const QString& except, const QString& alias) const;
    QString GetValueListExcept(const QString& except);
    QString GetAssignListExcept(const QString& except, const QString& alias) const;

    // Record sources (not owned) that hear of every field change.
    void AttachSource(TRecSource* source);
    void DetachSource(TRecSource* source);
    void NotifySources(TFldRec* field);
    void FieldChanged(TFldRec* field) override;

    // Helpers over records and query rows.
    // Every field with a same-named field (column) of the source takes its
    // value or null.
    void LoadFrom(const TFldsRec& source);
    void LoadFrom(const TLwQuery& source);
    // For each listed name: the field ownPrefix+name, when there is one,
    // takes the value of the source's sourcePrefix+name, when there is one.
    void LoadFieldsFrom(const TFldsRec& source, const QString& names, const QString& ownPrefix,
                        const QString& sourcePrefix);
    void LoadFieldsFrom(const TLwQuery& source, const QString& names, const QString& ownPrefix,
                        const QString& sourcePrefix);
    // The query's current row into the record: same-named fields take the
    // value or null, are marked assigned and adopt the column's name.
    void SaveToDataSet(const TLwQuery& dataset);
    // Fields from declarations "Name TYPE[(width[,decimals])]"; empty ones
    // and names that exist are skipped. Throws Exception for a declaration
    // that does not parse.
    void AddFields(const QStringList& declarations);
    // The names split at sep and trimmed: none → null; one → that field's
    // value (null when missing); several → a list in name order.
    QVariant GetFieldValues(const QString& names, const QString& sep) const;
    void SetFieldValues(const QString& names, const QString& sep, const QVariant& value);
    void FieldsByNames(QList<TFldRec*>& list, const QString& names) const;
    // The blob column's content of the row into stream (unpacked when the
    // field is Packed); false for a field that is no blob or on error (shown).
    bool LoadBlob(const QString& fieldName, QIODevice& stream);
    // The stream into the blob column of the row (packed when the field is
    // Packed; an empty stream writes NULL); false for a field that is no blob,
    // on error (shown) or when the key selects no row.
    bool SaveBlob(const QString& fieldName, QIODevice& stream);

protected:
    virtual bool DoRead();
    virtual bool DoInsert();
    virtual bool DoUpdate();
    virtual bool DoDelete();
    // Shows a failure of a generated statement (never throws).
    void ReportFailure(const std::exception& e, const QStringList& sql);
    // Runs the lines (what refers to the row) and then the row's delete in
    // one transaction; false (shown) when either fails, nothing changed then.
    bool DeleteAfter(const QStringList& lines);
    // Runs an update or delete that must touch exactly one row, inside a
    // transaction; fields of the returned row are taken. False (shown) on
    // error or when another number of rows was touched.
    bool RunSingleRowStatement(QStringList lines, int kind);
    // Takes the returned row's columns into the same-named fields.
    void TakeReturnedRow();
    // A column of the row for the field: a key field takes the value as
    // stored, so that writing the row back finds it.
    QVariant ValueFrom(const TLwQuery& source, int column, const TFldRec* field) const;
    // The report of a write whose key found no row.
    QString RowVanishedMessage() const;

private:
    void DoOpen();
    void DoClose();
    void LoadStructure();
    void ReadStructure();
    // Every link of the record sources binds its fields anew.
    void RebindSources();
    void FindIdentityColumn(unsigned tableOid);
    void MakeTemplate();
    bool RunOperation(int kind);
    bool TakeKeyByMax();
    friend class TTableRecList;

    QString databaseName_;
    QString rowVersion_;
    std::unique_ptr<TLwQuery> query_;
    TFldsRec fldsSav_;
    QString primaryFields_;
    TFldRec* identity_ = nullptr;
    QString keyColumn_;
    QString guidKeys_;
    QString selectList_;
    int operation_ = kRecNone;
    bool active_ = false;
    bool template_ = false;
    QList<TRecSource*> sources_;
};

// The open table records of one connection (TLwVirtualDatabase::TableRecList),
// with the templates that keep each table's structure for the next record of
// the table. Templates are owned by the list; other records are not.
class TTableRecList {
public:
    TTableRecList() = default;
    ~TTableRecList();
    TTableRecList(const TTableRecList&) = delete;
    TTableRecList& operator=(const TTableRecList&) = delete;

    bool KeepTemplates = true;
    // Frees the templates and forgets every record.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    bool Contains(const TTableRec* rec) const { return items_.contains(const_cast<TTableRec*>(rec)); }
    TTableRec* Items(int index) const { return items_.at(index); }
    void Add(TTableRec* rec);
    void Remove(TTableRec* rec);
    // Table names compared ignoring case.
    int CountByTable(const QString& table) const;
    TTableRec* FindByTable(const QString& table) const;

private:
    QList<TTableRec*> items_;
};

// The connection's list, created on first use and freed with the connection.
TTableRecList* TableRecListOf(TLwVirtualDatabase* database);

// The amounts' display pattern of fields and grids ("1 234 567,89").
inline const QString kAmountDisplayFormat = QStringLiteral("#,##0.00");
// Gives the record's numeric fields of those names the amounts' pattern, so
// that a card's boxes show an amount as its lists do; names the record does
// not have are passed over.
void SetAmountDisplay(TTableRec* rec, const QStringList& fields);

// A table or column name as the generated SQL writes it: lower-cased in
// double quotes, each part of a dotted name on its own; a name already in
// double quotes as it stands.
QString SqlName(const QString& name);
