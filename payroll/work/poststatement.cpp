#include "payroll/work/poststatement.h"

#include "libmain/util/sqltext.h"
#include "payroll/work/cfgprovmatch.h"
#include "platform/pg/pgconnection.h"

void PostStatement(PgConnection& connection, int vedKey, const QString& vedNum, TDateTime vedDate, TDateTime vedPer,
                   const TPostingContext& context)
{
    const QString key = SqlInt(vedKey);
    PgTransaction transaction(connection);
    // The server begins the posting of the sheet: a renumbering of the chart
    // waits for these postings, or they for it (never accounts read from
    // rules the renumbering is rewriting), and two clerks posting one sheet
    // at once take turns, the second replacing the first's documents
    // instead of adding to them.
    connection.Exec(QStringLiteral("SELECT BuhPostingBegin('LSHPVed', ") + key + u')');
    connection.Exec(
        QStringLiteral("CREATE TEMP TABLE psZpRez ON COMMIT DROP AS"
                       " SELECT NULL::int AS CfgCode, COALESCE(Lst.NuCode,0) AS NuCode, COALESCE(Lst.Podr,0) AS Podr,"
                       " COALESCE(Lst.Kat,0) AS Kat, NULL::int AS KatRoot, COALESCE(Lst.Bud,0) AS Bud, "
                       "COALESCE(Lst.GrpCode,0) AS GrpCode,"
                       " COALESCE(Lst.ClcID,0) AS ClcID, SUM(Lst.Rez) AS ResSum"
                       " FROM LSHPVed Ved JOIN ZpRez Lst ON Lst.CalcMY=Ved.VedPer AND Lst.ClcID=Ved.ClcID"
                       " JOIN ZpNu N ON N.Code=Lst.NuCode AND N.NuType IN (1,2,3)"
                       " WHERE Ved.VedKey=")
        + key + QStringLiteral(" AND Lst.EmpCode IN (SELECT LV.EmpCode FROM LSLPVed LV WHERE LV.VedCode=") + key
        + QStringLiteral(")"
                         " GROUP BY 2, 3, 4, 6, 7, 8;")
        // A row for a category group posts every category below it; the
        // statement's postings ignore the configuration's place.
        + CfgProvKatRootSql(QStringLiteral("psZpRez")) + QStringLiteral(";")
        + CfgProvMatchSql(QStringLiteral("psZpRez"), 0)
        + QStringLiteral(";"
                         "DELETE FROM BuhOperDoc WHERE HTable_Id='LSHPVed' AND HDoc_Id=")
        + key
        + QStringLiteral(";INSERT INTO BuhOperDoc (Plan_Id, BudCode, Place, Shuser, NumDoc, DateDoc, DateReg, SumDoc,"
                         " Comm, Deb, Cre, OperCode, Doc_Id, Table_Id, HDoc_Id, HTable_Id) SELECT ")
        + SqlStr(context.PlanId) + QStringLiteral(", Tmp.Bud, ") + SqlStr(context.Place) + QStringLiteral(", ")
        + SqlStr(context.Shuser) + QStringLiteral(", ") + SqlStr(vedNum) + QStringLiteral(", ") + SqlDate(vedDate)
        + QStringLiteral("::date, ") + SqlDate(vedPer)
        + QStringLiteral("::date, SUM(Tmp.ResSum), CAST(Zn.NuType AS varchar(10)), Cfg.Deb, Cfg.Cre, Cfg.Oper, ") + key
        + QStringLiteral(", 'LSHPVed', ") + key
        + QStringLiteral(", 'LSHPVed' FROM psZpRez Tmp LEFT OUTER JOIN ZpCfgProv Cfg ON Cfg.Id=Tmp.CfgCode"
                         " JOIN ZpNu Zn ON Zn.Code=Tmp.NuCode"
                         " GROUP BY Tmp.Bud, Cfg.Deb, Cfg.Cre, Cfg.Oper, Tmp.NuCode, Zn.NuType;"
                         // A generation posts several sheets in its one
                         // transaction: the working table goes with each.
                         "DROP TABLE psZpRez"));
    transaction.Commit();
}
