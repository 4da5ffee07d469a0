/*
 * Supports the work around individual records. It selects a year's cards and runs the generation
 * on them, corrects records already written, edits their month lines, and gathers the figures of
 * one pack's protocol. A pass selects its cards and generates from them in one transaction, so
 * both steps share one query and connection. The corrections and the month editor lock the record
 * rows before they compare or check anything, so what they decide still holds when they write. The
 * two month line layouts are described as data, and one save routine serves both.
 */
#include "davoruz/records/indsvedops.h"

#include "davoruz/cards/cardsql.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/util/sqltext.h"
#include "platform/datetime.h"
#include "platform/pg/pgconnection.h"

#include <cstdlib>
#include <functional>

namespace {

// An invalid date becomes NULL. As a bound of the BETWEEN in SelectIndSvedCards it matches no
// payroll row, so a filtered selection without dates comes back empty.
QString OpsDate(const QDate& date)
{
    return date.isValid() ? SqlDate(TDateTime::FromQDate(date)) : QStringLiteral("NULL");
}

// NULL comes back as an invalid QDate, which callers test with isValid().
QDate OpsFieldDate(const TLwField& field)
{
    return field.IsNull() ? QDate() : field.AsDateTime().ToQDate();
}

// Called while the transaction is being constructed, so a lost connection is reported before any
// statement runs.
PgConnection& OpsConnection(TLwQuery& query)
{
    TLwVirtualDatabase* database = query.Database();
    if (!database)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    return database->Connection();
}

} // namespace

// The whole year is the fallback, for years before 2010 and for a kind out of range. 2010 is split
// into halves: kind 1 starts at month 1*6+1 = 7, and 1 July plus six months less a day is 31
// December. Later years have quarters: kind 0 of 2012 runs from 1 January to 31 March. Stepping
// back a day from the next period's start gets the month lengths right.
TIndSvedPeriod IndSvedPeriod(int year, int kind)
{
    TIndSvedPeriod period{QDate(year, 1, 1), QDate(year, 12, 31)};
    if (year == 2010 && (kind == 0 || kind == 1)) {
        period.First = QDate(year, kind * 6 + 1, 1);
        period.Last = period.First.addMonths(6).addDays(-1);
    } else if (year > 2010 && kind >= 0 && kind <= 3) {
        period.First = QDate(year, kind * 3 + 1, 1);
        period.Last = period.First.addMonths(3).addDays(-1);
    }
    return period;
}

QStringList PackTypeNames()
{
    return {QStringLiteral("ИСХОДНАЯ"), QStringLiteral("КОРРЕКТИРУЮЩАЯ"), QStringLiteral("ДРУГАЯ")};
}

// A type outside 0 to 2 gives an empty string, since value() does not fail on a bad index.
QString PackTypeName(int type)
{
    return PackTypeNames().value(type);
}

// Pay types count from 1 while the list counts from 0: type 2 reads entry 1.
QString PayTypeName(int type)
{
    static const QStringList names{QStringLiteral("Страховая часть"), QStringLiteral("Накопительная часть"),
                                   QStringLiteral("Страховые взносы по доп.тарифу"), QStringLiteral("ЕСН")};
    return type >= 1 ? names.value(type - 1) : QString();
}

