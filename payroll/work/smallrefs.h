#pragma once

#include "libmain/refs/refclass.h"
#include "libmain/refs/sprref.h"

// The payroll program's small books: batches of tasks (234), the statements
// of a calculation place (3000) and the comments of alimony lists (263).

class TPackRef : public TSprRef {
public:
    static constexpr int kNumber = 234;
    explicit TPackRef(TRefListClass* list);
};

// The statements of type 10 of the place that was current when the book was
// made; the book is only read.
class TZpRptRef : public TRefClass {
public:
    static constexpr int kNumber = 3000;
    explicit TZpRptRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    int GetDefaultAccess() const override { return kAccessView; }
    void GetBaseWhere(QString& text) const override;
    int Place() const { return place_; }

private:
    int place_ = 0;
};

class TZpAlimCommRef : public TSprRef {
public:
    static constexpr int kNumber = 263;
    explicit TZpAlimCommRef(TRefListClass* list);
    void SetupColumns() override;
};

// Registers the three books with their classes (once per run).
void RegisterSmallPayrollRefs();
TZpRptRef* GetZpRptRef();
TZpAlimCommRef* GetZpAlimCommRef();
