#pragma once

#include "libmain/refs/refclass.h"

// A book whose rows live in the shared table RefWithC, told apart by Type
// (the book's registered name). Codes are numbered by the server.
class TRefWithUC : public TRefClass {
public:
    explicit TRefWithUC(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// A RefWithC book whose rows carry a user code ("Код", column UsrCode),
// unique within the book, by which formulas and reports name a row. Its
// list shows the user code; its card checks it before saving; several rows
// may be chosen.
class TRefUserCode : public TRefWithUC {
public:
    explicit TRefUserCode(TRefListClass* list);
    void SetupColumns() override;
    // The selection dataset gets the user code as well.
    void SetupDataSet(TMTable& dataset) override;
};

inline constexpr const char* kRefWithCTable = "RefWithC";
