/*
 * Builds, stores and corrects lists of withheld amounts in PostgreSQL and writes payment orders
 * for their positions. The kind of a list picks the table names and the recipient condition from
 * which the SQL text is put together. Generation or loading fills a temporary work table,
 * corrections and payment order counts are written there, and saving copies it over the stored
 * rows under a locked header. One connection must therefore serve a list from filling to saving. A
 * position's ID ties together its generated row, its correction row and its order links, so saving
 * and loading carry it unchanged.
 */
#include "payroll/sheets/transferlists.h"

#include "libmain/util/numbers.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/typednumber.h"
#include "payroll/core/zpworklocks.h"
#include "payroll/refs/payrollsql.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"

namespace {

// The list is a static local, built at first use, so the references TransferKindInfo hands out
// stay valid while the program runs. Bank and Cash share both tables: their saved lists are told
// apart by HdrCode, but a session's work table holds only one of the two at a time, and preparing,
// loading or dropping one replaces the other's rows.
const QList<TTransferKindInfo>& Kinds()
{
    static const QList<TTransferKindInfo> kinds{
        {TTransferKind::Post, QStringLiteral("ZpAlimToPost"), QStringLiteral("ZpAlimToPost"),
         QStringLiteral("TmpZpAlimToPost"), QStringLiteral("Список по алиментам, перечисляемых на почту"),
         QStringLiteral("Cr.cType=2")},
        {TTransferKind::Bank, QStringLiteral("ZpAlimToBank"), QStringLiteral("ZpAlimToBank"),
         QStringLiteral("TmpZpAlimToBank"), QStringLiteral("Список по перечислениям и алиментам, перечисляемых в банк"),
         QStringLiteral("Cr.cType IN (1,3)")},
        {TTransferKind::Cash, QStringLiteral("ZpAlimToKas"), QStringLiteral("ZpAlimToBank"),
         QStringLiteral("TmpZpAlimToBank"), QStringLiteral("Список по алиментам, получаемым в кассе"),
         QStringLiteral("Cr.cType = 4")},
    };
    return kinds;
}

// The conditions that are not empty, joined by AND.
QString AndJoin(const QStringList& parts)
{
    QStringList kept;
    // The parentheses keep an OR inside its own part: "a OR b" and "c" give "(a OR b) AND (c)",
    // where without them c would bind to b alone. Blank parts are dropped because "()" is a syntax
    // error.
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty())
            kept << u'(' + part + u')';
    return kept.join(QStringLiteral(" AND "));
}

