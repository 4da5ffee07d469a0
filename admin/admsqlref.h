#pragma once

#include "libmain/refs/sprref.h"

#include <QString>

class TLwQuery;

// The administrators' saved queries ("Полезные запросы", book 90 over
// LwSqlRef): a code, a name, a theme of book 507 ("Темы") and the SQL text,
// in groups.

inline constexpr int kSqlRefNumber = 90;
inline constexpr int kTopTypeNumber = 507;

class TLwSqlRef : public TGrpRefClass {
public:
    explicit TLwSqlRef(TRefListClass* list);
    void AfterInit() override;
    TTableRec* CreateRec() override;
    void SetupColumns() override;
};

// Registers books 90 and 507 with their classes (once).
void RegisterAdmSqlRefs();

// The SQL text of the saved query; empty when it has none. Throws the
// statement's error.
QString LoadSqlText(TLwQuery& query, int id);
// Writes the SQL text of the saved query. Refused with Exception when no
// row has the key (a query not saved yet), so that the text is never
// reported saved while it went nowhere.
void SaveSqlText(TLwQuery& query, int id, const QString& text);
