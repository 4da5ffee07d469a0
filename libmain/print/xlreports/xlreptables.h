#pragma once

#include "libmain/records/stamprec.h"

#include <QString>
#include <QStringList>

// The users' spreadsheet reports are kept in XLReportHdr (one row a report),
// XLReportQry (data sources), XLReportFlt (filter fields), XLReportPar
// (parameters) and XLReportPoint (reports bound to the entry points of a
// workstation).

// Whether XLReportHdr exists in the current database; asked once per
// database (server and database name) and remembered.
bool HasXLReportTables();
// Forgets what HasXLReportTables remembered (a database created anew).
void ForgetXLReportTables();

// The header row of a report; stamps ChgDate, UserID and UserName while
// Stamping is on.
class TXLHdrRec : public TLogRecCustom {
public:
    explicit TXLHdrRec(const QString& databaseName);
};

class TXLQueryRec : public TTableRec {
public:
    explicit TXLQueryRec(const QString& databaseName);
};

class TXLFltRec : public TTableRec {
public:
    explicit TXLFltRec(const QString& databaseName);
};

// The settings of a report at an entry point (XLReportPoint.Options): items
// "Name=Value" joined by ";".
struct TXLPointOptions {
    // At least 1: "Copies" missing, 0 or not a number reads as 1.
    int Copies = 1;
    // The report runs in a spreadsheet program of its own.
    bool Separated = false;

    static TXLPointOptions Decode(const QString& text);
    // "" for one copy, shared; "Copies=3", "Separated=1", "Copies=3;Separated=1".
    QString Encode() const;
};

// The 18 kinds of filter field a report may define (XLReportFlt.FltType).
inline constexpr int kXLFltTypeCount = 18;
inline constexpr int kXLFltGroup = 14;
// The filter field class of a kind; empty outside 0..17.
QString XLFltTypeClass(int fltType);
// The caption the editors show for a kind; empty outside 0..17.
QString XLFltTypeCaption(int fltType);