// Without a filter every card of the year qualifies, and Plc is the card's own place. With one, a
// card needs a payroll result calculated in the period for an employee of the same person, and Plc
// is that employee's place. Both texts define the aliases c and Plc, so RegCond can be used with
// either; Filter can also refer to zp and e.
QList<int> SelectIndSvedCards(TLwQuery& query, const TIndSvedSelection& selection)
{
    // The parentheses keep an OR inside the condition from widening the year condition it is
    // joined to.
    const QString regCond =
        selection.RegCond.trimmed().isEmpty() ? QString() : QStringLiteral(" AND (") + selection.RegCond + u')';
    QStringList sql;
    if (selection.Filter.trimmed().isEmpty()) {
        sql = {QStringLiteral("SELECT c.CardKey"), QStringLiteral("FROM IncCards c"),
               QStringLiteral("LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=c.Place"),
               QStringLiteral("WHERE c.iYear=") + SqlInt(selection.Year) + regCond};
    } else {
        sql = {QStringLiteral("SELECT c.CardKey"),
               QStringLiteral("FROM IncCards c"),
               QStringLiteral("WHERE c.iYear=") + SqlInt(selection.Year),
               QStringLiteral("  AND EXISTS (SELECT 1 FROM ZpRez zp"),
               QStringLiteral("    JOIN ZpEmp e ON e.KeyEmp=zp.EmpCode"),
               QStringLiteral("    LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=e.Place"),
               QStringLiteral("    WHERE e.MainCode=c.MainCode AND e.MainSpr=c.MainSpr"),
               QStringLiteral("      AND zp.CalcMY BETWEEN ") + OpsDate(selection.First) + QStringLiteral(" AND ")
                   + OpsDate(selection.Last),
               QStringLiteral("      AND (") + selection.Filter + u')' + regCond + u')'};
    }
    // The order returned here is the order in which the generation numbers the records within each
    // pack type. CardKey settles namesakes, so repeated runs number them alike.
    sql << QStringLiteral("ORDER BY c.iFamily,c.iName,c.iPatronymic,c.CardKey");
    query.SetSql(sql);
    RunQuery(&query, true);
    QList<int> keys;
    for (; !query.Eof(); query.Next())
        keys.append(query.Field(0).AsInteger());
    query.Close();
    return keys;
}

// Returns the last pack number used, or -1 when no record came out. The caller's outcome is
// assigned only after the commit, so an exception leaves it as it was.
int MakeIndSvedPass(TIndSvedForm form, const TIndSvedSelection& selection, int kvart, int reg, bool includeCertified,
                    TIndSvedOutcome* outcome)
{
    TLwQuery query;
    PgTransaction transaction(OpsConnection(query));
    TIndSvedParams params;
    params.Form = form;
    params.Year = selection.Year;
    params.Kvart = kvart;
    params.Reg = reg;
    params.FirstDay = selection.First;
    params.LastDay = selection.Last;
    params.IncludeCertified = includeCertified;
    params.CardKeys = SelectIndSvedCards(query, selection);
    TIndSvedOutcome result;
    // With no cards the generation is not entered: the year's pack lock is not taken and the
    // result keeps its zeros.
    if (!params.CardKeys.isEmpty())
        result = RunIndSvedGeneration(query, params);
    transaction.Commit();
    if (outcome)
        *outcome = result;
    return result.Records > 0 ? result.LastPack : -1;
}

// Returns the number of records updated; PostgreSQL also counts those that already had this type.
int ChangePackType(const QString& table, const QList<int>& keys, int packType)
{
    if (keys.isEmpty())
        return 0;
    TLwQuery query;
    PgTransaction transaction(OpsConnection(query));
    CardsExec(query, {QStringLiteral("UPDATE ") + table + QStringLiteral(" SET PackType=") + SqlInt(packType),
                      QStringLiteral("WHERE ID = ANY(") + SqlIntArrayText(keys) + u')'});
    const int changed = static_cast<int>(query.RowsAffected());
    transaction.Commit();
    return changed;
}

