#pragma once

#include "libmain/records/stamprec.h"
#include "libmain/records/tablerec.h"

#include <QString>

// The records of the payroll tables. Each binds its table and key column and
// opens at once (reading the table's columns from the server, so every column
// is a field); none generates keys: the server numbers identity keys, other
// keys are given by the caller. Records "on the current database" take the
// program's current database; the others the database named. Opening a
// table the database lacks throws the query wrapper's error.
//
// Stamped records (TLogRecCustom) write the server time and the user into
// their stamp columns while the caller has switched Stamping on; the default
// columns are ChgDate, UserID and UserName, the posting records use ChgDate
// and UsrCode.

// Report settings rows.
class TRptRec : public TTableRec {
public:
    explicit TRptRec(const QString& databaseName);
};

// The posting configuration.
class TZpCfgProvRec : public TLogRecCustom {
public:
    explicit TZpCfgProvRec(const QString& databaseName);
};

// Payroll accounting documents.
class TZpBuhHdrRec : public TLogRecCustom {
public:
    explicit TZpBuhHdrRec(const QString& databaseName);
};

// Positions of payroll accounting documents.
class TZpBuhLstRec : public TLogRecCustom {
public:
    explicit TZpBuhLstRec(const QString& databaseName);
};

// Tasks.
class TZpZdnRec : public TLogRecCustom {
public:
    explicit TZpZdnRec(const QString& databaseName);
};

// Tasks in the connection's session table of tasks; opening fails on a connection without it.
class TTmpZdnRec : public TLogRecCustom {
public:
    explicit TTmpZdnRec(const QString& databaseName);
};

// Personnel orders and documents.
class TZpDocsRec : public TLogRecCustom {
public:
    explicit TZpDocsRec(const QString& databaseName);
};

// Order templates.
class TZpDocsTemplHdrRec : public TLogRecCustom {
public:
    explicit TZpDocsTemplHdrRec(const QString& databaseName);
};

// Lines of order templates.
class TZpDocsTemplLstRec : public TTableRec {
public:
    explicit TZpDocsTemplLstRec(const QString& databaseName);
};

// Results.
class TZpRezRec : public TLogRecCustom {
public:
    explicit TZpRezRec(const QString& databaseName);
};

// Vacation pay settings, one row per code.
class TOtpRec : public TTableRec {
public:
    explicit TOtpRec(const QString& databaseName);
};

// Sick-leave pay settings, one row per code.
class TBolRec : public TTableRec {
public:
    explicit TBolRec(const QString& databaseName);
};

// Employee cards.
class TZpEmpRec : public TTableRec {
public:
    explicit TZpEmpRec(const QString& databaseName);
};

// The social-insurance registry.
class TZpReeFssRec : public TTableRec {
public:
    explicit TZpReeFssRec(const QString& databaseName);
};

// Transfer history of employees.
class TZpEmpMoveRec : public TTableRec {
public:
    explicit TZpEmpMoveRec(const QString& databaseName);
};

// Notes on employees.
class TZpEmpAddRec : public TTableRec {
public:
    explicit TZpEmpAddRec(const QString& databaseName);
};

// Lines of bank registries.
class TZpBankExportLstRec : public TTableRec {
public:
    explicit TZpBankExportLstRec(const QString& databaseName);
};

// Bank registries.
class TZpBankExportHdrRec : public TTableRec {
public:
    explicit TZpBankExportHdrRec(const QString& databaseName);
};

// Money certificates.
class TZpDenAttHdrRec : public TLogRecCustom {
public:
    explicit TZpDenAttHdrRec(const QString& databaseName);
};

// Code lines of money certificates.
class TZpDenAttLstRec : public TTableRec {
public:
    explicit TZpDenAttLstRec(const QString& databaseName);
};

// Alimony and debt lines of money certificates.
class TZpDenAttAlimRec : public TTableRec {
public:
    explicit TZpDenAttAlimRec(const QString& databaseName);
};

// Grade tables.
class TZpHTabRec : public TLogRecCustom {
public:
    TZpHTabRec();
};

// Lines of grade tables.
class TZpBTabRec : public TTableRec {
public:
    TZpBTabRec();
};

// Saved payment lists.
class TZPVedomHdrRec : public TTableRec {
public:
    explicit TZPVedomHdrRec(const QString& databaseName);
};

// Quick-input templates.
class TZpInpTemplRec : public TTableRec {
public:
    explicit TZpInpTemplRec(const QString& databaseName);
};

// Income-tax cards.
class TIncCardsRec : public TTableRec {
public:
    TIncCardsRec();
};

// Work calendars.
class TZpClndRec : public TTableRec {
public:
    TZpClndRec();
};

// Certificates of average earnings.
class TSumFoBolRec : public TTableRec {
public:
    TSumFoBolRec();
};

// Lines of certificates of average earnings.
class TSumFoBolLstRec : public TTableRec {
public:
    TSumFoBolLstRec();
};

// Optional columns of the installed database that switch features on: the
// place of posting rules, the employee's bank account, the grade tables'
// "not below the minimum wage" mark and the paid month of bank registries.
// A table the database lacks counts as one without the column.
struct TZpOptionalColumns {
    bool CfgProvPlace = false;
    bool EmpAccount = false; // ZpEmp has both Account and BankId
    bool GradeNotMin = false;
    bool BankExportVedPer = false;
};
TZpOptionalColumns ProbeOptionalColumns(const QString& databaseName);
