/*
 * Reads and changes payment sheets already stored in PostgreSQL: headers in LSHPVed, lines in
 * LSLPVed, parent-child links in TblToTbl and the calculation results behind them in ZpRez. The
 * functions keep no state between calls; each works from the keys it is given and builds its SQL
 * from them. Deletion refuses a sheet whose ClsDate is set, while the flag and line operations
 * leave such a sheet out through their WHERE clause, so a count of 0 or a false can mean that the
 * sheet was closed. The child queries use the same link filter as deletion, so they show
 * beforehand which sheets withChildren would add.
 */
#include "payroll/sheets/sheetlist.h"

#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

#include <QStringList>

namespace {

// "ARRAY[1,2,3]::int[]": the keys go to the server as one array value.
QString IntArray(const QList<int>& keys)
{
    QStringList items;
    items.reserve(keys.size());
    for (int key : keys)
        items << SqlInt(key);
    // The cast gives the array its type even when keys is empty: PostgreSQL rejects a bare ARRAY[]
    // but accepts ARRAY[]::int[], which matches no row.
    return QStringLiteral("ARRAY[") + items.join(u',') + QStringLiteral("]::int[]");
}

// TblToTbl also links other kinds of records, so SrcID and DstID are sheet keys only together with
// these two table names. The columns carry no alias, which lets the text serve both the plain
// subqueries and the join in ChildSheetBudgets.
const QString kChildLinks = QStringLiteral("SrcTbl='LSHPVed' AND DstTbl='LSHPVed'");

TSheetResult ListRefused(const QString& message)
{
    return {false, message};
}

} // namespace

// Counts the links themselves without reading the child headers. Only direct children are counted,
// not the children of children.
int ChildSheetCount(PgConnection& connection, int key)
{
    return connection
        .Exec(QStringLiteral("SELECT COUNT(*) FROM TblToTbl WHERE ") + kChildLinks + QStringLiteral(" AND SrcID=")
              + SqlInt(key))
        .TextAt(0, 0)
        .toInt();
}

// Gives key and budget of each direct child in key order; a child without a budget comes back with
// 0.
QList<std::pair<int, int>> ChildSheetBudgets(PgConnection& connection, int key)
{
    const PgResult r = connection.Exec(
        QStringLiteral(
            "SELECT Dst.VedKey, COALESCE(Dst.Bud,0) FROM LSHPVed Dst JOIN TblToTbl Tbl ON Tbl.DstID=Dst.VedKey"
            " WHERE ")
        + kChildLinks + QStringLiteral(" AND Tbl.SrcID=") + SqlInt(key) + QStringLiteral(" ORDER BY Dst.VedKey"));
    QList<std::pair<int, int>> children;
    for (int row = 0; row < r.RowCount(); ++row)
        children.append({r.TextAt(row, 0).toInt(), r.TextAt(row, 1).toInt()});
    return children;
}

