#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TLwQuery;

// A named list of settings kept in a table, one row per entry: the rows whose
// section column holds Section are loaded as name=value entries and saved
// back as a whole. Table and columns default to LwIniFile (Section, Name,
// Value). Statement errors are shown by the query wrapper and answered with
// false (Load leaves the list empty).
//
// Save replaces the section inside one transaction, so a failing insert
// leaves the rows as they were. Section, names and values wider than their
// columns are cut to the columns' widths, so one long entry never costs the
// rest of the list.
class TSqlTStrings {
public:
    // On the database named databaseName (empty: the current database).
    TSqlTStrings(const QString& tableName, const QString& databaseName, const QString& section);
    TSqlTStrings(const QString& tableName, const QString& section);
    virtual ~TSqlTStrings();
    TSqlTStrings(const TSqlTStrings&) = delete;
    TSqlTStrings& operator=(const TSqlTStrings&) = delete;

    QString TableName;     // empty: LwIniFile
    QString SectionColumn; // empty: Section
    QString NameColumn;    // empty: Name
    QString ValueColumn;   // empty: Value
    QString Section;
    QString Condition; // added to Load's WHERE with AND when not empty
    // Load keeps the blanks that end names and values (text laid out by
    // the user, such as a file's title line); by default they are cut, as
    // character fields are read everywhere.
    bool KeepTrailingBlanks = false;
    // The longest value Save writes (longer ones are cut): the width of the
    // table's value column (0: no limit, a text column), read by the first
    // Load or Save; 255 until then and when it cannot be read.
    int ValueWidth = 255;

    const QStringList& Items() const { return items_; }
    // A copy of the list's entries; their integers become 0.
    void Assign(const QStringList& items);
    void Clear();
    int GetCount() const { return static_cast<int>(items_.size()); }
    QString GetName(int index) const;
    // The value of the first entry of that name (without case).
    QString GetValue(const QString& name) const;
    // Sets the first entry of that name or adds one; an empty value removes it.
    void SetValue(const QString& name, const QString& value);
    int GetObject(int index) const { return ints_.value(index); }
    void SetObject(int index, int value);
    // Adds an entry with its integer.
    void AddObject(const QString& entry, int value);
    // The value of the entry with that name (without case) and integer; empty when none.
    QString FindValue(const QString& name, int value) const;
    // Adds "name=" for every name the list lacks; with moveToEnd an existing
    // entry is moved to the end, so the names end up last in the given order.
    void AddNames(const QStringList& names, bool moveToEnd);

    virtual bool Load();
    virtual bool Save();

protected:
    QString Table() const;
    QString SectionCol() const;
    virtual QString GetNameColumn() const;
    virtual QString GetValueColumn() const;
    int IndexOfName(const QString& name) const;
    // The widths of the section and name columns and, unless a Load took it,
    // of the value column (read once).
    void EnsureWidths();
    // EnsureWidths before a Load when the section may need cutting.
    void SettleSectionWidth();
    static constexpr int kDefaultTextWidth = 255;
    // Quoted and cut to their columns' widths.
    // The name and value columns as Load selects them.
    QString LoadColumns() const;
    QString SectionLiteral() const;
    QString NameLiteral(const QString& name) const;
    QString ValueLiteral(const QString& value) const;
    // Runs the statements, the delete and the inserts, in one transaction.
    bool SaveLines(const QStringList& lines);
    void TakeValueWidth();
    bool widthKnown_ = false;
    bool keyWidthsKnown_ = false;
    int sectionWidth_ = kDefaultTextWidth;
    int nameWidth_ = kDefaultTextWidth;

    std::unique_ptr<TLwQuery> query_;
    QStringList items_;
    QList<int> ints_;
};

// Every entry carries an integer, kept in IntColumn (empty: IntVal); the
// entries may be loaded in its order.
class TSqlStrAndInt : public TSqlTStrings {
public:
    using TSqlTStrings::TSqlTStrings;

    QString IntColumn; // empty: IntVal
    bool SortByInt = false;
    // Whether the integers are yes/no marks (0, 1) the editor shows beside
    // the names; a list whose integer says something else answers false.
    virtual bool IntsAreMarks() const { return true; }

    bool Load() override;
    bool Save() override;
};

// Adds name=value when the list has no entry of that name.
void SqlStringsAddDefault(TSqlTStrings& list, const QString& name, const QString& value);
