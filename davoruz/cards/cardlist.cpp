/*
 * Computes the figures of the tax card list in a temporary table and builds the SELECT that shows
 * them beside the card columns. BuildCardFigures has to run first, and the statement from
 * CardListSelect has to be executed in the same transaction, because the table is dropped when
 * that ends. The figures are filled by set-wide updates: the cards are chosen, optionally narrowed
 * to persons with a fitting account, then given base, tax and withheld tax. The address check
 * walks all cards down the classifier one level at a time, keeping its progress as negative marks
 * in Kl, and finally turns the marks into verdicts.
 */
#include "davoruz/cards/cardlist.h"

#include "davoruz/cards/cardcreation.h"

#include "davoruz/cards/cardsql.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incmoney.h"
#include "libmain/util/sqltext.h"

namespace {

// In percent. It belongs with kKeyBasicTax, which selects the withheld tax that the calculated one
// is compared with.
constexpr int kBasicRate = 13;

void ListExec(TLwQuery& query, const QString& sql)
{
    CardsExec(query, {sql});
}

// One step of the address walk: the rows at verdict `from` whose card meets
// `condition` over classifier entry K of the type take K into `column` and
// move to `to`.
void AddressStep(TLwQuery& query, const QString& column, int type, const QString& condition, int from, int to)
{
    // Each arg() call fills the lowest marker still open, so the calls must follow the numbering:
    // to is %3, from is %4, type is %5. The condition goes in last, so nothing inside it can be
    // taken for a marker.
    ListExec(query, QStringLiteral("UPDATE %1 Inc SET %2=K.Id, Kl=%3 FROM IncCards C, LwKlAdr K"
                                   " WHERE C.CardKey=Inc.CardKey AND Inc.Kl=%4 AND K.Type=%5 AND %6")
                        .arg(kCardListTable, column)
                        .arg(to)
                        .arg(from)
                        .arg(type)
                        .arg(condition));
}

// Templates for a card column: NULL and an empty string both count as empty.
const QString kFilled = QStringLiteral("COALESCE(C.%1,'')<>''");
const QString kEmpty = QStringLiteral("COALESCE(C.%1,'')=''");

// The walk from the region down to the street; the intermediate marks are
// -20 region, -19 district, -18 city of the region, -17 city of the
// district, -16 settlement of the city, -15 settlement of the district, -10
// street.
void ComputeVerdicts(TLwQuery& query)
{
    // Rows whose region code is unknown keep Kl NULL, match no later step and end as kAddrRegion.
    // A card with a known region, district and settlement but an unknown street goes NULL, -20,
    // -19, -15 and ends as kAddrStreet, or as correct when the settlement has no streets at all.
    ListExec(query, QStringLiteral("UPDATE %1 Inc SET Reg=K.Id, Kl=-20 FROM IncCards C, LwKlAdr K"
                                   " WHERE C.CardKey=Inc.CardKey AND K.Type=1 AND K.GNINMB=C.RegCode")
                        .arg(kCardListTable));
    // A district that is filled in but not found leaves the row at -20, which the last statement
    // reads as kAddrDistrict.
    AddressStep(query, QStringLiteral("Rai"), 2,
                kFilled.arg(QStringLiteral("Rajon")) + QStringLiteral(" AND K.Region=Inc.Reg AND K.Name=C.Rajon"), -20,
                -19);
    // Restricted to cards without a district; otherwise a card with a wrong district could still
    // pass by finding its city directly under the region.
    AddressStep(query, QStringLiteral("Cit"), 3,
                kFilled.arg(QStringLiteral("City")) + QStringLiteral(" AND ") + kEmpty.arg(QStringLiteral("Rajon"))
                    + QStringLiteral(" AND K.Region=Inc.Reg AND K.Name=C.City"),
                -20, -18);
    // A card with a district but no city found in it stays at -19, where the settlement step below
    // picks it up.
    AddressStep(query, QStringLiteral("Cit"), 3,
                QStringLiteral("K.Region=Inc.Reg AND K.Raion=Inc.Rai AND K.Name=C.City"), -19, -17);
    AddressStep(query, QStringLiteral("Pon"), 4,
                kFilled.arg(QStringLiteral("NasPunkt")) + QStringLiteral(" AND ") + kFilled.arg(QStringLiteral("City"))
                    + QStringLiteral(" AND ") + kEmpty.arg(QStringLiteral("Rajon"))
                    + QStringLiteral(" AND K.Region=Inc.Reg AND K.City=Inc.Cit AND K.Name=C.NasPunkt"),
                -18, -16);
    // Runs after the city step on purpose: rows that found a city in the district have moved to
    // -17 and are no longer matched here.
    AddressStep(query, QStringLiteral("Pon"), 4,
                kFilled.arg(QStringLiteral("Rajon"))
                    + QStringLiteral(" AND K.Region=Inc.Reg AND K.Raion=Inc.Rai AND K.Name=C.NasPunkt"),
                -19, -15);
    // Common start of the four street conditions; it ends in AND, so each caller has to append the
    // parent's columns.
    const QString street = kFilled.arg(QStringLiteral("Street")) + QStringLiteral(" AND K.Name=C.Street AND ");
    // Each of the four street steps compares the parents found on its own path and accepts only
    // its own mark, so a row can match just one of them and their order does not matter.
    AddressStep(query, QStringLiteral("St"), 5, street + QStringLiteral("K.Region=Inc.Reg AND K.City=Inc.Cit"), -18,
                -10);
    AddressStep(query, QStringLiteral("St"), 5,
                street + QStringLiteral("K.Region=Inc.Reg AND K.Raion=Inc.Rai AND K.City=Inc.Cit"), -17, -10);
    AddressStep(query, QStringLiteral("St"), 5,
                street + QStringLiteral("K.Region=Inc.Reg AND K.City=Inc.Cit AND K.Point=Inc.Pon"), -16, -10);
    AddressStep(query, QStringLiteral("St"), 5,
                street + QStringLiteral("K.Region=Inc.Reg AND K.Raion=Inc.Rai AND K.Point=Inc.Pon"), -15, -10);
    // A settlement without any street has nothing more to check.
    ListExec(query, QStringLiteral("UPDATE %1 Inc SET Kl=-10 WHERE Kl=-15 AND NOT EXISTS (SELECT 1 FROM LwKlAdr St"
                                   " WHERE St.Type=5 AND St.Region=Inc.Reg AND St.Raion=Inc.Rai AND St.Point=Inc.Pon)")
                        .arg(kCardListTable));
    // A region found without a district or city found below it is the
    // district's (or city's) fault: a city is only ever found at -18 or -17.
    ListExec(query, QStringLiteral("UPDATE %1 SET Kl=CASE WHEN Kl IS NULL THEN %2 WHEN Kl=-10 THEN %3"
                                   " WHEN Kl BETWEEN -18 AND -11 THEN %4 WHEN Kl=-19 THEN %5"
                                   " WHEN Kl=-20 AND Cit IS NULL THEN %6 WHEN Kl=-20 THEN %7 ELSE Kl END")
                        .arg(kCardListTable)
                        .arg(kAddrRegion)
                        .arg(kAddrCorrect)
                        .arg(kAddrStreet)
                        .arg(kAddrSettlement)
                        .arg(kAddrDistrict)
                        .arg(kAddrCity));
}

} // namespace

