#pragma once

#include "libmain/db/queryrec.h"
#include "libmain/sqlmon/sqldata.h"
#include "libmain/sqlmon/sqlmonitor.h"

// Puts the SQL monitor's program-wide state back as a program starts with
// it: off, empty, default options, no caller's context.
inline void ResetSqlMonitor()
{
    SqlMonState() = TSqlMonState();
    SqlMonWindows() = TSqlMonWindows();
    SqlData().Clear();
    SqlData().Filter = TFltRec();
    SqlData().InsertComm = true;
    SqlData().ParseParams = false;
    SqlData().SetMaxItems(TSqlData::kDefaultMaxItems);
    QueryRec().Clear();
}
