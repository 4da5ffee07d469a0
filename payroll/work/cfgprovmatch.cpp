/*
 * Builds the two UPDATE statements that tie payroll sums to posting configuration rows, and guards
 * that configuration against duplicates. The builders only return text, which the caller runs. The
 * KatRoot statement has to run first, because the matching statement reads KatRoot. A save takes
 * LockCfgProv, asks CfgProvTaken and then writes, all in one transaction.
 */
#include "payroll/work/cfgprovmatch.h"

#include "libmain/util/sqltext.h"
#include "payroll/core/zpworklocks.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

QString CfgProvKatRootSql(const QString& table)
{
    return QStringLiteral("UPDATE ") + table
           + QStringLiteral(" Dst SET KatRoot=(SELECT MAX(Pat.Code) FROM RefWithC Cod, RefWithC Pat"
                            " WHERE Cod.Code=Dst.Kat AND Cod.Type='kateg' AND Pat.Type='kateg' AND Pat.FlgGrp='*'"
                            " AND Cod.Path=Pat.Path || Pat.Shifr || '\\') WHERE Dst.Kat<>0");
}

// Each filter leaves just 0 or the sum's own value, so with positive keys the DESC order puts the
// named value first. For a sum with NuCode 5, Kat 7 and KatRoot 3, a row with NuCode 5 and Kat 3
// beats one with NuCode 0 and Kat 7.
QString CfgProvMatchSql(const QString& table, int place)
{
    const bool byPlace = place > 0;
    QString sql = QStringLiteral("UPDATE ") + table
                  + QStringLiteral(" Dst SET CfgCode=(SELECT Cfg.Id FROM ZpCfgProv Cfg"
                                   " WHERE COALESCE(Cfg.NuCode,0) IN (0,Dst.NuCode)"
                                   " AND COALESCE(Cfg.Podr,0) IN (0,Dst.Podr)");
    if (byPlace)
        sql += QStringLiteral(" AND COALESCE(Cfg.Place,0) IN (0,") + SqlInt(place) + QStringLiteral(")");
    // A NULL KatRoot makes the last comparison unknown, so it adds no candidates.
    sql += QStringLiteral(" AND (COALESCE(Cfg.Kat,0)=0 OR Cfg.Kat=Dst.Kat OR Cfg.Kat=Dst.KatRoot)"
                          " AND COALESCE(Cfg.Bud,0) IN (0,Dst.Bud)"
                          " AND COALESCE(Cfg.GrpCode,0) IN (0,Dst.GrpCode)"
                          " AND COALESCE(Cfg.ClcID,0) IN (0,Dst.ClcID)"
                          // A row of the category itself is more specific
                          // than a row of its group, whatever their codes.
                          " ORDER BY COALESCE(Cfg.NuCode,0) DESC,"
                          " CASE WHEN COALESCE(Cfg.Kat,0)=0 THEN 0 WHEN Cfg.Kat=Dst.Kat THEN 2 ELSE 1 END DESC,"
                          " COALESCE(Cfg.Podr,0) DESC,");
    if (byPlace)
        sql += QStringLiteral(" COALESCE(Cfg.Place,0) DESC,");
    sql += QStringLiteral(" COALESCE(Cfg.Bud,0) DESC, COALESCE(Cfg.GrpCode,0) DESC, COALESCE(Cfg.ClcID,0) DESC,"
                          " Cfg.Id LIMIT 1)");
    return sql;
}

void LockCfgProv(PgConnection& connection)
{
    TakeWorkLock(connection, QStringLiteral("ZpCfgProv"));
}

bool CfgProvTaken(PgConnection& connection, const TCfgProvKey& key, int id, bool withPlace)
{
    const auto same = [](const char* column, int value) {
        return QStringLiteral(" AND COALESCE(") + QLatin1String(column) + QStringLiteral(",0)=") + SqlInt(value);
    };
    QString sql = QStringLiteral("SELECT 1 FROM ZpCfgProv WHERE Id<>") + SqlInt(id) + same("NuCode", key.NuCode)
                  + same("GrpCode", key.GrpCode) + same("Bud", key.Bud) + same("Podr", key.Podr) + same("Kat", key.Kat)
                  + same("ClcID", key.ClcID);
    if (withPlace)
        sql += same("Place", key.Place);
    return connection.Exec(sql + QStringLiteral(" LIMIT 1")).RowCount() > 0;
}