// All refusals come before the first write, so an early return leaves the data as it was. Without
// withChildren the children are neither locked, checked nor deleted.
TSheetResult DeleteSheetFromList(PgConnection& connection, int key, bool withChildren, const TSheetDeleteRules& rules)
{
    PgTransaction transaction(connection);
    const QString k = SqlInt(key);
    // The sheet and its children locked in key order: a clerk closing one
    // of them meanwhile is waited for, and his closing then refuses this.
    const PgResult sheets = connection.Exec(
        QStringLiteral("SELECT VedKey, ClsDate, VedPer, btrim(COALESCE(VedNum,'')) FROM LSHPVed WHERE VedKey=") + k
        + (withChildren ? QStringLiteral(" OR VedKey IN (SELECT DstID FROM TblToTbl WHERE ") + kChildLinks
                              + QStringLiteral(" AND SrcID=") + k + u')'
                        : QString())
        + QStringLiteral(" ORDER BY VedKey FOR UPDATE"));
    // The rows are in key order, not parent first, so the sheet's own row has to be looked up. It
    // stays -1 when the sheet no longer exists, for instance after another clerk deleted it.
    int own = -1;
    for (int row = 0; row < sheets.RowCount(); ++row)
        if (sheets.TextAt(row, 0).toInt() == key)
            own = row;
    if (own < 0)
        return ListRefused(QStringLiteral("Ведомость не найдена"));
    if (!sheets.IsNullAt(own, 1))
        return ListRefused(QStringLiteral("Ведомость закрыта"));
    const QDate period = QDate::fromString(sheets.TextAt(own, 2), Qt::ISODate);
    const QDate month = rules.CalcMonth.ToQDate();
    // The period is compared with the first day of the calculation month: with CalcMonth
    // 15.03.2024 a sheet of 01.02.2024 is past, one of 01.03.2024 is not. If either date is
    // missing or invalid the sheet counts as not past, so neither the right is asked for nor
    // results dropped.
    const bool pastPeriod = period.isValid() && month.isValid() && period < QDate(month.year(), month.month(), 1);
    if (pastPeriod && !rules.DeleteInClosedPeriod)
        return ListRefused(QStringLiteral("Нет права на удаление ведомости в закрытом периоде"));
    for (int row = 0; row < sheets.RowCount(); ++row)
        if (row != own && !sheets.IsNullAt(row, 1))
            return ListRefused(QStringLiteral("Дочерняя ведомость № ") + sheets.TextAt(row, 3)
                               + QStringLiteral(" закрыта"));
    // A month already passed may hold what the sheet's closing paid: those
    // results go with the sheet (through the server, which guards results),
    // while its lines still name the employees.
    if (pastPeriod)
        connection.Exec(QStringLiteral("SELECT ZpDropSheetResults(") + k + u')');
    // Each header's delete takes its lines, payment orders, marks and
    // links with it (the table's trigger).
    if (withChildren)
        connection.Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey IN (SELECT DstID FROM TblToTbl WHERE ")
                        + kChildLinks + QStringLiteral(" AND SrcID=") + k + u')');
    // The parent goes last because the delete above finds the children through its links, which
    // disappear together with the parent's header.
    connection.Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey=") + k);
    transaction.Commit();
    return {true, QString()};
}

// Returns how many sheets really changed. With on set and keys 5, 6, 7, where 6 is closed and 7
// already has the flag, only 5 is updated and the result is 1.
int SetSheetsSvod(PgConnection& connection, const QList<int>& keys, bool on)
{
    if (keys.isEmpty())
        return 0;
    PgTransaction transaction(connection);
    const PgResult r = connection.Exec(QStringLiteral("UPDATE LSHPVed SET Svod=") + SqlInt(on ? 1 : 0)
                                       + QStringLiteral(" WHERE VedKey = ANY(") + IntArray(keys)
                                       + QStringLiteral(") AND ClsDate IS NULL AND COALESCE(Svod,0)<>")
                                       + SqlInt(on ? 1 : 0) + QStringLiteral(" RETURNING VedKey"));
    transaction.Commit();
    return r.RowCount();
}

// The column text is only compared, never put into the SQL: InKas in any letter case selects
// InKas, any other text selects Svod. A NULL flag counts as off and becomes 1. False means that no
// open sheet has this key.
bool ToggleSheetFlag(PgConnection& connection, int key, const QString& column)
{
    const QString name = column.compare(QStringLiteral("InKas"), Qt::CaseInsensitive) == 0 ? QStringLiteral("InKas")
                                                                                           : QStringLiteral("Svod");
    // One statement: the flip reads the stored value, not the window's copy.
    const PgResult r =
        connection.Exec(QStringLiteral("UPDATE LSHPVed SET ") + name + QStringLiteral("=CASE WHEN COALESCE(") + name
                        + QStringLiteral(",0)<>0 THEN 0 ELSE 1 END WHERE VedKey=") + SqlInt(key)
                        + QStringLiteral(" AND ClsDate IS NULL RETURNING VedKey"));
    return r.RowCount() > 0;
}

