/*
 * Works out a person's average daily earnings over two chosen years and stores the result. The
 * settings give the code lists and characteristics; the check should pass before lines are
 * gathered, since it catches unset lists, years and caps. One query then collects earnings,
 * deductions and unworked days per employee card and code, with a separate column for each year.
 * These lines are totalled, capped and divided into two averages, and saving replaces the
 * certificate's lines and writes both averages to the person's main card. Deductions are negative
 * from the start, so later steps simply add.
 */
#include "payroll/absence/sumfobol.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpsections.h"

#include <QDate>
#include <QStringList>

namespace {

// "1,2,3"; "NULL" for none, so that IN matches nothing and NOT IN everything
// but NULL (the callers test NOT IN only on codes, never NULL).
QString IntList(const QList<int>& codes)
{
    // The codes are joined as they come; duplicates are harmless inside IN.
    QStringList parts;
    for (int code : codes)
        parts << SqlInt(code);
    return parts.isEmpty() ? QStringLiteral("NULL") : parts.join(u',');
}

// A category not given on a row is no special category: the rows without one
// count (the original server compared NULL as a plain value).
QString NotSpecialKat(const QString& alias, const TSumFoBolRoles& roles)
{
    // The test for NULL is needed because in SQL NULL NOT IN (3,5) is not true, and the row would
    // be dropped. The alias is passed with its point: "Rez." with categories 3 and 5 gives " AND
    // (Rez.Kat IS NULL OR Rez.Kat NOT IN (3,5))".
    return QStringLiteral(" AND (") + alias + QStringLiteral("Kat IS NULL OR ") + alias + QStringLiteral("Kat NOT IN (")
           + SqlInt(roles.KatV_S) + u',' + SqlInt(roles.KatMlN_S) + QStringLiteral("))");
}

// Selects by person, not by card, so all cards sharing this pair are included. The query using it
// must name ZpEmp as Emp. In a WHERE clause it also drops rows whose outer join found no employee.
QString PersonCond(const TSumFoBolHdr& hdr)
{
    return QStringLiteral("Emp.MainSpr=") + SqlInt(hdr.MainSpr) + QStringLiteral(" AND Emp.MainCode=")
           + SqlInt(hdr.MainCode);
}

// The results of a year as lines of one kind: earnings (codes outside the
// list, accruals only) or deductions (the deduction codes, negated).
QString ResultsSql(const TSumFoBolHdr& hdr, const TSumFoBolRoles& roles, int year, bool yearOne, bool deductions,
                   const QList<int>& excluded)
{
    // A deduction of 1000 becomes -1000 here, which lets the totals subtract it by plain addition.
    const QString sum = deductions ? QStringLiteral("-SUM(Rez.Rez)") : QStringLiteral("SUM(Rez.Rez)");
    // UNION ALL matches columns by position, so this list must keep the order and types of the one
    // in UnworkedSql. The casts give the NULLs a type, which a bare NULL lacks. The year fills
    // only its own sum column and leaves the other NULL.
    QStringList lines{
        QStringLiteral("SELECT Rez.EmpCode, Rez.NuCode, ") + SqlInt(deductions ? 1 : 0)
            + QStringLiteral(" AS TypeCode, ")
            + (yearOne ? sum + QStringLiteral(" AS cSum1, NULL::numeric AS cSum2,")
                       : QStringLiteral("NULL::numeric AS cSum1, ") + sum + QStringLiteral(" AS cSum2,"))
            + QStringLiteral(" NULL::int AS NeRab1, NULL::int AS NeRab2"),
        QStringLiteral("FROM ZpRez Rez"),
        QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"),
        QStringLiteral("LEFT OUTER JOIN ZpNu NU ON Rez.NuCode=NU.Code"),
        QStringLiteral("WHERE ") + PersonCond(hdr),
        QStringLiteral("AND EXTRACT(YEAR FROM Rez.CalcMY)=") + SqlInt(year),
    };
    // Deductions are picked by code alone. Earnings need type 1 in ZpNu, so a result whose code is
    // missing there does not count as earnings.
    if (deductions) {
        lines << QStringLiteral("AND Rez.NuCode IN (") + IntList(roles.Deduct) + u')';
    } else {
        lines << QStringLiteral("AND NU.NuType=1");
        // An empty list must add no condition at all: IntList would give NOT IN (NULL), which is
        // true for no row in SQL, and the year would lose all its earnings.
        if (!excluded.isEmpty())
            lines << QStringLiteral("AND Rez.NuCode NOT IN (") + IntList(excluded) + u')';
    }
    lines << NotSpecialKat(QStringLiteral("Rez."), roles) << QStringLiteral("GROUP BY Rez.EmpCode, Rez.NuCode");
    return lines.join(u'\n');
}

// The days of the listed tasks inside a year, both ends counted; tasks of a
// child calculation are left out.
QString UnworkedSql(const TSumFoBolHdr& hdr, const TSumFoBolRoles& roles, int year, bool yearOne,
                    const QList<int>& codes)
{
    const QString first = SqlDate(TDateTime::FromDate(year, 1, 1));
    const QString last = SqlDate(TDateTime::FromDate(year, 12, 31));
    // Cuts each task to the year before counting. A task from 20 December 2021 to 10 January 2022
    // gives 31 - 20 + 1 = 12 days for 2021 and 10 - 1 + 1 = 10 days for 2022. The date casts make
    // the difference a whole number of days. The two date conditions in the WHERE clause keep out
    // tasks that miss the year, for which the formula would turn negative.
    const QString days = QStringLiteral("SUM(LEAST(Zdn.EndDate::date, ") + last
                         + QStringLiteral("::date) - GREATEST(Zdn.BegDate::date, ") + first
                         + QStringLiteral("::date) + 1)");
    return QStringList{
        QStringLiteral(
            "SELECT Zdn.EmpCode, Zdn.NuCode, 2 AS TypeCode, NULL::numeric AS cSum1, NULL::numeric AS cSum2,"),
        yearOne ? days + QStringLiteral(" AS NeRab1, NULL::int AS NeRab2")
                : QStringLiteral("NULL::int AS NeRab1, ") + days + QStringLiteral(" AS NeRab2"),
        QStringLiteral("FROM ZpZdn Zdn"),
        QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp=Zdn.EmpCode"),
        QStringLiteral("WHERE ") + PersonCond(hdr),
        QStringLiteral("AND Zdn.BegDate<=") + last,
        QStringLiteral("AND Zdn.EndDate>=") + first,
        QStringLiteral("AND Zdn.NuCode IN (") + IntList(codes) + u')',
        NotSpecialKat(QStringLiteral("Zdn."), roles),
        QStringLiteral("AND NOT EXISTS (SELECT 1 FROM TblToTbl Tbl WHERE Tbl.SrcTbl='ZpCalcs' AND Tbl.DstTbl='ZpCalcs'"
                       " AND Tbl.DstId=Zdn.ClcID)"),
        QStringLiteral("GROUP BY Zdn.EmpCode, Zdn.NuCode"),
    }
        .join(u'\n');
}

// Serves both freshly computed and stored lines, so both queries must deliver the same seven
// column names. It closes the caller's query when done.
QList<TSumFoBolLine> ReadLines(TLwQuery& query)
{
    QList<TSumFoBolLine> lines;
    for (query.First(); !query.Eof(); query.Next()) {
        TSumFoBolLine line;
        line.TypeCode = query.FieldByName(QStringLiteral("TypeCode")).AsInteger();
        line.EmpCode = query.FieldByName(QStringLiteral("EmpCode")).AsInteger();
        line.NuCode = query.FieldByName(QStringLiteral("NuCode")).AsInteger();
        line.Sum1 = query.FieldByName(QStringLiteral("cSum1")).AsCurrency();
        line.Sum2 = query.FieldByName(QStringLiteral("cSum2")).AsCurrency();
        line.NeRab1 = query.FieldByName(QStringLiteral("NeRab1")).AsInteger();
        line.NeRab2 = query.FieldByName(QStringLiteral("NeRab2")).AsInteger();
        lines << line;
    }
    query.Close();
    return lines;
}

// For statements whose rows nobody reads. This includes the SELECT … FOR UPDATE, which is wanted
// only for its lock.
void Run(const QString& databaseName, const QStringList& lines)
{
    TLwQuery query(databaseName);
    RunQueryLines(&query, false, lines);
}

// The value of one characteristic for the person's main card: the newest of
// the calculation year up to its month changed, else one added on 1 January.
void StoreValue(const QString& databaseName, const TSumFoBolHdr& hdr, int defCode, Currency value, TDateTime calcMY)
{
    // A code of 0 means the characteristic is not set up in the settings, and then nothing is
    // stored.
    if (defCode == 0)
        return;
    int year = 0, month = 0, day = 0;
    calcMY.Decode(year, month, day);
    const TDateTime first = TDateTime::FromDate(year, 1, 1);
    TLwQuery query(databaseName);
    // Looks only between 1 January and the calculation month. For March 2024 with values dated 1
    // January, 1 February and 1 April, the February one is changed; a value from 2023 is never
    // touched and leads to a new one dated 1 January 2024.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Prz.ID FROM ZpValPrz Prz"),
                   QStringLiteral("JOIN ZpEmp Emp ON ") + PersonCond(hdr),
                   QStringLiteral("WHERE Prz.DefCode=") + SqlInt(defCode), QStringLiteral("AND Emp.FlgMain=1"),
                   QStringLiteral("AND Prz.RecCode=Emp.KeyEmp"), QStringLiteral("AND Prz.BegDate<=") + SqlDate(calcMY),
                   QStringLiteral("AND Prz.BegDate>=") + SqlDate(first),
                   QStringLiteral("ORDER BY Prz.BegDate DESC, Prz.ID DESC LIMIT 1")});
    // 0 stands for no value found; the ID is read before the query is closed.
    const int id = query.IsEmpty() ? 0 : query.FieldByName(QStringLiteral("ID")).AsInteger();
    query.Close();
    if (id != 0) {
        Run(databaseName,
            {QStringLiteral("UPDATE ZpValPrz SET NumVal=") + SqlCurr(value), QStringLiteral("WHERE ID=") + SqlInt(id)});
        return;
    }
    // The remaining columns are copied from the characteristic's definition. Without that
    // definition or a main card the SELECT yields no row, and nothing is added.
    Run(databaseName, {QStringLiteral("INSERT INTO ZpValPrz (DefCode, Spr, Fmt, SysNo, RecCode, NumVal, BegDate)"),
                       QStringLiteral("SELECT Def.ID, Def.Spr, Def.Fmt, Def.SysNo, Emp.KeyEmp, ") + SqlCurr(value)
                           + u',' + SqlDate(first),
                       QStringLiteral("FROM ZpDefPrz Def"), QStringLiteral("JOIN ZpEmp Emp ON ") + PersonCond(hdr),
                       QStringLiteral("WHERE Def.ID=") + SqlInt(defCode), QStringLiteral("AND Emp.FlgMain=1")});
}

} // namespace

