#include "payroll/work/storedsql.h"

#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "payroll/calc/templatetext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

QString CheckCalcsDefaultSql()
{
    return QStringLiteral(
        "CREATE TEMP TABLE ChkEmpl (Code int, Podr int, Kat int, GrpCode int, Bud int, EndDate date) ON COMMIT DROP;\n"
        "CREATE TEMP TABLE ChkEmpClc (Code int, ClcCode int, IsClose smallint) ON COMMIT DROP\n"
        "GO\n"
        "INSERT INTO ChkEmpl SELECT KeyEmp, Podr, Kat, GrpCode, Bud, EndDate FROM ZpEmp WHERE Place=<#Place>\n"
        "GO\n"
        "INSERT INTO ChkEmpClc (Code, ClcCode)\n"
        "SELECT DISTINCT r.EmpCode, r.ClcID FROM ZpRez r\n"
        "  JOIN ChkEmpl e ON e.Code=r.EmpCode JOIN ZpNu n ON n.Code=r.NuCode\n"
        "WHERE r.CalcMY=<#MY> AND r.ClcID>0 AND n.NuType<4\n"
        "GO\n"
        "INSERT INTO ChkEmpClc (Code, ClcCode)\n"
        "SELECT DISTINCT z.EmpCode, z.ClcID FROM ZpZdn z\n"
        "  JOIN ChkEmpl e ON e.Code=z.EmpCode JOIN ZpNu n ON n.Code=z.NuCode\n"
        "WHERE z.CalcMY=<#MY> AND z.ClcID>0 AND n.NuType<4\n"
        "  AND NOT EXISTS (SELECT 1 FROM ChkEmpClc t WHERE t.Code=z.EmpCode AND t.ClcCode=z.ClcID)\n"
        "GO\n"
        "UPDATE ChkEmpClc d SET IsClose=1 FROM ZpClcEmp c\n"
        "WHERE c.EmpCode=d.Code AND c.ClcID=d.ClcCode AND c.CalcMY=<#MY> AND c.VedCode>0\n"
        "GO\n"
        "SELECT Clc.Name AS \"Расчет\",\n"
        "  CASE MIN(COALESCE(Tmp.IsClose,0)) WHEN 1 THEN 'закрыт' ELSE 'не закрыт' END AS \"Состояние\"\n"
        "FROM ChkEmpClc Tmp JOIN ZpCalcs Clc ON Clc.ID=Tmp.ClcCode\n"
        "GROUP BY Clc.Name ORDER BY Clc.Name\n");
}

QString LoadStoredSql(PgConnection& connection, int code, bool* exists, const QString& defaultText, int userCode)
{
    const PgResult r = connection.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=") + SqlInt(code)
                                       + QStringLiteral(" ORDER BY ID LIMIT 1"));
    if (exists)
        *exists = r.RowCount() > 0 || !defaultText.isEmpty();
    if (r.RowCount() > 0)
        return r.TextAt(0, 0);
    if (defaultText.isEmpty())
        return QString();
    SaveStoredSql(connection, code, defaultText, userCode);
    return defaultText;
}

bool SaveStoredSql(PgConnection& connection, int code, const QString& body, int userCode, const QString* expected)
{
    // Two administrators saving at once leave one row: the code's row is
    // written under a lock of the code.
    PgTransaction transaction(connection);
    connection.Exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('ZpFrms'), ") + SqlInt(code) + u')');
    if (expected) {
        const PgResult stored = connection.Exec(QStringLiteral("SELECT COALESCE(Body,'') FROM ZpFrms WHERE NuCode=")
                                                + SqlInt(code) + QStringLiteral(" ORDER BY ID LIMIT 1"));
        if ((stored.RowCount() > 0 ? stored.TextAt(0, 0) : QString()) != *expected)
            return false;
    }
    const QString stamp = QStringLiteral(", ChgDate=now(), UsrCode=") + SqlInt(userCode);
    const PgResult updated = connection.Exec(QStringLiteral("UPDATE ZpFrms SET Body=") + SqlStr(body) + stamp
                                             + QStringLiteral(" WHERE NuCode=") + SqlInt(code));
    if (updated.RowsAffected() == 0)
        connection.Exec(QStringLiteral("INSERT INTO ZpFrms (NuCode, cType, Body, ChgDate, UsrCode) VALUES (")
                        + SqlInt(code) + QStringLiteral(", 0, ") + SqlStr(body) + QStringLiteral(", now(), ")
                        + SqlInt(userCode) + u')');
    transaction.Commit();
    return true;
}

QString ExpandStoredSql(const QString& body, const TStoredSqlParams& params)
{
    TTemplateText text;
    text.OnText = [&params](TTemplateText&, const QString& name, QString& value, const QStringList&) {
        value = params.value(name.toLower());
    };
    return text.ExpandText(body);
}

PgResult RunStoredSql(PgConnection& connection, const QString& body, const TStoredSqlParams& params)
{
    if (body.trimmed().isEmpty())
        throw Exception(QStringLiteral("Нет запроса"));
    PgResult last;
    PgTransaction transaction(connection);
    for (const QStringList& batch : SplitSqlBatches(SplitSqlLines(ExpandStoredSql(body, params))))
        for (const PgResult& r : connection.ExecBatch(batch.join(u'\n')))
            if (r.ColumnCount() > 0)
                last = r;
    transaction.Commit();
    return last;
}

TStoredSqlParams RecalcOsnDoxParams(TDateTime minMonth, TDateTime maxMonth)
{
    return {{QStringLiteral("minmy"), SqlDate(minMonth)}, {QStringLiteral("maxmy"), SqlDate(maxMonth)}};
}

TStoredSqlParams CheckCalcsParams(TDateTime month, int placeCode)
{
    return {{QStringLiteral("my"), SqlDate(month)}, {QStringLiteral("place"), SqlStr(QString::number(placeCode))}};
}
