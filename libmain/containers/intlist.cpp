/*
 * Wraps a list of integers with a checked index and an optional refusal of duplicates.
 */
#include "libmain/containers/intlist.h"

#include "libmain/containers/intconv.h"
#include "libmain/containers/objlist.h"

int TIntList::Add(int Value)
{
    // The linear duplicate check runs only while Unique is on, so values added while it was off
    // may repeat.
    if (Unique && items_.contains(Value))
        return -1;
    items_.append(Value);
    return Count() - 1;
}

int TIntList::IndexOf(int Value) const
{
    return int(items_.indexOf(Value));
}

int TIntList::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return items_[Index];
}

QString TIntList::GetCommaText() const
{
    return IntsToCommaText(items_);
}
