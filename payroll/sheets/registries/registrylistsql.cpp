/*
 * Builds the SQL text behind the registry list without running it: statements that drop, create
 * and fill the session table HdrBank, and a query that joins it back to the registry headers. Both
 * inserts share one column list and grouping and differ in which table stands behind the alias
 * Emp. The fill statements have to run in order and on the same session as the query, since a
 * temporary table exists only there.
 */
#include "payroll/sheets/registries/registrylistsql.h"

#include "libmain/util/sqltext.h"

namespace {

const QString kRuzName = QStringLiteral("COALESCE(Reg.Name,'')");

// The from text must define the aliases be, bel and Emp, because the select list and the joins
// added here use them. COUNT(bel.BankSum) skips NULL, so a registry without lines gets 0, not 1,
// and its sum stays NULL.
QString Insert(const QString& from, const QString& groupBy, const QString& where, const QString& having)
{
    QString sql = QStringLiteral("INSERT INTO HdrBank (ID, Place, Reg, RegName, RSum, RecCount) SELECT be.ID,"
                                 " Emp.Place, Plc.Reg, ")
                  + kRuzName + QStringLiteral(", SUM(bel.BankSum) RSum, COUNT(bel.BankSum) RecCount ") + from
                  + QStringLiteral(" LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc = Emp.Place"
                                   " LEFT OUTER JOIN LwReg Reg ON Reg.Id = Plc.Reg WHERE ")
                  + where + QStringLiteral(" GROUP BY ") + groupBy;
    if (!having.isEmpty())
        sql += QStringLiteral(" HAVING ") + having;
    return sql;
}

// The brackets keep an OR in the caller's condition from escaping: "a OR b" becomes "(a OR b) AND
// own".
QString Joined(const QString& where, const QString& own)
{
    return where.trimmed().isEmpty() ? own : u'(' + where + QStringLiteral(") AND ") + own;
}

} // namespace

QStringList TRegistryListSql::FillStatements() const
{
    const QString groupBy = QStringLiteral("be.ID, Emp.Place, Plc.Reg, ") + kRuzName;
    // The two place conditions exclude each other, with NULL counted as 0, so no registry is
    // filled in by both inserts.
    return {DropStatement(),
            QStringLiteral("CREATE TEMP TABLE HdrBank (ID int NULL, Place int NULL, Reg smallint NULL,"
                           " RegName varchar(100) NULL, RSum numeric(19,4) NULL, RecCount int NULL)"),
            // The header stands in for the employee: its own place.
            Insert(QStringLiteral("FROM ZpBankExportHdr be JOIN ZpBankExportHdr Emp ON Emp.Id = be.ID"
                                  " LEFT OUTER JOIN ZpBankExportLst bel ON bel.HdrCode = be.ID"),
                   groupBy, Joined(Where, QStringLiteral("COALESCE(be.Place,0)<>0")), Having),
            Insert(QStringLiteral("FROM ZpBankExportHdr be LEFT OUTER JOIN ZpBankExportLst bel ON bel.HdrCode = be.ID"
                                  " LEFT OUTER JOIN ZpEmp Emp ON Emp.KeyEmp = bel.EmpCode"),
                   groupBy, Joined(Where, QStringLiteral("COALESCE(be.Place,0)=0")), Having)};
}

QString TRegistryListSql::Select() const
{
    // With one bank, the join ON true puts the undeleted bank of the smallest ID on each row, and
    // being an outer join it keeps the rows when there is none.
    QString sql =
        QStringLiteral("SELECT be.ID, be.RegNum, be.TypeCode,")
        + (HasVedPer ? QStringLiteral(" be.VedPer,") : QString())
        + QStringLiteral(" be.RegDate, r.Name TypeName, be.Comm, be.PPNum, be.PPDate, be.IsClosed,"
                         " COALESCE(be.SavesCount, 0) SavesCount, Tmp.RegName, Tmp.RSum, Tmp.RecCount,"
                         " Bnk.Name BnkName, Bnk.Shifr BnkShifr, Bnk.RegNum BnkRegNum, Bnk.RegDate BnkRegDate"
                         " FROM HdrBank Tmp JOIN ZpBankExportHdr be ON be.Id = Tmp.Id"
                         " LEFT OUTER JOIN reference r ON be.TypeCode = r.Code")
        + (SeveralBanks
               ? QStringLiteral(" LEFT OUTER JOIN ZpBank Bnk ON be.BankId = Bnk.ID")
               : QStringLiteral(
                   " LEFT OUTER JOIN (SELECT * FROM ZpBank WHERE COALESCE(Del,0)=0 ORDER BY ID LIMIT 1) Bnk ON true"));
    if (!OrderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + OrderBy;
    return sql;
}

// The bounds test each group, not the whole registry: with a low bound of 100, places summing to
// 60 and 50 both drop out. A NULL sum fails either bound.
QString RegistrySumHaving(bool hasLow, double low, bool hasHigh, double high)
{
    QStringList parts;
    if (hasLow)
        parts << QStringLiteral("(sum(bel.BankSum)>=") + SqlFloatExact(low) + u')';
    if (hasHigh)
        parts << QStringLiteral("(sum(bel.BankSum)<=") + SqlFloatExact(high) + u')';
    return parts.join(QStringLiteral(" AND "));
}
