/*
 * Keeps a list of "name=value" entries in memory, each with an integer beside it, and exchanges it
 * with the rows of one section of a database table. Lookups and edits touch only the memory; Save
 * writes them by deleting the section's rows and inserting the whole list again. items_ and ints_
 * are parallel, so whatever adds, moves or removes an entry must do the same to both. Texts are
 * cut to the column widths before they go into SQL, which is why the widths are fetched before the
 * literals are built. TSqlStrAndInt also loads and saves the integers, which the base list leaves
 * at 0 on loading.
 */
#include "libmain/settings/sqltstrings.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "platform/dialogs.h"

#include <algorithm>

namespace {

QString Or(const QString& value, const char* def)
{
    // Lets a caller leave the table and column names unset.
    return value.isEmpty() ? QString::fromLatin1(def) : value;
}

} // namespace

TSqlTStrings::TSqlTStrings(const QString& tableName, const QString& databaseName, const QString& section)
    : TableName(tableName), Section(section), query_(std::make_unique<TLwQuery>(databaseName))
{}

TSqlTStrings::TSqlTStrings(const QString& tableName, const QString& section)
    : TSqlTStrings(tableName, QString(), section)
{}

TSqlTStrings::~TSqlTStrings() = default;

QString TSqlTStrings::Table() const
{
    return Or(TableName, "LwIniFile");
}
QString TSqlTStrings::SectionCol() const
{
    return Or(SectionColumn, "Section");
}
QString TSqlTStrings::GetNameColumn() const
{
    return Or(NameColumn, "Name");
}
QString TSqlTStrings::GetValueColumn() const
{
    return Or(ValueColumn, "Value");
}

void TSqlTStrings::Assign(const QStringList& items)
{
    items_ = items;
    // The integers of the former list are dropped, and each new entry starts at 0.
    ints_ = QList<int>(items.size(), 0);
}

void TSqlTStrings::Clear()
{
    items_.clear();
    ints_.clear();
}

QString TSqlTStrings::GetName(int index) const
{
    // An index out of range is read as an empty entry.
    return EntryName(items_.value(index));
}

