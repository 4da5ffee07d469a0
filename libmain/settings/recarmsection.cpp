/*
 * Moves the values of a record's fields between the program settings and a database table. Init
 * lets a descendant define the fields and hooks their change events; Load and Save then walk the
 * record, sending the fields that IsStored accepts to the settings file and the others to the
 * table. Calculated fields are skipped both ways. The table half runs only when HasTable finds a
 * database, a table and the column names, so a section without them works on the file alone.
 */
#include "libmain/settings/recarmsection.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/sqltext.h"

TRecArmSection::TRecArmSection() : rec_(std::make_unique<TTableRec>())
{
    rec_->SetDatabaseName(GetCurDatabaseName());
}

TRecArmSection::~TRecArmSection() = default;

TFldRec* TRecArmSection::FieldByName(const QString& name) const
{
    return rec_->FieldByName(name);
}

void TRecArmSection::SetDatabase(TLwDatabase* database)
{
    // A null database empties the name, which makes HasTable answer false, so Load and Save then
    // leave the table alone.
    TCustomArmSection::SetDatabase(database);
    rec_->SetDatabaseName(database ? database->DatabaseName() : QString());
}

bool TRecArmSection::Init()
{
    if (!TCustomArmSection::Init())
        return false;
    DefineFields();
    for (TFldRec* f : rec_->Fields()) {
        // The text left by DefineFields becomes the default. The handler is attached only
        // afterwards, so values set while defining do not reach it.
        f->DefaultValue = f->GetAsText();
        f->OnChange = [this](TFldRec* sender) {
            FieldChanged(sender);
            SetModified(true);
        };
    }
    return true;
}

bool TRecArmSection::HasTable() const
{
    return !rec_->DatabaseName().isEmpty() && !rec_->TableName().isEmpty() && !SectionColumn.isEmpty()
           && !KeyColumn.isEmpty() && !ValueColumns.isEmpty();
}

bool TRecArmSection::TakesPart(const TFldRec* field) const
{
    return !field->Calculated();
}

QList<TFldRec*> TRecArmSection::FileFields() const
{
    QList<TFldRec*> out;
    for (TFldRec* f : rec_->Fields())
        if (TakesPart(f) && IsStored(f))
            out << f;
    return out;
}

// Collects the fields that IsStored refuses, in spite of the method's name: these are kept as
// table rows. With the base IsStored the list stays empty and the table is not queried.
void TRecArmSection::GetStoredNames(QStringList& names) const
{
    for (TFldRec* f : rec_->Fields())
        if (TakesPart(f) && !IsStored(f))
            names << f->FieldName();
}

QStringList TRecArmSection::ValueColumnList() const
{
    QStringList out;
    for (const QString& c : ValueColumns.split(u',', Qt::SkipEmptyParts))
        out << c.trimmed();
    return out;
}

// names must not be empty, as PostgreSQL rejects " IN ()"; both callers return earlier in that
// case.
QString TRecArmSection::KeyCondition(const QStringList& names)
{
    if (names.size() == 1)
        return u'=' + SqlQuoteStr(names.first());
    QStringList quoted;
    for (const QString& n : names)
        quoted << SqlQuoteStr(n);
    return QStringLiteral(" IN (") + quoted.join(u',') + u')';
}

QString TRecArmSection::ReadIni(const QString& section, const QString& ident, const QString& def)
{
    TLwSqlIniFile* ini = ProgramSettings();
    return ini ? ini->ReadString(section, ident, def) : def;
}

void TRecArmSection::WriteIni(const QString& section, const QString& ident, const QString& def, const QString& value)
{
    if (TLwSqlIniFile* ini = ProgramSettings())
        ini->WriteStringDef(section, ident, def, value);
}

void TRecArmSection::SaveToIni()
{
    for (TFldRec* f : FileFields())
        WriteIni(Name(), f->FieldName(), GetFieldDefault(f), f->GetAsText());
}

