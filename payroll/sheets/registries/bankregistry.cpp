/*
 * Carries out the operations on bank registries in PostgreSQL: numbering and creating a registry,
 * filling it from payment sheets or payroll results, merging its lines, closing it, and taking
 * lines or the whole registry apart again. Changes to an existing registry mostly begin a
 * transaction, hold its header row through LockRegistry and commit at the end; a refusal returns
 * or throws before that commit. Taking apart goes through RemoveSheetFromRegistry, which reopens a
 * sheet, zeroes its paid sums and deletes its lines. TRegistryContext tells which optional columns
 * and tables the database has and what the clerk may do, and so shapes the SQL.
 */
#include "payroll/sheets/registries/bankregistry.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/queryutils.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/wgbkarm.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QDate>

namespace {

TSheetResult Refused(const QString& message)
{
    return {false, message};
}

// The registry's row held for the operation, so that a second clerk's
// change of the same registry waits and then sees this one's outcome.
// Empty when refused: no registry, or a closed one when open is asked.
QString LockRegistry(PgConnection& connection, int registry, bool mustBeOpen, PgResult* row = nullptr,
                     const QString& columns = QString())
{
    // FOR UPDATE holds the row until the surrounding transaction ends, so the caller must have
    // begun one. The columns text starts with its own comma and follows IsClosed, so the caller's
    // first extra column has index 1.
    const PgResult r = connection.Exec(QStringLiteral("SELECT COALESCE(IsClosed,0)") + columns
                                       + QStringLiteral(" FROM ZpBankExportHdr WHERE Id=") + SqlInt(registry)
                                       + QStringLiteral(" FOR UPDATE"));
    if (r.RowCount() == 0)
        return QStringLiteral("Реестр не найден");
    if (mustBeOpen && r.TextAt(0, 0).toInt() != 0)
        return QStringLiteral("Реестр закрыт");
    if (row)
        *row = r;
    // An empty text means the row is held and the caller may go on.
    return QString();
}

// A condition for a WHERE over ZpBankExportLst. In link mode one line can belong to several sheets
// through SvBExpLstVed; otherwise the line names its one sheet itself, so sheet 7 gives
// "VedCode=7".
QString LinesOfSheet(int sheet, const TRegistryContext& context)
{
    return context.LinkMode ? QStringLiteral("ID IN (SELECT Sv.LstCode FROM SvBExpLstVed Sv WHERE Sv.VedCode=")
                                  + SqlInt(sheet) + u')'
                            : QStringLiteral("VedCode=") + SqlInt(sheet);
}

} // namespace

TRegistryContext CurrentRegistryContext()
{
    TRegistryContext context;
    context.Sheet = CurrentSheetContext();
    context.LinkMode = SvBExpLstVedExists();
    context.HasBud = ColumnExists(QString(), QStringLiteral("ZpBankExportHdr"), QStringLiteral("Bud"));
    // Under another kind of workplace the cast gives null and both flags keep the defaults of
    // TRegistryContext.
    if (auto* arm = dynamic_cast<TWgbkArm*>(GetCustomArm())) {
        context.SeveralBanks = arm->HasSeveralBanks();
        context.HasEmpAccount = arm->HasEmpAccount();
    }
    context.UserRuz = CurCou();
    // Branch 0 and the two head branches count as head, which spares them the check in
    // RegistryHasOtherRuz.
    context.HeadRuz = context.UserRuz == 0 || context.UserRuz == kCityHeadCou || context.UserRuz == kRegionHeadCou;
    return context;
}

// Continues the numbering from the newest registry whose number is plain digits: if the newest is
// "12а" and the one before it "57", the answer is "58". Leading zeros are lost, so "0041" gives
// "42". The upper bound keeps the next number within a 32-bit integer.
QString NextRegistryNumber(PgConnection& connection)
{
    try {
        // Plain digits only: "12а" or "3.1" is someone's own numbering and
        // does not continue; the latest registry counts, not the largest.
        const PgResult r = connection.Exec(QStringLiteral(
            "SELECT CAST(btrim(RegNum) AS bigint) FROM ZpBankExportHdr"
            " WHERE btrim(RegNum) COLLATE \"C.utf8\" ~ '^[0-9]{1,10}$' AND CAST(btrim(RegNum) AS bigint) < 2147483647"
            " ORDER BY Id DESC LIMIT 1"));
        if (r.RowCount() == 0 || r.IsNullAt(0, 0))
            return QStringLiteral("1");
        return QString::number(r.TextAt(0, 0).toLongLong() + 1);
    } catch (const std::exception&) {
        // A failed query falls back to "1" just as an empty table does, so the caller gets no sign
        // of the failure.
        return QStringLiteral("1");
    }
}

