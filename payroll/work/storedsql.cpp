/*
 * Loads, saves, confirms and runs SQL texts kept in ZpFrms under a code, and builds the parameters
 * for two of them. A body read by LoadStoredSql can pass through ConfirmStoredSql, which may
 * replace it with a newer one, and then goes to RunStoredSql. That function expands the
 * parameters, splits the text at its GO lines and runs the batches in one transaction. The
 * confirmation has to come before the run, since RunStoredSql itself asks nothing.
 */
#include "payroll/work/storedsql.h"

#include "libmain/util/sqlbatches.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/statementtrust.h"
#include "payroll/calc/templatetext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

QString CheckCalcsDefaultSql()
{
    // The temporary tables are dropped at commit, so all the batches must share one transaction,
    // as they do in RunStoredSql. Pairs of employee and calculation come first from the results,
    // then from the tasks where the pair is not there yet. MIN over the flags lets a single open
    // run decide: flags 1, 1 and NULL give 0, so the calculation shows as not closed.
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

QString LoadStoredSql(PgConnection& connection, int code, bool* exists, const QString& defaultText)
{
    // If a code has several rows, the one with the lowest ID counts.
    const PgResult r = connection.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=") + SqlInt(code)
                                       + QStringLiteral(" ORDER BY ID LIMIT 1"));
    // A non-empty default also sets exists to true, whether or not the user may store it.
    if (exists)
        *exists = r.RowCount() > 0 || !defaultText.isEmpty();
    if (r.RowCount() > 0)
        return r.TextAt(0, 0);
    if (defaultText.isEmpty())
        return QString();
    // In PostgreSQL session_user is the role that logged in, and SET ROLE does not change it. For
    // anyone but an administrator the default is returned without an attempt to write it.
    if (connection.Exec(QStringLiteral("SELECT LwIsAdmin(session_user)")).TextAt(0, 0) == QLatin1String("t"))
        SaveStoredSql(connection, code, defaultText);
    return defaultText;
}

bool SaveStoredSql(PgConnection& connection, int code, const QString& body, const QString* expected)
{
    // The server writes the row (administrators only), under its lock of the
    // code, which no clerk can take: two administrators saving at once leave
    // one row.
    return connection
               .ExecParams(QStringLiteral("SELECT ZpStoredSqlSave($1, $2, $3)"),
                           {code, body, expected ? QVariant(*expected) : QVariant()})
               .TextAt(0, 0)
           == QLatin1String("t");
}

bool ConfirmStoredSql(PgConnection& connection, int code, const QString& caption, QString& body)
{
    const QString who =
        connection.ExecParams(QStringLiteral("SELECT ZpStoredSqlChangedBy($1)"), {code}).TextAt(0, 0).trimmed();
    // No name means there is nothing to ask about, and body stays as the caller passed it.
    if (who.isEmpty())
        return true;
    // Read again so that the text shown in the question is the very one the caller gets back to
    // run.
    body = LoadStoredSql(connection, code);
    return ConfirmChangedStatements(
        who,
        QStringLiteral("Запрос \"") + caption + QStringLiteral("\" изменен пользователем ") + who
            + QStringLiteral(":\n\n") + body
            + QStringLiteral("\n\nЗапрос выполняется с вашими правами. Выполнить запрос?"),
        caption, [&] { connection.ExecParams(QStringLiteral("SELECT ZpStoredSqlTrusted($1)"), {code}); });
}

QString ExpandStoredSql(const QString& body, const TStoredSqlParams& params)
{
    TTemplateText text;
    text.OnText = [&params](TTemplateText&, const QString& name, QString& value, const QStringList&) {
        // The name is lowered before the lookup, so the keys in params must be lower case: "<#MY>"
        // finds "my", while a key stored as "MY" would never match.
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
    // Parameters are expanded before the split, so the batches already hold the final text. An
    // exception in any batch leaves the loop before Commit.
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
    // The place goes in as a quoted literal: place 5 turns "Place=<#Place>" into "Place='5'",
    // which PostgreSQL converts to the column's type.
    return {{QStringLiteral("my"), SqlDate(month)}, {QStringLiteral("place"), SqlStr(QString::number(placeCode))}};
}