// Gives an empty text when no part restricts anything, so a caller can append it to a statement
// unconditionally; the leading space separates it from the joins before it.
QString WhereOf(const QStringList& parts)
{
    const QString condition = AndJoin(parts);
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

// The results with what the filter's condition names; withTask adds the
// task, the calculation mark and the task's recipient.
QString ResultsSource(bool withTask)
{
    QString sql = QStringLiteral(" FROM ZpRez res JOIN ZpEmp emp ON emp.KeyEmp = res.EmpCode");
    // These aliases exist only with the task: a condition on Zdn or Cr fails in a statement built
    // without it. The inner joins also leave out results that have no task or whose task has no
    // recipient.
    if (withTask)
        sql += QStringLiteral(" JOIN ZpZdn Zdn ON Zdn.KeyZdn=res.ZdCode ")
               + MakeClcEmpJoinByAlias(QStringLiteral("LEFT OUTER JOIN"), QStringLiteral("res"), QStringLiteral("Clc"),
                                       QString())
               + QStringLiteral(" JOIN ZpCorr Cr ON Cr.KeyCorr=Zdn.PayRec");
    // Outer joins let the filter name the code, the place and the region without losing results
    // that have none of them.
    sql += QStringLiteral(" LEFT OUTER JOIN ZpNu Nu ON Nu.Code=res.NuCode"
                          " LEFT OUTER JOIN ZpPlace Plc ON Plc.KeyPlc=emp.Place"
                          " LEFT OUTER JOIN LwReg Reg ON Reg.Id=Plc.Reg");
    return sql;
}

// IsPL exists only in the layout of Bank and Cash. The names here must agree with ListColumns and
// TransferEditableColumns, which go as text into statements on this table.
QString WorkColumns(TTransferKind kind)
{
    if (kind == TTransferKind::Post)
        return QStringLiteral(
            "TS smallint NULL, NN smallint NULL, EmpCode int NULL, Podr int NULL, PayRec int NULL,"
            " AllNach numeric(19,4) NULL, NalogNaDoh numeric(19,4) NULL, PostPerev numeric(19,4) NULL,"
            " PostSbor numeric(19,4) NULL, Address varchar(100) NULL");
    return QStringLiteral("NN smallint NULL, IsPL int NULL, TS smallint NULL, EmpCode int NULL, Podr int NULL,"
                          " PayRec int NULL, SumAlim numeric(19,4) NULL");
}

// The stored columns of a position, ID first, HdrCode aside.
QString ListColumns(TTransferKind kind)
{
    // The same text names the target and the source columns of an INSERT … SELECT, so the physical
    // column order of the two tables does not matter. IsPL is left out, being counted from the
    // links by MarkPaymentOrders.
    if (kind == TTransferKind::Post)
        return QStringLiteral("ID,TS,NN,EmpCode,Podr,PayRec,AllNach,NalogNaDoh,PostPerev,PostSbor,Address");
    return QStringLiteral("ID,TS,NN,EmpCode,Podr,PayRec,SumAlim");
}

bool WorkTableExists(PgConnection& connection, const QString& table)
{
    // to_regclass answers NULL for a missing table instead of raising an error. The pg_temp prefix
    // limits the search to this session's tables, and the lower case is what PostgreSQL makes of
    // the unquoted name at creation.
    return !connection
                .ExecParams(QStringLiteral("SELECT to_regclass($1)"), {QStringLiteral("pg_temp.") + table.toLower()})
                .IsNullAt(0, 0);
}

// Works through stages marked in NN and TS: raw sums are NN 0, merged positions NN 1, and TS stays
// NULL until the positions are complete. The updates in between have no WHERE on the row kind, so
// they must run before the correction and totals rows are added.
void GeneratePost(PgConnection& c, const TTransferKindInfo& info, const TTransferGenParams& p)
{
    const QString& w = info.WorkTable;
    // Each call adds NN 0 rows with only one amount column filled. Results are rounded before they
    // are summed, so 10.004 and 10.004 give 20.00, not 20.01.
    const auto addAmounts = [&](const QString& column, const QString& codes) {
        c.Exec(QStringLiteral("INSERT INTO ") + w + QStringLiteral("(NN,EmpCode,Podr,PayRec,") + column
               + QStringLiteral(") SELECT 0,res.EmpCode,emp.Podr,COALESCE(Zdn.PayRec,0),SUM(ROUND(res.Rez,2))")
               + ResultsSource(true) + WhereOf({p.Where, codes, info.Recipients, p.PayRec})
               + QStringLiteral(" GROUP BY res.EmpCode,emp.Podr,COALESCE(Zdn.PayRec,0)"));
    };
    addAmounts(QStringLiteral("PostPerev"), p.PerevCodes);
    addAmounts(QStringLiteral("PostSbor"), p.SborCodes);
    // Merges the transfer and the fee of one recipient: rows (500, NULL) and (NULL, 15) become one
    // position (500, 15), since SUM skips NULL. The raw rows must then go, or the later steps
    // would take them for positions.
    c.Exec(QStringLiteral("INSERT INTO ") + w
           + QStringLiteral("(NN,EmpCode,Podr,PayRec,PostPerev,PostSbor) SELECT 1,EmpCode,Podr,PayRec,SUM(PostPerev),"
                            "SUM(PostSbor) FROM ")
           + w + QStringLiteral(" GROUP BY EmpCode,Podr,PayRec; DELETE FROM ") + w + QStringLiteral(" WHERE NN=0"));
    // Sums without the task join, so the amount is the employee's whole total for the code,
    // whoever the recipient is. An employee without such results gets NULL.
    const auto setTotal = [&](const QString& column, int code) {
        c.Exec(QStringLiteral("UPDATE ") + w + QStringLiteral(" AS Dst SET ") + column
               + QStringLiteral("=(SELECT SUM(ROUND(res.Rez,2))") + ResultsSource(false)
               + WhereOf(
                   {p.Where, QStringLiteral("res.NuCode=") + SqlInt(code), QStringLiteral("res.EmpCode=Dst.EmpCode")})
               + u')');
    };
    setTotal(QStringLiteral("AllNach"), p.AllNachCode);
    setTotal(QStringLiteral("NalogNaDoh"), p.NalogCode);
    // Cut to the width of the column, because PostgreSQL refuses a longer text instead of
    // shortening it.
    c.Exec(QStringLiteral("UPDATE ") + w + QStringLiteral(" AS Dst SET Address=LEFT(COALESCE(")
           + MakeRecipientAddressSql(QStringLiteral("Cr"))
           + QStringLiteral(",''),100) FROM ZpCorr Cr"
                            " WHERE Cr.KeyCorr=Dst.PayRec"));
    // TS=1 declares the positions finished; the correction rows and the totals below select by it.
    c.Exec(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET Podr=") + MakeSbdTopCodeSql(QStringLiteral("Podr"))
           + QStringLiteral(", TS=1"));
    // The correction row takes the position's ID explicitly, so WriteCorrection can find it by
    // that ID. Its own amounts start at 0, while accrued and tax are copied.
    c.Exec(QStringLiteral("INSERT INTO ") + w + u'(' + ListColumns(info.Kind)
           + QStringLiteral(") SELECT ID,2,NN,EmpCode,Podr,PayRec,AllNach,NalogNaDoh,0,0,Address FROM ") + w
           + QStringLiteral(" WHERE TS=1"));
    // An employee's accrued and tax stand on each of his positions, but
    // count once in the totals.
    const auto once = [&w](const QString& column) {
        // With 1000 accrued and two recipients an employee has two rows of 1000: MAX per employee
        // gives 1000, where a plain sum would give 2000.
        return QStringLiteral("(SELECT SUM(x.v) FROM (SELECT MAX(") + column + QStringLiteral(") v FROM ") + w
               + QStringLiteral(" WHERE TS=1 GROUP BY EmpCode) x)");
    };
    // TS is left NULL in the totals row. An aggregate without GROUP BY returns a row even over
    // nothing, so an empty list still gets its totals row, with NULL amounts.
    c.Exec(QStringLiteral("INSERT INTO ") + w + QStringLiteral("(NN,AllNach,NalogNaDoh,PostPerev,PostSbor) SELECT 2,")
           + once(QStringLiteral("AllNach")) + u',' + once(QStringLiteral("NalogNaDoh"))
           + QStringLiteral(",SUM(PostPerev),SUM(PostSbor) FROM ") + w + QStringLiteral(" WHERE TS=1"));
}

// One amount per position needs no merging stage, so the rows are inserted as NN 1 TS 1 at once.
// Bank and Cash differ here only in the recipient condition taken from info.
void GenerateBank(PgConnection& c, const TTransferKindInfo& info, const TTransferGenParams& p)
{
    const QString& w = info.WorkTable;
    c.Exec(QStringLiteral("INSERT INTO ") + w
           + QStringLiteral("(TS,NN,EmpCode,Podr,PayRec,SumAlim) SELECT 1,1,res.EmpCode,emp.Podr,"
                            "COALESCE(Zdn.PayRec,0),SUM(ROUND(res.Rez,2))")
           + ResultsSource(true) + WhereOf({p.Where, info.Recipients, p.PerevCodes, p.PayRec})
           + QStringLiteral(" GROUP BY res.EmpCode,emp.Podr,COALESCE(Zdn.PayRec,0)"));
    c.Exec(QStringLiteral("UPDATE ") + w + QStringLiteral(" SET Podr=") + MakeSbdTopCodeSql(QStringLiteral("Podr")));
    c.Exec(QStringLiteral("INSERT INTO ") + w + u'(' + ListColumns(info.Kind)
           + QStringLiteral(") SELECT ID,2,NN,EmpCode,Podr,PayRec,0 FROM ") + w + QStringLiteral(" WHERE TS=1"));
    // Without TS=1 the sum would rest on the correction rows too, which only happen to be 0 at
    // this point.
    c.Exec(QStringLiteral("INSERT INTO ") + w + QStringLiteral("(NN,SumAlim) SELECT 2,SUM(SumAlim) FROM ") + w
           + QStringLiteral(" WHERE TS=1"));
}

// The header row locked for the rest of the transaction; false when it is
// gone.
bool LockHeader(PgConnection& c, int hdrId)
{
    return c.ExecParams(QStringLiteral("SELECT ID FROM ZpVedomHdr WHERE ID=$1 FOR UPDATE"), {hdrId}).RowCount() > 0;
}

} // namespace

