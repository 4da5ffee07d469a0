#pragma once

#include <QtGlobal>

#include <bitset>

// A set of byte values (0..255), as sets of characters are kept.
using TCharSet = std::bitset<256>;

// Whether bit Ch of Set is on.
inline bool CharInSet(uchar Ch, const TCharSet& Set)
{
    return Set.test(Ch);
}
