/*
 * Merges duplicate material cards with set-based SQL, using the temporary table DupCards as the
 * plan of the merge. One statement writes a row with NN=0 for each group, holding the kept key and
 * the group's totals; a second adds a row with NN=1 for each card to be replaced. Only then are
 * the real tables changed, driven wholly by those rows, so the totals are taken while all the
 * cards still exist.
 */
#include "payroll/accounting/buhmatcards.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "platform/pg/pgconnection.h"

namespace {

// Kept as text because it is spliced into the SQL. It is compared with COALESCE(Def.Cost,0), so a
// definition without a costing kind counts as 0 and its cards are also split by price.
constexpr const char* kAverageCost = "2";

void RunLines(TLwQuery& query, const QStringList& lines)
{
    RunQueryLines(&query, false, lines);
}

} // namespace

// Example for average costing: cards 10 and 14 hold quantities 3 and 1 and sums 30.00 and 14.00.
// The NN=0 row gets key 10, quantity 4, sum 44.00 and price 44/4 = 11.00; a total quantity of zero
// gives price 0 instead of a division error. The NN=1 row pairs KeyCard 10 with OldCard 14.
void MergeDupMatCards(TLwQuery& query, const QString& cond, const QString& extraFrom)
{
    const QString db = query.DatabaseName();
    if (!TableExists(QStringLiteral("UmcCard"), db) || !TableExists(QStringLiteral("umccarddef"), db))
        return;
    // Movements are optional: without their table the cards are still merged, and only the
    // repointing is left out.
    const bool movements = TableExists(QStringLiteral("UmcLsn"), db);
    const QString avg = QString::fromLatin1(kAverageCost);
    // The condition is used twice: here it opens the WHERE of the grouping, below it continues the
    // WHERE of the member search. When blank, both fragments stay empty.
    const QString where = cond.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE ") + cond;
    const QString andCond = cond.trimmed().isEmpty() ? QString() : QStringLiteral("AND ") + cond;
    // Must be open before DupCards is created: ON COMMIT DROP would otherwise remove the table as
    // soon as its own statement committed.
    PgTransaction tx(query.Database()->Connection());
    RunLines(query, {QStringLiteral("DROP TABLE IF EXISTS DupCards;"),
                     QStringLiteral("CREATE TEMP TABLE DupCards(NN smallint NULL, KeyCard int NULL, OldCard int NULL,"
                                    " CntPac numeric(28,3) NULL, Cnt numeric(28,3) NULL, CurSum numeric(19,4) NULL,"
                                    " RestCntPac numeric(28,3) NULL, RestCnt numeric(28,3) NULL,"
                                    " RestSum numeric(19,4) NULL, RestDate timestamp(0) NULL, Cost numeric(19,4) NULL)"
                                    " ON COMMIT DROP;")});
    // The groups: each kept card with the group's totals and price.
    RunLines(
        query,
        {QStringLiteral("INSERT INTO DupCards(NN,KeyCard,CntPac,Cnt,CurSum,RestCntPac,RestCnt,RestSum,RestDate,Cost)"),
         QStringLiteral("SELECT 0,MIN(Card.KeyCard),SUM(Card.CntPac),SUM(Card.Cnt),SUM(Card.CurSum),"),
         QStringLiteral("SUM(Card.RestCntPac),SUM(Card.RestCnt),SUM(Card.RestSum),MIN(Card.RestDate),"),
         QStringLiteral("CASE COALESCE(Def.Cost,0) WHEN ") + avg
             + QStringLiteral(" THEN CASE WHEN COALESCE(SUM(Card.Cnt),0)=0 THEN 0"),
         QStringLiteral("ELSE ROUND(COALESCE(SUM(Card.CurSum),0)/COALESCE(SUM(Card.Cnt),0),2) END"),
         QStringLiteral("ELSE AVG(Card.Cost) END"),
         QStringLiteral("FROM UmcCard Card JOIN umccarddef Def ON Def.KeyCard=Card.DefCode"), extraFrom, where,
         QStringLiteral("GROUP BY Card.DefCode,Card.NomCode,Card.RspCode,Card.SklCode,Card.Reg,Card.BudCode,"
                        "COALESCE(Card.Cbc,''),Card.Account,Card.PacCode,ROUND(COALESCE(Card.EdPac,0),2),"),
         QStringLiteral("CASE COALESCE(Def.Cost,0) WHEN ") + avg
             + QStringLiteral(" THEN 0 ELSE ROUND(COALESCE(Card.Cost,0),2) END,COALESCE(Def.Cost,0)"),
         QStringLiteral("HAVING COUNT(*)>1;")});
    // The members: every other card equal to a kept one.
    RunLines(query, {QStringLiteral("INSERT INTO DupCards(NN,KeyCard,OldCard) SELECT 1,Tmp.KeyCard,Card.KeyCard"),
                     QStringLiteral("FROM DupCards Tmp JOIN UmcCard Src ON Tmp.KeyCard=Src.KeyCard"),
                     QStringLiteral("JOIN umccarddef Def ON Def.KeyCard=Src.DefCode"),
                     QStringLiteral("JOIN UmcCard Card ON Card.DefCode=Src.DefCode AND Card.NomCode=Src.NomCode"),
                     QStringLiteral("AND Card.RspCode=Src.RspCode AND Card.SklCode=Src.SklCode AND Card.Reg=Src.Reg"),
                     QStringLiteral("AND Card.BudCode=Src.BudCode AND COALESCE(Card.Cbc,'')=COALESCE(Src.Cbc,'')"),
                     QStringLiteral("AND Card.Account=Src.Account AND Card.PacCode=Src.PacCode"),
                     QStringLiteral("AND ROUND(COALESCE(Card.EdPac,0),2)=ROUND(COALESCE(Src.EdPac,0),2)"),
                     QStringLiteral("AND (COALESCE(Def.Cost,0)=") + avg
                         + QStringLiteral(" OR ROUND(COALESCE(Card.Cost,0),2)=ROUND(COALESCE(Src.Cost,0),2))"),
                     QStringLiteral("WHERE Tmp.NN=0 AND Card.KeyCard<>Src.KeyCard"), andCond + u';'});
    QStringList merge;
    // Repointing comes before the delete, while CardSrc and CardDst still name existing cards.
    if (movements)
        merge << QStringLiteral("UPDATE UmcLsn Dst SET CardSrc=Src.KeyCard FROM DupCards Src"
                                " WHERE Dst.CardSrc=Src.OldCard AND Src.NN=1;")
              << QStringLiteral("UPDATE UmcLsn Dst SET CardDst=Src.KeyCard FROM DupCards Src"
                                " WHERE Dst.CardDst=Src.OldCard AND Src.NN=1;");
    // The NN=0 filter matters: NN=1 rows carry the same KeyCard but null totals, which COALESCE
    // would write as zeros over the kept card. The closing DROP lets a later call in the same
    // outer transaction start afresh.
    merge << QStringLiteral("UPDATE UmcCard Dst SET CntPac=COALESCE(Src.CntPac,0),Cnt=COALESCE(Src.Cnt,0),"
                            "CurSum=COALESCE(Src.CurSum,0),RestDate=Src.RestDate,RestCntPac=COALESCE(Src.RestCntPac,0),"
                            "RestCnt=COALESCE(Src.RestCnt,0),RestSum=COALESCE(Src.RestSum,0),Cost=Src.Cost"
                            " FROM DupCards Src WHERE Dst.KeyCard=Src.KeyCard AND Src.NN=0;")
          << QStringLiteral("DELETE FROM UmcCard Dst USING DupCards Src WHERE Dst.KeyCard=Src.OldCard AND Src.NN=1;")
          << QStringLiteral("DROP TABLE DupCards;");
    RunLines(query, merge);
    tx.Commit();
}