int InsertRegistry(PgConnection& connection, const TRegistryHeader& header, bool hasVedPer)
{
    PgTransaction transaction(connection);
    // Taken before the number is read, so that two clerks creating registries at once do not both
    // count on from the same latest one.
    TakeWorkLock(connection, QStringLiteral("ZpBankExportHdr.RegNum"));
    const QString number = header.RegNum.isEmpty() ? NextRegistryNumber(connection) : header.RegNum;
    // A date value of 0 stands for no date and is stored as NULL, as is a bank of 0 further down;
    // ImportSheets turns the missing bank back into 0 when it reads the header.
    const auto dateOrNull = [](TDateTime d) { return d.Value() == 0 ? QStringLiteral("NULL") : SqlDate(d); };
    // The column list and the value list are built in parallel: VedPer is added at the end of both
    // or of neither, and a new column needs the same place in each. The number is cut to 20
    // characters and the comment to 255.
    const PgResult r = connection.Exec(
        QStringLiteral("INSERT INTO ZpBankExportHdr (RegNum, RegDate, TypeCode, Comm, Place, BankId, Bud, UsrCode,"
                       " IsClosed")
        + (hasVedPer ? QStringLiteral(", VedPer") : QString()) + QStringLiteral(") VALUES (") + SqlStr(number.left(20))
        + u',' + dateOrNull(header.RegDate) + u',' + SqlInt(header.TypeCode) + u',' + SqlStr(header.Comm.left(255))
        + u',' + SqlInt(header.Place) + u',' + (header.BankId == 0 ? QStringLiteral("NULL") : SqlInt(header.BankId))
        + u',' + SqlInt(header.Bud) + u',' + SqlInt(header.UsrCode) + QStringLiteral(",0")
        + (hasVedPer ? u',' + dateOrNull(header.VedPer) : QString()) + QStringLiteral(") RETURNING Id"));
    const int id = r.TextAt(0, 0).toInt();
    transaction.Commit();
    return id;
}

// Takes a whole sheet out of the registry, not a single person. Callers hold the registry's row
// beforehand; the function itself does not check whether the registry is open.
TSheetResult RemoveSheetFromRegistry(PgConnection& connection, int sheet, int registry, const TRegistryContext& context)
{
    // Lines made from payroll results have no sheet and arrive here as 0 from DeleteRegistryLine,
    // which deletes such a line itself.
    if (sheet == 0)
        return {true, QString()};
    PgTransaction transaction(connection);
    // A sheet deleted meanwhile, or one left open, has nothing to reopen;
    // its lines still leave the registry.
    const PgResult state = connection.Exec(QStringLiteral("SELECT ClsDate FROM LSHPVed WHERE VedKey=") + SqlInt(sheet));
    if (state.RowCount() > 0 && !state.IsNullAt(0, 0)) {
        // When reopening is refused, the function leaves before the sums and lines are touched,
        // and the refusal passes up to the clerk through the callers.
        const TSheetResult reopened = ReopenSheet(connection, sheet, true, context.Sheet);
        if (!reopened.Done)
            return reopened;
    }
    const QString v = SqlInt(sheet);
    // The paid sums go back to 0 because ImportSheets refuses a sheet with any paid sum; without
    // this the reopened sheet could not enter a registry again.
    connection.Exec(QStringLiteral("UPDATE LSLPVed SET PaySum=0 WHERE VedCode=") + v
                    + QStringLiteral(";\nUPDATE LSHPVed SET PaySum=0 WHERE VedKey=") + v
                    + QStringLiteral(";\nDELETE FROM ZpBankExportLst WHERE ") + LinesOfSheet(sheet, context)
                    + QStringLiteral(" AND HdrCode=") + SqlInt(registry));
    transaction.Commit();
    return {true, QString()};
}

