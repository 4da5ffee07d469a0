#pragma once

#include "libmain/refs/refclass.h"

// "Документы по перечислениям": the documents by which payments are
// transferred. They are rows of the orders table of their own kind, so they
// never show among the orders, and the orders never show here.
class TPrOrdRef : public TRefClass {
public:
    static constexpr int kNumber = 260;
    explicit TPrOrdRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    void GetBaseWhere(QString& text) const override;
};

// Registers the book with its class (once per run).
void RegisterPrOrdRef();
