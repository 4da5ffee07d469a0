#include "payroll/sheets/sheetcard.h"

#include "libmain/util/sqltext.h"
#include "payroll/accounting/zpbuhdocs.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

namespace {

QString DateOrNull(TDateTime date)
{
    return date.Value() == 0 ? QStringLiteral("NULL") : SqlDate(date);
}

// A look-up left empty is no reference at all.
QString KeyOrNull(int key)
{
    return key == 0 ? QStringLiteral("NULL") : SqlInt(key);
}

QString SheetPostings(int key)
{
    return QStringLiteral(" WHERE HDoc_ID=") + SqlInt(key) + QStringLiteral(" AND HTable_ID='LSHPVed'");
}

} // namespace

int SheetNumberValue(const QString& number)
{
    bool ok = false;
    const int value = number.trimmed().toInt(&ok);
    return ok ? value : 0;
}

TSheetResult SaveSheetCard(PgConnection& connection, const TSheetCardHeader& header, const QString& oldNumber,
                           TDateTime oldDate)
{
    PgTransaction transaction(connection);
    const QString key = SqlInt(header.VedKey);
    // A clerk closing the sheet meanwhile is waited for, and his closing
    // then refuses this save.
    const PgResult sheet = connection.Exec(QStringLiteral("SELECT ClsDate FROM LSHPVed WHERE VedKey=") + key
                                           + QStringLiteral(" FOR UPDATE"));
    if (sheet.RowCount() == 0)
        return {false, QStringLiteral("Ведомость не найдена")};
    if (!sheet.IsNullAt(0, 0))
        return {false, QStringLiteral("Ведомость закрыта")};
    const QString number = header.VedNum.trimmed().left(10);
    connection.Exec(QStringLiteral("UPDATE LSHPVed SET VedNum=") + SqlStr(number) + QStringLiteral(", VedDate=")
                    + DateOrNull(header.VedDate) + QStringLiteral(", VedPer=") + DateOrNull(header.VedPer)
                    + QStringLiteral(", Bud=") + KeyOrNull(header.Bud) + QStringLiteral(", BankId=")
                    + KeyOrNull(header.BankId) + QStringLiteral(", KasCode=") + KeyOrNull(header.KasCode)
                    + QStringLiteral(", BuhCode=") + KeyOrNull(header.BuhCode) + QStringLiteral(", Comm=")
                    + SqlStr(header.Comm.left(255)) + QStringLiteral(", BegDate=") + DateOrNull(header.BegDate)
                    + QStringLiteral(", EndDate=") + DateOrNull(header.EndDate) + QStringLiteral(" WHERE VedKey=")
                    + key);
    // The postings follow the document they were made from; a number that
    // is no whole number leaves theirs.
    if (number != oldNumber.trimmed() && SheetNumberValue(number) != 0)
        connection.Exec(QStringLiteral("UPDATE BUHPROV SET NumDoc=") + SqlStr(number) + SheetPostings(header.VedKey));
    if (header.VedDate.DatePart() != oldDate.DatePart())
        connection.Exec(QStringLiteral("UPDATE BUHPROV SET DateDoc=") + DateOrNull(header.VedDate)
                        + SheetPostings(header.VedKey));
    transaction.Commit();
    return {true, QString()};
}

int RecreateSheetPostings(PgConnection& connection, int key, const QString& number, TDateTime vedDate, TDateTime vedPer,
                          const TPostingContext& context, int ruz)
{
    PgTransaction transaction(connection);
    const QString k = SqlInt(key);
    // A clerk deleting the sheet meanwhile is waited for: postings are
    // never made for a sheet that is gone.
    if (connection.Exec(QStringLiteral("SELECT 1 FROM LSHPVed WHERE VedKey=") + k + QStringLiteral(" FOR UPDATE"))
            .RowCount()
        == 0)
        throw Exception(QStringLiteral("Ведомость не найдена"));
    connection.Exec(QStringLiteral("DELETE FROM BUHPROV") + SheetPostings(key));
    PostStatement(connection, key, number, vedDate, vedPer, context);
    const QString docs = QStringLiteral("Doc.HTable_Id='LSHPVed' AND Doc.HDoc_Id=") + k;
    // A document posts the lines of its operation template, with their
    // budget classification, economic code and journal.
    int written = DeriveOperDocPostings(connection, docs, ruz);
    // A sum no template line takes (no configuration row for it, or a
    // template without lines) still shows on the sheet's postings, under
    // the document's own accounts, so the clerk sees what is not set up.
    const QString reg = SqlInt(ruz);
    written += static_cast<int>(
        connection
            .Exec(
                QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, DateDoc, NumDoc, Deb, Cre, SumPrv, BudCode,"
                               " Table_Id, Doc_Id, HTable_Id, HDoc_Id, OperDocCode, Place, Shuser, Reg, DebReg, CreReg,"
                               " ChgDate) SELECT Doc.Plan_Id, Doc.DateReg, Doc.DateDoc, left(Doc.NumDoc, 10), Doc.Deb,"
                               " Doc.Cre, Doc.SumDoc, Doc.BudCode, 'LSHPVed', ")
                + k + QStringLiteral(", 'LSHPVed', ") + k + QStringLiteral(", Doc.Code, Doc.Place, Doc.Shuser, ") + reg
                + QStringLiteral(", ") + reg + QStringLiteral(", ") + reg
                + QStringLiteral(", localtimestamp FROM BuhOperDoc Doc WHERE ") + docs
                + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM buhdoper L WHERE L.HCode=Doc.OperCode)"
                                 " ORDER BY Doc.Code"))
            .RowsAffected());
    transaction.Commit();
    return written;
}
