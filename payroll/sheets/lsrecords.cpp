/*
 * Ties the payment sheets' tables and their reference book to record classes, and numbers and
 * writes sheet headers. Numbers run per calendar year and branch: the look-ups share one condition
 * built from VedPer and the branch's places. InsertSheetHeader opens a transaction, has
 * TakeSheetNumbers lock the year and choose a number, and writes the row before it commits. Code
 * that calls TakeSheetNumbers itself must likewise write its rows in the transaction in which it
 * asked. Totals start at zero and are summed later from the sheet's lines.
 */
#include "payroll/sheets/lsrecords.h"

#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpworklocks.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The sheets of the year of date (today for 0) of the branch's places,
// but not ownKey; alias Ved.
QString YearOfBranch(int ruz, int ownKey, TDateTime date)
{
    // A zero date stands for today, so a sheet without a period is numbered within the current
    // year. YearOf applies the same rule, which keeps the lock and the rows read on one year.
    int y = 0, m = 0, d = 0;
    (date.Value() == 0 ? Today() : date).Decode(y, m, d);
    // Any day of a year gives the same range: 15.03.2024 selects VedPer from 01.01.2024 to
    // 31.12.2024. A row whose VedPer or Place is NULL fails these comparisons and so belongs to no
    // year.
    return QStringLiteral("Ved.VedPer>=") + SqlDate(TDateTime::FromDate(y, 1, 1)) + QStringLiteral(" AND Ved.VedPer<=")
           + SqlDate(TDateTime::FromDate(y, 12, 31)) + QStringLiteral(" AND Ved.VedKey<>") + SqlInt(ownKey)
           + QStringLiteral(" AND Ved.Place IN (SELECT Plc.KeyPlc FROM ZpPlace Plc WHERE Plc.Reg=") + SqlInt(ruz)
           + u')';
}

// Must choose the year as YearOfBranch does, today's for a zero date; otherwise TakeSheetNumbers
// would lock one year and read another.
int YearOf(TDateTime date)
{
    int y = 0, m = 0, d = 0;
    (date.Value() == 0 ? Today() : date).Decode(y, m, d);
    return y;
}

} // namespace

TLsHTable::TLsHTable(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("LSHPVed"), QStringLiteral("VedKey"))
{}

TLsLTable::TLsLTable(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("LSLPVed"), QStringLiteral("ikey"))
{}

TLsLPlpTable::TLsLPlpTable(const QString& databaseName)
    : TTableRec(databaseName, QStringLiteral("LSLPlp"), QStringLiteral("ikey"))
{}

TLsRef::TLsRef(TRefListClass* list) : TRefClass(list)
{
    // The windows are named by text, so this code needs no include of the form classes.
    ListFormClass = QStringLiteral("TGridLsHVed");
    CardFormClass = QStringLiteral("TFormLsVed");
}

TTableRec* TLsRef::CreateRec()
{
    return new TLsHTable(GetDatabaseName());
}

void TLsRef::SetupColumns()
{
    TRefClass::SetupColumns();
    Alias = QStringLiteral("Hdr");
    MapColumn(QStringLiteral("shifr"), QStringLiteral("VedNum"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Номер"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Comm"));
    SetColumnCaption(QStringLiteral("name"), QStringLiteral("Комментарий"));
}

TLsRef* GetLsRef()
{
    // The cast also gives nullptr when the book found under the number is of another class, so
    // callers test one result for both cases.
    return dynamic_cast<TLsRef*>(RefByNumber(kLsRefNumber));
}

void RegisterLsRef()
{
    TRefRegList& registry = RefRegList();
    // The number is registered once, so a second call adds no duplicate; the record class is set
    // again on each call, which changes nothing.
    if (!registry.FindByNumber(kLsRefNumber))
        registry.Register(kLsRefNumber, QStringLiteral("LSVed"), QStringLiteral("Платежные ведомости"));
    registry.SetRefClass(RefClassOf<TLsRef>(), kLsRefNumber);
}

