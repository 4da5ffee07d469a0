/*
 * Builds the SQL that sorts persons by whether a disability certificate covers their months, and
 * reads the resulting identities back. The certificates table is read by the cards statement and
 * the cards table by the persons statement, so they run in that order. All three tables are ON
 * COMMIT DROP, so everything, the final reading included, has to happen in one transaction.
 */
#include "davoruz/reports/contribpersons.h"

#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"

namespace {

QDate ContribPersonDate(const TLwField& field)
{
    return field.IsNull() ? QDate() : field.AsDateTime().ToQDate();
}

} // namespace

QString TContribPerson::Fio() const
{
    // The parts are joined untrimmed, and an empty one still leaves its separator: "A", "B" and ""
    // give "A B " with a trailing space.
    return QStringList{iFamily, iName, iPatronymic}.join(u' ');
}

void TContribPerson::Read(const TLwQuery& query)
{
    Inv = query.FieldByName(QStringLiteral("Inv")).AsInteger();
    TabNum = query.FieldByName(QStringLiteral("TabNum")).AsString();
    iFamily = query.FieldByName(QStringLiteral("iFamily")).AsString();
    iName = query.FieldByName(QStringLiteral("iName")).AsString();
    iPatronymic = query.FieldByName(QStringLiteral("iPatronymic")).AsString();
    StNom = query.FieldByName(QStringLiteral("StNom")).AsString();
    BirthDay = ContribPersonDate(query.FieldByName(QStringLiteral("BirthDay")));
    EndDate = ContribPersonDate(query.FieldByName(QStringLiteral("EndDate")));
}

QString ContribCertificatesSql(const QString& table, const QDate& date)
{
    // Any day of the month gives the same bounds: 15 February 2012 yields 1 February and, through
    // 1 March less a day, 29 February.
    const QDate first(date.year(), date.month(), 1);
    const QString d1 = SqlDate(TDateTime::FromQDate(first));
    const QString dL = SqlDate(TDateTime::FromQDate(first.addMonths(1).addDays(-1)));
    // Month numbers run on across years (December 2011 is 24144, January 2012 is 24145), so plain
    // comparisons work. COALESCE lets an open certificate pass the filter, while its EndM stays
    // NULL.
    return QStringLiteral("CREATE TEMP TABLE ") + table + QStringLiteral(" ON COMMIT DROP AS")
           + QStringLiteral(" SELECT CardCode, EXTRACT(YEAR FROM Dat)::int*12+EXTRACT(MONTH FROM Dat)::int AS BegM,")
           + QStringLiteral(" EXTRACT(YEAR FROM Srok)::int*12+EXTRACT(MONTH FROM Srok)::int AS EndM")
           + QStringLiteral(" FROM IncInvSprav WHERE Dat<=") + dL + QStringLiteral(" AND COALESCE(Srok,") + d1
           + QStringLiteral(")>=") + d1 + u';';
}

// EXISTS yields one flag per line where a join would repeat the line for every matching
// certificate. The inner alias l is what the expressions in sums must refer to.
QStringList ContribCardsSql(const QString& cards, const QStringList& sums, const QString& certificates,
                            const QString& cardColumn, const QString& monthNumber, const QString& columns,
                            const QStringList& from)
{
    // A month line is the certificate's when any valid certificate covers
    // it, so a card with several (overlapping) certificates counts each line
    // once.
    return QStringList{QStringLiteral("CREATE TEMP TABLE ") + cards + QStringLiteral(" ON COMMIT DROP AS"),
                       QStringLiteral("SELECT l.CardCode, l.Inv, ") + sums.join(QStringLiteral(", ")),
                       QStringLiteral("FROM (SELECT ") + cardColumn + QStringLiteral(" AS CardCode, ") + columns + u',',
                       QStringLiteral(" CASE WHEN EXISTS (SELECT 1 FROM ") + certificates
                           + QStringLiteral(" i WHERE i.CardCode=") + cardColumn + QStringLiteral(" AND i.BegM<=")
                           + monthNumber + QStringLiteral(" AND (i.EndM IS NULL OR i.EndM>=") + monthNumber
                           + QStringLiteral(")) THEN 1 ELSE 0 END AS Inv")}
           + from + QStringList{QStringLiteral(") l GROUP BY l.CardCode, l.Inv;")};
}

QStringList ContribPersonsSql(const QString& persons, const QString& cards, const QStringList& sums)
{
    // Here sums holds bare column names, not the expressions ContribCardsSql takes, because each
    // name is both summed and reused as the alias.
    QStringList personSums;
    for (const QString& sum : sums)
        personSums << QStringLiteral("SUM(c.") + sum + QStringLiteral(") AS ") + sum;
    // Inv is part of the grouping, so a person with both covered and uncovered months gets two
    // rows.
    return {
        QStringLiteral("CREATE TEMP TABLE ") + persons + QStringLiteral(" ON COMMIT DROP AS"),
        QStringLiteral("SELECT 0 AS NN, Card.TabNum, c.Inv, Card.iFamily, Card.iName, Card.iPatronymic, Card.StNom,"),
        QStringLiteral(" Card.BirthDay, ") + personSums.join(QStringLiteral(", "))
            + QStringLiteral(", MAX(Card.EndDate) AS EndDate"),
        QStringLiteral("FROM ") + cards + QStringLiteral(" c JOIN IncCards Card ON c.CardCode=Card.CardKey"),
        QStringLiteral("GROUP BY Card.TabNum, c.Inv, Card.iFamily, Card.iName, Card.iPatronymic, Card.StNom,"),
        QStringLiteral(" Card.BirthDay;")};
}
