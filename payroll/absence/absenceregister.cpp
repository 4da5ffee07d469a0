/*
 * Composes the SQL text for the register of absences; nothing is executed here. The statement is a
 * chain of named subqueries: Docs groups the documents with their sums, Marked adds linked
 * calculations and a sheet, Kept filters by sheet, RegRows appends the totals, and the last SELECT
 * adds names and the order. AbsenceRegisterWhere writes the conditions for Docs, so a query that
 * uses it must offer the same aliases, Zdn and, by sheet, HVed. The filter and order fragments of
 * the query object are pasted in as SQL and must already be valid there.
 */
#include "payroll/absence/absenceregister.h"

#include "libmain/util/sqltext.h"

#include <QStringList>

namespace {

// The columns of a register row, in the order the totals fill them.
const QStringList kRegisterColumns{"NN",         "KeyZdn",  "EmpCode", "NuCode",  "ClcID",    "BegDate", "EndDate",
                                   "CalcMY",     "RepMY",   "GrpZdn",  "Calced",  "pPrc",     "PrcPost", "pDays",
                                   "ZdPrz",      "PlcName", "Reg",     "RegName", "MonthCnt", "Rez",     "ChildClc",
                                   "ParentCalc", "VedCode", "VedNum",  "VedDate"};

QString ListOrNone(const QString& list)
{
    // An empty IN list is a syntax error, so a blank list becomes IN (-1), which selects nothing
    // as long as no code or key is -1.
    return list.trimmed().isEmpty() ? QStringLiteral("-1") : list;
}

// The documents with their sums, one row per document (and sheet).
QString DocumentsSql(const TAbsenceRegisterQuery& q)
{
    // A vacation carries its days in the document. A sick leave has them among its result rows
    // under the code BolDaysCode: with 57, only rows whose NuCode is 57 are added up. Without such
    // a code the days are 0.
    const QString days = !q.SickLeave ? QStringLiteral("Zdn.pDays")
                         : q.BolDaysCode != 0
                             ? QStringLiteral("SUM(CASE WHEN Rez.NuCode=%1 THEN Rez.Rez ELSE 0 END)").arg(q.BolDaysCode)
                             : QStringLiteral("0");
    // NN 0 marks a document; the total rows added later carry 1 to 3, and the final SELECT tells
    // them apart by it.
    QStringList lines{
        QStringLiteral(
            "SELECT 0 AS NN,Zdn.KeyZdn,Zdn.EmpCode,Zdn.NuCode,Zdn.ClcID,Zdn.BegDate,Zdn.EndDate,Zdn.CalcMY,"),
        QStringLiteral("MIN(Rez.RepMY) AS RepMY,Zdn.GrpZdn,Zdn.Calced,Zdn.pPrc,Zdn.PrcPost,"),
        QStringLiteral("CAST(") + days + QStringLiteral(" AS double precision) AS pDays,"),
        QStringLiteral("Zdn.ZdPrz,Plc.Name AS PlcName,Plc.Reg,Reg.Name AS RegName,"),
        q.HasMonthCnt ? QStringLiteral("COALESCE(Zdn.MonthCnt,0) AS MonthCnt,") : QStringLiteral("0 AS MonthCnt,"),
        QStringLiteral("CAST(SUM(CASE WHEN Nu.NuType=1 THEN Rez.Rez ELSE 0 END) AS double precision) AS Rez"),
    };
    // The columns before this end without a comma, so the optional ones bring their own; the GROUP
    // BY is extended the same way below.
    if (q.BySheet)
        lines << QStringLiteral(",HVed.VedKey AS VedCode,HVed.VedNum,HVed.VedDate");
    // Left joins keep a document that has no result rows; the ELSE 0 in the sums then yields 0 and
    // not NULL.
    lines << QStringLiteral("FROM ZpZdn Zdn") << QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON (Emp.KeyEmp=Zdn.EmpCode)")
          << QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Zdn.Place")
          << QStringLiteral("LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg")
          << QStringLiteral("LEFT OUTER JOIN ZpRez Rez ON Rez.ZdCode=Zdn.KeyZdn")
          << QStringLiteral("LEFT OUTER JOIN ZpNu Nu ON Nu.Code=Rez.NuCode");
    // These are inner joins: a document that no sheet lists drops out, and one listed on two
    // sheets gives two rows.
    if (q.BySheet)
        lines << QStringLiteral("JOIN LSHPVed HVed ON Rez.CalcMY=HVed.VedPer AND HVed.ClcID=Rez.ClcID")
              << QStringLiteral("JOIN LSLPVed LVed ON Rez.EmpCode=LVed.EmpCode AND HVed.VedKey=LVed.VedCode");
    // The join to ZpRez yields one row per result, and the grouping folds them back into one per
    // document. A plain column added to the SELECT belongs in this list too.
    lines << QStringLiteral("WHERE ") + AbsenceRegisterWhere(q)
          << QStringLiteral("GROUP BY Zdn.KeyZdn,Zdn.EmpCode,Zdn.NuCode,Zdn.ClcID,Zdn.BegDate,Zdn.EndDate,Zdn.CalcMY,"
                            "Zdn.GrpZdn,Zdn.Calced,Zdn.MonthCnt,Zdn.pPrc,Zdn.PrcPost,Zdn.pDays,Zdn.ZdPrz,"
                            "Plc.Name,Plc.Reg,Reg.Name");
    if (q.BySheet)
        lines << QStringLiteral(",HVed.VedKey,HVed.VedNum,HVed.VedDate");
    return lines.join(u'\n');
}

} // namespace

