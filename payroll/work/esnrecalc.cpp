/*
 * Recalculates the tax over a range of months in two stages: the accumulators of the employees
 * concerned, then a stored SQL text filled with the range's parameters. EsnRecalcRefusal is a
 * separate check that RunEsnRecalc does not make itself, so a caller has to ask it first.
 */
#include "payroll/work/esnrecalc.h"

#include "libmain/util/sqltext.h"
#include "payroll/work/accumrecalc.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

// Starts with a line break because it is appended to a refusal's first sentence.
const QString kEsnClosedYearHint =
    QStringLiteral("\r\nВведите его в поле \"Последний закрытый год пересчета ЕСН\" этого окна"
                   " (поле открыто головному филиалу и базе одного расчетного центра).");
const QString kEsnSqlHint = QStringLiteral("\r\nЗапрос пересчета задает администратор в этом окне:"
                                           " \"Утилиты\" > \"Редактировать SQL\".");

// Only the first reason that applies is returned, so the year must be known before the range is
// judged by it.
QString EsnRecalcRefusal(const TEsnRecalcRange& range, int closedYear, const QString& body)
{
    // Each refusal says, after the word the clerk knows, what to set and
    // where: the recalculation stands in the way of every month's move.
    if (closedYear <= 1900)
        return QStringLiteral("Не задан последний закрытый год") + kEsnClosedYearHint;
    // With 2022 closed, a range from 1 December 2022 is refused and one from 1 January 2023
    // passes. Only the start is tested.
    if (range.MinMY.Value() <= TDateTime::FromDate(closedYear, 12, 31).Value())
        return QString::number(closedYear) + QStringLiteral(" год уже закрыт");
    if (body.trimmed().isEmpty())
        return QStringLiteral("Нет запроса") + kEsnSqlHint;
    return QString();
}

TStoredSqlParams EsnRecalcParams(const TEsnRecalcRange& range)
{
    // The place condition travels inside the date parameter: for place 4 the value is the date
    // followed by " AND Emp.Place=4". The stored text must therefore use it where an AND may
    // follow and name ZpEmp as Emp.
    QString maxMY = SqlDate(range.MaxMY);
    if (range.ByPlace)
        maxMY += QStringLiteral(" AND Emp.Place=") + SqlInt(range.PlaceCode);
    return {{QStringLiteral("cou"), SqlInt(range.Cou)},
            {QStringLiteral("minmy"), SqlDate(range.MinMY)},
            {QStringLiteral("maxmy"), maxMY},
            {QStringLiteral("empwhere"),
             range.EmpKey > 0 ? QStringLiteral("AND Emp.KeyEmp=") + SqlInt(range.EmpKey) : QString()}};
}

bool RunEsnRecalc(PgConnection& connection, const TEsnRecalcRange& range, const QString& body,
                  const TMonthCarryCodes& codes, int userCode, const std::function<bool()>& cancelled)
{
    // A range that ends before it starts recarries nothing, but the stored text still runs.
    if (range.MaxMY.Value() >= range.MinMY.Value()) {
        QString sql = QStringLiteral("SELECT DISTINCT Rez.EmpCode FROM ZpRez Rez"
                                     " JOIN ZpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"
                                     " LEFT JOIN ZpPlace Plc ON Plc.KeyPlc=Emp.Place"
                                     " WHERE Rez.CalcMY BETWEEN ")
                      + SqlDate(range.MinMY) + QStringLiteral(" AND ") + SqlDate(range.MaxMY)
                      + QStringLiteral(" AND Rez.NuCode=") + SqlInt(kEsnNuCode);
        // With a branch given, an employee without a place drops out; with 0 the LEFT JOIN keeps
        // him.
        if (range.Cou > 0)
            sql += QStringLiteral(" AND Plc.Reg=") + SqlInt(range.Cou);
        if (range.ByPlace)
            sql += QStringLiteral(" AND Emp.Place=") + SqlInt(range.PlaceCode);
        if (range.EmpKey > 0)
            sql += QStringLiteral(" AND Rez.EmpCode=") + SqlInt(range.EmpKey);
        const PgResult r = connection.Exec(sql + QStringLiteral(" ORDER BY 1"));
        QList<int> employees;
        for (int i = 0; i < r.RowCount(); ++i)
            employees << r.TextAt(i, 0).toInt();
        if (!RecalcAccumulatorsOver(connection, employees, range.MinMY, range.MaxMY, range.PlaceCode, codes, userCode,
                                    QString(), cancelled))
            return false;
    }
    // A stop can no longer be asked for here: cancelled is not passed on.
    RunStoredSql(connection, body, EsnRecalcParams(range));
    return true;
}
