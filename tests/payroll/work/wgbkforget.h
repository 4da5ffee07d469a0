#pragma once

#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/currentvalues.h"

// Forgets what a payroll program's run read at its start (current values,
// rights, branch, dictionaries, connection), so that a next start in the
// same process reads it all anew. The current values are emptied while the
// database is still there to look them up.
inline void ForgetWgbkRun()
{
    for (const char* f : {"Place", "ClcID", "Podr"})
        GetUserDefaults().FieldByName(QString::fromLatin1(f))->SetAsText(QStringLiteral("0"));
    ZpRights() = TZpRights();
    SetCurCou(0);
    ResetCouNames();
    ResetCouRights();
    FreeZpSysData();
    FreeNuParamList();
    FreeCurDatabase();
    ZpCurrent() = TZpCurrentState();
}
