#pragma once

#include "libmain/records/rechelpers.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/rights/actionset.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class TFldRec;
class TLwMultiSelect;
class TLwQuery;
class TLwVirtualDatabase;
class TMTable;
class TTableRec;
class TUsrRights;

// Called with the book's record after a successful single-value lookup; its
// exceptions are swallowed.
using TRefFoundEvent = std::function<void(TTableRec& rec)>;

// A reference book: its table (through its record), the standard column
// roles bound to real columns, the SQL fragments other parts put into their
// statements, its list settings in the per-user settings file, the user's
// access read from the rights tree, its lookups (typed shifr or name → code)
// and the usage of its rows in dependent tables.
//
// Roles: "code" (the key), "shifr" (the user's cipher), "name", "del"
// (0 or null active, 1 marked deleted, 2 removed for good), "type" (the
// discriminator of a shared table: the book's Name), "path" (group path such
// as \A\B\) and "flggrp" ("*" marks a group).
//
// Creation is two-phase: a subclass constructor sets its fields, then Init
// runs the definition steps that call the virtual hooks (CreateRec,
// SetupColumns, AfterInit, LoadSettings …). Books made by a list (or with
// CreateRef) are initialised already. A book is freed by its list, or with
// FreeRef, which saves its settings first.
class TCustomRef {
public:
    explicit TCustomRef(TRefListClass* list);
    virtual ~TCustomRef();
    TCustomRef(const TCustomRef&) = delete;
    TCustomRef& operator=(const TCustomRef&) = delete;

    // An opened record of class T over a lookup table, keyed by keyColumns,
    // with nameColumn as its key column (NewTableRec). The caller owns it.
    template <class T>
    static std::unique_ptr<T> AddLookupRec(const QString& databaseName, const QString& table, const QString& keyColumns,
                                           const QString& nameColumn)
    {
        return NewTableRec<T>(databaseName, table, keyColumns, nameColumn);
    }

    // The definition steps: LookupModeFromRef, RoleMap, Alias, Number,
    // AllowDuplicates and Filtered get their defaults; SetName; the record;
    // SetupColumns; AfterInit. Only with a record: IntShifr, LoadSettings,
    // Access := GetDefaultAccess, SetCaption (reads the rights at once when
    // they are loaded), FltCanSave and FltAutoRead on.
    void Init(const QString& name, const QString& caption);

    // Access levels (Access).
    static constexpr int kAccessNone = 0;
    static constexpr int kAccessView = 1;
    static constexpr int kAccessAdd = 2;
    static constexpr int kAccessChange = 3;
    static constexpr int kAccessDelete = 4;
    static constexpr int kAccessActions = 255; // Actions is in force

    QStringList RoleMap; // lines role=column
    QString Name;
    int Number = 0;
    std::unique_ptr<TTableRec> Rec;
    QString Caption;
    bool Filtered = false;
    int Access = kAccessDelete;
    TActionSet Actions;
    bool IntShifr = false;
    QString FixedWhere;
    QString ActiveWhere;
    // Window classes, by class name; the window layer resolves them.
    QString CardFormClass;
    QString ListFormClass;
    QString TreeFormClass;
    bool ShowTree = false;
    void* MainForm = nullptr; // the main form for the next opening of the list
    int Mode = 0;
    bool MultiSelect = false;
    int FlgZoom = 0;
    QString BasePath;
    bool LookupModeFromRef = true;
    bool FltCanSave = true;
    bool FltAutoRead = true;
    QString SelectQuestion;
    bool MayPurge = false;
    bool SingleMatch = false;
    QString Alias;

