/*
 * Builds SQL conditions for the postings list, tests by branch number who may change a posting,
 * and writes one comment to a set of postings. The condition functions return text over the
 * aliases Prv, Deb, Cre and Zho, which the surrounding query has to supply. ChangePostingsComm
 * updates exactly the keys it is given, so the branch test belongs before it.
 */
#include "payroll/accounting/postinglist.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/pg/pgconnection.h"

QString ColouredPostingsCond(bool coloured, const QString& plan)
{
    // COALESCE makes a missing account or journal compare as 0 or '', so the condition does not
    // turn NULL and NOT gives its exact complement.
    const QString normal = QStringLiteral("COALESCE(Deb.Code,0)<>0 AND COALESCE(Cre.Code,0)<>0"
                                          " AND COALESCE(Deb.TypeSub,0)=0 AND COALESCE(Cre.TypeSub,0)=0"
                                          " AND COALESCE(Zho.Plan_Id,'')=")
                           + SqlStr(plan)
                           + QStringLiteral(" AND COALESCE(Deb.SrcFin,0)=COALESCE(Cre.SrcFin,0)"
                                            " AND COALESCE(Prv.DebCBC,'')=COALESCE(Prv.CreCBC,'')");
    return coloured ? QStringLiteral("(NOT (") + normal + QStringLiteral("))") : QStringLiteral("(") + normal + u')';
}

QString DifferentCosguCond(bool different)
{
    return different ? QStringLiteral("COALESCE(Prv.DebCOSGU,'')<>COALESCE(Prv.CreCOSGU,'')")
                     : QStringLiteral("COALESCE(Prv.DebCOSGU,'')=COALESCE(Prv.CreCOSGU,'')");
}

QString PostingCouCond(int cou, TFltField* field)
{
    const QString deb = MakeCouWhere(QString(), cou, field, QStringLiteral("Prv.DebReg"));
    // No text for the debit side means no branch limit, so the OR is left out as well.
    if (deb.isEmpty())
        return QString();
    return QStringLiteral("(") + deb + QStringLiteral(" OR ")
           + MakeCouWhere(QString(), cou, field, QStringLiteral("Prv.CreReg")) + u')';
}

bool PostingInChangeScope(int cou, int reg, bool all)
{
    if (all)
        return true;
    if (cou == kCityHeadCou)
        return reg <= kCityHeadCou;
    if (cou == kRegionHeadCou)
        return reg >= kRegionHeadCou;
    // With the heads at 20 and 100, branch 50 fits neither range and is left to its own users.
    return reg == cou;
}

void ChangePostingsComm(TLwQuery& query, const QString& comm, int userCode, const QList<int>& keys)
{
    if (keys.isEmpty())
        return;
    const QString set = QStringLiteral("UPDATE BUHPROV SET Comm=") + SqlStr(comm)
                        + QStringLiteral(",ChgDate=now(),UserID=") + SqlInt(userCode)
                        + QStringLiteral(" WHERE KeyProv=");
    PgTransaction tx(query.Database()->Connection());
    query.ClearSql();
    for (int key : keys)
        AppendSqlToBatch(&query, set + SqlInt(key) + u';');
    // The loop can leave a last, partly filled batch that still has to be run.
    if (!query.Sql().isEmpty())
        RunQuery(&query, false);
    query.ClearSql();
    tx.Commit();
}
