#include "davoruz/certs/cardmasschange.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"

#include <QStringList>

QString CardChangeAssignments(const TCardMassChange& change)
{
    if (change.IsEmpty())
        return QString();
    QStringList sets;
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
    if (change.CntrCode || change.Ind || change.RegCode) {
        // The address is built from the new values and the card's own other
        // parts, as the row holds them when the statement runs.
        const QString cntr = change.CntrCode ? SqlQuoteStr(QString::number(*change.CntrCode))
                                             : QStringLiteral("COALESCE(CntrCode::text,'')");
        const QString ind = change.Ind ? SqlQuoteStr(change.Ind->left(6)) : QStringLiteral("COALESCE(Ind,'')");
        const QString reg =
            change.RegCode ? SqlQuoteStr(change.RegCode->left(2)) : QStringLiteral("COALESCE(RegCode,'')");
        sets << QStringLiteral("PostAddress=LEFT(") + cntr + QStringLiteral("||','||") + ind + QStringLiteral("||','||")
                    + reg
                    + QStringLiteral("||','||COALESCE(Rajon,'')||','||COALESCE(City,'')||','||COALESCE(NasPunkt,'')"
                                     "||','||COALESCE(Street,'')||','||COALESCE(BldNum,'')||','||COALESCE(KorpNum,'')"
                                     "||','||COALESCE(AprNum,''),255)");
    }
    return sets.join(u',');
}

int ApplyCardMassChange(const TCardMassChange& change, const QList<int>& cardKeys)
{
    const QString sets = CardChangeAssignments(change);
    if (sets.isEmpty() || cardKeys.isEmpty())
        return 0;
    QStringList keys;
    for (int key : cardKeys)
        keys << QString::number(key);
    TLwQuery query;
    query.SetSql({QStringLiteral("UPDATE IncCards SET ") + sets, QStringLiteral("WHERE CardKey = ANY (")
                                                                     + SqlQuoteStr(u'{' + keys.join(u',') + u'}')
                                                                     + QStringLiteral("::int[])")});
    RunQuery(&query, false);
    return static_cast<int>(query.RowsAffected());
}
