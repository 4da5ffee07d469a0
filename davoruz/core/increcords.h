#pragma once

#include "libmain/records/tablerec.h"
#include "payroll/refs/zptablerecs.h"

#include <QString>

// The records of the income program's tables. Each binds its table and key
// column and opens at once, reading the table's columns from the server: a
// column the live table lacks is no field (FindField answers nullptr). Keys
// are numbered by the server. Records without a database name take the
// program's current database. The tax cards (TIncCardsRec) and the payroll's
// grade tables (TZpHTabRec, TZpBTabRec) are the payroll's records.

// Income certificates.
class TIncDocRec : public TTableRec {
public:
    TIncDocRec();
};

// Disability certificates of a tax card.
class TIncInvSpravRec : public TTableRec {
public:
    TIncInvSpravRec();
};

// Monthly records of the quarterly income-tax return, and their lines.
class TIncNdfl6Rec : public TTableRec {
public:
    explicit TIncNdfl6Rec(const QString& databaseName);
};
class TIncNdfl6LstRec : public TTableRec {
public:
    explicit TIncNdfl6LstRec(const QString& databaseName);
};

// Social payments and tax transfers.
class TSocPayRec : public TTableRec {
public:
    explicit TSocPayRec(const QString& databaseName);
};

// Pension-fund individual records: older layout, SZV-6-3 with its months,
// SZV-M, current layout with its months, and the insurance periods.
class TIndSvedRec : public TTableRec {
public:
    explicit TIndSvedRec(const QString& databaseName);
};
class TIndSvedRec3 : public TTableRec {
public:
    explicit TIndSvedRec3(const QString& databaseName);
};
class TIndSvedLstRec3 : public TTableRec {
public:
    explicit TIndSvedLstRec3(const QString& databaseName);
};
class TIndSvedRecM : public TTableRec {
public:
    explicit TIndSvedRecM(const QString& databaseName);
};
class TIndSvedRec4 : public TTableRec {
public:
    explicit TIndSvedRec4(const QString& databaseName);
};
class TIndSvedLstRec4 : public TTableRec {
public:
    explicit TIndSvedLstRec4(const QString& databaseName);
};
class TISStagRec : public TTableRec {
public:
    explicit TISStagRec(const QString& databaseName);
};
class TISStag4Rec : public TTableRec {
public:
    explicit TISStag4Rec(const QString& databaseName);
};
