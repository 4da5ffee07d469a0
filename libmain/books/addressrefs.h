#pragma once

#include "libmain/refs/sprref.h"

inline constexpr int kStreetRefNumber = 103;
inline constexpr int kCityRefNumber = 108;
inline constexpr int kDistrictRefNumber = 109;

// The districts (book 109): a plain book of the shared table.
class TRegionRef : public TSprRef {
public:
    using TSprRef::TSprRef;
};

// The district book of the current database; kept once found.
TCustomRef* DistrictRef();

// Attaches the address books' classes (streets, settlements, districts).
void RegisterAddressRefs();
