/*
 * Makes one month's pack of insured persons. The cards are chosen by an EXISTS test against the
 * payroll accounts, handed as keys to the shared record generation, and the new pack is then read
 * back for records that need checking. Lock, selection, writing and read-back run in one
 * transaction on one query object, so each step closes the query before the next uses it. The
 * outcome carries the pack number and the two warning lists, whose cards SvedMCardsReportSql turns
 * into rows for the clerk.
 */
#include "davoruz/records/svedmgen.h"

#include "davoruz/cards/cardsql.h"
#include "davoruz/records/indsvedgen.h"
#include "davoruz/records/indsvedpacks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

QString SvedMSqlDate(const QDate& date)
{
    return SqlDate(TDateTime::FromQDate(date));
}

} // namespace

QStringList SzvmPackTypeNames()
{
    return {QStringLiteral("ИСХОДНАЯ"), QStringLiteral("ДОПОЛНЯЮЩАЯ"), QStringLiteral("ОТМЕНЯЮЩАЯ")};
}

QString SzvmPackTypeName(int type)
{
    // The names stand at their kind's number, and value() gives an empty string for an index
    // outside the list.
    return SzvmPackTypeNames().value(type);
}

QDate SvedMFirstDay(int year, int month)
{
    return QDate(year, month, 1);
}

// Going through the first day of the next month takes care of month lengths and the year's end:
// for February 2024 it is 1 March less a day, 29 February; for December, 1 January less a day.
QDate SvedMLastDay(int year, int month)
{
    return SvedMFirstDay(year, month).addMonths(1).addDays(-1);
}

// EXISTS keeps a card to one row however many payroll accounts its person has. The outer join
// keeps accounts without a place, unless the filter or the branch condition on Plc rules them out.
QList<TSvedMCard> SelectSvedMCards(TLwQuery& query, const TSvedMSelection& selection)
{
    const bool filtered = !selection.Filter.trimmed().isEmpty();
    QStringList sql{QStringLiteral("SELECT c.CardKey, c.StNom, c.INN"), QStringLiteral("FROM IncCards c"),
                    QStringLiteral("WHERE c.iYear=") + SqlInt(selection.Year),
                    QStringLiteral("  AND EXISTS (SELECT 1 FROM ZpEmp Emp"),
                    QStringLiteral("    LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=")
                        + (filtered ? QStringLiteral("Emp.Place") : QStringLiteral("c.Place")),
                    QStringLiteral("    WHERE Emp.MainCode=c.MainCode AND Emp.MainSpr=c.MainSpr"),
                    // Employed on some day of the month: a person dismissed on its
                    // third counts, one hired on the first of the next month does not.
                    QStringLiteral("      AND Emp.BegDate<=")
                        + SvedMSqlDate(SvedMLastDay(selection.Year, selection.Month)),
                    QStringLiteral("      AND (Emp.EndDate IS NULL OR Emp.EndDate>=")
                        + SvedMSqlDate(SvedMFirstDay(selection.Year, selection.Month)) + u')'};
    // The parentheses keep an OR inside the condition from bypassing the person and date tests
    // before it.
    if (filtered)
        sql << QStringLiteral("      AND (") + selection.Filter + u')';
    if (!selection.RegCond.trimmed().isEmpty())
        sql << QStringLiteral("      AND (") + selection.RegCond + u')';
    // This closes the EXISTS begun above; the filter and branch conditions have to be added before
    // it, as Emp and Plc are known only inside.
    sql << QStringLiteral("  )") << QStringLiteral("ORDER BY c.iFamily,c.iName,c.iPatronymic,c.CardKey");
    query.SetSql(sql);
    RunQuery(&query, true);
    QList<TSvedMCard> cards;
    for (; !query.Eof(); query.Next())
        cards.append({query.Field(0).AsInteger(), query.Field(1).AsString(), query.Field(2).AsString()});
    query.Close();
    return cards;
}

TSvedMOutcome MakeSvedMPack(const TSvedMSelection& selection, int reg)
{
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // The transaction opens before the lock is tried, so the choice of cards and the writing both
    // happen while the year's packs are held.
    PgTransaction transaction(database->Connection());
    // A clerk numbering the year's packs is not waited for behind a dialog:
    // the second is told who holds them.
    const QString holder = TryWorkLock(query, QStringLiteral("IncSvedMPacks"), selection.Year);
    if (!holder.isEmpty())
        throw Exception(IndSvedPacksBusy(selection.Year, holder));
    TSvedMOutcome outcome;
    TIndSvedParams params;
    params.Form = TIndSvedForm::SvedM;
    params.Year = selection.Year;
    params.Reg = reg;
    params.FirstDay = SvedMFirstDay(selection.Year, selection.Month);
    params.LastDay = SvedMLastDay(selection.Year, selection.Month);
    for (const TSvedMCard& card : SelectSvedMCards(query, selection)) {
        // The key goes in before the numbers are checked: a card without them still gets its
        // record and is only listed as well.
        params.CardKeys.append(card.Key);
        if (card.StNom.trimmed().isEmpty() || card.Inn.trimmed().isEmpty())
            outcome.NoNumbers.append(card.Key);
    }
    // With no cards there is nothing to generate; the outcome goes back with PackNum still -1.
    if (params.CardKeys.isEmpty()) {
        transaction.Commit();
        return outcome;
    }
    const TIndSvedOutcome pass = RunIndSvedGeneration(query, params);
    outcome.Records = pass.Records;
    if (pass.Records > 0) {
        outcome.PackNum = pass.FirstPack;
        // The read-back runs before the commit, in the same transaction, and so sees the records
        // just written. A missing LstSum counts as zero, and a record with an end date is left out
        // even when its sum is zero.
        query.SetSql({QStringLiteral("SELECT CardCode FROM IncSvedM"),
                      QStringLiteral("WHERE iYear=") + SqlInt(selection.Year) + QStringLiteral(" AND PackNum=")
                          + SqlInt(pass.FirstPack),
                      QStringLiteral("  AND COALESCE(LstSum,0)=0 AND EndDate IS NULL"),
                      QStringLiteral("ORDER BY Num")});
        RunQuery(&query, true);
        for (; !query.Eof(); query.Next())
            outcome.Unpaid.append(query.Field(0).AsInteger());
        query.Close();
    }
    // Committing last means that an exception in the generation or the read-back leaves no
    // half-made pack.
    transaction.Commit();
    return outcome;
}

// The dates are added only on request because the missing-numbers list and the unpaid list share
// this statement otherwise unchanged.
QStringList SvedMCardsReportSql(const QList<int>& cards, bool withDates)
{
    return {QStringLiteral("SELECT c.iFamily AS \"Фамилия\", c.iName AS \"Имя\", c.iPatronymic AS \"Отчество\","
                           " c.StNom AS \"Страховой\", c.INN AS \"ИНН\"")
                + (withDates ? QStringLiteral(", c.BegDate, c.EndDate") : QString()),
            QStringLiteral("FROM IncCards c WHERE c.CardKey = ANY(") + SqlIntArrayText(cards) + u')',
            QStringLiteral("ORDER BY c.iFamily, c.iName, c.iPatronymic, c.CardKey")};
}
