/*
 * Builds the SQL that adds and removes rows of TblToTbl as text for the caller to run, and looks
 * up a calculation's neighbours by running a query itself.
 */
#include "payroll/refs/tbltotbl.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

QString TblLinkStatement(const QString& srcTable, int srcId, const QString& dstTable, int dstId)
{
    return QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES (%1, %2, %3, %4)"
                          " ON CONFLICT DO NOTHING;")
        .arg(SqlQuoteStr(srcTable))
        .arg(srcId)
        .arg(SqlQuoteStr(dstTable))
        .arg(dstId);
}

QStringList TblUnlinkStatement(const QString& srcTable, int srcId, const QString& dstTable, int dstId)
{
    return {QStringLiteral("DELETE FROM TblToTbl"), QStringLiteral("WHERE SrcTbl=") + SqlQuoteStr(srcTable),
            QStringLiteral("AND SrcId=") + SqlInt(srcId), QStringLiteral("AND DstTbl=") + SqlQuoteStr(dstTable),
            QStringLiteral("AND DstId=") + SqlInt(dstId)};
}

bool GetCalcRelations(TLwQuery& query, int calcKey, int& child, int& parent)
{
    // Set up before the run, so that a query that throws is closed too.
    TQueryCloser closer(query);
    // Both values are scalar subqueries in a SELECT without FROM, so one row comes back even when
    // no link exists; that is why the fields are read without an Eof test.
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT"),
                   QStringLiteral("  (SELECT DstId FROM TblToTbl WHERE SrcTbl='ZpCalcs' AND SrcId=%1"
                                  " AND DstTbl='ZpCalcs' ORDER BY Id DESC LIMIT 1),")
                       .arg(calcKey),
                   QStringLiteral("  (SELECT SrcId FROM TblToTbl WHERE DstTbl='ZpCalcs' AND DstId=%1"
                                  " AND SrcTbl='ZpCalcs' ORDER BY Id DESC LIMIT 1)")
                       .arg(calcKey)});
    child = query.Field(0).AsInteger();
    parent = query.Field(1).AsInteger();
    return true;
}
