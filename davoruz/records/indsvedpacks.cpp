/*
 * Builds the SQL for the lists of packs and of duplicate records, and renumbers packs in the
 * database. A TIndSvedPackTables value picks the form, so the statements and the renumbering adapt
 * to whichever of its table names are empty. The where functions return conditions on the alias s,
 * which the list builders paste in twice: once for the pack rows, once for the count of detail
 * rows. RenumberIndSvedPacks takes the year's lock, reads the records in pack order, lets
 * PlacePacks work out the numbers in memory and writes them back, all before one commit.
 */
#include "davoruz/records/indsvedpacks.h"

#include "davoruz/cards/cardsql.h"
#include "davoruz/xml/pfrpackimport.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/queryutils.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"

namespace {

// Quarters (half-years in 2010) are reported from 2010 on.
constexpr int kFirstPeriodYear = 2010;

// The text begins with AND, so it has to follow another condition. For column s.Kvart, year 2011
// and kvart 2 it gives " AND COALESCE(s.Kvart,0)=2"; a record without a quarter counts as 0. A
// negative kvart or a year before 2010 gives an empty text, which leaves the whole year selected.
QString PackPeriodCond(const QString& column, int year, int kvart)
{
    if (kvart < 0 || year < kFirstPeriodYear)
        return QString();
    return QStringLiteral(" AND COALESCE(") + column + QStringLiteral(",0)=") + SqlInt(kvart);
}

// The year's pack lock, as the generation takes it (the work lock of the
// table's packs, keyed by the year); the holder's name when another session
// has it.
QString TakePackLock(TLwQuery& query, const QString& table, int year)
{
    return TryWorkLock(query, table + QStringLiteral("Packs"), year);
}

} // namespace

// The empty third name, the month lines, is what makes IndSvedPacksSql leave out the later form's
// sums.
TIndSvedPackTables QuarterlyPackTables()
{
    return {QStringLiteral("IncIndSved"), QStringLiteral("IncISStag"), QString()};
}

TIndSvedPackTables LatePackTables()
{
    return {QStringLiteral("IncIndSved4"), QStringLiteral("IncISStag4"), QStringLiteral("IncIndSvedLst4")};
}

// With no periods table, RenumberIndSvedPacks separates these records by whether they have month
// lines. A negative kvart keeps the Kvart column out of its statement altogether.
TIndSvedPackTables YearlyPackTables()
{
    return {QStringLiteral("IncIndSved3"), QString(), QStringLiteral("IncIndSvedLst3")};
}

// A chosen branch wins over the user's rights. With reg 0 a head sees headCou's records and those
// without a branch: year 2012 and headCou 5 end in "IN (0,5)". Other users get their own branch.
QString IndSved3PackWhere(int year, int reg, int userCou, bool userIsHead, int headCou)
{
    QString where = QStringLiteral(" s.iYear = ") + SqlInt(year);
    if (reg != 0)
        return where + QStringLiteral(" AND COALESCE(s.Reg,0)=") + SqlInt(reg);
    if (userIsHead)
        return where + QStringLiteral(" AND COALESCE(s.Reg,0) IN (0,") + SqlInt(headCou) + u')';
    return where + QStringLiteral(" AND COALESCE(s.Reg,0)=") + SqlInt(userCou);
}

