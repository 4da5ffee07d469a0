/*
 * Builds the two list queries, to which WithClauses appends the caller's WHERE and ORDER BY text,
 * and ends a server process through a server function that takes its number as a bound parameter.
 */
#include "admin/admsessions.h"

#include "admin/admsql.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"

// The join is wrapped in a derived table so that the caller's WHERE can name result columns such
// as ID or DbName.
QStringList RunProgramsSql(const QString& whereClause, const QString& orderClause)
{
    return WithClauses({QStringLiteral("SELECT * FROM ("),
                        QStringLiteral("SELECT p.SpId ID,p.LoginTime,p.SpId,d.datname::text DbName,p.ProgID,"),
                        QStringLiteral("p.loginame,p.HostName,p.VerName,p.ProgDate"),
                        QStringLiteral("FROM LwProcInfoLive p LEFT JOIN pg_database d ON d.oid=p.DbId) Prg")},
                       whereClause, orderClause);
}

QStringList ConnectionsSql(const QString& whereClause, const QString& orderClause)
{
    return WithClauses({QStringLiteral("SELECT spid,Loginame,Login_time,Last_batch,"),
                        QStringLiteral("Program_name,Hostname,dbname"), QStringLiteral("FROM LwServerConnections() c")},
                       whereClause, orderClause);
}

void EndConnection(TLwQuery& query, int pid)
{
    // The lists only return text; this runs at once.
    query.SetSql({QStringLiteral("SELECT LwEndConnection(:pid)")});
    query.SetParam(QStringLiteral("pid"), pid);
    RunQuery(&query, true);
    query.Close();
    query.Parameters().clear();
}
