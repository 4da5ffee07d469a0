#pragma once

#include "payroll/refs/zpfilters.h"

#include <QString>

class TDBFlt;

// The filter fields the payroll's report windows share.

// Subdivision, category, group, payment system and budget of the results
// (prefix Res), as one group "Результат".
class TResCommonFilter : public TZpCommonFilter {
public:
    explicit TResCommonFilter(TDBFlt& filter);
};

// A choice of codes on Res.NuCode that steers a report's computation and
// writes no condition of the list itself.
TFltNuCode* AddReportCodes(TDBFlt& filter, const QString& name, const QString& title);
// The field's condition while it is on; empty otherwise.
QString ReportCondOf(TFltField* field);
// The codes chosen, "1,20,300" as a user types them; empty while the field
// is off. What the report settings keep between runs.
QString ReportCodesText(TFltSelect* field);
// Puts a kept list into the field when it holds other codes; an empty list
// switches the field off.
void SetReportCodes(TFltSelect* field, const QString& codes);