// The records are summed in p before month lines come into play; joining the lines there would
// count a record's sums once per line. IS NOT DISTINCT FROM lets records with a null pack number
// or type match their own row, which a plain equals sign would not.
QStringList IndSved3PacksSql(const QString& where)
{
    return {QStringLiteral("WITH p AS (SELECT s.PackNum, s.PackType, COUNT(*)::int AS Amount,"
                           " SUM(s.StrSum)::numeric(19,4) AS StrSum, SUM(s.AllSum)::numeric(19,4) AS AllSum, s.Reg"),
            QStringLiteral("FROM IncIndSved3 s WHERE ") + where,
            QStringLiteral("GROUP BY s.PackNum, s.PackType, s.Reg)"),
            QStringLiteral("SELECT p.PackNum, p.PackType, p.Amount, (SELECT COUNT(*) FROM IncIndSvedLst3 l JOIN"
                           " IncIndSved3 s ON s.ID=l.HdrCode WHERE s.PackNum IS NOT DISTINCT FROM p.PackNum AND"
                           " s.PackType IS NOT DISTINCT FROM p.PackType AND COALESCE(s.Reg,0)=COALESCE(p.Reg,0) AND ")
                + where + QStringLiteral(")::int AS DetCnt, p.StrSum, p.AllSum, p.Reg, r.Name AS RegName"),
            QStringLiteral("FROM p LEFT OUTER JOIN LwReg r ON r.Id=p.Reg"),
            QStringLiteral("ORDER BY p.PackNum, p.Reg, p.PackType")};
}

// A repeat needs the same number and the same full name, so one number under two spellings is not
// listed. The sort positions mean surname, name, patronymic, then number.
QStringList IndSved3DuplicatesSql(int year)
{
    return {QStringLiteral("SELECT StNom AS \"Страховой\", iFamily AS \"Фамилия\", iName AS \"Имя\", iPatronymic AS"
                           " \"Отчество\", COUNT(ID)::int AS \"количество\""),
            QStringLiteral("FROM IncIndSved3 WHERE iYear=") + SqlInt(year),
            QStringLiteral("GROUP BY StNom, iFamily, iName, iPatronymic HAVING COUNT(ID)>1"),
            QStringLiteral("ORDER BY 2, 3, 4, 1")};
}

// As in IndSved3PackWhere, a chosen branch comes first, but a head's branches are fixed here: 0
// and 20, plus 100 when userCou is 100.
QString IndSvedPackWhere(int year, int kvart, int reg, int userCou, bool userIsHead)
{
    QString where = QStringLiteral(" s.iYear = ") + SqlInt(year);
    if (reg != 0)
        where += QStringLiteral(" AND COALESCE(s.Reg,0)=") + SqlInt(reg);
    else if (userIsHead)
        where += userCou == 100 ? QStringLiteral(" AND COALESCE(s.Reg,0) IN (0,20,100)")
                                : QStringLiteral(" AND COALESCE(s.Reg,0) IN (0,20)");
    else
        where += QStringLiteral(" AND COALESCE(s.Reg,0)=") + SqlInt(userCou);
    return where + PackPeriodCond(QStringLiteral("s.Kvart"), year, kvart);
}

namespace {

// The rows of a detail table whose records belong to the pack row p: the
// record's stored quarter must match the row's, so a record without one adds
// nothing.
QString PackDetailCount(const TIndSvedPackTables& tables, const QString& detail, const QString& where)
{
    if (detail.isEmpty())
        return QStringLiteral("0");
    // Stored quarters start at 0 and those of p at 1, hence the +1: a stored 2 matches the row
    // showing 3. The record table must keep the alias s because where refers to it.
    return QStringLiteral("(SELECT COUNT(*) FROM ") + detail + QStringLiteral(" st JOIN ") + tables.Records
           + QStringLiteral(" s ON s.ID=st.HdrCode WHERE s.PackNum IS NOT DISTINCT FROM p.PackNum"
                            " AND s.Kvart+1=p.Kvart AND COALESCE(s.Reg,0)=COALESCE(p.Reg,0)"
                            " AND s.PackType IS NOT DISTINCT FROM p.PackType AND ")
           + where + QStringLiteral(")::int");
}

} // namespace