    // Virtual operations.
    virtual void ReadRights(TUsrRights& rights);
    virtual void DefaultRights(TUsrRights& rights);
    virtual void SetName(const QString& name) { Name = name; }
    virtual QString GetCodeField() const;
    virtual void SetIndex(int index);
    virtual QString GetRecName() const;
    virtual QString GetListCaption() const { return GetCaption(); }
    virtual QString GetCaption() const { return Caption; }
    virtual void SetCaption(const QString& caption);
    // Card modes 1 add, 2 change, 3 delete, 4 view, 8 add by copy, narrowed
    // by Access; 0 shows "Нет доступа!" and answers false.
    virtual bool AllowedMode(int& mode);
    virtual bool HasGroups() const { return false; }
    virtual bool HasShifrField() const;
    virtual bool HasDelField() const;
    virtual QString GetCardFormClass() const { return CardFormClass; }
    virtual QString GetRightName() const { return GetCaption(); }
    virtual void GetAllowedActions(TActionSet& actions) const;
    virtual void GetMenuActions(TActionSet& actions) const { GetAllowedActions(actions); }
    virtual void GetSupportedActions(TActionSet& actions) const;
    virtual void SetZoom(int flag) { FlgZoom = flag; }
    virtual QString GetRootPath() const { return QString(); }
    virtual int GetDefaultAccess() const { return kAccessDelete; }
    virtual bool HasFullAccess() const { return GetAccess() > kAccessDelete; }
    virtual void AfterInit() {}
    virtual QString GetNameExpr() const;
    virtual QString GetNameTitle() const { return GetColumnCaption(QStringLiteral("name")); }
    virtual void GetBaseWhere(QString& text) const;
    virtual void ActiveCond(QString& text) const;
    virtual void SetAccess(int access) { Access = access; }
    virtual int GetAccess() const { return Access; }
    virtual TCustomRef* SetRefNumber(int number);
    virtual bool UsesShifr() const { return HasShifrField(); }
    virtual bool LookupByShifr() const { return UsesShifr(); }
    virtual bool FilterByShifr() const { return LookupByShifr(); }
    virtual bool ShowNameInLookup() const { return LookupByShifr(); }
    // The record of the book's table (nullptr in the base); the book owns it.
    virtual TTableRec* CreateRec() { return nullptr; }
    virtual void SetupColumns() {}
    virtual void GetDisplayText(const QString& prefix, const QString& aliasPrefix, QString& text) const;
    virtual bool SelectRecord(QVariant& code, QString& text, bool full, bool choose);
    // Opens the list window on the code to browse or choose (full: deleted
    // rows shown too; choose: the choose action offered); true when a row was
    // chosen. False in the base: the window books implement it (TRefClass).
    virtual bool Select(QVariant& code, QString& shifrText, TLwMultiSelect* selection, int option, bool full,
                        bool choose, QString& nameText);
    virtual bool ResolveValue(QVariant& code, QString& shifrText, QString& nameText, bool byName, bool forceSelect,
                              bool required, bool acceptAnyText, int selOption, TLwMultiSelect* selection,
                              bool withDeleted, const TRefFoundEvent& onFound);
    virtual bool SelectCode(QVariant& code);
    virtual bool LocateCode(const QVariant& code);
    // Number of matching rows; the first is read into the record. Statement
    // errors are shown and count as no rows.
    virtual int FindByShifr(const QString& text, bool withDeleted);
    // As FindByShifr by name, rows not deleted first; statement errors throw.
    virtual int FindByName(const QString& text, bool withDeleted);
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void SearchCond(bool byShifr, const QString& text, bool withDeleted, bool singleValue,
                            QString& where) const;
    virtual void GetFromClause(QString& text) const;
    virtual void GetJoinSql(const QString& alias, const QString& column, QString& text) const;
    virtual void GetNameColumn(const QString& alias, QString& text) const;
    virtual bool ValueExists(TTableRec* rec);
    virtual QString GetListFormClass() const { return ListFormClass; }
    // Throws Exception "Множественный выбор не поддерживается".
    virtual void SelectMany();
    virtual void SetupDataSet(TMTable& dataset);
    virtual void BeforeWrite(TTableRec* /*rec*/, int /*mode*/) {}
    virtual void QualifyField(const QString& alias, const QString& column, QString& text) const;
    // The behaviour object (an eventer of the field editors) that the book
    // gives a lookup editor bound to it; nullptr: none. The editor owns it.
    virtual QObject* CreateEventer(QObject* editor)
    {
        Q_UNUSED(editor);
        return nullptr;
    }

    // Non-virtual helpers.
    TRefListClass* List() const { return list_; }
    void SetList(TRefListClass* list);
    int GetIndex() const;
    TLwVirtualDatabase* GetDatabase() const;
    QString GetDatabaseName() const;
    QString GetTableName() const;
    TLwQuery* DataSet() const;
    QString AliasPrefix() const { return Alias.isEmpty() ? QString() : Alias + u'.'; }