// The keys of the sheets behind the registry's lines, each once and ascending. Lines with an empty
// or zero sheet key are left out, so a registry filled purely from results gives an empty list.
QList<int> RegistrySheets(PgConnection& connection, int registry, const TRegistryContext& context)
{
    const PgResult r = connection.Exec(
        context.LinkMode
            ? QStringLiteral(
                  "SELECT DISTINCT Sv.VedCode FROM SvBExpLstVed Sv JOIN ZpBankExportLst Lst ON Lst.ID=Sv.LstCode"
                  " WHERE Lst.HdrCode=")
                  + SqlInt(registry) + QStringLiteral(" AND COALESCE(Sv.VedCode,0)<>0 ORDER BY 1")
            : QStringLiteral("SELECT DISTINCT VedCode FROM ZpBankExportLst WHERE HdrCode=") + SqlInt(registry)
                  + QStringLiteral(" AND COALESCE(VedCode,0)<>0 ORDER BY 1"));
    QList<int> sheets;
    for (int i = 0; i < r.RowCount(); ++i)
        sheets << r.TextAt(i, 0).toInt();
    return sheets;
}

TSheetResult ReopenRegistrySheets(PgConnection& connection, int registry, const TRegistryContext& context,
                                  bool withMessage)
{
    PgTransaction transaction(connection);
    // The open check is off here, so a closed registry passes too; DeleteRegistry makes that check
    // itself before calling. Locking the same row again on the same connection does not wait.
    if (const QString refusal = LockRegistry(connection, registry, false); !refusal.isEmpty())
        return Refused(refusal);
    // The list is read in full before the loop, since each removal deletes the very lines by which
    // the sheets are found.
    const QList<int> sheets = RegistrySheets(connection, registry, context);
    for (int sheet : sheets) {
        const TSheetResult removed = RemoveSheetFromRegistry(connection, sheet, registry, context);
        if (!removed.Done)
            return removed;
    }
    transaction.Commit();
    // The message speaks of reopened sheets, so it is left out when the registry had none.
    if (withMessage && !sheets.isEmpty())
        return {true, QStringLiteral("Платежные ведомости открыты и все задания по ним удалены.")};
    return {true, QString()};
}

bool RegistryHasOtherRuz(PgConnection& connection, int registry, const TRegistryContext& context)
{
    // Head branches may act on everyone's lines, so the server is not asked.
    if (context.HeadRuz)
        return false;
    // The server looks past the clerk's sight: the other branches' people
    // are not his to see.
    return connection
               .Exec(QStringLiteral("SELECT ZpBankRegistryHasOtherCou(") + SqlInt(registry) + QStringLiteral(", ")
                     + SqlInt(context.UserRuz) + u')')
               .TextAt(0, 0)
           == QStringLiteral("t");
}

TSheetResult DeleteRegistry(PgConnection& connection, int registry, const TRegistryContext& context)
{
    PgTransaction transaction(connection);
    if (const QString refusal = LockRegistry(connection, registry, true); !refusal.isEmpty())
        return Refused(refusal);
    if (RegistryHasOtherRuz(connection, registry, context))
        return Refused(QStringLiteral("В реестре есть люди из других RUZ. Удалять нельзя."));
    // The sheets must be reopened while the header and its lines still exist: once the lines are
    // gone, nothing here tells which sheets belonged to the registry, and they would stay closed.
    const TSheetResult reopened = ReopenRegistrySheets(connection, registry, context, true);
    if (!reopened.Done)
        return reopened;
    // The lines of no sheet go with the header (the table's trigger).
    connection.Exec(QStringLiteral("DELETE FROM ZpBankExportHdr WHERE Id=") + SqlInt(registry));
    transaction.Commit();
    // Hands on the result of the reopening, so that its message about the opened sheets reaches
    // the clerk.
    return reopened;
}

TSheetResult DeleteRegistryLine(PgConnection& connection, int line, const TRegistryContext& context)
{
    PgTransaction transaction(connection);
    const PgResult row = connection.Exec(
        QStringLiteral("SELECT HdrCode, COALESCE(VedCode,0) FROM ZpBankExportLst WHERE Id=") + SqlInt(line));
    if (row.RowCount() == 0)
        return Refused(QStringLiteral("Строка реестра не найдена"));
    // The line is read before anything is locked, because only the line tells which registry to
    // hold.
    const int registry = row.TextAt(0, 0).toInt();
    if (const QString refusal = LockRegistry(connection, registry, true); !refusal.isEmpty())
        return Refused(refusal);
    QList<int> sheets;
    if (context.LinkMode) {
        const PgResult links =
            connection.Exec(QStringLiteral("SELECT DISTINCT VedCode FROM SvBExpLstVed WHERE LstCode=") + SqlInt(line)
                            + QStringLiteral(" ORDER BY 1"));
        for (int i = 0; i < links.RowCount(); ++i)
            sheets << links.TextAt(i, 0).toInt();
    } else {
        sheets << row.TextAt(0, 1).toInt();
    }
    for (int sheet : sheets) {
        const TSheetResult removed = RemoveSheetFromRegistry(connection, sheet, registry, context);
        if (!removed.Done)
            return removed;
    }
    // Needed for a line of no sheet, which the loop leaves in place; a line that came from a sheet
    // has already gone with it, and this then deletes nothing.
    connection.Exec(QStringLiteral("DELETE FROM ZpBankExportLst WHERE Id=") + SqlInt(line));
    transaction.Commit();
    return {true, QString()};
}

