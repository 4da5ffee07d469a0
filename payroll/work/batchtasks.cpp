/*
 * Turns typed or formula values into task rows for many employees and writes them with a single
 * INSERT. AddBatchTasks builds the rows before its transaction opens, then bumps the stamps, locks
 * the closed calculations, deletes the open marks and inserts. That order keeps it in step with
 * calculation runs and payment sheets working at the same time.
 */
#include "payroll/work/batchtasks.h"

#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/calcinputs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QStringList>

namespace {

// The order of the values must match the column list of v in the INSERT of AddBatchTasks.
QString ValuesRow(int key, int order, const TBatchTaskValues& v)
{
    return u'(' + SqlInt(key) + u',' + SqlInt(order) + u',' + SqlInt(v.Manual ? 1 : 0) + u',' + SqlFloatExact(v.cSum)
           + u',' + SqlFloatExact(v.pPrc) + u',' + SqlFloatExact(v.pDays) + u',' + SqlFloatExact(v.pSum) + u')';
}

} // namespace

std::optional<TBatchTaskValues> FormulaTaskValues(double value, const TBatchTaskEntry& entry)
{
    const double rounded = RoundDigits(value, entry.cRound, entry.BrkOkr);
    // The test follows the rounding: with cRound 2 a value of 0.004 becomes 0 and adds no task
    // unless AddZero is set.
    if (rounded == 0 && !entry.AddZero)
        return std::nullopt;
    TBatchTaskValues v;
    switch (entry.Fill) {
    case TBatchFill::Param1:
        v.pPrc = rounded;
        break;
    case TBatchFill::Param2:
        v.pDays = rounded;
        break;
    case TBatchFill::Param3:
        v.pSum = rounded;
        break;
    case TBatchFill::ManualSum:
        v.Manual = true;
        v.cSum = rounded;
        break;
    // The value then only decides whether a task is added; the task's own values all stay 0.
    case TBatchFill::None:
        break;
    }
    return v;
}

TBatchTaskResult AddBatchTasks(PgConnection& connection, const TBatchTaskEntry& entry, const std::vector<int>& keys,
                               const std::vector<double>* values)
{
    TBatchTaskResult result;
    if (keys.empty())
        return result;
    QStringList rows;
    for (size_t i = 0; i < keys.size(); ++i) {
        // values runs parallel to keys, so the same index must mean the same employee in both.
        if (values) {
            if (i >= values->size())
                break;
            if (const auto v = FormulaTaskValues((*values)[i], entry))
                rows << ValuesRow(keys[i], int(i), *v);
        } else {
            rows << ValuesRow(keys[i], int(i), entry.Typed);
        }
    }
    const QString month = SqlDate(entry.CalcMY);
    const QString clc = SqlInt(entry.ClcID);
    // Built from all keys, not from rows: an employee whose formula value gives no task still
    // loses the open mark.
    const QString emps = KeyList(keys);

    PgTransaction transaction(connection);
    // The employees' calculation stamps before anything else, as a run
    // takes them before it writes: a run that read these employees before
    // this commit cannot mark them calculated afterwards, and one holding
    // them is waited for.
    connection.Exec(QStringLiteral("SELECT zpEmpStampBump(ARRAY[") + emps + QStringLiteral("]::int[])"));
    // The closed calculations first, under a share lock, so that no sheet
    // closes one between the check and the insert.
    const PgResult closed =
        connection.Exec(QStringLiteral("SELECT EmpCode FROM ZpClcEmp WHERE EmpCode IN (") + emps
                        + QStringLiteral(") AND CalcMY=") + month + QStringLiteral(" AND ClcID=") + clc
                        + QStringLiteral(" AND COALESCE(VedCode,0)<>0 ORDER BY EmpCode FOR SHARE"));
    for (int i = 0; i < closed.RowCount(); ++i)
        result.Closed << closed.TextAt(i, 0).toInt();
    connection.Exec(QStringLiteral("DELETE FROM ZpClcEmp WHERE EmpCode IN (") + emps + QStringLiteral(") AND CalcMY=")
                    + month + QStringLiteral(" AND ClcID=") + clc + QStringLiteral(" AND COALESCE(VedCode,0)=0"));
    // VALUES needs at least one row, so the INSERT is left out when no key gave a task.
    if (!rows.isEmpty()) {
        // The join takes the place and accounting attributes from ZpEmp, and a key without a card
        // adds nothing. NOT EXISTS leaves out the closed calculations, whose rows are still in the
        // VALUES list.
        const PgResult added = connection.Exec(
            QStringLiteral(
                "INSERT INTO ZpZdn (CalcMY, RepMY, NuCode, ClcID, EmpCode, Place, Pac_ID, PacItem, OrdCode, PayRec,"
                " GrpZdn, ZdPrz, Bud, Podr, Kat, GrpCode, VidOpl, Calced, cSum, pPrc, pDays, pSum, PrcPost, FixSum,"
                " UsrCode, UserID, UserName, ChgDate)"
                " SELECT ")
            + month + u',' + SqlDate(entry.RepMY) + u',' + SqlInt(entry.NuCode) + u',' + clc
            + QStringLiteral(", e.KeyEmp, e.Place, ") + SqlInt(entry.PacCode)
            + QStringLiteral(", 0, 0, 0, 0, 0, e.Bud, e.Podr, e.Kat, e.GrpCode, e.VidOpl, v.Calced, v.cSum, v.pPrc,"
                             " v.pDays, v.pSum, 0, 0, ")
            + SqlInt(entry.UserCode) + u',' + SqlInt(entry.UserCode) + u',' + SqlStr(entry.UserName.left(100))
            + QStringLiteral(", LOCALTIMESTAMP(0)"
                             " FROM (VALUES ")
            + rows.join(u',')
            + QStringLiteral(") AS v (EmpCode, Ord, Calced, cSum, pPrc, pDays, pSum)"
                             " JOIN ZpEmp e ON e.KeyEmp=v.EmpCode"
                             " WHERE NOT EXISTS (SELECT 1 FROM ZpClcEmp c WHERE c.EmpCode=v.EmpCode AND c.CalcMY=")
            + month + QStringLiteral(" AND c.ClcID=") + clc
            + QStringLiteral(" AND COALESCE(c.VedCode,0)<>0)"
                             " ORDER BY v.Ord RETURNING KeyZdn"));
        // RETURNING gives one row for each task inserted: ten keys with cards and values, two of
        // them closed, give 8.
        result.Added = added.RowCount();
    }
    transaction.Commit();
    return result;
}
