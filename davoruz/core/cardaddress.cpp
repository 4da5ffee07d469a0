/*
 * Rebuilds stored addresses in three steps: it reads each card's parts and old address into
 * memory, composes the new address with the region's name looked up by code, and writes back just
 * the rows that changed. One query object serves both the reading and the writing, so it is closed
 * in between; the region names go through a second query on the same database.
 */
#include "davoruz/core/cardaddress.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/kladrrefs.h"

#include <QHash>

void RecomposeCardPostAddresses(TLwQuery& query, const QList<int>& cardKeys)
{
    if (cardKeys.isEmpty())
        return;
    query.SetSql({QStringLiteral("SELECT CardKey, COALESCE(CntrCode::text,''), Ind, RegCode, Rajon, City, NasPunkt,"
                                 " Street, BldNum, KorpNum, AprNum, PostAddress FROM IncCards"),
                  QStringLiteral("WHERE CardKey = ANY(") + SqlIntArrayText(cardKeys) + u')'});
    RunQuery(&query, true);
    QList<QPair<int, QStringList>> cards;
    QHash<int, QString> before;
    for (; !query.Eof(); query.Next()) {
        QStringList parts;
        for (int column = 1; column <= 10; ++column)
            parts << query.Field(column).AsString();
        const int key = query.Field(0).AsInteger();
        cards.append({key, parts});
        before.insert(key, query.Field(11).AsString());
    }
    query.Close();
    // A region's name is read once for all the cards of that region.
    TLwQuery names(query.DatabaseName());
    QHash<QString, QString> regionNames;
    QStringList rows;
    for (const auto& [key, parts] : cards) {
        const QString code = parts.at(kKlPostAddressRegion).trimmed();
        auto name = regionNames.find(code);
        if (name == regionNames.end())
            name = regionNames.insert(code, KlRegionName(names, code));
        // Cut before comparing: an address longer than the column could otherwise never equal its
        // stored form and would count as changed on each run.
        const QString address = ComposeKlPostAddress(parts, *name).left(kCardPostAddressWidth);
        if (address != before.value(key))
            rows << u'(' + SqlInt(key) + u',' + SqlQuoteStr(address) + u')';
    }
    // Batches bound the length of a statement: 1200 changed cards give updates of 500, 500 and 200
    // rows, and no change gives no statement.
    for (qsizetype start = 0; start < rows.size(); start += 500)
        RunQueryLines(&query, false,
                      {QStringLiteral("UPDATE IncCards C SET PostAddress=V.Address FROM (VALUES ")
                           + rows.mid(start, 500).join(u',') + QStringLiteral(") V(CardKey, Address)"),
                       QStringLiteral("WHERE C.CardKey=V.CardKey")});
}
