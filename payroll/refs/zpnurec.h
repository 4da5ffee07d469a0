#pragma once

#include "libmain/records/tablerec.h"

#include <QString>

class TLwQuery;

// The record of table ZpNu, keyed by Code, on the given connection (empty:
// the current database).
class TZpNuRec : public TTableRec {
public:
    explicit TZpNuRec(const QString& databaseName = QString());
};

// The codes of the three totals, found by their exact names; 0 when absent.
struct TNuTotalCodes {
    int Accrued = 0;
    int Deducted = 0;
    int ToPay = 0;
};

// The program's totals, as LoadNuDefaults found them.
TNuTotalCodes& NuTotalCodes();
// Finds the totals and reads the task-parameter catalogue, once per
// connection of the payroll program. Query errors pass on.
void LoadNuDefaults(TLwQuery& query);
