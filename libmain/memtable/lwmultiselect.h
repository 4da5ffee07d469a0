#pragma once

#include "libmain/memtable/mtable.h"

// The multi-selection table of reference lookups: an in-memory table that
// takes over another one together with how its fields are shown.
class TLwMultiSelect : public TMTable {
public:
    // Copies source's structure and rows (closing this table first), then gives
    // each field the visibility, display label and display width of the
    // source's field of the same name.
    void Assign(TMTable& source);
};