int YearDays(int year)
{
    return QDate::isLeapYear(year) ? 366 : 365;
}

// Works on the integer behind Currency, so no binary fractions enter and the result is exact to
// its last unit. The divisor must not be 0.
Currency DivideRounded(Currency amount, int divisor)
{
    const std::int64_t raw = amount.Raw();
    // C++ division cuts toward zero and the remainder takes the sign of the dividend. Raw 1000000
    // / 730 gives 1369 with remainder 630; 1260 >= 730 raises it to 1370. Raw -5 / 2 gives -2 with
    // remainder -1; 2 >= 2 moves it to -3.
    std::int64_t quotient = raw / divisor;
    const std::int64_t remainder = raw % divisor;
    // Halves away from zero: compare twice the remainder with the divisor.
    if (2 * (remainder < 0 ? -remainder : remainder) >= (divisor < 0 ? -std::int64_t(divisor) : divisor))
        quotient += ((raw < 0) != (divisor < 0)) ? -1 : 1;
    return Currency::FromRaw(quotient);
}

// Returns the message of the first rule broken, or an empty string when the certificate can be
// calculated.
QString SumFoBolCheck(const TSumFoBolHdr& hdr, int calcYear, const TSumFoBolRoles& roles)
{
    if (hdr.Year1 == 0 || hdr.Year2 == 0)
        return QStringLiteral("Задайте оба года");
    // The same year twice would count its earnings and days double.
    if (hdr.Year1 == hdr.Year2)
        return QStringLiteral("Задайте разные годы");
    if (hdr.Year1 >= calcYear || hdr.Year2 >= calcYear)
        return QStringLiteral("Задайте оба года меньше текущего");
    // SumFoBolAverages takes the smaller of earnings and cap, so a cap of 0 would wipe out the
    // year.
    if (hdr.MSum1 == Currency() || hdr.MSum2 == Currency())
        return QStringLiteral("Не заданы суммы максимальных начислений");
    if (roles.SListBol == 0)
        return QStringLiteral("Не задан список суммирования");
    if (roles.ListNerabDeti == 0)
        return QStringLiteral("Не задан список неотработанных дней для расчета пособий по материнству");
    return QString();
}