namespace {

// num / den of a raw amount in kopecks, in whole numbers so that a half is
// seen exactly: to even, or away from zero.
Currency OpsKopecks(std::int64_t num, std::int64_t den, bool halfToEven)
{
    // The sign is set aside so that a negative amount rounds as the mirror of the positive one;
    // integer division alone would cut towards zero.
    const bool negative = (num < 0) != (den < 0);
    const std::int64_t a = std::llabs(num);
    const std::int64_t b = std::llabs(den);
    std::int64_t kopecks = a / b;
    const std::int64_t rest = a % b;
    // Comparing the doubled remainder with the divisor avoids fractions. For 250 / 100 the
    // quotient is 2 and the remainder 50, an exact half: to even it stays 2, otherwise it becomes
    // 3. For 350 / 100 both ways give 4.
    if (rest * 2 > b || (rest * 2 == b && (!halfToEven || kopecks % 2 == 1)))
        ++kopecks;
    return Currency::FromRaw((negative ? -kopecks : kopecks) * (Currency::kScale / 100));
}

// Sets column of the records the list selects to what expected makes of
// the source column, where they differ, in one transaction. The rows are
// locked while they are read, so a correction running beside another waits
// and then works on what that one wrote.
int CorrectIndSvedColumn(const TIndSvedPackTables& tables, const QString& joins, const QString& where,
                         const QString& extraCond, const QString& source, const QString& column,
                         const std::function<Currency(Currency)>& expected)
{
    TLwQuery query;
    PgTransaction transaction(OpsConnection(query));
    // The periods are joined so that the list's condition may refer to s; the outer join keeps
    // records that have no periods.
    const QString periods = tables.Periods.isEmpty() ? QString()
                                                     : QStringLiteral("  LEFT OUTER JOIN ") + tables.Periods
                                                           + QStringLiteral(" s ON i.ID=s.HdrCode ");
    // The list's joins stay inside the IN subquery, so a record with several periods is still read
    // once. extraCond is pasted in front of i.ID and must therefore be empty or end with AND.
    // Locking in ID order keeps two overlapping corrections from each waiting for rows the other
    // holds.
    query.SetSql({QStringLiteral("SELECT i.ID, i.") + source + QStringLiteral(", i.") + column
                      + QStringLiteral(" FROM ") + tables.Records + QStringLiteral(" i"),
                  QStringLiteral("WHERE ") + extraCond + QStringLiteral(" i.ID IN (SELECT i.ID FROM ") + tables.Records
                      + QStringLiteral(" i"),
                  periods + joins,
                  where.trimmed().isEmpty() ? QStringLiteral(")") : QStringLiteral("  WHERE ") + where + u')',
                  QStringLiteral("ORDER BY i.ID FOR UPDATE OF i")});
    RunQuery(&query, true);
    QStringList rows;
    for (; !query.Eof(); query.Next()) {
        const Currency value = expected(query.Field(1).AsCurrency());
        // A NULL target counts as different, so it is filled even when the expected sum is 0.
        if (query.Field(2).IsNull() || value != query.Field(2).AsCurrency())
            rows << u'(' + SqlInt(query.Field(0).AsInteger()) + u',' + SqlMoney(value) + u')';
    }
    query.Close();
    // All corrections go in one statement. It is skipped when nothing differs, because VALUES with
    // no rows is not valid SQL.
    if (!rows.isEmpty())
        CardsExec(query, {QStringLiteral("UPDATE ") + tables.Records + QStringLiteral(" t SET ") + column
                              + QStringLiteral("=v.Sum"),
                          QStringLiteral("FROM (VALUES ") + rows.join(u',') + QStringLiteral(") v(ID, Sum)"),
                          QStringLiteral("WHERE t.ID=v.ID")});
    transaction.Commit();
    return static_cast<int>(rows.size());
}

} // namespace

// The funded part follows from the insurance part by the ratio of the percentages. With 20 and 6,
// 100.75 gives 3022.5 kopecks, rounded to the even 30.22, while 100.25 gives 3007.5 and becomes
// 30.08. An insurance percentage of 0 yields 0, as there is nothing to divide by.
Currency ExpectedNakSum(Currency strSum, int strPrc, int nakPrc)
{
    if (strPrc == 0)
        return Currency();
    // Kopecks = raw × funded / (insurance × 100).
    return OpsKopecks(strSum.Raw() * nakPrc, static_cast<std::int64_t>(strPrc) * (Currency::kScale / 100), true);
}

Currency ExpectedStrSum(Currency baseSum, int strPrc)
{
    // Kopecks = raw × percentage / (100 × 100).
    return OpsKopecks(baseSum.Raw() * strPrc, 100 * (Currency::kScale / 100), false);
}

// Recomputes NakSum from StrSum only where a funded part is already present; records with an empty
// or zero one are left out. The percentage is checked before a connection is needed. Returns the
// number of records corrected.
int CheckIndSvedContributions(const QString& joins, const QString& where, int strPrc, int nakPrc,
                              const TIndSvedPackTables& tables)
{
    if (strPrc < 1)
        throw Exception(QStringLiteral("Введите проценты страховой части."));
    return CorrectIndSvedColumn(tables, joins, where, QStringLiteral("COALESCE(i.NakSum,0)<>0 AND"),
                                QStringLiteral("StrSum"), QStringLiteral("NakSum"),
                                [&](Currency str) { return ExpectedNakSum(str, strPrc, nakPrc); });
}