// The fallback to the first entry serves a value outside the enumeration; the three declared kinds
// are all found.
const TTransferKindInfo& TransferKindInfo(TTransferKind kind)
{
    for (const TTransferKindInfo& info : Kinds())
        if (info.Kind == kind)
            return info;
    return Kinds().first();
}

TTransferKind TransferKindByPrefix(const QString& prefix)
{
    // The prefix is compared, not the list table, because Bank and Cash have the same table.
    for (const TTransferKindInfo& info : Kinds())
        if (info.Prefix.compare(prefix, Qt::CaseInsensitive) == 0)
            return info.Kind;
    return TTransferKind::Post;
}

QString TransferEditableColumns(TTransferKind kind)
{
    return kind == TTransferKind::Post ? QStringLiteral("PostPerev;PostSbor") : QStringLiteral("SumAlim");
}

TStatementHeader InsertStatementHeader(PgConnection& connection, const QString& prefix, int reg, TDateTime now)
{
    // The lock has to precede the reading of MAX: two clerks who both read 7 would both write 8. A
    // family without headers starts at 1.
    PgTransaction tx(connection);
    // The family's numbers are taken one clerk at a time.
    TakeWorkLockOfText(connection, QStringLiteral("ZpVedomHdr.NumVed"), prefix.toUpper());
    TStatementHeader header;
    header.NumVed =
        connection
            .ExecParams(QStringLiteral("SELECT COALESCE(MAX(NumVed),0)+1 FROM ZpVedomHdr WHERE VedPrefix=$1"), {prefix})
            .TextAt(0, 0)
            .toInt();
    header.Name = QStringLiteral("Ведомость от ") + now.ToQDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    header.Id = connection
                    .ExecParams(QStringLiteral("INSERT INTO ZpVedomHdr (NumVed, Name, Created, VedPrefix, Reg)"
                                               " VALUES ($1, $2, $3, $4, $5) RETURNING ID"),
                                {header.NumVed, header.Name, now.ToQDateTime(), prefix, reg})
                    .TextAt(0, 0)
                    .toInt();
    tx.Commit();
    return header;
}