    // The real column of a role (see the roles above); empty when unmapped.
    QString ColumnName(const QString& role) const;
    // An empty column removes the role; a column the record lacks is ignored;
    // otherwise the role is mapped and the column's caption set.
    void MapColumn(const QString& role, const QString& column);
    void SetColumnCaption(const QString& role, const QString& caption);
    QString GetColumnCaption(const QString& role) const;
    TFldRec* FieldByRole(const QString& role) const;
    // The role's current value; "name" gives GetRecName; a missing column the integer 0.
    QVariant GetValue(const QString& role) const;
    // The empty value of the role's column type; invalid when there is none.
    QVariant GetRawValue(const QString& role) const;
    QVariant EmptyCode() const { return GetRawValue(QStringLiteral("code")); }
    bool AllowDuplicates() const;
    void SetAllowDuplicates(bool on) { allowDuplicates_ = on; }
    void NameSelectItem(const QString& alias, QString& text) const;
    void InnerJoinSql(const QString& alias, const QString& column, QString& text) const;
    // Plain browsing of the list as a child of mainForm in mode; MainForm and
    // Mode come back afterwards whatever happens.
    bool EditCurrent(void* mainForm, int mode);
    bool HidesPurged() const { return HasDelField() && MayPurge; }
    bool HasColumn(const QString& role) const { return !ColumnName(role).isEmpty(); }

    // Lookups.
    bool FindByText(const QString& text, bool byName, bool withDeleted, bool singleValue);
    bool LocateShifr(const QString& text, bool withDeleted);
    bool Lookup(bool byName, bool required, bool acceptAnyText, bool forceSelect, QVariant& code, QString& shifrText,
                QString& nameText, const TRefFoundEvent& onFound = {});
    bool PrepareSelection(TLwMultiSelect* dataset);
    void AddSelectedRow(TMTable& dataset);
    void SelectionToText(TMTable& dataset, bool byName, QString& nameText, QString& shifrText, QVariant& code);
    bool AddSelectColumns(QStringList& sql) const;
    void OpenDistinctQuery(TLwQuery& query, const QString& mask, bool withDeleted, bool byName);

    // Usage of the book's rows in the tables that LwDepend lists.
    bool DependTableExists();
    bool HasDependents();
    // Creates the session table RefDepend (Nn, Id) for the keys; false when
    // the book has no dependents or its key is neither integer nor uuid.
    bool CreateDependTable();
    // usedOnly: RefDepend holds the keys that some dependent row uses (each
    // once, with the index of the last dependency using it); otherwise the
    // keys that none uses. Throws the statement's error when any dependency
    // cannot be read: a partial answer would count used keys as free.
    void FillDependTable(bool usedOnly);
    void DropDependTable();

protected:
    // The current value of the role's column as text; empty without one.
    QString RoleText(const QString& role) const;

private:
    // Clears Rec for a lookup of text; false when there is nothing to look up.
    bool StartFind(const QString& text);
    // Reads the first row of an open lookup into Rec; answers the row count.
    int TakeFirstRow(TLwQuery& query);
    friend class TRefListClass;
    int FindTyped(const QString& text, bool byName, bool withDeleted);
    // The search of FindByShifr and FindByName: the select columns, FROM and
    // the WHERE of SearchCond for a list of values.
    QStringList SearchSql(bool byShifr, const QString& text, bool withDeleted) const;
    bool ResolveSelection(QVariant& code, QString& shifrText, QString& nameText, QString& typed, bool byName,
                          bool required, bool withDeleted, TLwMultiSelect* selection, const QString& inShifr,
                          const QString& inName);

    TRefListClass* list_ = nullptr;
    bool allowDuplicates_ = true;
    bool dependLooked_ = false;
    bool dependExists_ = false;
    bool dependentsLooked_ = false;
    bool dependentsExist_ = false;
    bool rightsHooked_ = false;
};

// A typed name part as the books search it: anywhere in the name ("*" put
// at either end unless there is one).
QString RefContainsMask(QString text);

// Saves the book's settings and frees it.
void FreeRef(TCustomRef* book);

// A book of class T for list, initialised with name and caption.
template <class T>
T* CreateRef(TRefListClass* list, const QString& name, const QString& caption)
{
    auto* book = new T(list);
    try {
        book->Init(name, caption);
    } catch (...) {
        delete book;
        throw;
    }
    return book;
}

// The class reference that TRefRegList::SetRefClass attaches.
template <class T>
TRefClassFactory RefClassOf()
{
    return [](TRefListClass* list, const QString& name, const QString& caption) -> TCustomRef* {
        return CreateRef<T>(list, name, caption);
    };
}
