/*
 * Lists, checks and renumbers the packs of the monthly records, which exist only as the PackNum
 * and Num on each record. The list and duplicate functions just build statements for the caller to
 * run. The renumbering reads the records in pack order, lets PlacePacks assign the places month by
 * month, and writes them all back with one UPDATE. It runs in one transaction under the same work
 * lock as the generation, so numbers are not handed out from both sides at once.
 */
#include "davoruz/records/svedmpacks.h"

#include "davoruz/cards/cardsql.h"
#include "davoruz/records/indsvedpacks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

#include <QMap>

namespace {

// A negative month adds no condition. Month 0 also matches records whose month is null, and month
// 3 on s.iMonth gives " AND COALESCE(s.iMonth,0)=3".
QString SvedMMonthCond(const QString& column, int month)
{
    return month >= 0 ? QStringLiteral(" AND COALESCE(") + column + QStringLiteral(",0)=") + SqlInt(month) : QString();
}

} // namespace

QString SvedMPackWhere(int year, int month, int reg, int userCou, bool userIsHead)
{
    // The -1 stands for no chosen period, so the quarterly condition adds only year and branch and
    // the month is tested here.
    return IndSvedPackWhere(year, -1, reg, userCou, userIsHead) + SvedMMonthCond(QStringLiteral("s.iMonth"), month);
}

QStringList SvedMPacksSql(const QString& where)
{
    // The records are grouped before the branch names are joined, and the outer join keeps packs
    // whose branch has no row in LwReg.
    return {QStringLiteral("WITH p AS (SELECT s.PackNum, s.iMonth, s.PackType, COUNT(*)::int AS Amount, s.Reg"),
            QStringLiteral("FROM IncSvedM s WHERE ") + where,
            QStringLiteral("GROUP BY s.PackNum, s.iMonth, s.PackType, s.Reg)"),
            QStringLiteral("SELECT p.PackNum, p.iMonth, p.PackType, p.Amount, p.Reg, r.Name AS RegName"),
            QStringLiteral("FROM p LEFT OUTER JOIN LwReg r ON r.Id=p.Reg"),
            QStringLiteral("ORDER BY p.PackNum, p.iMonth, p.Reg, p.PackType")};
}

QStringList SvedMDuplicatesSql(int year, int month)
{
    // Only records equal in month, both numbers and the full name are counted together; a
    // differently spelt name makes another group. The ORDER BY positions mean month, surname,
    // name, patronymic and insurance number.
    return {QStringLiteral("SELECT COALESCE(iMonth,0) AS \"Месяц\", StNom AS \"Страховой\", INN AS \"ИНН\", iFamily AS"
                           " \"Фамилия\", iName AS \"Имя\", iPatronymic AS \"Отчество\", COUNT(ID)::int AS"
                           " \"количество\""),
            QStringLiteral("FROM IncSvedM"),
            QStringLiteral("WHERE iYear=") + SqlInt(year)
                + (month > 0 ? SvedMMonthCond(QStringLiteral("iMonth"), month) : QString()),
            QStringLiteral("GROUP BY COALESCE(iMonth,0), INN, StNom, iFamily, iName, iPatronymic HAVING COUNT(ID)>1"),
            QStringLiteral("ORDER BY 1, 4, 5, 6, 2")};
}

int RenumberSvedMPacks(int year, int month, int start, int step, int maxSize)
{
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgTransaction transaction(database->Connection());
    const QString holder = TryWorkLock(query, QStringLiteral("IncSvedMPacks"), year);
    if (!holder.isEmpty())
        throw Exception(IndSvedPacksBusy(year, holder));
    // PlacePacks opens a new pack whenever branch or kind changes, so the rows must come sorted by
    // month, branch and kind before the name; unsorted rows would scatter one branch over many
    // packs. FOR UPDATE holds the rows until the transaction ends.
    query.SetSql(
        {QStringLiteral("SELECT Ind.ID, COALESCE(Ind.Reg,0), COALESCE(Ind.PackType,0), COALESCE(Ind.iMonth,0)"),
         QStringLiteral("FROM IncSvedM Ind WHERE Ind.iYear=") + SqlInt(year)
             + SvedMMonthCond(QStringLiteral("Ind.iMonth"), month),
         QStringLiteral("ORDER BY 4, 2, 3, Ind.iFamily, Ind.iName, Ind.iPatronymic, Ind.ID"),
         QStringLiteral("FOR UPDATE OF Ind")});
    RunQuery(&query, true);
    // Month by month: a pack never holds two months' records.
    QMap<int, QList<TPackRow>> months;
    // The map walks its months in ascending order and each list keeps the query's order.
    // WithPeriods is the same for all rows, so it never splits a pack here.
    for (; !query.Eof(); query.Next())
        months[query.Field(3).AsInteger()].append(
            {query.Field(0).AsInteger(), query.Field(1).AsInteger(), query.Field(2).AsInteger(), false});
    query.Close();
    QList<int> ids, packs, nums;
    int next = start;
    for (const QList<TPackRow>& rows : months) {
        const QList<TPackPlace> places = PlacePacks(rows, next, step, maxSize);
        for (const TPackPlace& place : places) {
            ids << place.Id;
            packs << place.Pack;
            nums << place.Num;
        }
        // The next month goes on after the last pack used: with start 10 and step 5, a month that
        // fills packs 10 and 15 makes the next one begin at 20.
        if (!places.isEmpty())
            next = places.last().Pack + step;
    }
    if (ids.isEmpty()) {
        transaction.Commit();
        return 0;
    }
    // Renumbering the whole year replaces every number, so nothing can clash. For a single month
    // the other months keep theirs, and the new numbers are checked against them before anything
    // is written.
    if (month >= 0) {
        const int taken = CardsScalarInt(
            query, {QStringLiteral("SELECT COALESCE(MIN(PackNum),0) FROM IncSvedM"),
                    QStringLiteral("WHERE iYear=") + SqlInt(year) + QStringLiteral(" AND COALESCE(iMonth,0)<>")
                        + SqlInt(month) + QStringLiteral(" AND PackNum = ANY(") + SqlIntArrayText(packs) + u')'});
        if (taken != 0)
            throw Exception(QStringLiteral("Номер пачки ") + QString::number(taken)
                            + QStringLiteral(" уже есть в другом месяце года. Перенумеруйте с другого номера."));
    }
    // The three arrays are matched by position, so ids, packs and nums must have been filled in
    // step.
    CardsExec(query, {QStringLiteral("UPDATE IncSvedM t SET PackNum=k.pack, Num=k.num"),
                      QStringLiteral("FROM unnest(") + SqlIntArrayText(ids) + u',' + SqlIntArrayText(packs) + u','
                          + SqlIntArrayText(nums) + QStringLiteral(") AS k(id, pack, num)"),
                      QStringLiteral("WHERE t.ID=k.id")});
    transaction.Commit();
    return static_cast<int>(ids.size());
}