QString AddressVerdictText(int verdict)
{
    switch (verdict) {
    case kAddrRegion:
        return QStringLiteral("Регион");
    case kAddrDistrict:
        return QStringLiteral("Район");
    case kAddrCity:
        return QStringLiteral("Город");
    case kAddrSettlement:
        return QStringLiteral("НасПункт");
    case kAddrStreet:
        return QStringLiteral("Улица");
    default:
        return QString();
    }
}

QString CardListJoins()
{
    // Expects the cards under the alias Card. The outer join keeps cards without a known document
    // kind. A join added here must not give two rows for a card, as CardKey is the primary key of
    // the working table.
    return QStringLiteral("LEFT OUTER JOIN IncTypes Ref ON Ref.IncKey=Card.RefCode AND Ref.Kind=")
           + SqlInt(kIncKindIdentityDoc);
}

void BuildCardFigures(TLwQuery& query, const QString& cardWhere, bool verdicts, const QString& accountCondition)
{
    // Outside a transaction ON COMMIT DROP would remove the table as soon as this statement ended,
    // and the following ones would fail.
    ListExec(query, QStringLiteral("CREATE TEMP TABLE %1 (CardKey int PRIMARY KEY, KeyEmp int NULL, MainSpr int NULL,"
                                   " MainCode int NULL, TaxBase numeric(19,4) NULL, TaxCalc numeric(19,4) NULL,"
                                   " Tax numeric(19,4) NULL, Reg uuid NULL, Rai uuid NULL, Cit uuid NULL,"
                                   " Pon uuid NULL, St uuid NULL, Kl int NULL) ON COMMIT DROP")
                        .arg(kCardListTable));
    // The caller's condition is taken in as SQL and may refer to Card and Ref.
    CardsExec(query,
              {QStringLiteral("INSERT INTO %1 (CardKey,MainSpr,MainCode)").arg(kCardListTable),
               QStringLiteral("SELECT Card.CardKey,Card.MainSpr,Card.MainCode FROM IncCards Card"), CardListJoins(),
               cardWhere.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE ") + cardWhere});
    // A blank condition skips the binding altogether: all the cards stay and KeyEmp remains NULL.
    // Otherwise the unfitting cards are removed now, before the month lines are summed for them.
    if (!accountCondition.trimmed().isEmpty())
        FillKeyEmp(query, kCardListTable, QStringLiteral("KeyEmp"), true, accountCondition, QStringLiteral("Emp"),
                   QStringLiteral("MainCode"), QStringLiteral("MainSpr"));
    // The server knows nothing of a fresh table: without its size it joins
    // the month lines row by row.
    ListExec(query, QStringLiteral("ANALYZE %1").arg(kCardListTable));
    // The year's base: every month's incomes less its deductions, months
    // below zero included, as the card's running base adds them up.
    CardsExec(query, {QStringLiteral("UPDATE %1 Inc SET TaxBase=B.Base FROM (").arg(kCardListTable),
                      QStringLiteral("SELECT l.CardCode, SUM(CASE WHEN g.Shifr=") + SqlStr(kGroupBasicIncome)
                          + QStringLiteral(" THEN l.LstSum ELSE -l.LstSum END) Base"),
                      QStringLiteral("FROM %1 W JOIN IncLst l ON l.CardCode=W.CardKey").arg(kCardListTable),
                      QStringLiteral("JOIN IncTypeLst m ON m.Code=l.IncCode"),
                      QStringLiteral("JOIN IncTypes g ON g.IncKey=m.HdrCode AND g.Kind=") + SqlInt(kIncKindGroup)
                          + QStringLiteral(" AND g.Shifr IN (") + SqlStr(kGroupBasicIncome) + u','
                          + SqlStr(kGroupBasicDeductions) + u',' + SqlStr(kGroupStdDeductions) + u')',
                      QStringLiteral("GROUP BY l.CardCode) B WHERE B.CardCode=Inc.CardKey")});
    // The tax is taken from the year's sum, not added up by month. January with 10 000 income and
    // 12 000 deductions gives -2 000, February with 20 000 and 1 000 gives 19 000; the base is 17
    // 000 and the tax at 13 percent is 2 210.
    ListExec(query, QStringLiteral("UPDATE %1 SET TaxCalc=%2")
                        .arg(kCardListTable, PercentInRoublesSql(QStringLiteral("TaxBase"), kBasicRate)));
    // The inner joins give no row for a card without withheld tax lines, so its Tax stays NULL
    // rather than 0.
    CardsExec(query, {QStringLiteral("UPDATE %1 Inc SET Tax=T.Tax FROM (").arg(kCardListTable),
                      QStringLiteral("SELECT l.CardCode, SUM(l.LstSum) Tax FROM %1 W").arg(kCardListTable),
                      QStringLiteral("JOIN IncLst l ON l.CardCode=W.CardKey"),
                      QStringLiteral("JOIN IncTypes t ON t.IncKey=l.IncCode AND t.Kind=") + SqlInt(kIncKindTaxFigure)
                          + QStringLiteral(" AND t.Shifr=") + SqlStr(kKeyBasicTax),
                      QStringLiteral("GROUP BY l.CardCode) T WHERE T.CardCode=Inc.CardKey")});
    if (verdicts)
        ComputeVerdicts(query);
}

namespace {

QString VerdictTextSql()
{
    // The loop relies on the verdict values running without gaps from kAddrRegion to kAddrStreet.
    // There is no ELSE, so a correct address (0) and an unchecked one (NULL) both give NULL as
    // text.
    QString sql = QStringLiteral("CASE Tmp.Kl");
    for (int verdict = kAddrRegion; verdict <= kAddrStreet; ++verdict)
        sql +=
            QStringLiteral(" WHEN ") + SqlInt(verdict) + QStringLiteral(" THEN ") + SqlStr(AddressVerdictText(verdict));
    return sql + QStringLiteral(" END");
}

} // namespace

QStringList CardListSelect(const QString& listWhere, const QString& orderBy)
{
    // The two conditions the caller passes may use the aliases set here: Tmp, Card, Ref, Plc and
    // Rg. RasPN is positive when less was withheld than calculated, as 2 210 less 2 000 gives 210,
    // and NULL when either figure is missing.
    QStringList lines{
        QStringLiteral("SELECT Card.CardNum,Card.TabNum,"),
        QStringLiteral("COALESCE(Card.iFamily,'')||' '||COALESCE(Card.iName,'')||' '||COALESCE(Card.iPatronymic,'')"
                       " FIO,Card.CardKey,"),
        QStringLiteral("Card.iYear,Card.BegDate,Card.EndDate,Card.Sex,Card.BirthDay,Ref.Name RefName,"),
        QStringLiteral("Card.DocNum,Card.DocDate,Card.DocDistr,"),
        QStringLiteral("Card.CntrCode,Card.Rajon,Card.Street,Card.Ind,Card.City,Card.BldNum,Card.KorpNum,"),
        QStringLiteral("Card.RegCode,Card.NasPunkt,Card.AprNum,Card.Phone,Card.PostAddress,"),
        QStringLiteral("Card.MainCode,Card.MainSpr,Card.Inn,Card.StNom,"),
        QStringLiteral("Tmp.TaxCalc,Tmp.Tax,(Tmp.TaxCalc-Tmp.Tax)::numeric(19,4) RasPN,"),
        VerdictTextSql() + QStringLiteral(" Kla,Tmp.Kl,"),
        QStringLiteral("Plc.Name PlcName,Plc.Reg,Rg.Name RegName"),
        QStringLiteral("FROM %1 Tmp").arg(kCardListTable),
        QStringLiteral("JOIN IncCards Card ON Tmp.CardKey=Card.CardKey"),
        CardListJoins(),
        QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=Card.Place"),
        QStringLiteral("LEFT OUTER JOIN LwReg Rg ON Rg.Id=Plc.Reg")};
    if (!listWhere.trimmed().isEmpty())
        lines << QStringLiteral("WHERE ") + listWhere;
    // Without an order list the server may return the cards in any order.
    if (!orderBy.trimmed().isEmpty())
        lines << QStringLiteral("ORDER BY ") + orderBy;
    return lines;
}