QString AbsenceRegisterWhere(const TAbsenceRegisterQuery& q)
{
    QStringList parts;
    // The brackets keep an OR inside the filter from breaking up the AND chain.
    if (!q.FilterWhere.trimmed().isEmpty())
        parts << QStringLiteral("(") + q.FilterWhere + QStringLiteral(")");
    parts << QStringLiteral("Zdn.CalcMY BETWEEN ") + SqlDate(q.From) + QStringLiteral(" AND ") + SqlDate(q.To);
    if (!q.CodeFilterOn)
        parts << QStringLiteral("Zdn.NuCode IN (") + ListOrNone(q.Codes) + QStringLiteral(")");
    // A single employee takes precedence: CouWhere is not applied when MasterEmp is set.
    if (q.MasterEmp != 0)
        parts << QStringLiteral("Zdn.EmpCode=") + SqlInt(q.MasterEmp);
    else if (!q.CouWhere.trimmed().isEmpty())
        parts << q.CouWhere;
    if (q.OwnPlace != 0)
        parts << QStringLiteral("Zdn.Place=") + SqlInt(q.OwnPlace);
    if (q.ExcludeKey != 0)
        parts << QStringLiteral("Zdn.KeyZdn<>") + SqlInt(q.ExcludeKey);
    // HVed is joined by DocumentsSql under the same flag, so this condition must not appear
    // without it.
    if (q.BySheet)
        parts << QStringLiteral("HVed.VedKey IN (") + ListOrNone(q.SheetKeys) + QStringLiteral(")");
    return parts.join(QStringLiteral(" AND "));
}