// A table left from an earlier list is dropped, since its layout may lack the identity asked for
// now. BY DEFAULT lets generation insert correction rows with the ID of their position, which
// GENERATED ALWAYS would reject; no unique key stands on ID, as two rows share it.
void PrepareWorkTable(PgConnection& connection, TTransferKind kind, bool withIdentity)
{
    const TTransferKindInfo& info = TransferKindInfo(kind);
    connection.Exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + info.WorkTable
                    + QStringLiteral("; CREATE TEMP TABLE ") + info.WorkTable + QStringLiteral(" (ID int ")
                    + (withIdentity ? QStringLiteral("GENERATED BY DEFAULT AS IDENTITY") : QStringLiteral("NULL"))
                    + QStringLiteral(", ") + WorkColumns(kind) + u')');
}

void DropWorkTable(PgConnection& connection, TTransferKind kind)
{
    connection.Exec(QStringLiteral("DROP TABLE IF EXISTS pg_temp.") + TransferKindInfo(kind).WorkTable);
}

void GenerateTransferList(PgConnection& connection, TTransferKind kind, const TTransferGenParams& params)
{
    const TTransferKindInfo& info = TransferKindInfo(kind);
    PgTransaction tx(connection);
    // The identity is required here: the generating inserts give no ID for positions and totals.
    PrepareWorkTable(connection, kind, true);
    if (kind == TTransferKind::Post)
        GeneratePost(connection, info, params);
    else
        GenerateBank(connection, info, params);
    tx.Commit();
}

void LoadTransferList(PgConnection& connection, TTransferKind kind, int hdrId)
{
    const TTransferKindInfo& info = TransferKindInfo(kind);
    PgTransaction tx(connection);
    // A table made for a generation keeps its identity ID: the explicit IDs
    // of the saved list go in all the same.
    if (WorkTableExists(connection, info.WorkTable))
        connection.Exec(QStringLiteral("DELETE FROM ") + info.WorkTable);
    else
        PrepareWorkTable(connection, kind, false);
    // The correction and totals rows come along with the positions. IsPL stays NULL until
    // MarkPaymentOrders is called.
    connection.ExecParams(QStringLiteral("INSERT INTO ") + info.WorkTable + u'(' + ListColumns(kind)
                              + QStringLiteral(") SELECT ") + ListColumns(kind) + QStringLiteral(" FROM ")
                              + info.ListTable + QStringLiteral(" WHERE HdrCode=$1"),
                          {hdrId});
    tx.Commit();
}

