/*
 * Turns the chosen values into one SET list and applies it to the marked cards with a single
 * UPDATE. The address rebuild runs after it on the same query, inside the same transaction, so
 * that it works from the new values.
 */
#include "davoruz/certs/cardmasschange.h"

#include "davoruz/core/cardaddress.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QStringList>

QString CardChangeAssignments(const TCardMassChange& change)
{
    if (change.IsEmpty())
        return QString();
    QStringList sets;
    // Presence decides, not the value: a 0 or an empty text that is set is still written. CntrCode
    // 643 with Status 0 gives "CntrCode=643,Status=0".
    if (change.CntrCode)
        sets << QStringLiteral("CntrCode=") + SqlInt(*change.CntrCode);
    if (change.Ind)
        sets << QStringLiteral("Ind=") + SqlQuoteStr(change.Ind->left(6));
    if (change.RegCode)
        sets << QStringLiteral("RegCode=") + SqlQuoteStr(change.RegCode->left(2));
    if (change.CountryCode)
        sets << QStringLiteral("CountryCode=") + SqlQuoteStr(change.CountryCode->left(3));
    if (change.Status)
        sets << QStringLiteral("Status=") + SqlInt(*change.Status);
    return sets.join(u',');
}

int ApplyCardMassChange(const TCardMassChange& change, const QList<int>& cardKeys)
{
    const QString sets = CardChangeAssignments(change);
    // An empty SET list would make the UPDATE invalid SQL, so nothing is sent.
    if (sets.isEmpty() || cardKeys.isEmpty())
        return 0;
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgTransaction transaction(database->Connection());
    query.SetSql({QStringLiteral("UPDATE IncCards SET ") + sets,
                  QStringLiteral("WHERE CardKey = ANY (") + SqlIntArrayText(cardKeys) + u')'});
    RunQuery(&query, false);
    // Taken before the rebuild reuses the query. It counts matched rows: a key listed twice counts
    // once, and a card that already had the value counts too.
    const int changed = static_cast<int>(query.RowsAffected());
    // The address follows its new parts, in the layout the card editor writes.
    if (change.CntrCode || change.Ind || change.RegCode)
        RecomposeCardPostAddresses(query, cardKeys);
    transaction.Commit();
    return changed;
}
