/*
 * Tests a new shifr against the stored lists, then the formula language's names, then the task
 * parameters, and returns the first refusal found.
 */
#include "payroll/defs/sumlistshifr.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/zpsysdata.h"
#include "payroll/core/nuparamlist.h"

QString SumListShifrRefusal(const QString& shifr, const QString& loadedShifr)
{
    // Without this early return, a list keeping its shifr would be refused because of its own
    // stored row.
    if (shifr.compare(loadedShifr, Qt::CaseInsensitive) == 0)
        return QString();
    TZpSysData& sys = EnsureZpSysData();
    TLwQuery& query = sys.Query();
    query.SetSql({QStringLiteral("SELECT 1 FROM ZpSLst WHERE UPPER(Shifr)=UPPER(%1) LIMIT 1").arg(SqlQuoteStr(shifr))});
    RunQuery(&query, true);
    const bool taken = !query.IsEmpty();
    query.Close();
    if (taken)
        return QStringLiteral("Уже есть список с таким шифром.");
    const QString refusal = sys.NameRefusal(0, shifr, 1);
    if (!refusal.isEmpty())
        return refusal;
    int slot = 0;
    if (NuParamList().FindName(shifr, slot))
        return QStringLiteral("Шифр совпадает с именем параметра Н/У");
    return QString();
}