void SaveTransferList(PgConnection& connection, TTransferKind kind, int hdrId, const TStatementHeaderEdit* header)
{
    const TTransferKindInfo& info = TransferKindInfo(kind);
    PgTransaction tx(connection);
    // Checked before anything is written, so positions are not stored under a header that another
    // user has deleted. The lock also makes a second save or a deletion of the same list wait.
    if (!LockHeader(connection, hdrId))
        throw Exception(QStringLiteral("Ведомость удалена другим пользователем"));
    // Without header edits only the positions are replaced. A CodeType of 0 is stored as NULL.
    if (header)
        connection.ExecParams(
            QStringLiteral("UPDATE ZpVedomHdr SET NumVed=$1, Name=$2, CodeType=$3 WHERE ID=$4"),
            {header->NumVed, header->Name, header->CodeType == 0 ? QVariant() : QVariant(header->CodeType), hdrId});
    connection.ExecParams(QStringLiteral("DELETE FROM ") + info.ListTable + QStringLiteral(" WHERE HdrCode=$1"),
                          {hdrId});
    const QString columns = ListColumns(kind);
    connection.ExecParams(QStringLiteral("INSERT INTO ") + info.ListTable + QStringLiteral("(HdrCode,") + columns
                              + QStringLiteral(") SELECT $1,") + columns + QStringLiteral(" FROM ") + info.WorkTable,
                          {hdrId});
    tx.Commit();
}

void DeleteTransferList(PgConnection& connection, TTransferKind kind, int hdrId)
{
    const TTransferKindInfo& info = TransferKindInfo(kind);
    PgTransaction tx(connection);
    // The answer is not needed: when the header is already gone, the deletions below simply remove
    // whatever rows still carry its ID.
    LockHeader(connection, hdrId);
    // Only links to invoices designate invoices: a payment order's key may
    // equal an unrelated invoice's.
    const QString bills = QStringLiteral("SELECT DocCode FROM ZpVedomLink WHERE HdrCode=$1 AND DocTable='Bill'");
    // The invoices are found through the links, so both deletions must run before ZpVedomLink is
    // cleared; after that the subquery would be empty and the invoices would stay.
    connection.ExecParams(QStringLiteral("DELETE FROM ListPay WHERE keybill IN (") + bills + u')', {hdrId});
    connection.ExecParams(QStringLiteral("DELETE FROM Bill WHERE KeyBill IN (") + bills + u')', {hdrId});
    connection.ExecParams(QStringLiteral("DELETE FROM ZpVedomLink WHERE HdrCode=$1"), {hdrId});
    connection.ExecParams(QStringLiteral("DELETE FROM ") + info.ListTable + QStringLiteral(" WHERE HdrCode=$1"),
                          {hdrId});
    connection.ExecParams(QStringLiteral("DELETE FROM ZpVedomHdr WHERE ID=$1"), {hdrId});
    tx.Commit();
}

QString CorrectionValue(const QString& typed)
{
    double value = 0;
    if (!ReadTypedNumber(typed.trimmed(), value))
        return QStringLiteral("0");
    // At most three decimals.
    return FloatToStrDot3(value);
}

void WriteCorrection(PgConnection& connection, TTransferKind kind, const QString& column, int positionId,
                     const QString& typed)
{
    // The column name becomes part of the SQL text and cannot be a parameter, so only a name from
    // the allowed list is used, in the list's own spelling. Anything else throws before the
    // update.
    const QStringList allowed = TransferEditableColumns(kind).split(u';');
    QString name;
    for (const QString& a : allowed)
        if (a.compare(column, Qt::CaseInsensitive) == 0)
            name = a;
    if (name.isEmpty())
        throw Exception(QStringLiteral("Ошибка сохранения значения"));
    // TS=2 is essential, as the generated row has the same ID and must keep its amount. An ID
    // without a correction row changes nothing and raises no error.
    connection.ExecParams(QStringLiteral("UPDATE ") + TransferKindInfo(kind).WorkTable + QStringLiteral(" SET ") + name
                              + QStringLiteral("=$1::numeric WHERE ID=$2 AND TS=2"),
                          {CorrectionValue(typed), positionId});
}

