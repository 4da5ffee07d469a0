#pragma once

#include "libmain/books/personref.h"

inline constexpr int kFlatRefNumber = 2;

// The natural persons (book 2, table Flat): a cipher, the name in one
// column FIO or in family, Name and Patronymic, address, document, phone,
// and where the table has them a personal account, a district and the
// taxpayer numbers.
class TFlaTRefClass : public TPersonRefClass {
public:
    explicit TFlaTRefClass(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The individuals' book of the current database; kept once found.
TCustomRef* FlatRef();

void RegisterFlatRef();
