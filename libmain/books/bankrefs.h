#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/sprref.h"

inline constexpr int kBankRefNumber = 14;
inline constexpr int kCountryRefNumber = 301;
inline constexpr int kOfkRefNumber = 39;
inline constexpr int kBudRecRefNumber = 40;

// The banks (book 14, table LwBank): name, BIK (MFO) and correspondent
// account; no shifr.
class TBankRef : public TRefClass {
public:
    explicit TBankRef(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// One row of the countries' table RefCountry.
class TCountryTable : public TTableRec {
public:
    explicit TCountryTable(const QString& databaseName);
};

// The countries (book 301): short and full name, shifr, numeric code.
class TRefCountry : public TRefClass {
public:
    explicit TRefCountry(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The bodies of the Federal Treasury (book 39), rows of the shared table
// that keep their taxpayer number in the path column.
class TOFKRef : public TSprRef {
public:
    explicit TOFKRef(TRefListClass* list);
};

TCustomRef* BankRef();
TCustomRef* CountryRef();