// TypeCode does not matter here: deductions are already negative, amount lines hold no days and
// day lines hold no amounts.
TSumFoBolTotals SumFoBolTotals(const QList<TSumFoBolLine>& lines)
{
    TSumFoBolTotals totals;
    for (const TSumFoBolLine& line : lines) {
        totals.Sum1 += line.Sum1;
        totals.Sum2 += line.Sum2;
        totals.NeRab1 += line.NeRab1;
        totals.NeRab2 += line.NeRab2;
    }
    return totals;
}

TSumFoBolAverages SumFoBolAverages(const TSumFoBolHdr& hdr, const TSumFoBolTotals& totals)
{
    TSumFoBolAverages result;
    // Unworked days come from the lines and from the header, and both are taken off. 2020 and 2021
    // give 366 + 365 = 731; with 21 days in the lines and 10 in the header, 700 remain.
    result.Days = YearDays(hdr.Year1) + YearDays(hdr.Year2) - totals.NeRab1 - totals.NeRab2 - hdr.Nerab1 - hdr.Nerab2;
    // Only a negative count is an error; exactly 0 days is let through and handled at the
    // division.
    if (result.Days < 0) {
        result.Error = QStringLiteral("Неотработанных дней слишком много");
        return result;
    }
    // The other employer's earnings are added before the cap, so the cap limits the year's whole
    // income and not each part.
    result.S1 = std::min(hdr.OtherSum1 + totals.Sum1, hdr.MSum1);
    result.S2 = std::min(hdr.OtherSum2 + totals.Sum2, hdr.MSum2);
    const Currency both = result.S1 + result.S2;
    // The ordinary average divides by a fixed 730 even when a leap year is involved; the maternity
    // one divides by the days really counted. With 730000 in all and 700 days, they are 1000 and
    // about 1042.86. Zero days give 0 instead of a division by zero.
    result.MidSum = DivideRounded(both, 730);
    result.MidSumDeti = result.Days == 0 ? Currency() : DivideRounded(both, result.Days);
    return result;
}