// Has no extra condition, so every record the list selects is compared, including those whose
// StrSum is empty. The records table must have a BaseSum column, as that of the later form does.
int RecalcIndSvedStrSums(const QString& joins, const QString& where, int strPrc, const TIndSvedPackTables& tables)
{
    return CorrectIndSvedColumn(tables, joins, where, QString(), QStringLiteral("BaseSum"), QStringLiteral("StrSum"),
                                [&](Currency base) { return ExpectedStrSum(base, strPrc); });
}

// An empty string means the period is acceptable. Only the first problem is reported, and equal
// dates pass as a period of one day.
QString StagPeriodError(const QDate& beg, const QDate& end)
{
    if (!beg.isValid())
        return QStringLiteral("Не задана дата начала");
    if (!end.isValid())
        return QStringLiteral("Не задана дата окончания");
    if (end < beg)
        return QStringLiteral("Дата начала должна быть меньше даты окончания");
    return QString();
}

// Proposes the day after the end of the period that begins last: an end of 31 March gives 1 April.
// The result is invalid when the record has no periods or that last one has no end date.
QDate NextStagBegin(int hdrCode, const QString& periods)
{
    TLwQuery query;
    // Periods without a begin date sort behind the dated ones, and the higher ID wins among equal
    // begin dates.
    query.SetSql({QStringLiteral("SELECT Lst.EndDate FROM ") + periods + QStringLiteral(" Lst"),
                  QStringLiteral("WHERE Lst.HdrCode=") + SqlInt(hdrCode),
                  QStringLiteral("ORDER BY Lst.BegDate DESC NULLS LAST, Lst.ID DESC LIMIT 1")});
    RunQuery(&query, true);
    const QDate end = query.Eof() ? QDate() : OpsFieldDate(query.Field(0));
    query.Close();
    return end.isValid() ? end.addDays(1) : QDate();
}

// Counts completed years, the birthday itself included: born 15.06.1980, a person is 29 on
// 14.06.2010 and 30 the next day. Someone born on 29 February turns a year older on 1 March in a
// common year. Both dates must be valid.
int AgeOn(const QDate& birth, const QDate& day)
{
    int age = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --age;
    return age;
}

// quarter counts from 1 while the stored Kvart counts from 0, hence the subtraction; an empty
// Kvart or Reg is read as 0. The outer join keeps records whose card no longer exists: their sums
// count, and they are listed as lacking document, address and birth date.
TIndSvedProtocol ReadIndSvedProtocol(int year, int quarter, int reg, int pack, const QDate& today, const QString& table)
{
    TIndSvedProtocol protocol;
    TLwQuery query;
    query.SetSql(
        {QStringLiteral("SELECT i.StrSum, i.NakSum, i.PackType, COALESCE(c.iFamily, i.iFamily), i.iFamily,"),
         QStringLiteral("  COALESCE(i.StNom,'')='', (COALESCE(c.RefCode,0)=0 OR COALESCE(c.DocNum,'')=''),"),
         QStringLiteral("  (COALESCE(c.City,'')='' AND COALESCE(c.NasPunkt,'')=''), c.BirthDay"),
         QStringLiteral("FROM ") + table + QStringLiteral(" i LEFT OUTER JOIN IncCards c ON c.CardKey=i.CardCode"),
         QStringLiteral("WHERE i.iYear=") + SqlInt(year) + QStringLiteral(" AND COALESCE(i.Kvart,0)=")
             + SqlInt(quarter - 1) + QStringLiteral(" AND i.PackNum=") + SqlInt(pack)
             + QStringLiteral(" AND COALESCE(i.Reg,0)=") + SqlInt(reg),
         QStringLiteral("ORDER BY i.Num, i.ID")});
    RunQuery(&query, true);
    for (; !query.Eof(); query.Next()) {
        protocol.StrSum += query.Field(0).AsCurrency();
        protocol.NakSum += query.Field(1).AsCurrency();
        if (query.Field(2).AsInteger() == 1)
            ++protocol.Corrective;
        const QString family = query.Field(3).AsString().trimmed();
        // The insurance number is checked on the record, so the record's own family name is
        // listed; the other lists prefer the name on the card.
        if (query.Field(5).AsBoolean())
            protocol.NoStNom << query.Field(4).AsString().trimmed();
        if (query.Field(6).AsBoolean())
            protocol.NoDocument << family;
        if (query.Field(7).AsBoolean())
            protocol.NoAddress << family;
        const QDate birth = OpsFieldDate(query.Field(8));
        // A person without a birth date takes no part in the ages. This check has to stay last
        // among the lists, because continue skips the rest of the loop.
        if (!birth.isValid()) {
            protocol.NoBirthDay << family;
            continue;
        }
        if (!protocol.HasAges || birth > protocol.YoungestBirth) {
            protocol.YoungestBirth = birth;
            protocol.YoungestFamily = family;
        }
        if (!protocol.HasAges || birth < protocol.OldestBirth) {
            protocol.OldestBirth = birth;
            protocol.OldestFamily = family;
        }
        // Set only after both comparisons, so that the first dated person becomes the youngest and
        // the oldest at once. The comparisons are strict, so on equal dates the earlier number in
        // the pack stays.
        protocol.HasAges = true;
    }
    query.Close();
    // The latest birth date gives the lowest age. Without any birth date the ages keep their
    // initial values.
    if (protocol.HasAges) {
        protocol.MinAge = AgeOn(protocol.YoungestBirth, today);
        protocol.MaxAge = AgeOn(protocol.OldestBirth, today);
    }
    return protocol;
}

