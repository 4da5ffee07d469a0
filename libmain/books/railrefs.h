#pragma once

#include "libmain/records/tablerec.h"
#include "libmain/refs/refclass.h"

inline constexpr int kStationRefNumber = 303;
inline constexpr int kRailwayRefNumber = 304;
inline constexpr int kRailDepRefNumber = 305;

// A station's row. Deleting a station unlinks it from every firm (their
// links and their default station) in the same transaction, so no firm is
// left pointing at a station that is gone, and a failed delete unlinks
// nothing.
class TRefRWSTable : public TTableRec {
public:
    explicit TRefRWSTable(const QString& databaseName);

protected:
    bool DoDelete() override;
};

// The railways (book 304), each with its departments.
class TRefRWay : public TRefClass {
public:
    explicit TRefRWay(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The railway departments (book 305), each of one railway.
class TRefRWDep : public TRefClass {
public:
    explicit TRefRWDep(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// The railway stations (book 303) with their country, railway and
// department.
class TRefRWS : public TRefClass {
public:
    explicit TRefRWS(TRefListClass* list);
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

TCustomRef* RailwayRef();
TCustomRef* RailDepRef();
