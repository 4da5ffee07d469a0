/*
 * Works out a person's earnings and absence days for two earlier years and the current one.
 * SickCertCheck comes first, since SickCertGather relies on three different years: a repeated year
 * would be queried twice and its days added twice. The gathering takes the earnings from the
 * SumFoBol functions, then runs one query joining a SELECT for each year and kind of absence, and
 * adds the days of its rows to the years.
 */
#include "payroll/reports/sickleavecert.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpsections.h"

#include <QStringList>

#include <algorithm>

namespace {

// {3, 7} gives "3,7". An empty list gives an empty text, and IN () is no valid SQL, so
// SickCertGather builds no SELECT from an empty list.
QString IntList(const QList<int>& codes)
{
    QStringList parts;
    for (int code : codes)
        parts << SqlInt(code);
    return parts.join(u',');
}

// The earnings of one year as the average-earnings certificate gathers
// them, summed over its lines (the deductions are already negative).
Currency YearEarnings(const QList<TSumFoBolLine>& lines, bool first)
{
    // The lines carry two years side by side: first picks Sum1, the sum of the header's Year1,
    // otherwise Sum2 of Year2. Lines of type 2 stay out of the sum.
    Currency sum;
    for (const TSumFoBolLine& line : lines)
        if (line.TypeCode != 2)
            sum += first ? line.Sum1 : line.Sum2;
    return sum;
}

// The periods of the tasks of one kind that are also listed as unworked,
// cut to the year, both ends counted.
QString PeriodsSql(int mainSpr, int mainCode, int year, int kind, const QList<int>& unworked,
                   const QList<int>& kindCodes, const TSumFoBolRoles& roles)
{
    const QString first = SqlDate(TDateTime::FromDate(year, 1, 1));
    const QString last = SqlDate(TDateTime::FromDate(year, 12, 31));
    // A task from 20.12.2023 to 10.01.2024 gives 20.12 to 31.12 in the SELECT for 2023 and 01.01
    // to 10.01 in the one for 2024. The code has to be in both lists, and a task with a NULL date
    // fails the comparisons and gives no row.
    return QStringList{
        QStringLiteral("SELECT ") + SqlInt(year) + QStringLiteral(" AS God, ") + SqlInt(kind)
            + QStringLiteral(" AS NN,"),
        QStringLiteral("GREATEST(Zdn.BegDate::date, ") + first + QStringLiteral("::date) AS BDate,"),
        QStringLiteral("LEAST(Zdn.EndDate::date, ") + last + QStringLiteral("::date) AS EDate"),
        QStringLiteral("FROM ZpZdn Zdn"),
        QStringLiteral("JOIN ZpEmp Emp ON Emp.KeyEmp=Zdn.EmpCode"),
        QStringLiteral("WHERE Emp.MainSpr=") + SqlInt(mainSpr) + QStringLiteral(" AND Emp.MainCode=")
            + SqlInt(mainCode),
        QStringLiteral("AND Zdn.BegDate<=") + last,
        QStringLiteral("AND Zdn.EndDate>=") + first,
        QStringLiteral("AND Zdn.NuCode IN (") + IntList(unworked) + u')',
        QStringLiteral("AND Zdn.NuCode IN (") + IntList(kindCodes) + u')',
        // A task without a category is no special category's.
        QStringLiteral("AND (Zdn.Kat IS NULL OR Zdn.Kat NOT IN (") + SqlInt(roles.KatV_S) + u','
            + SqlInt(roles.KatMlN_S) + QStringLiteral("))"),
    }
        .join(u'\n');
}

} // namespace

QString SickCertCheck(int y1, int y2, int y3, const TSumFoBolRoles& roles)
{
    // Zero is tested first: two years left at 0 would otherwise be reported as equal.
    if (y1 == 0 || y2 == 0 || y3 == 0)
        return QStringLiteral("Задайте все года");
    if (y1 == y2)
        return QStringLiteral("Задайте разные год 1 и год 2");
    // Years 1 and 2 may stand in either order, as long as both precede year 3.
    if (y1 >= y3 || y2 >= y3)
        return QStringLiteral("Задайте оба года меньше текущего");
    if (roles.SListBol == 0)
        return QStringLiteral("Не задан список суммирования");
    if (roles.ListNerabDeti == 0)
        return QStringLiteral("Не задан список неотработанных дней для расчета пособий по материнству");
    return QString();
}