// The order of the sum columns is a contract: SaveIndSvedMonth pairs them with its values by
// position, and SaveIndLst3Month passes AllSum first.
TIndSvedLines YearlyLines()
{
    return {QStringLiteral("IncIndSved3"),
            QStringLiteral("IncIndSvedLst3"),
            {QStringLiteral("AllSum"), QStringLiteral("StrSum")}};
}

// Callers must pass the sums in this order. AttSum, which the generation also writes, is not
// listed, so saving an existing line leaves it unchanged.
TIndSvedLines LateLines()
{
    return {QStringLiteral("IncIndSved4"),
            QStringLiteral("IncIndSvedLst4"),
            {QStringLiteral("AllSum"), QStringLiteral("BaseSum"), QStringLiteral("PrevSum")}};
}

namespace {

// Another line of the record with the month; a new line (ownId 0) meets
// every line of the month.
QStringList OpsMonthTakenSql(const TIndSvedLines& lines, int hdrCode, int month, int ownId)
{
    return {QStringLiteral("SELECT COUNT(*) FROM ") + lines.Lines, QStringLiteral("WHERE HdrCode=") + SqlInt(hdrCode)
                                                                       + QStringLiteral(" AND iMonth=") + SqlInt(month)
                                                                       + QStringLiteral(" AND ID<>") + SqlInt(ownId)};
}

} // namespace

// Takes no lock, so the answer may be outdated by the time of saving; SaveIndSvedMonth asks again
// while it holds the record.
bool IndSvedMonthTaken(const TIndSvedLines& lines, int hdrCode, int month, int ownId)
{
    TLwQuery query;
    return CardsScalarInt(query, OpsMonthTakenSql(lines, hdrCode, month, ownId)) > 0;
}

bool IndLst3MonthTaken(int hdrCode, int month, int ownId)
{
    return IndSvedMonthTaken(YearlyLines(), hdrCode, month, ownId);
}