// Each subquery reads only those before it, so their order is fixed. ChildClc and ParentCalc use
// MIN because a subquery in a column may return just one row; of several links the lowest ID is
// shown.
QString AbsenceRegisterSql(const TAbsenceRegisterQuery& q)
{
    QStringList lines{QStringLiteral("WITH Docs AS ("), DocumentsSql(q), QStringLiteral("),")};
    // Each document's calculation links; unless by sheet, the document is
    // marked with a sheet of its calculation month and calculation that
    // lists its employee.
    lines << QStringLiteral("Marked AS (SELECT D.*,")
          << QStringLiteral("(SELECT MIN(Tbl.DstID) FROM TblToTbl Tbl WHERE Tbl.SrcID=D.ClcID"
                            " AND Tbl.SrcTbl='ZpCalcs' AND Tbl.DstTbl='ZpCalcs') AS ChildClc,")
          << QStringLiteral("(SELECT MIN(Tbl.SrcID) FROM TblToTbl Tbl WHERE Tbl.DstID=D.ClcID"
                            " AND Tbl.SrcTbl='ZpCalcs' AND Tbl.DstTbl='ZpCalcs') AS ParentCalc");
    // LATERAL lets the inner query refer to the current document. LIMIT 1 takes the sheet with the
    // lowest key, so the document is not doubled, and ON true keeps a document without a sheet,
    // with NULL in the sheet columns.
    if (!q.BySheet)
        lines << QStringLiteral(",S.VedKey AS VedCode,S.VedNum,S.VedDate FROM Docs D")
              << QStringLiteral("LEFT JOIN LATERAL (SELECT HVed.VedKey,HVed.VedNum,HVed.VedDate FROM LSHPVed HVed"
                                " JOIN LSLPVed LVed ON D.EmpCode=LVed.EmpCode AND HVed.VedKey=LVed.VedCode"
                                " WHERE D.CalcMY=HVed.VedPer AND HVed.ClcID=D.ClcID"
                                " ORDER BY HVed.VedKey LIMIT 1) S ON true");
    else
        lines << QStringLiteral("FROM Docs D");
    lines << QStringLiteral("),");
    lines << QStringLiteral("Kept AS (SELECT * FROM Marked");
    // The filter sits outside Marked because it can use the sheet columns only once they are
    // computed. The totals read Kept as well, so they cover the same documents as the list. By
    // sheet, SheetKeys has already limited the rows.
    if (!q.BySheet && !q.SheetWhere.trimmed().isEmpty())
        lines << QStringLiteral("WHERE (") + q.SheetWhere + QStringLiteral(")");
    lines << QStringLiteral("),");
    // UNION ALL pairs columns by position, so the documents are selected in the order of
    // kRegisterColumns and not with a star.
    lines << QStringLiteral("RegRows AS (SELECT ") + kRegisterColumns.join(u',') + QStringLiteral(" FROM Kept");
    if (q.Mode == 2) {
        // The totals: every row, the heading of the breakdown, then each
        // code's documents.
        const auto totalRow = [](const QString& nn, const QString& code, const QString& days, const QString& sum) {
            // Positions in kRegisterColumns: 0 is NN, 3 NuCode, 13 pDays and 19 Rez. A column
            // inserted before one of them shifts these numbers.
            QStringList columns(kRegisterColumns.size(), QStringLiteral("NULL"));
            columns[0] = nn;
            columns[3] = code;
            columns[13] = days;
            columns[19] = sum;
            return QStringLiteral("UNION ALL SELECT ") + columns.join(u',');
        };
        // Two documents of code 5 with sums 100 and 50 and one of code 7 with 30 give 180 in row
        // 1, a bare heading in row 2, and rows of 150 and 30 under NN 3. Row 1 appears even when
        // no document is left, with NULL sums.
        lines << totalRow(QStringLiteral("1"), QStringLiteral("NULL"), QStringLiteral("SUM(pDays)"),
                          QStringLiteral("SUM(Rez)"))
                     + QStringLiteral(" FROM Kept")
              << totalRow(QStringLiteral("2"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"))
              << totalRow(QStringLiteral("3"), QStringLiteral("NuCode"), QStringLiteral("SUM(pDays)"),
                          QStringLiteral("SUM(Rez)"))
                     + QStringLiteral(" FROM Kept WHERE NN=0 GROUP BY NuCode");
    }
    lines << QStringLiteral(")");
    // The total rows borrow the employee columns for their labels: a row for code 5 shows "5" as
    // TabNum and the name of the code as FIO, while its NuCode becomes NULL. They have no employee
    // or calculation, so the joins below must stay left joins or the totals would vanish.
    lines << QStringLiteral("SELECT CASE Zdn.NN WHEN 1 THEN 'Итого:' WHEN 2 THEN 'В том числе:'"
                            " WHEN 3 THEN CAST(Zdn.NuCode AS varchar) ELSE Emp.TabNum END AS TabNum,")
          << QStringLiteral("CASE Zdn.NN WHEN 3 THEN NU.Name WHEN 0 THEN Emp.FIO END AS FIO,")
          << QStringLiteral("Zdn.NN,Zdn.EmpCode,Clc.Name AS ClcShifr,")
          << QStringLiteral("CASE WHEN Zdn.NN=3 THEN NULL ELSE Zdn.NuCode END AS NuCode,NU.Name AS NuName,")
          << QStringLiteral("Zdn.BegDate,Zdn.EndDate,Zdn.pPrc,m.Shifr AS CMet,Zdn.KeyZdn,Zdn.RepMY,Zdn.CalcMY,")
          << QStringLiteral("CASE WHEN Zdn.NN<>0 OR COALESCE(Zdn.GrpZdn,0)=0 THEN '' ELSE '*' END AS GrpZdn,")
          << QStringLiteral("CASE WHEN COALESCE(Zdn.Calced,0)=1 THEN '*' ELSE '' END AS Calced,")
          << QStringLiteral("Zdn.pDays,Zdn.Rez,Zdn.ChildClc,Zdn.ParentCalc,Zdn.ZdPrz,")
          << QStringLiteral("Zdn.PlcName,Zdn.Reg,Zdn.RegName,Zdn.MonthCnt,Zdn.VedCode,Zdn.VedNum,Zdn.VedDate")
          << QStringLiteral("FROM RegRows Zdn")
          << QStringLiteral("LEFT OUTER JOIN ZpEmp Emp ON (Emp.KeyEmp=Zdn.EmpCode)")
          << QStringLiteral("LEFT OUTER JOIN ZpCalcs Clc ON (Clc.ID=Zdn.ClcID)")
          << QStringLiteral("LEFT JOIN LATERAL (SELECT R.Shifr FROM RefWithC R WHERE R.Type='cMet'"
                            " AND R.UsrCode=Zdn.PrcPost ORDER BY COALESCE(R.Del,0) LIMIT 1) m ON true")
          << QStringLiteral("LEFT OUTER JOIN ZpNu NU ON NU.Code=Zdn.NuCode");
    QString order = q.OrderBy.trimmed();
    // NN leads the order so that the documents come first and the totals follow as 1, 2, 3. With
    // an OrderBy of Emp.FIO the result is Zdn.NN,Emp.FIO,Zdn.KeyZdn,Zdn.VedCode.
    if (q.Mode == 2)
        order = order.isEmpty() ? QStringLiteral("Zdn.NN") : QStringLiteral("Zdn.NN,") + order;
    // Rows equal in the chosen order keep one order: the document, then its sheet.
    order += (order.isEmpty() ? QString() : QStringLiteral(",")) + QStringLiteral("Zdn.KeyZdn,Zdn.VedCode");
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + order;
    return lines.join(u'\n');
}
