#pragma once

#include "payroll/calc/zpnulist.h"
#include "payroll/calc/zpprzlist.h"
#include "payroll/calc/zpreftbl.h"
#include "payroll/calc/zpsumlists.h"
#include "payroll/calc/zptablist.h"

#include <QString>

#include <memory>

class TLwQuery;

// Reads the change marker (zpSetsMarker) of one tag, or of every tag when
// table is empty; true when it equals marker. marker := the marker read (0
// before any change). Query errors pass on.
bool IsMarkerCurrent(TLwQuery& query, const QString& table, qint64& marker);
// The same over several tags at once.
bool IsMarkerCurrent(TLwQuery& query, const QStringList& tables, qint64& marker);

// The calculator's dictionaries: codes, summation lists, characteristics,
// grade tables and the trees of employee attributes, read from the database
// of the moment it is created and read again only when the change log says
// that definitions changed. One per program (EnsureZpSysData).
class TZpSysData {
public:
    TZpSysData();
    ~TZpSysData();
    TZpSysData(const TZpSysData&) = delete;
    TZpSysData& operator=(const TZpSysData&) = delete;

    // One query when nothing changed since the last refresh. Otherwise re-reads
    // characteristics, the codes (only when ZpNu itself changed), grade
    // tables, the trees and the summation lists; the result is that of
    // reading the lists. Query errors pass on as EQueryException.
    bool Refresh();

    TLwQuery& Query() const { return *query_; }
    TZpNuList& Codes() { return codes_; }
    TZpSLists& SumLists() { return sumLists_; }
    TZpPrzList& Characteristics() { return characteristics_; }
    TZpTabList& GradeTables() { return gradeTables_; }
    TZpEmpAttr& EmpAttr() { return empAttr_; }
    // The largest change number seen; -1 before the first refresh.
    qint64 ChangeMarker() const { return marker_; }
    // Grows with every refresh that re-read anything.
    int Generation() const { return generation_; }

    // Checks a new short name of kind 0 characteristic (ownId: its own ID),
    // 1 summation list, 2 grade table, 3 task parameter against the rules of
    // identifiers, the built-in functions and the other kinds' short names.
    // Shows the refusal in a message box; true when the name may be used.
    bool CheckName(int ownId, const QString& name, int kind);
    // The refusal CheckName shows, empty when the name may be used. An empty
    // name is refused as not beginning with a letter.
    QString NameRefusal(int ownId, const QString& name, int kind);

private:
    std::unique_ptr<TLwQuery> query_;
    TZpNuList codes_;
    TZpSLists sumLists_;
    TZpPrzList characteristics_;
    TZpTabList gradeTables_;
    TZpEmpAttr empAttr_;
    qint64 marker_ = -1;
    int generation_ = 0;
};

// The program's dictionaries, created on first use on the current database.
TZpSysData& EnsureZpSysData();
// Null when none was created.
TZpSysData* ZpSysData();
// Frees them (program end; tests between databases).
void FreeZpSysData();
