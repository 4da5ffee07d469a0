#pragma once

#include "libmain/records/tablerec.h"

// A table record whose single primary column must hold the key the insert
// generated (the identity, or the key column numbered by MAX): after the
// insert the primary field takes it and the row is updated to match, in the
// inserting transaction, so a failed update undoes the insert. With other
// than one primary field it behaves like a plain table record.
class TDblKeyRec : public TTableRec {
public:
    using TTableRec::TTableRec;

protected:
    bool DoInsert() override;
};
