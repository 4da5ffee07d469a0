/*
 * Checks a chosen set of tax cards and returns the findings as lines of text, and corrects the
 * spelling of their addresses from the classifier. The protocols share one pattern: a query
 * returns the cards' head columns with the values to check, and a loop turns its rows into a
 * header and messages per card. Where a card can have several rows, the sort order keeps them
 * together and a change of key closes the previous card. The index check and the spelling
 * correction work through temporary tables, so each opens its own transaction and commits at its
 * end. An empty key list gives an empty result without a query.
 */
#include "davoruz/cards/cardlistchecks.h"

#include "davoruz/cards/cardsql.h"
#include "davoruz/core/cardaddress.h"
#include "davoruz/core/inccatalogue.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/util/numbers.h"
#include "libmain/util/snilscheck.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"
#include "platform/pg/pgconnection.h"

namespace {

const QString kChecksSeparator = QStringLiteral("-----------------------------");

// Four columns: number, tab number, full name, year. CardHeadLine reads them by position, so a
// change here must be matched there and in the field numbers of the three protocols, which count
// on from them.
const QString kCardHeadColumns =
    QStringLiteral("Card.CardNum,Card.TabNum,TRIM(COALESCE(Card.iFamily,'')||' '||COALESCE(Card.iName,'')||' '||"
                   "COALESCE(Card.iPatronymic,'')) FIO,Card.iYear");

// The header of the card whose head columns start at column `first`.
QString CardHeadLine(const TLwQuery& query, int first)
{
    // The passport protocol passes 0; the other two pass 1 because one more column stands in front
    // of the head.
    return QStringLiteral("Налоговая карточка: №") + query.Field(first).AsString() + QStringLiteral(" Таб.№")
           + query.Field(first + 1).AsString().trimmed() + u' ' + query.Field(first + 2).AsString()
           + QStringLiteral(" за ") + query.Field(first + 3).AsString() + QStringLiteral(" год");
}

QString KeysCondition(const QList<int>& keys)
{
    // Needs the cards under the alias Card. A key given twice still selects its card once.
    return QStringLiteral("Card.CardKey = ANY(") + SqlIntArrayText(keys) + u')';
}

// Gives the classifier's spelling of a card column, or the column itself when no name matches.
// Parent places play no part: the lowest Type, then the lowest Id wins over the whole classifier.
// ClassifierSpelling sorts the same way, so a single name and a bulk correction agree.
QString NameColumnSpelled(const QString& column)
{
    return QStringLiteral("COALESCE((SELECT K.Name FROM LwKlAdr K WHERE UPPER(K.Name)=UPPER(C.%1)"
                          " ORDER BY K.Type,K.Id LIMIT 1),C.%1)")
        .arg(column);
}

} // namespace