Currency SumFoBolMaxBase(const QString& databaseName, int maxSumFoBol, int year)
{
    TLwQuery query(databaseName);
    // The latest value dated within the year wins. Without one the result is 0, which
    // SumFoBolCheck rejects if it is used as a year's cap.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT NumVal FROM ZpValPrz"),
                   QStringLiteral("WHERE DefCode=") + SqlInt(maxSumFoBol),
                   QStringLiteral("AND EXTRACT(YEAR FROM BegDate)=") + SqlInt(year),
                   QStringLiteral("ORDER BY BegDate DESC, ID DESC LIMIT 1")});
    Currency value;
    if (!query.IsEmpty())
        value = Currency::FromDoubleRounded(query.FieldByName(QStringLiteral("NumVal")).AsFloat());
    query.Close();
    return value;
}

QList<int> SumFoBolListCodes(const QString& databaseName, int listId)
{
    TLwQuery query(databaseName);
    RunQueryLines(&query, true, {QStringLiteral("SELECT Codes FROM ZpSLst WHERE ID=") + SqlInt(listId)});
    QList<int> codes;
    // Parts that are empty or not numbers are skipped: "12, 15,,x" gives 12 and 15. A list that
    // does not exist gives no codes.
    if (!query.IsEmpty())
        for (const QString& part :
             query.FieldByName(QStringLiteral("Codes")).AsString().split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int code = part.trimmed().toInt(&ok);
            if (ok)
                codes << code;
        }
    query.Close();
    return codes;
}

