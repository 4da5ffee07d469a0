/*
 * Gives the address books their classes and finds the district book of the current list by its
 * number.
 */
#include "libmain/books/addressrefs.h"

#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"

TCustomRef* DistrictRef()
{
    return CurRefOf(kDistrictRefNumber);
}

void RegisterAddressRefs()
{
    TRefRegList& registry = RefRegList();
    // A class is set only for a number the registry already holds, so the books must be registered
    // before this call; a missing one is skipped.
    for (int number : {kStreetRefNumber, kCityRefNumber})
        if (registry.FindByNumber(number))
            registry.SetRefClass(RefClassOf<TSprRef>(), number);
    if (registry.FindByNumber(kDistrictRefNumber))
        registry.SetRefClass(RefClassOf<TRegionRef>(), kDistrictRefNumber);
}
