/*
 * Swaps the КВК of stored balances in bulk while the earlier codes stay on record. RecordOldCbc
 * has to run first, since CngCbcSelectSql tells changed rows from unchanged ones by its records.
 * NewCbcError tests a typed code; ReplaceCbc writes the code to balances and records without
 * testing it again. Recording and listing share CngCbcCond, so both speak of the same rows.
 */
#include "payroll/accounting/buhcbcchange.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"

QString CngCbcCond(TDateTime balanceDate)
{
    QString cond = PlanCond(QStringLiteral("Ost.Plan_Id")) + QStringLiteral(" AND COALESCE(Ost.Cbc,'')<>''")
                   + QStringLiteral(" AND Ost.DateClose=") + SqlDateTime(balanceDate);
    const QString cou = MakeCouWhere(QStringLiteral("AND"), CurCou(), nullptr, QStringLiteral("Ost.Reg"));
    if (!cou.isEmpty())
        cond += u' ' + cou;
    return cond;
}

void RecordOldCbc(TLwQuery& query, TDateTime balanceDate)
{
    const QString cond = CngCbcCond(balanceDate);
    PgTransaction tx(query.Database()->Connection());
    // In the last NOT EXISTS the alias Ost is the subquery's own buhost, not the row being
    // inserted. The test is therefore about the whole set: a single record for this chart, date
    // and RUZ stops the insert for all its rows, and a balance added later gets no record.
    RunQueryLines(
        &query, false,
        {QStringLiteral("DELETE FROM TempCbcCng Tmp WHERE NOT EXISTS"
                        " (SELECT 1 FROM buhost Ost WHERE Ost.Id=Tmp.Id_Ost);"),
         QStringLiteral("INSERT INTO TempCbcCng(Id_Ost,Path,Cbc) SELECT Ost.Id,Ost.Path,Ost.Cbc FROM buhost Ost"),
         QStringLiteral("WHERE ") + cond,
         QStringLiteral("AND NOT EXISTS (SELECT 1 FROM TempCbcCng Tmp JOIN buhost Ost ON Ost.Id=Tmp.Id_Ost"),
         QStringLiteral("WHERE ") + cond + QStringLiteral(");")});
    tx.Commit();
}

QStringList CngCbcSelectSql(TDateTime balanceDate, const QString& filterWhere, int onlyOld, const QString& orderBy)
{
    QStringList lines{QStringLiteral("SELECT Ost.Id, Ost.Path, Ost.Cbc OstCbc, Tmp.Cbc TmpCbc, Tmp.NewCbc,"
                                     " Ost.DebBeg, Ost.CreBeg, Ost.Reg"),
                      QStringLiteral("FROM buhost Ost LEFT OUTER JOIN TempCbcCng Tmp ON Tmp.Id_Ost=Ost.Id")};
    QString where = filterWhere.trimmed();
    // The filter is joined without brackets. AND binds tighter than OR, so a filter with OR at its
    // top level must bring its own parentheses.
    if (!where.isEmpty())
        where += QStringLiteral(" AND ");
    where += CngCbcCond(balanceDate);
    // The comparison is with the recorded old code, not with NewCbc, so a row set back to its old
    // code counts as unchanged. A row without a record has NULL in Tmp.Cbc and passes neither
    // test; it appears only in the unrestricted list.
    if (onlyOld == 1)
        where += QStringLiteral(" AND Tmp.Cbc=Ost.Cbc");
    else if (onlyOld == 0)
        where += QStringLiteral(" AND Tmp.Cbc<>Ost.Cbc");
    lines << QStringLiteral("WHERE ") + where;
    if (!orderBy.isEmpty())
        lines << orderBy;
    return lines;
}

QString NewCbcCond(const QString& aliasPrefix, TDateTime date)
{
    const QString d = SqlDateTime(date);
    // A missing bound is replaced by the date itself and so is always met. Both ends are
    // inclusive.
    return QStringLiteral("length(") + aliasPrefix + QStringLiteral("Shifr)=20 AND COALESCE(") + aliasPrefix
           + QStringLiteral("BegDate,") + d + QStringLiteral(")<=") + d + QStringLiteral(" AND COALESCE(") + aliasPrefix
           + QStringLiteral("EndDate,") + d + QStringLiteral(")>=") + d;
}

QString NewCbcError(TLwQuery& query, const QString& cbc, TDateTime date)
{
    const QString code = cbc.trimmed();
    if (code.isEmpty())
        return QStringLiteral("Не задано новое КВК");
    // The deletion mark is tested here because NewCbcCond leaves it out.
    RunQueryLines(
        &query, true,
        {QStringLiteral("SELECT 1 FROM CBCRef WHERE Shifr=") + SqlStr(code) + QStringLiteral(" AND COALESCE(Del,0)=0"),
         QStringLiteral("AND ") + NewCbcCond(QString(), date), QStringLiteral("LIMIT 1")});
    const bool found = !query.IsEmpty();
    query.Close();
    if (found)
        return QString();
    return QStringLiteral("КВК ") + code + QStringLiteral(" нет в справочнике или оно не действует на ")
           + date.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy"));
}

int ReplaceCbc(TLwQuery& query, const QList<TShownCbc>& rows, const QString& cbc)
{
    // An empty VALUES list would not be valid SQL.
    if (rows.isEmpty())
        return 0;
    QStringList shown;
    for (const TShownCbc& row : rows)
        shown << u'(' + SqlInt(row.Id) + u',' + SqlStr(row.Cbc.trimmed()) + u')';
    const QString code = SqlStr(cbc.trimmed());
    // One statement: the balances and their records change together or
    // not at all.
    RunQueryLines(&query, true,
                  {QStringLiteral("WITH Changed AS (UPDATE buhost Ost SET Cbc=") + code,
                   QStringLiteral("FROM (VALUES ") + shown.join(u',') + QStringLiteral(") Shown(Id,Cbc)"),
                   QStringLiteral("WHERE Ost.Id=Shown.Id AND rtrim(COALESCE(Ost.Cbc,''))=Shown.Cbc RETURNING Ost.Id),"),
                   QStringLiteral("Recorded AS (UPDATE TempCbcCng SET NewCbc=") + code
                       + QStringLiteral(" WHERE Id_Ost IN (SELECT Id FROM Changed) RETURNING 1)"),
                   QStringLiteral("SELECT (SELECT COUNT(*) FROM Changed), (SELECT COUNT(*) FROM Recorded)")});
    // The first column counts the balances changed. With three rows shown, one of them altered
    // since, Changed holds two ids, only their records get NewCbc, and the result is 2.
    const int changed = query.Field(0).AsInteger();
    query.Close();
    return changed;
}
