#pragma once

#include "libmain/containers/growarray.h"
#include "platform/exception.h"

#include <QList>
#include <QString>
#include <QStringList>

class TLwQuery;

class EIntArrError : public Exception {
public:
    EIntArrError() : Exception(QStringLiteral("Ошибка индекса в IntArray")) {}
};

// A growable array of 32-bit integers with checked indexes (EIntArrError) and
// a Sorted flag: true only while the items are known to be ascending, so that
// IndexOf may search binary. Storing a value clears it.
class TIntArray : public TGrowArray<int, EIntArrError> {
public:
    bool Sorted() const { return sorted_; }

    void SetItem(int Index, int Value);
    void SetCount(int N);
    void Add(int Value);
    void AddValues(const QList<int>& Values);

    // Removes item Index (checked); the last item going releases the block.
    void Delete(int Index);
    // Deletes the item IndexOf finds; nothing when Value is absent.
    void Remove(int Value);
    void Clear();

    // The index of Value, -1 when absent. Sorted: the lowest index among equal
    // items, by binary search; else the first by a linear scan.
    int IndexOf(int Value) const;

    // Item i := i; Sorted.
    void FillSequence();
    // Ascending (by absolute value when ByAbs), not stable. Sorted is set only
    // when the result is also ascending as plain numbers, so a sort by
    // absolute value with negative items does not mislead IndexOf.
    void Sort(bool ByAbs = false);

    // The items in decimal joined by "," without blanks.
    QString GetCommaText() const;
    // Replaces the items by the comma-separated Text, each item trimmed and
    // converted strictly; an empty item before a comma is an error, a single
    // trailing comma is not. On a conversion error the array is left empty and
    // the error (Exception) passes on.
    void SetCommaText(const QString& Text);

    // Source's items and Sorted flag.
    void Assign(const TIntArray& Source);
    void AddArray(const TIntArray& Other);
    // Removes one occurrence of each of Other's items.
    void RemoveArray(const TIntArray& Other);
    // Keeps those items of Other, in Other's order and with its repeats, that
    // this array contains. Clears Sorted.
    void Intersect(const TIntArray& Other);

    // Replaces the items by the values of an integer column of an open query:
    // of the rows at Bookmarks (text positions, in list order) when given,
    // else of every row from the first. The query's position is kept. Nothing
    // happens without a query, a field name or an open query; a missing field
    // ("Несуществующее поле ") or one that is no integer ("Нецелый тип поля ")
    // is told and changes nothing. A NULL value fails as SetCommaText does.
    void LoadFromDataSet(TLwQuery* DataSet, const QString& FieldName, const QStringList* Bookmarks = nullptr);

private:
    QList<int> Values() const;

    bool sorted_ = false;
};
