/*
 * Reads and writes a calendar's stored months in ZpLClnd, and the holidays and minimum wages of
 * its years in ZpHoliday. Reading turns the array columns into number lists and groups the rows by
 * year. Saving replaces all twelve rows of each modified year, then hands the registry's changed
 * year to WriteYearPraz on the same query, inside the same transaction. Registry years are marked
 * as stored only after the commit, so a failed save leaves them changed. The calendar years' own
 * Modified flags are not touched here.
 */
#include "payroll/refs/zpclndrstore.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/db/querycloser.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpallclndr.h"
#include "platform/pg/pgconnection.h"

#include <cstdlib>

namespace {

// Empty text gives an empty list. Empty parts are dropped, so "8,,7" gives two numbers, and a part
// that is no number becomes 0.
QList<int> SplitNumbers(const QString& text)
{
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        out.append(part.trimmed().toInt());
    return out;
}

// The values 8 and 7 give ARRAY[8,7]::smallint[]. The cast matters for an empty list: PostgreSQL
// cannot tell the type of a bare ARRAY[].
QString ArrayLiteral(const QList<int>& values)
{
    QStringList parts;
    for (int v : values)
        parts.append(QString::number(v));
    return QStringLiteral("ARRAY[%1]::smallint[]").arg(parts.join(u','));
}

// Evaluated as the argument of PgTransaction, so without a database the error comes before a
// transaction starts.
PgConnection& ConnectionOf(TLwQuery& query)
{
    if (!query.Database())
        throw EZpClndrExcept(QStringLiteral("Нет соединения с базой данных"));
    return query.Database()->Connection();
}

// Holiday lists compared as lists of numbers, so that blanks or another
// spelling of the same list are no change.
QString NormalDays(const QString& text)
{
    TIntArray list;
    try {
        list.SetCommaText(text);
    } catch (const std::exception&) {
        // Text that does not parse is still comparable: it equals the same text, blanks at the
        // ends aside, and the save goes on.
        return text.trimmed();
    }
    return list.GetCommaText();
}

QString MinZpColumn(int month)
{
    return QStringLiteral("minzp%1").arg(month);
}

} // namespace

QString MinZpLiteral(Currency amount)
{
    // Raw counts ten-thousandths, so 100 of them make a cent. Raw 12350 gives (12350 + 50) / 100 =
    // 124 cents, "1.24"; raw 12349 gives "1.23". Rounding works on the absolute value and the sign
    // is put back after, which a value such as -49 loses: it rounds to 0 cents and is written
    // "0.00".
    const qint64 raw = amount.Raw();
    const qint64 cents = (std::llabs(raw) + 50) / 100;
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 && cents != 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}

int CalendarKeyOf(const TTableRec& headerRecord)
{
    return headerRecord.FieldByName(QStringLiteral("ID"))->GetAsInteger();
}

QMap<int, QList<TZpMonthRow>> ReadCalendarMonths(const QString& databaseName, int calendarId)
{
    TLwQuery query(databaseName);
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT cYear, cMonth, Hol, array_to_string(Hours, ','),"
                                  " array_to_string(Mins, ','), MaskOf"),
                   QStringLiteral("FROM ZpLClnd"), QStringLiteral("WHERE HdrCode = ") + SqlInt(calendarId),
                   QStringLiteral("ORDER BY cYear, cMonth")});
    TQueryCloser closer(query);
    QMap<int, QList<TZpMonthRow>> out;
    for (query.First(); !query.Eof(); query.Next()) {
        TZpMonthRow row;
        row.Month = query.Field(1).AsInteger();
        row.Hol = query.Field(2).AsInteger();
        row.Hours = SplitNumbers(query.Field(3).AsString());
        row.Mins = SplitNumbers(query.Field(4).AsString());
        row.MaskOf = query.Field(5).AsInteger();
        // The first row of a year creates its list, so a year without stored rows has no key in
        // the map. The query's order keeps the months ascending within each list.
        out[query.Field(0).AsInteger()].append(row);
    }
    return out;
}