namespace {

// A result belongs to a sheet through the mark VedCode in ZpClcEmp, matched by employee, month and
// calculation together; dropping one of the three would bring in results of other calculations.
const QString kSheetResults = QStringLiteral(
    " FROM ZpClcEmp Clc JOIN ZpRez Rez ON Rez.EmpCode=Clc.EmpCode AND Rez.CalcMY=Clc.CalcMY AND Rez.ClcID=Clc.ClcID"
    " WHERE Clc.VedCode=");

} // namespace

// Results may carry different items; the smallest one stands for the sheet. Items 12, 7 and NULL
// give 7, as NULLs sort last, and 0 comes back when there are no results or none has an item.
int SheetExpenseItem(PgConnection& connection, int key)
{
    const PgResult r = connection.Exec(QStringLiteral("SELECT COALESCE(Rez.ShzCode,0)") + kSheetResults + SqlInt(key)
                                       + QStringLiteral(" ORDER BY Rez.ShzCode NULLS LAST LIMIT 1"));
    return r.RowCount() > 0 ? r.TextAt(0, 0).toInt() : 0;
}

// Overwrites the item in every result marked with the sheet, whatever it held before. The return
// value counts result rows, not employees or sheets, and includes rows that already had newItem.
int ChangeSheetExpenseItem(PgConnection& connection, int key, int newItem)
{
    PgTransaction transaction(connection);
    const PgResult r =
        connection.Exec(QStringLiteral("UPDATE ZpRez Dst SET ShzCode=") + SqlInt(newItem)
                        + QStringLiteral(" FROM ZpClcEmp Clc WHERE Dst.EmpCode=Clc.EmpCode AND Dst.CalcMY=Clc.CalcMY"
                                         " AND Dst.ClcID=Clc.ClcID AND Clc.VedCode=")
                        + SqlInt(key) + QStringLiteral(" RETURNING 1"));
    transaction.Commit();
    return r.RowCount();
}

int ApplyLineOperation(PgConnection& connection, const QList<int>& lineKeys, TLineOperation operation)
{
    if (lineKeys.isEmpty())
        return 0;
    PgTransaction transaction(connection);
    const QString keys = IntArray(lineKeys);
    // The lines' sheets locked first, in key order: a sheet closed by
    // another clerk before this point is seen closed here and left alone.
    connection.Exec(QStringLiteral("SELECT VedKey FROM LSHPVed WHERE VedKey IN (SELECT VedCode FROM LSLPVed"
                                   " WHERE ikey = ANY(")
                    + keys + QStringLiteral(")) ORDER BY VedKey FOR UPDATE"));
    // The right-hand sides need the Lst alias because the joined header has SalSum, PaySum and
    // DepSum too. The differs condition leaves out lines whose target column already holds the
    // wanted amount, so repeating an operation returns 0.
    QString set;
    QString differs;
    switch (operation) {
    case TLineOperation::Pay:
        // Paying and depositing each take the whole SalSum and clear the other column, so a line
        // of 500 moves from DepSum 500 to PaySum 500. The undo cases clear their own column only.
        set = QStringLiteral("PaySum=COALESCE(Lst.SalSum,0), DepSum=0");
        differs = QStringLiteral("COALESCE(Lst.PaySum,0)<>COALESCE(Lst.SalSum,0)");
        break;
    case TLineOperation::Deponent:
        set = QStringLiteral("DepSum=COALESCE(Lst.SalSum,0), PaySum=0");
        differs = QStringLiteral("COALESCE(Lst.DepSum,0)<>COALESCE(Lst.SalSum,0)");
        break;
    case TLineOperation::UndoPay:
        set = QStringLiteral("PaySum=0");
        differs = QStringLiteral("COALESCE(Lst.PaySum,0)<>0");
        break;
    case TLineOperation::UndoDeponent:
        set = QStringLiteral("DepSum=0");
        differs = QStringLiteral("COALESCE(Lst.DepSum,0)<>0");
        break;
    }
    const PgResult changed = connection.Exec(
        QStringLiteral("UPDATE LSLPVed Lst SET ") + set
        + QStringLiteral(" FROM LSHPVed Hdr WHERE Hdr.VedKey=Lst.VedCode AND Hdr.ClsDate IS NULL AND Lst.ikey = ANY(")
        + keys + QStringLiteral(") AND ") + differs + QStringLiteral(" RETURNING Lst.VedCode"));
    // The sums run over all lines of the affected sheets, not just the chosen ones: with lines of
    // 100 and 50 and only the first paid, the header gets SalSum 150 and PaySum 100.
    if (changed.RowCount() > 0) {
        // The header's totals are the sums of its lines, whoever changes them.
        connection.Exec(
            QStringLiteral("UPDATE LSHPVed Dst SET SalSum=S.Sal, PaySum=S.Pay, DepSum=S.Dep FROM ("
                           "SELECT VedCode, COALESCE(SUM(SalSum),0) Sal, COALESCE(SUM(PaySum),0) Pay,"
                           " COALESCE(SUM(DepSum),0) Dep FROM LSLPVed WHERE VedCode IN (SELECT VedCode FROM LSLPVed"
                           " WHERE ikey = ANY(")
            + keys + QStringLiteral(")) GROUP BY VedCode) S WHERE Dst.VedKey=S.VedCode AND Dst.ClsDate IS NULL"));
    }
    transaction.Commit();
    return changed.RowCount();
}