QString TImportResult::ErrorText() const
{
    if (Errors.isEmpty())
        return QString();
    // At most ten errors are shown: twelve give the first ten and then "...".
    QStringList shown = Errors.mid(0, 10);
    if (Errors.size() > 10)
        shown << QStringLiteral("...");
    return QStringLiteral("Были ошибки в ведомостях:\r\n") + shown.join(QStringLiteral("\r\n"));
}

// Closes each acceptable sheet and copies its people into the registry. A refused sheet adds one
// error text and the loop goes on, so the others are still committed. The tests run in a fixed
// order and the first that fails gives the text: a closed sheet with paid sums is reported for its
// sums.
TImportResult ImportSheets(PgConnection& connection, int registry, const QList<int>& sheets,
                           const TRegistryContext& context)
{
    TImportResult result;
    PgTransaction transaction(connection);
    PgResult header;
    // Held columns are 0 closed, 1 date, 2 bank, 3 budget. The constant 0 stands in for a missing
    // Bud column so that index 3 can still be read.
    const QString refusal =
        LockRegistry(connection, registry, true, &header,
                     QStringLiteral(", RegDate, COALESCE(BankId,0)")
                         + (context.HasBud ? QStringLiteral(", COALESCE(Bud,0)") : QStringLiteral(", 0")));
    if (!refusal.isEmpty()) {
        result.Errors << refusal;
        return result;
    }
    TDateTime regDate;
    // The sheets are closed with the registry's date; a registry without one uses today's.
    if (!header.DateTimeAt(0, 1, regDate) || regDate.Value() == 0)
        regDate = Today();
    // Bank and budget are kept in variables because an accepted sheet may set them, and the sheets
    // after it are compared with the new values.
    int regBank = header.TextAt(0, 2).toInt();
    int regBud = header.TextAt(0, 3).toInt();
    const QString h = SqlInt(registry);
    for (int sheet : sheets) {
        const QString v = SqlInt(sheet);
        // The sheet is held first and read after: a clerk who waited here
        // reads what the one before him wrote.
        if (connection.Exec(QStringLiteral("SELECT 1 FROM LSHPVed WHERE VedKey=") + v + QStringLiteral(" FOR UPDATE"))
                .RowCount()
            == 0)
            continue;
        const PgResult s = connection.Exec(
            QStringLiteral("SELECT btrim(COALESCE(VedNum,'')), ClsDate, COALESCE(Bud,0), COALESCE(BankId,0),"
                           " EXISTS (SELECT 1 FROM LSLPVed L WHERE L.VedCode=Ved.VedKey AND COALESCE(L.PaySum,0)<>0),"
                           " EXISTS (SELECT 1 FROM LSLPVed L WHERE L.VedCode=Ved.VedKey AND COALESCE(L.DepSum,0)<>0)"
                           " FROM LSHPVed Ved WHERE VedKey=")
            + v);
        const QString number = s.TextAt(0, 0);
        const int sheetBud = s.TextAt(0, 2).toInt();
        const int sheetBank = s.TextAt(0, 3).toInt();
        if (s.TextAt(0, 4) == QStringLiteral("t")) {
            result.Errors << number + QStringLiteral("-с выплаченными суммами");
            continue;
        }
        if (s.TextAt(0, 5) == QStringLiteral("t")) {
            result.Errors << number + QStringLiteral("-с депонентом");
            continue;
        }
        // Another clerk took the sheet (into this or another registry)
        // after it was chosen: paying it again would pay it twice.
        if (!s.IsNullAt(0, 1)) {
            result.Errors << number + QStringLiteral("-уже закрыта");
            continue;
        }
        // A registry with no budget yet accepts any. With sheets of budgets 3 and 5 in that order,
        // the first sets the registry to 3 and the second is refused.
        if (context.HasBud && regBud != 0 && regBud != sheetBud) {
            result.Errors << number + QStringLiteral("-бюджет не соответствует реестру");
            continue;
        }
        // A registry that has a bank refuses a sheet of another bank and also a sheet with none,
        // whose bank reads as 0.
        if (context.SeveralBanks && regBank >= 1 && regBank != sheetBank) {
            result.Errors << QStringLiteral("Банк не соответствует реестру!");
            continue;
        }
        // Header changes, closing and new lines are gathered into one text and sent together,
        // after all refusals, so a refused sheet changes nothing.
        QString sql;
        if (context.HasBud && regBud == 0 && sheetBud != 0) {
            regBud = sheetBud;
            sql += QStringLiteral("UPDATE ZpBankExportHdr SET Bud=") + SqlInt(regBud) + QStringLiteral(" WHERE Id=") + h
                   + QStringLiteral(";\n");
        }
        if (context.SeveralBanks && regBank != sheetBank) {
            regBank = sheetBank;
            sql += QStringLiteral("UPDATE ZpBankExportHdr SET BankId=")
                   + (regBank == 0 ? QStringLiteral("NULL") : SqlInt(regBank)) + QStringLiteral(" WHERE Id=") + h
                   + QStringLiteral(";\n");
        }
        BuildCloseSheetSql(sql, sheet, regDate, false);
        // Must follow the closing text. The lines copy PaySum, and the test above let through only
        // sheets without paid sums, so the amounts to copy have to come from the closing.
        sql += QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum, VedCode) SELECT ") + h
               + QStringLiteral(", EmpCode, PaySum, ") + v + QStringLiteral(" FROM LSLPVed WHERE VedCode=") + v
               + QStringLiteral(" ORDER BY ikey");
        connection.Exec(sql);
        ++result.Accepted;
    }
    transaction.Commit();
    return result;
}

