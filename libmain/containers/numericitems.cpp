/*
 * Creates named values and looks them up by linear scans in which the first match wins; reading by
 * position goes through the checked GetItem.
 */
#include "libmain/containers/numericitems.h"

#include "libmain/containers/objlist.h"

TNumericItem* TNumericItems::Add()
{
    items_.push_back(std::make_unique<TNumericItem>());
    // Items are allocated separately, so the pointer stays valid as the list grows, until Clear or
    // destruction.
    return items_.back().get();
}

TNumericItem* TNumericItems::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return items_[size_t(Index)].get();
}

void ResetNumericItems(TNumericItems& Items)
{
    for (int i = 0; i < Items.Count(); ++i)
        Items.GetItem(i)->Value = 0;
}

TNumericItem* FindNumericItem(const TNumericItems& Items, const QString& Name)
{
    for (int i = 0; i < Items.Count(); ++i)
        if (Items.GetItem(i)->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return Items.GetItem(i);
    return nullptr;
}

TNumericItem* FindNumericItemByComponent(const TNumericItems& Items, const QObject* Component)
{
    // A destroyed component leaves a null pointer in its item, so searching for null would match
    // such items and unbound ones.
    if (!Component)
        return nullptr;
    for (int i = 0; i < Items.Count(); ++i)
        if (Items.GetItem(i)->Component == Component)
            return Items.GetItem(i);
    return nullptr;
}

TNumericItem* GetNumericItem(const TNumericItems& Items, int Index)
{
    return Items.GetItem(Index);
}
