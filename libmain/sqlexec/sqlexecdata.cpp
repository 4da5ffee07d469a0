/*
 * Keeps the console's queries in one shared list and finds them by id with a linear search.
 */
#include "libmain/sqlexec/sqlexecdata.h"

#include <algorithm>

TSqlExecItem& TSqlExecData::Add()
{
    int number = 0;
    for (const TSqlExecItem& i : items_)
        number = std::max(number, i.Number);
    TSqlExecItem item;
    // Ids are not reused, even after Clear; numbers can be, as an emptied list starts at 1 again.
    item.Id = nextId_++;
    item.Number = number + 1;
    items_.append(item);
    // The reference points into the list and may not outlive the next change to it.
    return items_.last();
}

TSqlExecItem* TSqlExecData::FindById(int id)
{
    const int index = IndexOfId(id);
    return index < 0 ? nullptr : &items_[index];
}

int TSqlExecData::IndexOfId(int id) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).Id == id)
            return i;
    return -1;
}

void TSqlExecData::Remove(int id)
{
    const int index = IndexOfId(id);
    if (index >= 0)
        items_.removeAt(index);
}

void TSqlExecData::Clear()
{
    items_.clear();
    CurrentId = 0;
}

TSqlExecData& SqlExecData()
{
    static TSqlExecData data;
    return data;
}