// Call it only for a year with a changed holiday list or wage: with an existing row and no change,
// the UPDATE would have an empty SET list. The row is read with FOR UPDATE, which locks it until
// the transaction ends, so it cannot change between the comparison and the write.
void WriteYearPraz(TLwQuery& query, const TYearPraz& year)
{
    // Column 0 is days, so minzp1 to minzp12 are fields 1 to 12 and the month serves as the field
    // number below.
    QStringList columns{QStringLiteral("days")};
    for (int m = 1; m <= 12; ++m)
        columns.append(MinZpColumn(m));
    RunQueryLines(&query, true,
                  {QStringLiteral("SELECT ") + columns.join(u','), QStringLiteral("FROM ZpHoliday"),
                   QStringLiteral("WHERE cYear = ") + SqlInt(year.Year), QStringLiteral("FOR UPDATE")});
    const bool hasRow = !query.IsEmpty();
    bool conflict = false;
    if (hasRow) {
        // Only values changed by this program are compared with what it first read. If it changed
        // March and another user changed May, there is no conflict, and May survives because the
        // UPDATE names only the changed columns.
        if (year.HolidaysChanged() && NormalDays(query.Field(0).AsString()) != NormalDays(year.StoredDays))
            conflict = true;
        for (int m = 1; m <= 12; ++m)
            if (year.MinZpChanged(m) && query.Field(m).AsCurrency() != year.StoredMinZp[size_t(m - 1)])
                conflict = true;
    }
    query.Close();
    if (conflict)
        throw EZpClndrExcept(QStringLiteral("Праздничные дни или минимальная оплата %1 года изменены другим "
                                            "пользователем. Календарь не сохранен: обновите данные и повторите.")
                                 .arg(year.Year));
    const QString days = SqlQuoteStr(year.Holidays.GetCommaText());
    if (hasRow) {
        QStringList assignments;
        if (year.HolidaysChanged())
            assignments.append(QStringLiteral("days = ") + days);
        for (int m = 1; m <= 12; ++m)
            if (year.MinZpChanged(m))
                assignments.append(MinZpColumn(m) + QStringLiteral(" = ") + MinZpLiteral(year.MinZp[size_t(m - 1)]));
        RunQueryLines(&query, false,
                      {QStringLiteral("UPDATE ZpHoliday SET ") + assignments.join(QStringLiteral(", ")),
                       QStringLiteral("WHERE cYear = ") + SqlInt(year.Year)});
        return;
    }
    // A new row gets every column, unchanged wages included. The values must keep the order of the
    // column list: cYear, days, then the months.
    QStringList values{SqlInt(year.Year), days};
    for (const Currency& amount : year.MinZp)
        values.append(MinZpLiteral(amount));
    RunQueryLines(&query, false,
                  {QStringLiteral("INSERT INTO ZpHoliday (cYear, ") + columns.join(u',') + u')',
                   QStringLiteral("VALUES (") + values.join(u',') + u')'});
}

void SaveCalendar(TZpClndr& calendar, const QString& databaseName)
{
    TLwQuery query(databaseName);
    QList<TYearPraz*> written;
    {
        PgTransaction transaction(ConnectionOf(query));
        for (int i = 0; i < calendar.YearCount(); ++i) {
            TZpYear& year = *calendar.YearAt(i);
            if (year.Modified()) {
                // The old rows go first, so the insert never adds to a month already stored. For a
                // year not stored before, the DELETE finds nothing.
                QStringList lines{
                    QStringLiteral("DELETE FROM ZpLClnd WHERE HdrCode = %1 AND cYear = %2;")
                        .arg(calendar.ID)
                        .arg(year.Year()),
                    QStringLiteral("INSERT INTO ZpLClnd (HdrCode, cYear, cMonth, Hol, Hours, Mins, MaskOf)"),
                    QStringLiteral("VALUES")};
                for (int m = 1; m <= 12; ++m) {
                    const TZpMonthRow row = year.MonthRow(m);
                    // Hol is written as 0 whatever MonthRow returns; holidays are saved through
                    // WriteYearPraz instead.
                    lines.append(QStringLiteral("(%1, %2, %3, 0, %4, %5, %6)%7")
                                     .arg(calendar.ID)
                                     .arg(year.Year())
                                     .arg(m)
                                     .arg(ArrayLiteral(row.Hours), ArrayLiteral(row.Mins))
                                     .arg(row.MaskOf)
                                     .arg(m < 12 ? QStringLiteral(",") : QStringLiteral(";")));
                }
                RunQueryLines(&query, false, lines);
            }
            // Checked for unmodified years too, so a change of holidays alone is saved without
            // rewriting the months. Registry years that the calendar does not hold are not
            // visited.
            TZpAllClndr* registry = calendar.Registry();
            TYearPraz* praz = registry ? registry->FindYear(year.Year()) : nullptr;
            if (praz && praz->Changed()) {
                WriteYearPraz(query, *praz);
                written.append(praz);
            }
        }
        transaction.Commit();
    }
    // A conflict in a later year abandons the earlier years' writes as well, so none may be marked
    // before the commit.
    for (TYearPraz* praz : written)
        praz->MarkStored();
}

void DeleteCalendarYears(const QString& databaseName, int calendarId, const QList<int>& years)
{
    // An empty list would give "IN ()", which is not valid SQL.
    if (years.isEmpty())
        return;
    QStringList list;
    for (int y : years)
        list.append(QString::number(y));
    TLwQuery query(databaseName);
    PgTransaction transaction(ConnectionOf(query));
    RunQueryLines(&query, false,
                  {QStringLiteral("DELETE FROM ZpLClnd"), QStringLiteral(" WHERE HdrCode = ") + SqlInt(calendarId),
                   QStringLiteral("  AND cYear IN (") + list.join(u',') + u')'});
    transaction.Commit();
}