QStringList IndSvedPacksSql(const TIndSvedPackTables& tables, const QString& where)
{
    // The month-lines table decides the later form's shape. It also changes the name of the period
    // count from DetCnt to DetStag, so readers of the result depend on it.
    const bool late = !tables.Lines.isEmpty();
    // These sums are made inside p and picked up by lateColumns outside it, so the two texts must
    // name the same columns.
    const QString lateSums =
        late ? QStringLiteral(", SUM(s.AllSum)::numeric(19,4) AS AllSum, SUM(s.BaseSum)::numeric(19,4) AS BaseSum,"
                              " SUM(s.AllSumGod)::numeric(19,4) AS AllSumGod,"
                              " SUM(s.BaseSumGod)::numeric(19,4) AS BaseSumGod")
             : QString();
    const QString lateColumns = late
                                    ? u',' + PackDetailCount(tables, tables.Lines, where)
                                          + QStringLiteral(" AS DetMes, p.AllSum, p.BaseSum, p.AllSumGod, p.BaseSumGod")
                                    : QString();
    // Grouping on the shifted quarter rather than the raw one puts a null and a 0 quarter into the
    // same row, shown as 1.
    return {QStringLiteral("WITH p AS (SELECT s.PackNum, COALESCE(s.Kvart,0)+1 AS Kvart, s.PackType,"
                           " COUNT(*)::int AS Amount, SUM(s.StrSum)::numeric(19,4) AS StrSum,"
                           " SUM(s.NakSum)::numeric(19,4) AS NakSum, SUM(s.DopSum)::numeric(19,4) AS DopSum, s.Reg")
                + lateSums,
            QStringLiteral("FROM ") + tables.Records + QStringLiteral(" s WHERE ") + where,
            QStringLiteral("GROUP BY s.PackNum, COALESCE(s.Kvart,0)+1, s.PackType, s.Reg)"),
            QStringLiteral("SELECT p.PackNum, p.Kvart, p.PackType, p.Amount, ")
                + PackDetailCount(tables, tables.Periods, where)
                + (late ? QStringLiteral(" AS DetStag") : QStringLiteral(" AS DetCnt"))
                + QStringLiteral(", p.StrSum, p.NakSum, p.DopSum, p.Reg, r.Name AS RegName") + lateColumns,
            QStringLiteral("FROM p LEFT OUTER JOIN LwReg r ON r.Id=p.Reg"),
            QStringLiteral("ORDER BY p.PackNum, p.Reg, p.PackType, p.Kvart")};
}

QStringList IndSvedDuplicatesSql(const TIndSvedPackTables& tables, int year, int kvart)
{
    QString where = QStringLiteral("WHERE iYear=") + SqlInt(year);
    // A negative kvart checks the whole year, though repeats are still counted within a quarter.
    if (kvart >= 0)
        where += QStringLiteral(" AND COALESCE(Kvart,0)=") + SqlInt(kvart);
    return {QStringLiteral("SELECT COALESCE(Kvart,0)+1 AS \"квартал\", StNom AS \"Страховой\", iFamily AS"
                           " \"Фамилия\", iName AS \"Имя\", iPatronymic AS \"Отчество\", COUNT(ID)::int AS"
                           " \"количество\""),
            QStringLiteral("FROM ") + tables.Records, where,
            QStringLiteral("GROUP BY Kvart, StNom, iFamily, iName, iPatronymic HAVING COUNT(ID)>1"),
            QStringLiteral("ORDER BY 1, 3, 4, 5, 2")};
}

// Compares a row with the current pack's first row, so the input must already be sorted by branch,
// type and presence of periods; unsorted rows would split into needless packs. With start 100,
// step 10 and maxSize 2, three rows of one type and then two of another get packs 100, 100, 110,
// 120, 120 and numbers 1, 2, 1, 1, 2.
QList<TPackPlace> PlacePacks(const QList<TPackRow>& rows, int start, int step, int maxSize)
{
    QList<TPackPlace> places;
    places.reserve(rows.size());
    // A limit of zero or less puts one record in a pack.
    const int size = maxSize > 0 ? maxSize : 1;
    int pack = start;
    int num = 0;
    // Stays null until the first row, which therefore gets start itself and not start plus step.
    const TPackRow* first = nullptr;
    for (const TPackRow& row : rows) {
        if (first
            && (num + 1 > size || row.Reg != first->Reg || row.PackType != first->PackType
                || row.WithPeriods != first->WithPeriods)) {
            pack += step;
            num = 0;
            first = &row;
        }
        if (!first)
            first = &row;
        places.append({row.Id, pack, ++num});
    }
    return places;
}