// Results are found by the sheet's own period and calculation, not by the VedCode mark, and summed
// per code and subdivision. Type 1 fills Nach, types 2 and 3 fill Ud.
QList<TLineAnalyticsRow> SheetLineAnalytics(PgConnection& connection, int sheetKey, int empCode)
{
    const PgResult r = connection.Exec(
        QStringLiteral("SELECT R.NuCode, COALESCE(N.Name,''), COALESCE(SbdFullName(R.Podr),''), N.NuType,"
                       " SUM(R.Rez) FROM LSHPVed V JOIN ZpRez R ON R.CalcMY=V.VedPer AND R.ClcID=V.ClcID"
                       " JOIN ZpNu N ON N.Code=R.NuCode WHERE V.VedKey=")
        + SqlInt(sheetKey) + QStringLiteral(" AND R.EmpCode=") + SqlInt(empCode)
        + QStringLiteral(" AND N.NuType IN (1,2,3) GROUP BY R.NuCode, R.Podr, N.Name, N.NuType"
                         " ORDER BY N.NuType, R.NuCode, R.Podr"));
    QList<TLineAnalyticsRow> rows;
    Currency nach, ud;
    for (int i = 0; i < r.RowCount(); ++i) {
        TLineAnalyticsRow row;
        row.Code = r.TextAt(i, 0).toInt();
        row.Name = r.TextAt(i, 1);
        row.SbdName = r.TextAt(i, 2);
        const Currency sum = Currency::Parse(r.TextAt(i, 4));
        if (r.TextAt(i, 3).toInt() == 1) {
            row.Nach = sum;
            nach = nach + sum;
        } else {
            row.Ud = sum;
            ud = ud + sum;
        }
        rows << row;
    }
    TLineAnalyticsRow total;
    total.Name = QStringLiteral("ИТОГО");
    // The last row holds the net amount, not the two column totals: 1000 against 130 puts 870 in
    // Nach, 100 against 130 puts a positive 30 in Ud. It is added even when there are no results,
    // so the list is never empty.
    const Currency balance = nach - ud;
    if (balance < Currency())
        total.Ud = Currency() - balance;
    else
        total.Nach = balance;
    rows << total;
    return rows;
}
