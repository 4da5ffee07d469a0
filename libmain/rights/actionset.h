#pragma once

#include <bitset>
#include <initializer_list>

// A set of list-window operation codes (0..255): 1 add, 2 change, 3 delete,
// 4 view, 5 select, 6 print, 8 add as a copy, 9 filter, 10 sort order,
// 13 refresh, 14 export, 15 import.
using TActionSet = std::bitset<256>;

// The set of the given operation codes.
inline TActionSet ActionSetOf(std::initializer_list<int> codes)
{
    TActionSet set;
    for (int code : codes)
        set.set(size_t(code));
    return set;
}