QString IndSvedPacksBusy(int year, const QString& holder)
{
    return PfrPacksBusy(year, holder);
}

// Throws when there is no connection or another session holds the year's lock, before a record is
// read. A negative kvart runs one numbering through all quarters of the year.
int RenumberIndSvedPacks(const TIndSvedPackTables& tables, int year, int kvart, int start, int step, int maxSize)
{
    TLwQuery query;
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    PgTransaction transaction(database->Connection());
    const QString holder = TakePackLock(query, tables.Records, year);
    if (!holder.isEmpty())
        throw Exception(IndSvedPacksBusy(year, holder));
    // A form without insurance periods keeps its records with and without
    // month lines apart instead.
    const QString& details = tables.Periods.isEmpty() ? tables.Lines : tables.Periods;
    // The count is the third sort key, so zeros come first within a branch and type and
    // WithPeriods changes at most once there, as PlacePacks needs. Without a detail table it is a
    // constant 0 and causes no split.
    const QString detCnt = details.isEmpty() ? QStringLiteral("0")
                                             : QStringLiteral("(SELECT COUNT(Lst.ID) FROM ") + details
                                                   + QStringLiteral(" Lst WHERE Lst.HdrCode=Ind.ID)");
    // Branch first: a pack never holds two branches' records.
    query.SetSql({QStringLiteral("SELECT Ind.ID, COALESCE(Ind.Reg,0), COALESCE(Ind.PackType,0), ") + detCnt
                      + QStringLiteral(" AS DetCnt"),
                  QStringLiteral("FROM ") + tables.Records + QStringLiteral(" Ind WHERE Ind.iYear=") + SqlInt(year)
                      + PackPeriodCond(QStringLiteral("Ind.Kvart"), year, kvart),
                  QStringLiteral("ORDER BY 2, 3, 4, Ind.iFamily, Ind.iName, Ind.iPatronymic, Ind.ID"),
                  QStringLiteral("FOR UPDATE OF Ind")});
    // FOR UPDATE holds the selected records until the transaction ends, so another session cannot
    // change or delete them between this read and the update.
    RunQuery(&query, true);
    QList<TPackRow> rows;
    for (; !query.Eof(); query.Next())
        rows.append({query.Field(0).AsInteger(), query.Field(1).AsInteger(), query.Field(2).AsInteger(),
                     query.Field(3).AsInteger() > 0});
    query.Close();
    const QList<TPackPlace> places = PlacePacks(rows, start, step, maxSize);
    if (!places.isEmpty()) {
        // The arrays run in parallel and unnest pairs them by position: ids 7, 9 with packs 1, 1
        // and numbers 1, 2 place record 9 second in pack 1. One statement then updates all the
        // records.
        QList<int> ids, packs, nums;
        for (const TPackPlace& place : places) {
            ids << place.Id;
            packs << place.Pack;
            nums << place.Num;
        }
        CardsExec(query,
                  {QStringLiteral("UPDATE ") + tables.Records + QStringLiteral(" t SET PackNum=k.pack, Num=k.num"),
                   QStringLiteral("FROM unnest(") + SqlIntArrayText(ids) + u',' + SqlIntArrayText(packs) + u','
                       + SqlIntArrayText(nums) + QStringLiteral(") AS k(id, pack, num)"),
                   QStringLiteral("WHERE t.ID=k.id")});
    }
    transaction.Commit();
    // Counts records placed, not packs; 0 when the selection was empty.
    return static_cast<int>(places.size());
}