// Adds one line per employee for the results of one place, month and code. A refusal is thrown as
// an exception here, unlike the functions that answer with a TSheetResult.
TAddResult AddFromResults(PgConnection& connection, int registry, int place, TDateTime month, int code,
                          const TRegistryContext& context)
{
    Q_UNUSED(context);
    TAddResult result;
    PgTransaction transaction(connection);
    if (const QString refusal = LockRegistry(connection, registry, true); !refusal.isEmpty())
        throw Exception(refusal);
    // VedPer is optional in the header table. Without it, lines of other registries cannot be
    // matched to the month, and only this registry's own lines are looked at.
    const bool hasVedPer = ColumnExists(QString(), QStringLiteral("ZpBankExportHdr"), QStringLiteral("VedPer"));
    const QString m = SqlDate(month);
    // Shared by the count and the insert, so that both look at the same result rows.
    const QString results = QStringLiteral(" FROM ZpRez r WHERE r.Place=") + SqlInt(place)
                            + QStringLiteral(" AND r.CalcMY=") + m + QStringLiteral(" AND r.NuCode=") + SqlInt(code);
    // A line pays what the results sum to, in kopecks. A result row is
    // paid by a sheet of its month and calculation that
    // holds the employee; an employee already on a line of no sheet of this
    // registry, or of another registry of the month, has been given his
    // results already.
    const QString unpaid =
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM LSLPVed L JOIN LSHPVed V ON V.VedKey=L.VedCode"
                       " WHERE L.EmpCode=r.EmpCode AND V.VedPer=r.CalcMY AND COALESCE(V.ClcID,0)=COALESCE(r.ClcID,0))"
                       " AND NOT EXISTS (SELECT 1 FROM ZpBankExportLst B JOIN ZpBankExportHdr BH ON BH.Id=B.HdrCode"
                       " WHERE B.EmpCode=r.EmpCode AND COALESCE(B.VedCode,0)=0 AND (B.HdrCode=")
        + SqlInt(registry) + (hasVedPer ? QStringLiteral(" OR BH.VedPer=r.CalcMY") : QString()) + QStringLiteral("))");
    const PgResult owed = connection.Exec(QStringLiteral("SELECT count(*) FROM (SELECT r.EmpCode") + results
                                          + QStringLiteral(" GROUP BY r.EmpCode HAVING SUM(r.Rez)<>0) T"));
    // The filter works on result rows, before they are summed. An employee with 300 in a
    // calculation already on a sheet and 200 in another one gets a line of 200. Running it again
    // adds no second line, since the first run's line of no sheet now excludes him.
    const PgResult added =
        connection.Exec(QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) SELECT ")
                        + SqlInt(registry) + QStringLiteral(", r.EmpCode, round(SUM(r.Rez), 2)") + results + unpaid
                        + QStringLiteral(" GROUP BY r.EmpCode HAVING SUM(r.Rez)<>0 ORDER BY r.EmpCode RETURNING Id"));
    result.Added = added.RowCount();
    // Employees owed a sum but given no line: 40 owed and 37 added give 3. Added can exceed owed,
    // because results of 100 and -100 sum to nothing owed, yet leave 100 to add when a sheet
    // covers the second; hence the floor of 0.
    result.Skipped = qMax(0, owed.TextAt(0, 0).toInt() - result.Added);
    transaction.Commit();
    return result;
}