// Names compare without case, and among duplicates the first entry wins.
int TSqlTStrings::IndexOfName(const QString& name) const
{
    for (int i = 0; i < items_.size(); ++i) {
        if (QString::compare(EntryName(items_[i]), name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TSqlTStrings::GetValue(const QString& name) const
{
    const int i = IndexOfName(name);
    // A missing name and an entry with an empty value give the same answer; IndexOfName tells them
    // apart.
    return i < 0 ? QString() : EntryValue(items_[i]);
}

// An empty value removes the entry together with its integer. Otherwise a found entry keeps its
// place and integer but takes the new spelling of the name: "A=1" after SetValue("a", "2") is
// "a=2".
void TSqlTStrings::SetValue(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0) {
            items_.removeAt(i);
            ints_.removeAt(i);
        }
    } else if (i >= 0) {
        items_[i] = name + u'=' + value;
    } else {
        AddObject(name + u'=' + value, 0);
    }
}

void TSqlTStrings::SetObject(int index, int value)
{
    if (index >= 0 && index < ints_.size())
        ints_[index] = value;
}

void TSqlTStrings::AddObject(const QString& entry, int value)
{
    items_.append(entry);
    ints_.append(value);
}

// Tells entries of the same name apart by their integer: with "A=x" at 1 and "A=y" at 2,
// FindValue("A", 2) gives "y".
QString TSqlTStrings::FindValue(const QString& name, int value) const
{
    for (int i = 0; i < items_.size(); ++i) {
        if (ints_[i] == value && QString::compare(EntryName(items_[i]), name, Qt::CaseInsensitive) == 0)
            return EntryValue(items_[i]);
    }
    return QString();
}

// Existing entries keep their values. With moveToEnd the listed names finish last, in the order
// given: A, B, C with the names A, D becomes B, C, A, D.
void TSqlTStrings::AddNames(const QStringList& names, bool moveToEnd)
{
    for (const QString& name : names) {
        const int i = IndexOfName(name);
        if (i < 0) {
            AddObject(name + u'=', 0);
        } else if (moveToEnd) {
            items_.move(i, items_.size() - 1);
            ints_.move(i, ints_.size() - 1);
        }
    }
}

// Needs the query still open with the value as its second column, so both Load methods call it
// before Close.
void TSqlTStrings::TakeValueWidth()
{
    const int width = query_->Field(1).Width();
    ValueWidth = width > 0 ? width : 0;
    widthKnown_ = true;
}

// The condition 1=0 brings back the column descriptions without rows. Success is remembered and
// the query not repeated; after a failure the widths stay as they were and the next call tries
// again. A ValueWidth already taken by a load is kept.
void TSqlTStrings::EnsureWidths()
{
    if (keyWidthsKnown_)
        return;
    query_->SetSql({QStringLiteral("SELECT ") + SectionCol() + u',' + GetNameColumn() + u',' + GetValueColumn(),
                    QStringLiteral("FROM ") + Table(), QStringLiteral("WHERE 1=0")});
    if (TryRunQuery(query_.get(), true)) {
        sectionWidth_ = std::max(query_->Field(0).Width(), 0);
        nameWidth_ = std::max(query_->Field(1).Width(), 0);
        if (!widthKnown_) {
            ValueWidth = std::max(query_->Field(2).Width(), 0);
            widthKnown_ = true;
        }
        keyWidthsKnown_ = true;
    }
    query_->Close();
}

// Spares the extra query for section names within kDefaultTextWidth.
void TSqlTStrings::SettleSectionWidth()
{
    // A section that may be wider than its column was saved cut: look for
    // it cut the same way.
    if (Section.size() > kDefaultTextWidth)
        EnsureWidths();
}

// The same cut text serves the search, the DELETE and the INSERT, so that saved rows are found
// again.
QString TSqlTStrings::SectionLiteral() const
{
    return SqlStr(CutToWidth(Section, sectionWidth_));
}

QString TSqlTStrings::LoadColumns() const
{
    // As text the reader leaves a value's blanks alone.
    if (KeepTrailingBlanks)
        return GetNameColumn() + QStringLiteral("::text,") + GetValueColumn() + QStringLiteral("::text");
    return GetNameColumn() + u',' + GetValueColumn();
}

QString TSqlTStrings::NameLiteral(const QString& name) const
{
    return SqlStr(CutToWidth(name, nameWidth_));
}

QString TSqlTStrings::ValueLiteral(const QString& value) const
{
    return SqlStr(CutToWidth(value, ValueWidth));
}

bool TSqlTStrings::Load()
{
    // The list is emptied before the query runs, so a failed load leaves it empty.
    Clear();
    SettleSectionWidth();
    QStringList lines{QStringLiteral("SELECT"), LoadColumns(), QStringLiteral("FROM ") + Table(),
                      QStringLiteral("WHERE ") + SectionCol() + u'=' + SectionLiteral()};
    // Condition goes in as plain SQL behind AND, so an expression with OR needs its own
    // parentheses.
    if (!Condition.isEmpty())
        lines.append(QStringLiteral("AND ") + Condition);
    query_->SetSql(lines);
    if (!TryRunQuery(query_.get(), true))
        return false;
    TakeValueWidth();
    for (query_->First(); !query_->Eof(); query_->Next())
        AddObject(query_->Field(0).AsString() + u'=' + query_->Field(1).AsString(), 0);
    query_->Close();
    return true;
}

bool TSqlTStrings::SaveLines(const QStringList& lines)
{
    TLwVirtualDatabase* database = query_->Database();
    if (!database) {
        query_->SetSql(lines);
        return TryRunQuery(query_.get(), false);
    }
    // The script starts by deleting the section, so the commit waits until the inserts have
    // succeeded too. Without a database object there is no connection to open a transaction on,
    // and the script runs as it is.
    PgTransaction transaction(database->Connection());
    query_->SetSql(lines);
    if (!TryRunQuery(query_.get(), false))
        return false;
    transaction.Commit();
    return true;
}

// An empty list leaves just the DELETE and so clears the section; two entries add two INSERTs.
bool TSqlTStrings::Save()
{
    EnsureWidths();
    QStringList lines{QStringLiteral("DELETE FROM ") + Table(),
                      QStringLiteral("WHERE ") + SectionCol() + u'=' + SectionLiteral() + u';'};
    for (const QString& entry : items_) {
        lines.append(QStringLiteral("INSERT INTO ") + Table() + QStringLiteral(" (") + SectionCol() + u','
                     + GetNameColumn() + u',' + GetValueColumn() + u')');
        lines.append(QStringLiteral("VALUES (") + SectionLiteral() + u',' + NameLiteral(EntryName(entry)) + u','
                     + ValueLiteral(EntryValue(entry)) + QStringLiteral(");"));
    }
    return SaveLines(lines);
}

bool TSqlStrAndInt::Load()
{
    Clear();
    SettleSectionWidth();
    const QString intColumn = IntColumn.isEmpty() ? QStringLiteral("IntVal") : IntColumn;
    // COALESCE turns a NULL integer into 0, the value that entries without an integer have in
    // memory.
    QStringList lines{
        QStringLiteral("SELECT ") + LoadColumns() + QStringLiteral(",COALESCE(") + intColumn + QStringLiteral(",0)"),
        QStringLiteral("FROM ") + Table(), QStringLiteral("WHERE ") + SectionCol() + u'=' + SectionLiteral()};
    // Column 3 is the integer; without this the order of the rows is up to the server.
    if (SortByInt)
        lines.append(QStringLiteral("ORDER BY 3"));
    query_->SetSql(lines);
    if (!TryRunQuery(query_.get(), true))
        return false;
    TakeValueWidth();
    for (query_->First(); !query_->Eof(); query_->Next())
        AddObject(query_->Field(0).AsString() + u'=' + query_->Field(1).AsString(), query_->Field(2).AsInteger());
    query_->Close();
    return true;
}

bool TSqlStrAndInt::Save()
{
    EnsureWidths();
    const QString intColumn = IntColumn.isEmpty() ? QStringLiteral("IntVal") : IntColumn;
    QStringList lines{QStringLiteral("DELETE FROM ") + Table(),
                      QStringLiteral("WHERE ") + SectionCol() + u'=' + SectionLiteral() + u';'};
    for (int i = 0; i < items_.size(); ++i) {
        const QString name = EntryName(items_[i]);
        lines.append(QStringLiteral("INSERT INTO ") + Table() + QStringLiteral(" (") + SectionCol() + u','
                     + GetNameColumn() + u',' + GetValueColumn() + u',' + intColumn + u')');
        // The value is looked up by name and integer together, so entries that share a name but
        // differ in the integer are saved with their own values.
        lines.append(QStringLiteral("VALUES (") + SectionLiteral() + u',' + NameLiteral(name) + u','
                     + ValueLiteral(FindValue(name, ints_[i])) + u',' + SqlInt(ints_[i]) + QStringLiteral(");"));
    }
    return SaveLines(lines);
}

// An entry of that name in any case, even one with an empty value, blocks the default. The list
// changes only in memory until it is saved.
void SqlStringsAddDefault(TSqlTStrings& list, const QString& name, const QString& value)
{
    bool found = false;
    for (int i = 0; i < list.GetCount() && !found; ++i)
        found = QString::compare(list.GetName(i), name, Qt::CaseInsensitive) == 0;
    if (!found)
        list.AddObject(name + u'=' + value, 0);
}
