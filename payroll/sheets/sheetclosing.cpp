#include "payroll/sheets/sheetclosing.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zprights.h"
#include "payroll/sheets/lssection.h"
#include "payroll/work/wgbkarm.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

namespace {

// The sheet's row locked for the operation; empty when there is no sheet.
// A second clerk waits here until the first one's operation is over, then
// sees its outcome.
PgResult LockSheet(PgConnection& connection, int key)
{
    return connection.Exec(QStringLiteral("SELECT ClsDate, COALESCE(DepSum,0) FROM LSHPVed WHERE VedKey=") + SqlInt(key)
                           + QStringLiteral(" FOR UPDATE"));
}

TSheetResult ClosingRefused(const QString& message)
{
    return {false, message};
}

const QString kNoSheet = QStringLiteral("Ведомость не найдена");

} // namespace

TSheetContext CurrentSheetContext()
{
    TSheetContext context;
    if (TLwDatabase* db = CurDatabase())
        context.UserCode = db->UserCode();
    context.SheetActions = GetLsSection()->Rights;
    context.CardActions = ZpRights().CardTransferActions;
    if (TWgbkArm* arm = GetWgbkArm())
        context.HasEmpAccount = arm->HasEmpAccount();
    return context;
}

// The results of a sheet are written and taken back by the server, which
// checks the user's right on sheets and reads the code the sheet pays with
// and the user's code itself: a clerk writes no result directly.
void BuildCloseSheetSql(QString& sql, int key, TDateTime date, bool marks)
{
    sql += QStringLiteral("SELECT ZpCloseSheet(") + SqlInt(key) + QStringLiteral(", ") + SqlDate(date)
           + QStringLiteral("::date, ") + (marks ? QStringLiteral("true") : QStringLiteral("false"))
           + QStringLiteral(");\n");
}

TSheetResult CloseSheet(PgConnection& connection, int key, TDateTime date)
{
    PgTransaction transaction(connection);
    const PgResult sheet = LockSheet(connection, key);
    if (sheet.RowCount() == 0)
        return ClosingRefused(kNoSheet);
    if (!sheet.IsNullAt(0, 0))
        return ClosingRefused(QStringLiteral("Ведомость уже закрыта"));
    // The month of the sheet's employees counts as paid for the month's
    // move only when their calculation carries a sheet: the closing marks
    // them.
    QString sql;
    BuildCloseSheetSql(sql, key, date, true);
    connection.Exec(sql);
    transaction.Commit();
    return {true, QString()};
}

TSheetResult ReopenSheet(PgConnection& connection, int key, bool force, const TSheetContext& context)
{
    if (key == 0)
        return {true, QString()};
    if (!context.SheetActions.test(2))
        return ClosingRefused(QStringLiteral("Нет доступа на изменение плат.ведомостей"));
    PgTransaction transaction(connection);
    const PgResult sheet = LockSheet(connection, key);
    if (sheet.RowCount() == 0)
        return ClosingRefused(kNoSheet);
    if (context.HasEmpAccount) {
        // A line merged from several sheets names the first one only; the
        // others are found through its links.
        const bool linked =
            connection.Exec(QStringLiteral("SELECT to_regclass('svbexplstved') IS NOT NULL")).TextAt(0, 0)
            == QStringLiteral("t");
        const PgResult reg = connection.Exec(
            QStringLiteral("SELECT Hdr.Id, COALESCE(Hdr.RegNum,''), Hdr.RegDate, COALESCE(Hdr.IsClosed,0)"
                           " FROM ZpBankExportLst Lst JOIN ZpBankExportHdr Hdr ON Lst.HdrCode=Hdr.Id"
                           " WHERE (Lst.VedCode=")
            + SqlInt(key)
            + (linked ? QStringLiteral(" OR Lst.Id IN (SELECT Sv.LstCode FROM SvBExpLstVed Sv WHERE Sv.VedCode=")
                            + SqlInt(key) + u')'
                      : QString())
            + QStringLiteral(") ORDER BY COALESCE(Hdr.IsClosed,0) DESC LIMIT 1"));
        if (reg.RowCount() > 0) {
            QString text;
            if (!reg.TextAt(0, 1).trimmed().isEmpty())
                text = QStringLiteral("№ ") + reg.TextAt(0, 1).trimmed();
            if (!reg.IsNullAt(0, 2)) {
                const QDate day = QDate::fromString(reg.TextAt(0, 2), Qt::ISODate);
                text += QStringLiteral(" от ") + DateToStrDMY(TDateTime::FromQDate(day));
            }
            if (reg.TextAt(0, 3).toInt() != 0 && !context.CardActions.test(2))
                return ClosingRefused(QStringLiteral("Банковский реестр ") + text + QStringLiteral(" - закрыт"));
            if (!force)
                return ClosingRefused(QStringLiteral("Ведомость включена в банковский реестр ") + text);
        }
    }
    if (sheet.IsNullAt(0, 0))
        return ClosingRefused(QStringLiteral("Ведомость уже открыта"));
    connection.Exec(QStringLiteral("SELECT ZpReopenSheet(") + SqlInt(key) + QStringLiteral(")"));
    transaction.Commit();
    return {true, QString()};
}

TSheetResult ToggleSheetDeponent(PgConnection& connection, int key)
{
    PgTransaction transaction(connection);
    const PgResult sheet = LockSheet(connection, key);
    if (sheet.RowCount() == 0)
        return ClosingRefused(kNoSheet);
    if (!sheet.IsNullAt(0, 0))
        return ClosingRefused(QStringLiteral("Ведомость закрыта"));
    const bool hasDeponent = Currency::Parse(sheet.TextAt(0, 1)) != Currency();
    const QString k = SqlInt(key);
    connection.Exec(
        (hasDeponent ? QStringLiteral("UPDATE LSLPVed SET DepSum=0 WHERE VedCode=")
                     : QStringLiteral("UPDATE LSLPVed SET DepSum=COALESCE(SalSum,0)-COALESCE(PaySum,0) WHERE VedCode="))
        + k
        + QStringLiteral(";\nUPDATE LSHPVed Dst SET DepSum=(SELECT COALESCE(SUM(Lst.DepSum),0) FROM LSLPVed Lst"
                         " WHERE Lst.VedCode=Dst.VedKey) WHERE Dst.VedKey=")
        + k);
    transaction.Commit();
    return {true, QString()};
}

void DeleteSheet(PgConnection& connection, int key)
{
    PgTransaction transaction(connection);
    const QString k = SqlInt(key);
    // The links go with the parent (its delete removes them): the children
    // are taken first.
    connection.Exec(QStringLiteral("DELETE FROM LSHPVed WHERE VedKey IN (SELECT DstID FROM TblToTbl"
                                   " WHERE SrcTbl='LSHPVed' AND DstTbl='LSHPVed' AND SrcID=")
                    + k + QStringLiteral(");\nDELETE FROM LSHPVed WHERE VedKey=") + k);
    transaction.Commit();
}