int MergeRegistryLines(PgConnection& connection, int registry, const TRegistryContext& context)
{
    // A merged line may belong to several sheets, which the single VedCode of a line cannot
    // express, so merging needs the link table.
    if (!context.LinkMode)
        return 0;
    PgTransaction transaction(connection);
    if (const QString refusal = LockRegistry(connection, registry, true); !refusal.isEmpty())
        throw Exception(refusal);
    // With accounts known, one person's lines to different accounts stay apart; without them the
    // constant drops the account from the grouping.
    const QString account = context.HasEmpAccount ? QStringLiteral("COALESCE(Emp.Account,'')") : QStringLiteral("''");
    // Lines of employees without a person link have no one to be merged
    // with: they stay as they are.
    connection.Exec(
        QStringLiteral("DROP TABLE IF EXISTS BankMerge;\n"
                       "CREATE TEMP TABLE BankMerge ON COMMIT DROP AS SELECT Id, Keep, Cnt, Total FROM ("
                       "SELECT Lst.Id, min(Lst.Id) OVER w AS Keep, count(*) OVER w AS Cnt,"
                       " sum(COALESCE(Lst.BankSum,0)) OVER w AS Total"
                       " FROM ZpBankExportLst Lst JOIN ZpEmp Emp ON Emp.KeyEmp=Lst.EmpCode WHERE Lst.HdrCode=")
        + SqlInt(registry)
        + QStringLiteral(" AND Emp.MainSpr IS NOT NULL AND Emp.MainCode IS NOT NULL"
                         " WINDOW w AS (PARTITION BY Emp.MainSpr, Emp.MainCode, ")
        + account
        + QStringLiteral(
            ", CASE WHEN COALESCE(Lst.VedCode,0)>0 THEN 1 ELSE 0 END)) G WHERE Cnt>1;\n"
            "UPDATE SvBExpLstVed Sv SET LstCode=M.Keep FROM BankMerge M WHERE Sv.LstCode=M.Id AND M.Id<>M.Keep;\n"
            "UPDATE ZpBankExportLst Lst SET BankSum=M.Total FROM BankMerge M WHERE Lst.Id=M.Id AND M.Id=M.Keep"));
    const PgResult removed = connection.Exec(QStringLiteral(
        "DELETE FROM ZpBankExportLst WHERE Id IN (SELECT Id FROM BankMerge WHERE Id<>Keep) RETURNING Id"));
    connection.Exec(QStringLiteral("DROP TABLE BankMerge"));
    transaction.Commit();
    // The number of lines that disappeared, not of people merged: three lines made into one count
    // as 2.
    return removed.RowCount();
}

TSheetResult SetRegistryClosed(PgConnection& connection, int registry, bool closed, const TRegistryContext& context)
{
    // Tested before the database is touched, so a clerk without this right holds no lock.
    if (!context.Sheet.CardActions.test(2))
        return Refused(QStringLiteral("Нет доступа на изменение реестров"));
    PgTransaction transaction(connection);
    PgResult row;
    if (const QString refusal = LockRegistry(connection, registry, false, &row); !refusal.isEmpty())
        return Refused(refusal);
    // Compared while the row is held, so of two clerks closing the same registry at once the
    // second is told that it is already closed.
    if ((row.TextAt(0, 0).toInt() != 0) == closed)
        return Refused(closed ? QStringLiteral("Реестр уже закрыт") : QStringLiteral("Реестр уже открыт"));
    connection.Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed=") + SqlInt(closed ? 1 : 0)
                    + QStringLiteral(" WHERE Id=") + SqlInt(registry));
    transaction.Commit();
    return {true, QString()};
}

Currency RegistrySum(PgConnection& connection, int registry)
{
    // A registry without lines sums to NULL in SQL, which COALESCE turns into 0 so that there is a
    // number to parse.
    const PgResult r = connection.Exec(
        QStringLiteral("SELECT COALESCE(sum(BankSum),0) FROM ZpBankExportLst WHERE HdrCode = ") + SqlInt(registry));
    return Currency::Parse(r.TextAt(0, 0));
}
