/*
 * Narrows a list of employees, by one query, to those with a ZpClcEmp row of the given calculation
 * and the current calculation month whose VedCode is above zero.
 */
#include "payroll/work/keepclosed.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpcurrent.h"

#include <QStringList>

void KeepClosedCalcEmps(int calculation, QList<int>& employees)
{
    // IN () is not valid SQL.
    if (employees.isEmpty())
        return;
    QStringList keys;
    for (int key : employees)
        keys.append(QString::number(key));
    TLwQuery q;
    q.SetSql({QStringLiteral("SELECT EmpCode FROM ZpClcEmp"),
              QStringLiteral("WHERE EmpCode IN (") + keys.join(u',') + u')',
              QStringLiteral("  AND ClcID=") + SqlInt(calculation),
              QStringLiteral("  AND CalcMY=") + SqlDate(ZpCurrent().CurCalcMY), QStringLiteral("  AND VedCode>0"),
              QStringLiteral("ORDER BY EmpCode")});
    RunQuery(&q, true);
    // The caller's order is not kept: the list comes back ascending by EmpCode.
    employees.clear();
    for (q.First(); !q.Eof(); q.Next())
        employees.append(q.FieldByName(QStringLiteral("EmpCode")).AsInteger());
}
