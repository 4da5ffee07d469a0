/*
 * Binds the ZpNu table to a record class and keeps the codes of the three total rows in one
 * program-wide value. LoadNuDefaults fills that value from the table and then refreshes the
 * task-parameter catalogue; until it has run, NuTotalCodes gives zeros.
 */
#include "payroll/refs/zpnurec.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/core/nuparamlist.h"
#include "payroll/core/zpnutypes.h"

TZpNuRec::TZpNuRec(const QString& databaseName)
    : TTableRec(databaseName.isEmpty() ? GetCurDatabaseName() : databaseName, QStringLiteral("ZpNu"),
                QStringLiteral("Code"))
{}

TNuTotalCodes& NuTotalCodes()
{
    static TNuTotalCodes codes;
    return codes;
}

void LoadNuDefaults(TLwQuery& query)
{
    TNuTotalCodes& totals = NuTotalCodes();
    // Starts from zeros, so a total whose row has gone does not keep the code of an earlier load.
    totals = TNuTotalCodes();
    // Code order decides between duplicates: if codes 5 and 9 both bear a total's name, 5 is kept.
    query.SetSql(
        {QStringLiteral("SELECT Code,NuType,Name"), QStringLiteral("FROM ZpNu"), QStringLiteral("ORDER BY Code")});
    RunQuery(&query, true);
    // The names are compared exactly, as they were typed: a code merely
    // named alike is no total.
    for (query.First(); !query.Eof(); query.Next()) {
        const QString name = query.ValueAt(2).toString();
        const int code = query.ValueAt(0).toInt();
        if (totals.Accrued == 0 && name == QString::fromUtf16(kTotalAccrued))
            totals.Accrued = code;
        else if (totals.Deducted == 0 && name == QString::fromUtf16(kTotalDeducted))
            totals.Deducted = code;
        else if (totals.ToPay == 0 && name == QString::fromUtf16(kTotalToPay))
            totals.ToPay = code;
    }
    query.Close();
    NuParamList().Refresh();
}