namespace {

QPair<Currency, Currency> RecalcSumsOn(TLwQuery& query, int hdrCode, QString* version)
{
    // xmin, PostgreSQL's mark of the transaction that wrote the row, serves as its version.
    // Locking while reading it ensures that nobody changes the record between this read and the
    // update below.
    query.SetSql({QStringLiteral("SELECT xmin::text FROM IncIndSved3 WHERE ID=") + SqlInt(hdrCode)
                  + QStringLiteral(" FOR UPDATE")});
    RunQuery(&query, true);
    const QString before = query.Eof() ? QString() : query.Field(0).AsString();
    query.Close();
    // Both totals are summed afresh from the month lines, and a record without lines gets 0 rather
    // than NULL. If the record is gone, no row returns and the caller receives zero sums.
    query.SetSql(
        {QStringLiteral("UPDATE IncIndSved3 h SET"),
         QStringLiteral("  AllSum=COALESCE((SELECT SUM(l.AllSum) FROM IncIndSvedLst3 l WHERE l.HdrCode=h.ID),0),"),
         QStringLiteral("  StrSum=COALESCE((SELECT SUM(l.StrSum) FROM IncIndSvedLst3 l WHERE l.HdrCode=h.ID),0)"),
         QStringLiteral("WHERE h.ID=") + SqlInt(hdrCode),
         QStringLiteral("RETURNING h.AllSum, h.StrSum, h.xmin::text")});
    RunQuery(&query, true);
    QPair<Currency, Currency> sums;
    if (!query.Eof()) {
        sums = {query.Field(0).AsCurrency(), query.Field(1).AsCurrency()};
        // The caller's version moves on only if it matched the row before this update. Holding 500
        // with the row at 500, it takes the new mark; had another user already made it 505, it
        // stays 500 and that change remains detectable.
        if (version && *version == before)
            *version = query.Field(2).AsString();
    }
    query.Close();
    return sums;
}

} // namespace

// Runs the recalculation in a transaction of its own; version may be null when the caller does not
// track it.
QPair<Currency, Currency> RecalcIndSved3Sums(int hdrCode, QString* version)
{
    TLwQuery query;
    PgTransaction transaction(OpsConnection(query));
    const QPair<Currency, Currency> sums = RecalcSumsOn(query, hdrCode, version);
    transaction.Commit();
    return sums;
}

// An id of 0 inserts a line, and id then receives the new key, so the next save updates that line.
// The returns before the commit are reached with nothing written. The record's totals are not
// touched here; for the yearly statement RecalcIndSved3Sums brings them up to date.
TLst3Save SaveIndSvedMonth(const TIndSvedLines& lines, int& id, int hdrCode, int month, const QList<Currency>& sums)
{
    TLwQuery query;
    PgTransaction transaction(OpsConnection(query));
    // Locking the parent record makes saves of its lines take turns. Without it two users could
    // both find the month free and both insert it.
    if (CardsScalarInt(query, {QStringLiteral("SELECT ID FROM ") + lines.Records + QStringLiteral(" WHERE ID=")
                               + SqlInt(hdrCode) + QStringLiteral(" FOR UPDATE")})
        == 0)
        return TLst3Save::Gone;
    if (CardsScalarInt(query, OpsMonthTakenSql(lines, hdrCode, month, id)) > 0)
        return TLst3Save::MonthTaken;
    QStringList values;
    QStringList assignments;
    // Values are matched to columns by position; a sum missing from the list is written as 0.
    for (qsizetype i = 0; i < lines.Sums.size(); ++i) {
        values << SqlMoney(sums.value(i));
        assignments << lines.Sums.at(i) + u'=' + values.last();
    }
    if (id == 0) {
        id = CardsScalarInt(query, {QStringLiteral("INSERT INTO ") + lines.Lines + QStringLiteral(" (HdrCode, iMonth, ")
                                        + lines.Sums.join(QStringLiteral(", ")) + u')',
                                    QStringLiteral("VALUES (") + SqlInt(hdrCode) + u',' + SqlInt(month) + u','
                                        + values.join(u',') + QStringLiteral(") RETURNING ID")});
    } else {
        CardsExec(query,
                  {QStringLiteral("UPDATE ") + lines.Lines + QStringLiteral(" SET iMonth=") + SqlInt(month)
                       + QStringLiteral(", ") + assignments.join(QStringLiteral(", ")),
                   QStringLiteral("WHERE ID=") + SqlInt(id) + QStringLiteral(" AND HdrCode=") + SqlInt(hdrCode)});
        // No row matched, so the line was deleted in the meantime or belongs to another record.
        if (query.RowsAffected() == 0)
            return TLst3Save::Gone;
    }
    transaction.Commit();
    return TLst3Save::Saved;
}

TLst3Save SaveIndLst3Month(int& id, int hdrCode, int month, Currency allSum, Currency strSum)
{
    return SaveIndSvedMonth(YearlyLines(), id, hdrCode, month, {allSum, strSum});
}