// Takes the digit-only number with the highest VedKey, not the largest number: after sheets
// created as 7, 12-А and 3 the answer is 4. That may already be in use, which is why
// TakeSheetNumbers checks the result against the numbers taken.
QString NextSheetNumber(PgConnection& connection, int ruz, int ownKey, TDateTime date)
{
    try {
        // Digits only: a number holding a sign, point, comma or letter
        // (12-А, 3.1) is someone's own numbering and does not continue.
        const PgResult r = connection.Exec(
            QStringLiteral("SELECT CAST(btrim(Ved.VedNum) AS numeric) FROM LSHPVed Ved WHERE ")
            + YearOfBranch(ruz, ownKey, date)
            + QStringLiteral(
                " AND btrim(Ved.VedNum) COLLATE \"C.utf8\" ~ '^[0-9]{1,18}$' ORDER BY Ved.VedKey DESC LIMIT 1"));
        if (r.RowCount() == 0 || r.IsNullAt(0, 0))
            return QStringLiteral("1");
        // The pattern lets through at most 18 digits, so both the value and the value plus one fit
        // a 64-bit integer.
        return QString::number(r.TextAt(0, 0).toLongLong() + 1);
    } catch (const std::exception&) {
        return QStringLiteral("1");
    }
}

// Takes no lock itself: the answer holds for a later write only when the caller already has the
// year's lock, as TakeSheetNumbers does.
bool SheetNumberExists(PgConnection& connection, int ruz, int ownKey, const QString& number, TDateTime date)
{
    return connection
               .Exec(QStringLiteral("SELECT 1 FROM LSHPVed Ved WHERE Ved.VedNum=") + SqlStr(number)
                     + QStringLiteral(" AND ") + YearOfBranch(ruz, ownKey, date) + QStringLiteral(" LIMIT 1"))
               .RowCount()
           > 0;
}

// Order matters here: lock, check the given number, read the taken ones, then hand out. The lock's
// key is the year times 1000 plus the branch modulo 1000, so branch 7 in 2024 locks 2024007.
// Branch 1007 shares that key, which makes the two wait for each other but mixes no numbers, since
// the look-ups filter by the full branch.
QStringList TakeSheetNumbers(PgConnection& connection, int ruz, const QString& given, TDateTime date, int count)
{
    QStringList numbers;
    if (count <= 0)
        return numbers;
    // One lock per year and branch: the numbers read and the rows written
    // are one step for every clerk numbering sheets of that year.
    TakeWorkLock(connection, QStringLiteral("LSHPVed.VedNum"), YearOf(date) * 1000 + ruz % 1000);
    QString number = given.trimmed();
    if (number.isEmpty())
        number = NextSheetNumber(connection, ruz, 0, date);
    else if (SheetNumberExists(connection, ruz, 0, number, date))
        throw Exception(QStringLiteral("Ведомость с номером ") + number + QStringLiteral(" уже существует"));
    // The numbers the year already holds, read under the lock: a number
    // continued from the last one may run into a sheet numbered earlier
    // (sheets "14" and then "13" typed, or "5" then "3" created last), and
    // a number is never given twice in a year, so a taken one is skipped.
    QSet<QString> taken;
    {
        const PgResult r =
            connection.Exec(QStringLiteral("SELECT DISTINCT btrim(Ved.VedNum) FROM LSHPVed Ved WHERE ")
                            + YearOfBranch(ruz, 0, date) + QStringLiteral(" AND Ved.VedNum IS NOT NULL"));
        for (int i = 0; i < r.RowCount(); ++i)
            taken.insert(r.TextAt(i, 0));
    }
    // A number of digits only is continued; after any other (a typed 12-А)
    // comes the number after the last sheet numbered in digits.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,18}$"));
    // Both cases end in the same plus one. "14" gives 15, and "007" gives 8, as leading zeros are
    // not kept. For "12-А" with 20 as the last sheet numbered in digits, the look-up answers 21,
    // one is taken off and added again, and 21 is tried first.
    const auto next = [&](const QString& after) {
        QString stored = after.trimmed();
        if (!digits.match(stored).hasMatch())
            stored = QString::number(NextSheetNumber(connection, ruz, 0, date).toLongLong() - 1);
        qlonglong n = stored.toLongLong() + 1;
        // With 4 and 5 taken, a number continued from 3 becomes 6.
        while (taken.contains(QString::number(n)))
            ++n;
        return QString::number(n);
    };
    // The comparison uses the form that is stored, ten characters and trimmed, so a clash that
    // arises through the cut is caught here too.
    if (taken.contains(number.left(10).trimmed()))
        number = next(number);
    while (true) {
        numbers << number.left(10);
        // Numbers handed out in this call are not in the table yet, so they are marked taken here.
        // With sheets 5 and then 3 stored and two numbers asked for, the first is 4 and the second
        // skips 5 and becomes 6.
        taken.insert(numbers.last().trimmed());
        if (numbers.size() == count)
            return numbers;
        number = next(numbers.last());
    }
}