QString SickCertKindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Временная нетрудоспособность");
    case 2:
        return QStringLiteral("Отпуск по беременности и родам");
    case 3:
        return QStringLiteral("Отпуск по уходу за ребенком");
    default:
        return QString();
    }
}

TSickCertData SickCertGather(const QString& databaseName, int mainSpr, int mainCode, int y1, int y2, int y3,
                             const TSumFoBolRoles& roles, const TSickCertAbsenceCodes& codes)
{
    TSickCertData data;
    // The earnings of the certificate of average daily earnings, two years
    // at a time; the current year is gathered as a pair of itself.
    TSumFoBolHdr hdr;
    hdr.MainSpr = mainSpr;
    hdr.MainCode = mainCode;
    hdr.Year1 = y1;
    hdr.Year2 = y2;
    const QList<TSumFoBolLine> base = SumFoBolFillLines(databaseName, hdr, roles);
    // Both years are set to y3, so either sum of a line would do; Sum1 is read below.
    hdr.Year1 = hdr.Year2 = y3;
    const QList<TSumFoBolLine> current = SumFoBolFillLines(databaseName, hdr, roles);
    data.Years = {
        {y1, YearEarnings(base, true), 0}, {y2, YearEarnings(base, false), 0}, {y3, YearEarnings(current, true), 0}};

    const QList<int> unworked = SumFoBolListCodes(databaseName, roles.ListNerabDeti);
    // Kind n stands at index n - 1, and the same number comes back from the query as NN.
    const QList<int>* kinds[3] = {&codes.VremNetr, &codes.Dekret, &codes.UhodDeti};
    QStringList parts;
    if (!unworked.isEmpty())
        for (const TSickCertYear& year : data.Years)
            for (int kind = 1; kind <= 3; ++kind)
                if (!kinds[kind - 1]->isEmpty())
                    parts << PeriodsSql(mainSpr, mainCode, year.God, kind, unworked, *kinds[kind - 1], roles);
    // With no codes to look for, the earnings are returned with zero days and no periods.
    if (parts.isEmpty())
        return data;
    TLwQuery query(databaseName);
    // The difference of two dates is a whole number of days in PostgreSQL, so 01.01 to 10.01 gives
    // 9 + 1 = 10.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT God, NN, BDate, EDate, EDate - BDate + 1 AS cDay FROM ("),
                   parts.join(QStringLiteral("\nUNION ALL\n")), QStringLiteral(") Per"),
                   QStringLiteral("ORDER BY God, BDate, NN")});
    for (query.First(); !query.Eof(); query.Next()) {
        TSickCertPeriod period;
        period.God = query.FieldByName(QStringLiteral("God")).AsInteger();
        period.Kind = query.FieldByName(QStringLiteral("NN")).AsInteger();
        period.BDate = query.FieldByName(QStringLiteral("BDate")).AsDateTime();
        period.EDate = query.FieldByName(QStringLiteral("EDate")).AsDateTime();
        period.Days = query.FieldByName(QStringLiteral("cDay")).AsInteger();
        data.Periods << period;
        for (TSickCertYear& year : data.Years)
            if (year.God == period.God)
                year.Days += period.Days;
    }
    query.Close();
    return data;
}

TSickCertAbsenceCodes SickCertCodesFromSettings()
{
    const TNUSection* nu = GetNUSection();
    // The order must follow the fields of TSickCertAbsenceCodes, as the values are assigned by
    // position.
    return {nu->Codes(QStringLiteral("VremNetr")), nu->Codes(QStringLiteral("Dekret")),
            nu->Codes(QStringLiteral("UhodDeti"))};
}