QStringList PassportFormatProtocol(const QList<int>& cardKeys)
{
    QStringList lines;
    // A key of 0 means that there is no passport kind to check against, so the protocol is empty.
    const int passport = PassportDocKey();
    if (cardKeys.isEmpty() || passport == 0)
        return lines;
    TLwQuery query;
    query.SetSql(
        {QStringLiteral("SELECT ") + kCardHeadColumns
             + QStringLiteral(",COALESCE(Card.DocNum,''),COALESCE(Typ.Frmt,'')"),
         QStringLiteral("FROM IncCards Card JOIN IncTypes Typ ON Typ.IncKey=Card.RefCode"),
         QStringLiteral("WHERE Card.RefCode=") + SqlInt(passport) + QStringLiteral(" AND ") + KeysCondition(cardKeys),
         QStringLiteral("ORDER BY Card.CardNum,Card.CardKey")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next()) {
        const QString number = query.Field(4).AsString().trimmed();
        const QString format = query.Field(5).AsString().trimmed();
        // Only a number that matches a filled format is passed over. If the kind has no format,
        // all its cards are listed.
        if (!format.isEmpty() && MatchPattern(number, format))
            continue;
        lines << CardHeadLine(query, 0)
              << QStringLiteral("Неверный формат Паспорта гражданина РФ \"(Номер, серия)\" ") + number
              << kChecksSeparator << QString();
    }
    query.Close();
    return lines;
}

QStringList NegativeIncomeProtocol(const QList<int>& cardKeys)
{
    QStringList lines;
    if (cardKeys.isEmpty())
        return lines;
    TLwQuery query;
    // A whole rouble or more below zero: TRUNC takes -0.40 to 0.
    query.SetSql({QStringLiteral("SELECT Card.CardKey,") + kCardHeadColumns + QStringLiteral(",l.LstSum"),
                  QStringLiteral("FROM IncCards Card JOIN IncLst l ON l.CardCode=Card.CardKey"),
                  QStringLiteral("JOIN IncTypes t ON t.IncKey=l.IncCode AND t.Kind=") + SqlInt(kIncKindIncome),
                  QStringLiteral("WHERE ") + KeysCondition(cardKeys) + QStringLiteral(" AND TRUNC(l.LstSum)<0"),
                  QStringLiteral("ORDER BY Card.CardNum,Card.CardKey,l.iMonth,l.ID")});
    RunQuery(&query, true);
    // 0 stands for no card yet, so no separator is written before the first header.
    int current = 0;
    for (; !query.Eof(); query.Next()) {
        const int card = query.Field(0).AsInteger();
        // The rows are sorted by card, so a new key means that the previous card is finished. Its
        // separator is written here, and that of the last card after the loop.
        if (card != current) {
            if (current != 0)
                lines << kChecksSeparator << QString();
            current = card;
            lines << CardHeadLine(query, 1);
        }
        // The amount is shown in full although the query tested it truncated: -1.50 truncates to
        // -1 and is listed as -1.50, while -0.99 truncates to 0 and is not selected.
        lines << QStringLiteral("Отрицательные суммы : ")
                     + FormatDisplayNumber(QStringLiteral("#,##0.00"), query.Field(5).AsCurrency().ToDouble());
    }
    if (current != 0)
        lines << kChecksSeparator << QString();
    query.Close();
    return lines;
}

QStringList PostIndexProtocol(const QList<int>& cardKeys)
{
    QStringList lines;
    if (cardKeys.isEmpty())
        return lines;
    // Without a current database the result is empty, the same as when nothing was found.
    TLwDatabase* database = CurDatabase();
    if (!database)
        return lines;
    PgTransaction transaction(database->Connection());
    TLwQuery query;
    // The street of each card: the region by its code, an empty district,
    // city or settlement of the card accepting any.
    const auto parent = [](const char* cardColumn, const char* alias) {
        // With an empty card column the CASE compares the classifier's name with itself, which is
        // always true. With a filled one the names must be equal, so a street that has no such
        // parent is rejected.
        return QStringLiteral("AND CASE WHEN COALESCE(Dst.%1,'')='' THEN COALESCE(%2.Name,'') ELSE Dst.%1 END"
                              "=COALESCE(%2.Name,'')")
            .arg(QString::fromLatin1(cardColumn), QString::fromLatin1(alias));
    };
    // StrCode and StrInd start as typed NULLs so that the next statement can fill them; a StrCode
    // still NULL afterwards means that the street was not found.
    CardsExec(query, {QStringLiteral("CREATE TEMP TABLE IncIndexCheck ON COMMIT DROP AS"),
                      QStringLiteral("SELECT Card.CardKey ID,Card.RegCode,Card.Rajon,Card.City,Card.NasPunkt,"
                                     "Card.Street,Card.BldNum,Card.Ind,"),
                      QStringLiteral("NULL::uuid StrCode,NULL::varchar(6) StrInd,0 Err FROM IncCards Card"),
                      QStringLiteral("WHERE ") + KeysCondition(cardKeys)});
    // DISTINCT ON keeps the first row per card in the order of St.Id, so when several streets fit,
    // the choice is the same on each run.
    CardsExec(query, {QStringLiteral("UPDATE IncIndexCheck Dst SET StrCode=S.StreetId,StrInd=S.PostIndex FROM ("),
                      QStringLiteral("SELECT DISTINCT ON (Dst.ID) Dst.ID CardKey,St.Id StreetId,St.PostIndex"
                                     " FROM IncIndexCheck Dst"),
                      QStringLiteral("JOIN LwKlAdr St ON St.Name=Dst.Street AND St.Type=5"),
                      QStringLiteral("LEFT JOIN LwKlAdr Reg ON Reg.Id=St.Region"),
                      QStringLiteral("LEFT JOIN LwKlAdr Rai ON Rai.Id=St.Raion"),
                      QStringLiteral("LEFT JOIN LwKlAdr Cit ON Cit.Id=St.City"),
                      QStringLiteral("LEFT JOIN LwKlAdr Poi ON Poi.Id=St.Point"),
                      QStringLiteral("WHERE Reg.GNINMB=Dst.RegCode"), parent("Rajon", "Rai"), parent("City", "Cit"),
                      parent("NasPunkt", "Poi"), QStringLiteral("ORDER BY Dst.ID,St.Id) S WHERE S.CardKey=Dst.ID")});
    // 1 both indexes differ, 2 only the street has one, 3 neither, 4 only
    // the card; a card with its street's index is right.
    CardsExec(query, {QStringLiteral("DELETE FROM IncIndexCheck WHERE COALESCE(Ind,'')<>'' AND StrInd=Ind")});
    // Relies on the delete before it: code 1 tests only that both indexes are filled, and the
    // equal pairs are already gone. A street not found has no StrInd, so its card gets 3 or 4 and
    // is looked up by house, which cannot succeed.
    CardsExec(query, {QStringLiteral("UPDATE IncIndexCheck SET Err=CASE"),
                      QStringLiteral(" WHEN COALESCE(StrInd,'')<>'' AND COALESCE(Ind,'')<>'' THEN 1"),
                      QStringLiteral(" WHEN COALESCE(StrInd,'')<>'' THEN 2"),
                      QStringLiteral(" WHEN COALESCE(Ind,'')='' THEN 3 ELSE 4 END")});
    // Houses are joined only for codes 3 and 4, where the street gives no index. The outer join
    // leaves one row for a card without houses, so it still reaches the report.
    query.SetSql({QStringLiteral("SELECT Tmp.Err,") + kCardHeadColumns
                      + QStringLiteral(",COALESCE(Card.Ind,''),COALESCE(Card.BldNum,''),COALESCE(Tmp.StrInd,''),"),
                  QStringLiteral("COALESCE(Hm.Number,''),COALESCE(Hm.PostIndex,''),Card.CardKey"),
                  QStringLiteral("FROM IncIndexCheck Tmp JOIN IncCards Card ON Card.CardKey=Tmp.ID"),
                  QStringLiteral("LEFT JOIN LwKlAdrHome Hm ON Hm.StrCode=Tmp.StrCode AND Tmp.Err IN (3,4)"),
                  QStringLiteral("ORDER BY Card.CardNum,Card.CardKey,Hm.Number,Hm.Korp,Hm.Id")});
    RunQuery(&query, true);
    // What is gathered about one card while its house rows go by. An err of 0 marks the initial
    // value, which report ignores; the cards read from the query carry 1 to 4.
    struct Found {
        QStringList head;
        QString ind;
        QString street;
        QString house;
        int err = 0;
        bool houseFound = false;
    };
    Found card;
    int current = 0;
    const auto report = [&lines](const Found& f) {
        if (f.err == 0)
            return;
        // Codes 1 and 2 show the street's index, codes 3 and 4 that of the house. A card whose own
        // index equals its house's is right after all and is not reported.
        QString found;
        if (f.err <= 2)
            found = f.street.isEmpty() ? QStringLiteral("Улица не найдена") : f.street;
        else if (!f.houseFound)
            found = QStringLiteral("Дом не найден");
        else if (f.house.compare(f.ind, Qt::CaseInsensitive) == 0)
            return;
        else
            found = f.house;
        lines << kChecksSeparator << f.head << QStringLiteral("Установлен: ") + f.ind
              << QStringLiteral("В КЛАДРе: ") + found;
    };
    for (; !query.Eof(); query.Next()) {
        const int key = query.Field(10).AsInteger();
        // A new key reports the card collected so far and starts the next one; the first call gets
        // the initial value and writes nothing.
        if (key != current) {
            report(card);
            current = key;
            card = Found();
            card.err = query.Field(0).AsInteger();
            card.head = {CardHeadLine(query, 1)};
            card.ind = query.Field(5).AsString().trimmed();
            card.street = query.Field(7).AsString().trimmed();
        }
        // The first house entry holding the card's house gives the index.
        const QString houseIndex = query.Field(9).AsString().trimmed();
        // A house entry without an index is passed over, so a later entry that also lists the
        // house can still supply one.
        if (card.err >= 3 && !card.houseFound && !houseIndex.isEmpty()
            && CheckWorkCodeList(query.Field(8).AsString(), query.Field(6).AsString().trimmed())) {
            card.houseFound = true;
            card.house = houseIndex;
        }
    }
    // The loop reports a card only when the next one begins, so the last one is reported here. If
    // the query gave no rows, this writes nothing.
    report(card);
    query.Close();
    transaction.Commit();
    return lines;
}

QString ClassifierSpelling(TLwQuery& query, const QString& name)
{
    // A blank name is handed back as it is, without asking the server.
    if (name.trimmed().isEmpty())
        return name;
    query.SetSql({QStringLiteral("SELECT Name FROM LwKlAdr WHERE UPPER(Name)=UPPER(") + SqlStr(name)
                  + QStringLiteral(") ORDER BY Type,Id LIMIT 1")});
    RunQuery(&query, true);
    const QString spelled = query.Eof() ? name : query.Field(0).AsString();
    query.Close();
    return spelled;
}

int SpellAddressesAsClassifier(const QList<int>& cardKeys)
{
    if (cardKeys.isEmpty())
        return 0;
    TLwDatabase* database = CurDatabase();
    if (!database)
        return 0;
    // There is no handler here: an exception goes to the caller, and since Commit is then not
    // reached, neither names nor addresses are kept.
    PgTransaction transaction(database->Connection());
    TLwQuery query;
    QStringList spelled;
    QStringList unchanged;
    QStringList sets;
    // The three lists grow together, one fragment per address column, and are joined into the
    // three statements below; a further column needs only its name here.
    for (const char* name : {"Rajon", "City", "NasPunkt", "Street"}) {
        const QString column = QString::fromLatin1(name);
        spelled << NameColumnSpelled(column) + u' ' + column;
        // The names compare case-insensitively; only the exact spelling tells a change.
        unchanged << QStringLiteral("S.%1 COLLATE \"C\" IS NOT DISTINCT FROM C.%1 COLLATE \"C\"").arg(column);
        sets << QStringLiteral("%1=S.%1").arg(column);
    }
    // The new spellings are worked out for all the cards before any is changed, so they can be
    // compared with the old values first.
    CardsExec(query,
              {QStringLiteral("CREATE TEMP TABLE IncSpelled ON COMMIT DROP AS SELECT C.CardKey,") + spelled.join(u','),
               QStringLiteral("FROM IncCards C WHERE C.CardKey = ANY(") + SqlIntArrayText(cardKeys) + u')'});
    // The four comparisons are joined by AND, so a card leaves the set only when none of its names
    // changes; one different name keeps it.
    CardsExec(query, {QStringLiteral("DELETE FROM IncSpelled S USING IncCards C WHERE S.CardKey=C.CardKey AND ")
                      + unchanged.join(QStringLiteral(" AND "))});
    // All four columns are written, the unchanged ones with their own value. RETURNING gives the
    // keys of the cards that really changed.
    query.SetSql({QStringLiteral("UPDATE IncCards C SET ") + sets.join(u','),
                  QStringLiteral("FROM IncSpelled S WHERE S.CardKey=C.CardKey RETURNING C.CardKey")});
    RunQuery(&query, true);
    // The keys are collected and the query closed before it is passed on to recompose the
    // addresses.
    QList<int> changed;
    for (; !query.Eof(); query.Next())
        changed << query.Field(0).AsInteger();
    query.Close();
    // A changed card's address follows its new names.
    RecomposeCardPostAddresses(query, changed);
    // Committed only after the addresses are recomposed, so a card never keeps new names beside an
    // address made from the old ones.
    transaction.Commit();
    // Counts cards, not names: a card with three corrected names adds one.
    return int(changed.size());
}
