#include "libmain/containers/datacollection.h"

#include "libmain/containers/intconv.h"
#include "libmain/containers/objlist.h"

namespace {

int CompareKeys(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive);
}

QString IntKey(int N)
{
    // "%.10d": at least ten digits, the sign before them.
    return QString::asprintf("%.10d", N);
}

} // namespace

int TDataItem::GetKeyInt() const
{
    return StrToIntStrict(Key);
}

void TDataItem::SetKeyInt(int N)
{
    Key = IntKey(N);
}

void TDataItem::ReadFields(const QVariantList&)
{}

TDataCollection::TDataCollection(TItemClass ItemClass) : itemClass_(std::move(ItemClass))
{}

TDataItem* TDataCollection::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return items_[size_t(Index)].get();
}

void TDataCollection::Clear()
{
    items_.clear();
    LastIndex = -1;
}

TDataItem* TDataCollection::AddItem()
{
    items_.push_back(itemClass_());
    TDataItem* item = items_.back().get();
    item->ReadFields(FieldList);
    return item;
}

bool TDataCollection::Find(const QString& Key, int& Index)
{
    Index = -1;
    if (!Sorted) {
        for (int i = 0; i < Count(); ++i) {
            if (CompareKeys(items_[size_t(i)]->Key, Key) == 0) {
                Index = i;
                return true;
            }
        }
        return false;
    }
    if (items_.empty())
        return false;
    if (LastIndex >= 0 && LastIndex < Count() && CompareKeys(items_[size_t(LastIndex)]->Key, Key) == 0) {
        Index = LastIndex;
        return true;
    }
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        const int c = CompareKeys(Key, items_[size_t(mid)]->Key);
        if (c == 0) {
            Index = mid;
            LastIndex = mid;
            return true;
        }
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return false;
}

bool TDataCollection::FindInt(int N, int& Index)
{
    return Find(IntKey(N), Index);
}