void MarkPaymentOrders(PgConnection& connection, TTransferKind kind, int hdrId)
{
    if (kind == TTransferKind::Post)
        return;
    // IsPL is a count, not a flag: two existing orders linked to a position give 2. The join to
    // plp leaves out links whose order was deleted. The generated and the correction row share an
    // ID and so get the same count.
    connection.ExecParams(QStringLiteral("UPDATE ") + TransferKindInfo(kind).WorkTable
                              + QStringLiteral(" AS Tmp SET IsPL=(SELECT COUNT(*) FROM ZpVedomLink Lnk"
                                               " JOIN plp ON plp.keyplp=Lnk.DocCode WHERE Lnk.HdrCode=$1"
                                               " AND Lnk.DocTable='Plp' AND Lnk.PosCode=Tmp.ID)"),
                          {hdrId});
}

// Either condition also hides the totals row, whose TS is NULL. Any value other than 1 or 2 gives
// an empty condition, which restricts nothing.
QString SumTypeCondition(int sumType)
{
    if (sumType == 1)
        return QStringLiteral("Tmp.TS=1");
    if (sumType == 2)
        return QStringLiteral("Tmp.TS=2");
    return QString();
}

// Read without the numbering lock, so it is only a proposal: another clerk may write orders before
// the run, and GeneratePaymentOrders checks each number again.
int LargestPaymentOrderNumber(PgConnection& connection)
{
    return connection.Exec(QStringLiteral("SELECT COALESCE(MAX(NumDoc),0) FROM plp")).TextAt(0, 0).toInt();
}

TPaymentOrderOutcome GeneratePaymentOrders(PgConnection& connection, const TPaymentOrderParams& params,
                                           const QList<TPaymentOrderRow>& rows)
{
    TPaymentOrderOutcome outcome;
    PgTransaction tx(connection);
    // Held before the numbers are checked, so that a concurrent run cannot take one between the
    // check and the insert.
    TakeWorkLock(connection, QStringLiteral("plp.NumDoc"));
    int number = params.BegNum;
    QList<std::pair<const TPaymentOrderRow*, int>> planned;
    for (const TPaymentOrderRow& row : rows) {
        // The totals row names no recipient: it is no payment.
        if (row.KeyCorr == 0)
            continue;
        // The step is added before use, so BegNum itself is not assigned: BegNum 10 and Step 1
        // give 11, 12, 13. A skipped row uses up no number.
        number += params.Step;
        planned.append({&row, number});
    }
    // All numbers are checked before the first insert, so a refusal leaves with no order written
    // and Numbers empty.
    for (const auto& [row, num] : planned) {
        if (connection.ExecParams(QStringLiteral("SELECT 1 FROM plp WHERE NumDoc=$1"), {num}).RowCount() > 0) {
            outcome.Refusal = QStringLiteral("Платежное поручение № ") + QString::number(num)
                              + QStringLiteral(" уже существует. Укажите другой начальный номер.");
            return outcome;
        }
    }
    for (const auto& [row, num] : planned) {
        const int key =
            connection
                .ExecParams(
                    QStringLiteral("INSERT INTO plp (NumDoc, DateReg, Post, coderec, codesrc, FlgExec, CodePay,"
                                   " CodeDst, Place, SumDoc, FixText, Fix)"
                                   " VALUES ($1, $2, $3, $4, $4, 0, $5, $5, $6, $7::numeric, $8, $8) RETURNING keyplp"),
                    {num, params.Date.ToQDateTime().date(), params.Post, params.Firm, row->KeyCorr, params.Place,
                     row->Sum.ToString(), params.Fix})
                .TextAt(0, 0)
                .toInt();
        // The link's PosCode is the position's ID, which MarkPaymentOrders matches later. With
        // HdrId 0 there is no saved list to link to, and the order stands alone.
        if (params.HdrId != 0)
            connection.ExecParams(QStringLiteral("INSERT INTO ZpVedomLink (HdrCode, PosCode, DocTable, DocCode)"
                                                 " VALUES ($1, $2, 'Plp', $3)"),
                                  {params.HdrId, row->PositionId, key});
        outcome.Numbers << num;
        outcome.Messages << QStringLiteral("Документ № ") + QString::number(num)
                                + QStringLiteral(" успешно сформирован.");
    }
    tx.Commit();
    outcome.Messages << QStringLiteral("Формирование платежных поручений завершено.");
    return outcome;
}
