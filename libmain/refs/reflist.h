#pragma once

#include <QList>
#include <QString>

class TCustomRef;
class TLwVirtualDatabase;

// The reference books of one session: created from their registered class
// the first time they are asked for, owned by the list and freed with it
// (the last first, each saving its settings). The session creates its list
// and frees it when it goes.
class TRefListClass {
public:
    explicit TRefListClass(TLwVirtualDatabase* database = nullptr);
    ~TRefListClass();
    TRefListClass(const TRefListClass&) = delete;
    TRefListClass& operator=(const TRefListClass&) = delete;

    TLwVirtualDatabase* Database() const { return database_; }
    QString DatabaseName() const;

    // Books already created; 0 or an empty name gives nullptr.
    TCustomRef* FindByNumber(int number) const;
    TCustomRef* FindByName(const QString& name) const;
    // The existing book, else a new one of the registered class; nullptr when
    // nothing is registered under the number or name or no class is attached.
    TCustomRef* RefByNumber(int number);
    TCustomRef* RefByName(const QString& name);

    TCustomRef* GetItem(int index) const { return items_.at(index); }
    int GetCount() const { return int(items_.size()); }
    int IndexOf(const TCustomRef* ref) const { return int(items_.indexOf(const_cast<TCustomRef*>(ref))); }
    // Frees every book, the last first.
    void Clear();

private:
    friend class TCustomRef;
    void AddRef(TCustomRef* ref) { items_.append(ref); }
    void RemoveRef(TCustomRef* ref) { items_.removeAll(ref); }
    void MoveRef(int from, int to) { items_.move(from, to); }

    TLwVirtualDatabase* database_;
    QList<TCustomRef*> items_;
};

// Makes every connection carry its list of books, made with the connection
// and freed with it (the books save their settings then). Runs by itself as
// the program starts, in every program that uses the books; calling it again
// does nothing. Returns true.
bool AttachRefListsToConnections();

// The list of the workstation's current database; nullptr without one.
TRefListClass* CurRefList();
// The book through the workstation, which picks the database that serves the
// number; nullptr without a workstation.
TCustomRef* RefByNumber(int number);
// Clears book unless it is one of list's books (no list: cleared). The book
// is compared by address only, so a book freed with its session is safe.
void CheckCachedRef(TRefListClass* list, TCustomRef*& book);
// Keeps a caller's book variable valid: unless it holds list's book of the
// number, it is set to list->RefByNumber(number) (no list: nullptr).
void CachedRef(TRefListClass* list, TCustomRef*& book, int number);
// The book of the number in the current database's list, made on first
// use; nullptr without a current database or such a book. Nothing is kept
// between calls, so a book of a closed session is never handed out.
TCustomRef* CurRefOf(int number);
// Name and caption from the registry, else from a book already in the list;
// false when neither knows the number.
bool GetRefNameCaption(TRefListClass* list, int number, QString& name, QString& caption);