QList<TSumFoBolLine> SumFoBolFillLines(const QString& databaseName, const TSumFoBolHdr& hdr,
                                       const TSumFoBolRoles& roles)
{
    const QList<int> excluded = SumFoBolListCodes(databaseName, roles.SListBol);
    const QList<int> unworked = SumFoBolListCodes(databaseName, roles.ListNerabDeti);
    // Each year is a separate part that fills its own columns, with the first year always going to
    // cSum1 and NeRab1. The flag after the year must therefore match the header field the year is
    // taken from.
    QStringList parts{ResultsSql(hdr, roles, hdr.Year1, true, false, excluded),
                      ResultsSql(hdr, roles, hdr.Year2, false, false, excluded),
                      UnworkedSql(hdr, roles, hdr.Year1, true, unworked),
                      UnworkedSql(hdr, roles, hdr.Year2, false, unworked)};
    // Without deduction codes the two deduction parts are left out, as they could match nothing.
    if (!roles.Deduct.isEmpty())
        parts << ResultsSql(hdr, roles, hdr.Year1, true, true, excluded)
              << ResultsSql(hdr, roles, hdr.Year2, false, true, excluded);
    // Amount lines carry 0 for a year without results, day lines no amounts.
    TLwQuery query(databaseName);
    // The outer grouping joins the years: a code with 5000 in the first year and 7000 in the
    // second becomes one line with both sums. TypeCode is part of the key, so earnings, deductions
    // and days of the same code stay on separate lines.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Tmp.TypeCode, Tmp.EmpCode, Tmp.NuCode,"),
                   QStringLiteral("COALESCE(SUM(Tmp.cSum1),0) AS cSum1, COALESCE(SUM(Tmp.cSum2),0) AS cSum2,"),
                   QStringLiteral("COALESCE(SUM(Tmp.NeRab1),0) AS NeRab1, COALESCE(SUM(Tmp.NeRab2),0) AS NeRab2"),
                   QStringLiteral("FROM (") + parts.join(QStringLiteral("\nUNION ALL\n")) + QStringLiteral(") Tmp"),
                   QStringLiteral("GROUP BY Tmp.EmpCode, Tmp.NuCode, Tmp.TypeCode"),
                   QStringLiteral("ORDER BY Tmp.TypeCode, Tmp.EmpCode, Tmp.NuCode")});
    return ReadLines(query);
}

QHash<int, QString> SumFoBolCodeNames(const QString& databaseName, const QList<TSumFoBolLine>& lines)
{
    QHash<int, QString> names;
    QList<int> codes;
    for (const TSumFoBolLine& line : lines)
        codes << line.NuCode;
    // No lines means no codes to look up, and the query is spared. Codes absent from ZpNu get no
    // entry in the result, so callers must expect missing names.
    if (codes.isEmpty())
        return names;
    TLwQuery query(databaseName);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT Code, Name FROM ZpNu WHERE Code IN (") + IntList(codes) + u')'});
    for (query.First(); !query.Eof(); query.Next())
        names.insert(query.FieldByName(QStringLiteral("Code")).AsInteger(),
                     query.FieldByName(QStringLiteral("Name")).AsString());
    query.Close();
    return names;
}

QList<TSumFoBolLine> SumFoBolReadLines(const QString& databaseName, int id)
{
    TLwQuery query(databaseName);
    // Saved lines hold NULL in the columns their kind does not use. COALESCE turns these back into
    // 0, so they look like the lines from SumFoBolFillLines and come in the same order.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT TypeCode, EmpCode, NuCode, COALESCE(cSum1,0) AS cSum1, COALESCE(cSum2,0) AS cSum2,"),
         QStringLiteral("COALESCE(NeRab1,0) AS NeRab1, COALESCE(NeRab2,0) AS NeRab2"),
         QStringLiteral("FROM ZpSumFoBolLst WHERE HdrCode=") + SqlInt(id),
         QStringLiteral("ORDER BY TypeCode, EmpCode, NuCode, ID")});
    return ReadLines(query);
}