bool TRecArmSection::LoadFromIni()
{
    // The fallback is GetFieldDefault, empty unless overridden, and not the DefaultValue recorded
    // by Init.
    for (TFldRec* f : FileFields())
        f->SetAsText(ReadIni(Name(), f->FieldName(), GetFieldDefault(f)));
    return true;
}

bool TRecArmSection::LoadFromTable()
{
    QStringList names;
    GetStoredNames(names);
    if (names.isEmpty())
        return true;
    const QStringList columns = ValueColumnList();
    TLwQuery q(rec_->DatabaseName());
    q.SetSql({QStringLiteral("SELECT"), KeyColumn + u',' + columns.join(u','),
              QStringLiteral("FROM ") + rec_->TableName(),
              QStringLiteral("WHERE ") + SectionColumn + u'=' + SqlQuoteStr(Name()),
              QStringLiteral("AND ") + KeyColumn + KeyCondition(names)});
    if (!TryRunQuery(&q, true))
        return false;
    // Column 0 is the key, so value column i arrives in field i + 1: with ValueColumns "A,B", B is
    // field 2. Fields without a row keep the value they had.
    for (q.First(); !q.Eof(); q.Next()) {
        const QString key = q.Field(0).AsString();
        for (int i = 0; i < columns.size(); ++i)
            SetFieldText(key, columns[i], q.Field(i + 1).AsString());
    }
    return true;
}

void TRecArmSection::SaveToTable()
{
    QStringList names;
    GetStoredNames(names);
    if (names.isEmpty())
        return;
    const QString section = SqlQuoteStr(Name());
    // Only the keys about to be inserted are deleted, so other rows of the section stay. Three
    // names make one DELETE and three INSERTs in one script, hence the semicolons.
    QStringList sql{QStringLiteral("DELETE FROM ") + rec_->TableName(),
                    QStringLiteral("WHERE ") + SectionColumn + u'=' + section,
                    QStringLiteral("AND ") + KeyColumn + KeyCondition(names) + u';'};
    for (const QString& name : names) {
        sql << QStringLiteral("INSERT INTO ") + rec_->TableName() + u'('
            << SectionColumn + u',' + KeyColumn + u',' + ValueColumnList().join(u',') << QStringLiteral(") VALUES (")
            << section + u',' << SqlQuoteStr(name) + u',' << GetValueList(name) << QStringLiteral(");");
    }
    TLwQuery q(rec_->DatabaseName());
    q.SetSql(sql);
    // Delete and insert together: a failed insert must not lose the old rows.
    TLwVirtualDatabase* db = q.Database();
    if (!db) {
        TryRunQuery(&q, false);
        return;
    }
    PgTransaction tx(db->Connection());
    if (TryRunQuery(&q, false))
        tx.Commit();
}

QString TRecArmSection::GetValueList(const QString& fieldName)
{
    QStringList values;
    // The order must stay that of ValueColumnList, from which SaveToTable also writes the column
    // list of the INSERT.
    for (const QString& column : ValueColumnList())
        values << GetFieldSqlValue(fieldName, column);
    return values.join(u',');
}

QString TRecArmSection::GetFieldSqlValue(const QString& fieldName, const QString& valueColumn)
{
    (void)valueColumn;
    // The base gives each value column the same text, the field's own; a descendant whose columns
    // differ has to override this and SetFieldText.
    return SqlQuoteStr(FieldByName(fieldName)->GetAsText());
}

void TRecArmSection::SetFieldText(const QString& fieldName, const QString& valueColumn, const QString& text)
{
    (void)valueColumn;
    if (TFldRec* f = rec_->FindField(fieldName))
        f->SetAsText(text);
}

bool TRecArmSection::Load()
{
    bool ok = LoadFromIni();
    // With a table its result replaces the file's; a failed table read still leaves the file's
    // fields loaded.
    if (HasTable())
        ok = LoadFromTable();
    return ok;
}

void TRecArmSection::Save()
{
    SaveToIni();
    if (HasTable())
        SaveToTable();
}
