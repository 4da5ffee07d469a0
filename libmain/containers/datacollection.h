#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

class TLwQuery;

// An item of a keyed collection. Derived item classes read their fields in
// ReadFields.
class TDataItem {
public:
    virtual ~TDataItem() = default;

    QString Key;

    // Key as an integer; throws the conversion error (Exception) for a key
    // that is not a number.
    int GetKeyInt() const;
    // Key := N with ten digits and leading zeros ("%.10d"), so that text order
    // is number order for non-negative keys.
    void SetKeyInt(int N);

    // Fills the item from the current row: FieldList holds the values of the
    // fields the collection's FieldNames name, in that order. Empty here.
    virtual void ReadFields(const QVariantList& FieldList);
};

// A collection of keyed items, one per row of its own query, found by key
// without regard to case: binary search while Sorted (the query must then
// return its rows in ascending key order), with the last hit tried first.
// Derived collections write their SELECT in PrepareQuery; Load reads it.
class TDataCollection {
public:
    using TItemClass = std::function<std::unique_ptr<TDataItem>()>;

    // The query is bound to the program's current database of this moment.
    explicit TDataCollection(TItemClass ItemClass);
    TDataCollection(const TDataCollection&) = delete;
    TDataCollection& operator=(const TDataCollection&) = delete;
    virtual ~TDataCollection();

    TLwQuery& Query() const { return *query_; }

    bool Sorted = true;
    // The field names (";"-separated) whose values make up FieldList.
    QString FieldNames;
    // The values of the named fields in the current row.
    QVariantList FieldList;
    // The index of the last item found; -1 after a load or Clear.
    int LastIndex = -1;

    int Count() const { return int(items_.size()); }
    // Item Index; the list index error outside 0..Count-1.
    TDataItem* GetItem(int Index) const;
    void Clear();
    // Removes and frees item Index; the list index error outside 0..Count-1.
    void Delete(int Index);

    // Adds an item that reads FieldList; returns it (owned by the collection).
    virtual TDataItem* AddItem();
    // Reads the collection anew: PrepareQuery, the query opened through the
    // query wrapper, one item per row (FieldList holding the row's values of
    // the fields FieldNames names; an unknown name throws), the query closed
    // again on every path. Query errors pass on as EQueryException. True.
    virtual bool Load();
    // Sets the query's SQL before a load; nothing here.
    virtual void PrepareQuery() {}
    // True with Index of the item whose Key equals Key without regard to case;
    // false with Index -1 when there is none.
    virtual bool Find(const QString& Key, int& Index);
    // Find with the key N formatted "%.10d".
    virtual bool FindInt(int N, int& Index);

private:
    TItemClass itemClass_;
    std::unique_ptr<TLwQuery> query_;
    std::vector<std::unique_ptr<TDataItem>> items_;
};