void SaveSumFoBolResults(const QString& databaseName, int id, const TSumFoBolHdr& hdr,
                         const QList<TSumFoBolLine>& lines, const TSumFoBolRoles& roles, Currency midSum,
                         Currency midSumDeti, TDateTime calcMY)
{
    // The old lines are always removed first, so saving again does not double them, and an empty
    // list clears the certificate. The lock taken further down lasts only until its transaction
    // ends, so the caller has to run the whole save in one transaction.
    Run(databaseName, {QStringLiteral("DELETE FROM ZpSumFoBolLst WHERE HdrCode=") + SqlInt(id)});
    if (!lines.isEmpty()) {
        QStringList rows;
        for (const TSumFoBolLine& line : lines) {
            // Day lines store NULL amounts and amount lines store NULL days. A day line of
            // certificate 7 for card 15, code 3, with 12 and 0 days becomes
            // (7,2,15,3,NULL,NULL,12,0).
            const bool days = line.TypeCode == 2;
            rows << u'(' + SqlInt(id) + u',' + SqlInt(line.TypeCode) + u',' + SqlInt(line.EmpCode) + u','
                        + SqlInt(line.NuCode) + u','
                        + (days ? QStringLiteral("NULL,NULL,") : SqlCurr(line.Sum1) + u',' + SqlCurr(line.Sum2) + u',')
                        + (days ? SqlInt(line.NeRab1) + u',' + SqlInt(line.NeRab2) : QStringLiteral("NULL,NULL"))
                        + u')';
        }
        Run(databaseName, {QStringLiteral("INSERT INTO ZpSumFoBolLst (HdrCode, TypeCode, EmpCode, NuCode, cSum1, cSum2,"
                                          " NeRab1, NeRab2) VALUES"),
                           rows.join(QStringLiteral(",\n"))});
    }
    // Two clerks storing values of one person take turns on the main card,
    // so that neither adds a second value of the year beside the other's.
    Run(databaseName, {QStringLiteral("SELECT 1 FROM ZpEmp Emp WHERE ") + PersonCond(hdr)
                       + QStringLiteral(" AND Emp.FlgMain=1 FOR UPDATE")});
    // Must follow the lock, because StoreValue first looks for a value and then decides between
    // changing and adding.
    StoreValue(databaseName, hdr, roles.MidDaySum, midSum, calcMY);
    StoreValue(databaseName, hdr, roles.MidDaySumDeti, midSumDeti, calcMY);
}

TSumFoBolRoles SumFoBolRolesFromSettings()
{
    TSumFoBolRoles roles;
    const TPrzSection* prz = GetPrzSection();
    // A field missing from the settings gives 0, which the rest of the code reads as not set:
    // SumFoBolCheck refuses a zero list, and StoreValue skips a zero characteristic.
    const auto value = [prz](const char* name) {
        const TFldRec* field = prz->FieldByName(QString::fromLatin1(name));
        return field ? field->GetAsInteger() : 0;
    };
    roles.MaxSumFoBol = value("MaxSumFoBol");
    roles.SListBol = value("SListBol");
    roles.ListNerabDeti = value("ListNerabDeti");
    roles.MidDaySum = value("MidDaySum");
    roles.MidDaySumDeti = value("MidDaySumDeti");
    roles.KatV_S = value("KatV_S");
    roles.KatMlN_S = value("KatMlN_S");
    roles.Deduct = GetNUSection()->Codes(QStringLiteral("Deduct"));
    return roles;
}