int InsertSheetHeader(PgConnection& connection, int ruz, const TSheetHeader& header)
{
    // Must be open before the number is taken: the numbering lock lasts until the transaction
    // ends, and the insert has to happen while it is held.
    PgTransaction transaction(connection);
    const QString number = TakeSheetNumbers(connection, ruz, header.VedNum, header.VedPer, 1).first();
    const auto dateOrNull = [](TDateTime d) { return d.Value() == 0 ? QStringLiteral("NULL") : SqlDate(d); };
    // The values follow the column list by position, so a new column needs its value at the same
    // place. A BankId of 0 is written as NULL, while the other codes are written as 0.
    const PgResult r = connection.Exec(
        QStringLiteral("INSERT INTO LSHPVed (VedNum, VedDate, VedPer, ClcID, Place, Bud, SbdSrc, SbdCode, BankId,"
                       " KasCode, BuhCode, Comm, BegDate, EndDate, SalSum, PaySum, DepSum) VALUES (")
        + SqlStr(number) + u',' + dateOrNull(header.VedDate) + u',' + dateOrNull(header.VedPer) + u','
        + SqlInt(header.ClcID) + u',' + SqlInt(header.Place) + u',' + SqlInt(header.Bud) + u',' + SqlInt(header.SbdSrc)
        + u',' + SqlInt(header.SbdCode) + u',' + (header.BankId == 0 ? QStringLiteral("NULL") : SqlInt(header.BankId))
        + u',' + SqlInt(header.KasCode) + u',' + SqlInt(header.BuhCode) + u',' + SqlStr(header.Comm.left(255)) + u','
        + dateOrNull(header.BegDate) + u',' + dateOrNull(header.EndDate) + QStringLiteral(",0,0,0) RETURNING VedKey"));
    const int key = r.TextAt(0, 0).toInt();
    transaction.Commit();
    return key;
}

void RecalcSheetTotals(TTableRec& header)
{
    // Sums the lines already written to the server, so unsaved lines do not count. A sheet without
    // lines gives NULL sums, which become 0.
    const PgResult r = header.GetDatabase()->Connection().Exec(
        QStringLiteral("SELECT COALESCE(SUM(SalSum),0), COALESCE(SUM(PaySum),0), COALESCE(SUM(DepSum),0)"
                       " FROM LSLPVed WHERE VedCode=")
        + SqlInt(header.FieldByName(QStringLiteral("VedKey"))->GetAsInteger()));
    header.FieldByName(QStringLiteral("SalSum"))->SetAsCurrency(Currency::Parse(r.TextAt(0, 0)));
    header.FieldByName(QStringLiteral("PaySum"))->SetAsCurrency(Currency::Parse(r.TextAt(0, 1)));
    header.FieldByName(QStringLiteral("DepSum"))->SetAsCurrency(Currency::Parse(r.TextAt(0, 2)));
}
