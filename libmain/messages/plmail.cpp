/*
 * Works on the mail-like messages in PlMessages: it saves and deletes drafts, confirms receipt,
 * prepares replies and forwards, finds unread messages and lists who is listening now. MesDatabase
 * chooses the database, and the current user, program and computer come from the Mes helpers.
 * Values travel as numbered parameters and lists as JSON text. The functions that change data show
 * a server error to the user and return a failure value, while the plain readers let EPgError pass
 * to the caller. A draft is a row with status 0, and just its sender may change or delete it.
 */
#include "libmain/messages/plmail.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/util/dates.h"
#include "platform/dialogs.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgerror.h"
#include "platform/pg/pgresult.h"
#include "platform/variant.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace {

// Lists travel to the server as one JSON text each; the server unpacks them
// in order, so no value of a list is ever written into the statement.
QString JsonList(const QStringList& items)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(items)).toJson(QJsonDocument::Compact));
}

// The codes 5 and 7 become [5,7]. An empty list becomes [], which IntArrayOf turns into an empty
// array, not NULL.
QString JsonInts(const QList<int>& codes)
{
    QJsonArray a;
    for (int c : codes)
        a.append(c);
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Gives the SQL that unpacks parameter n: for n = 11 the text "$%1" becomes "$11". The ordinal i
// keeps the elements in the order of the list, and the cast is needed because they come out as
// text.
QString IntArrayOf(int n)
{
    return QStringLiteral(
               "ARRAY(SELECT x::int FROM json_array_elements_text($%1::json) WITH ORDINALITY j(x, i) ORDER BY "
               "i)")
        .arg(n);
}

// The same for texts, without the cast. Since both keep the order, a code and a name at the same
// position stay together.
QString TextArrayOf(int n)
{
    return QStringLiteral("ARRAY(SELECT x FROM json_array_elements_text($%1::json) WITH ORDINALITY j(x, i) ORDER BY i)")
        .arg(n);
}

// An empty text cannot be cast to uuid and would fail the whole statement, so it is sent as NULL.
QVariant UuidOrNull(const QString& id)
{
    return id.trimmed().isEmpty() ? VarNull() : QVariant(id.trimmed());
}

void ShowServerError(const EPgError& e)
{
    ShowError(e.Message());
}

} // namespace

// An empty ID inserts a new draft and fills ID and RegDate from the server; otherwise the existing
// draft is updated. With stamp the change date is set to the server's time. False means that
// nothing was saved and, except when there is no database, that the user was told why.
bool SavePlDraft(TPlMessage& m, bool stamp, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    if (!d)
        return false;
    // The order here is the numbering $1 to $17 in both statements below; a value added or moved
    // means renumbering both. $18 is stamp. A recipient code of 0 is stored as NULL.
    const QVariantList values{UuidOrNull(m.ParentCode),
                              m.Kind,
                              m.SrcUsrCode,
                              m.SrcUsrName,
                              m.SrcProgID,
                              m.SrcCompName,
                              m.DstUsrCode == 0 ? VarNull() : QVariant(m.DstUsrCode),
                              m.DstUsrName,
                              m.DstProgID,
                              m.DstCompName,
                              JsonInts(m.DstCodes),
                              JsonList(m.DstNames),
                              m.Subject,
                              m.Body,
                              m.FlgReciept,
                              UuidOrNull(m.CodeReciept),
                              m.FlgRead};
    try {
        if (m.ID.isEmpty()) {
            // Status is written as 0, which makes the row a draft. Without stamp the CASE has no
            // ELSE, so ChgDate starts as NULL.
            const PgResult r = d->Connection().ExecParams(
                QStringLiteral(
                    "INSERT INTO PlMessages (ParentCode, Kind, Status, SrcUsrCode, SrcUsrName, SrcProgID, "
                    "SrcCompName, DstUsrCode, DstUsrName, DstProgID, DstCompName, DstCodes, DstNames, "
                    "Subject, Body, FlgReciept, CodeReciept, FlgRead, RegDate, ChgDate) VALUES ($1::uuid, $2, "
                    "0, $3, $4, $5, $6, $7, $8, $9, $10, ")
                    + IntArrayOf(11) + QStringLiteral(", ") + TextArrayOf(12)
                    + QStringLiteral(", $13, $14, $15, $16::uuid, $17, localtimestamp(0), "
                                     "CASE WHEN $18 THEN localtimestamp(0) END) "
                                     "RETURNING '{' || ID::text || '}', RegDate"),
                values + QVariantList{stamp});
            m.ID = r.TextAt(0, 0);
            m.RegDate = r.ValueAt(0, 1).value<TDateTime>();
        } else {
            // The condition tests the stored sender and status, so a message already sent or
            // belonging to another user is not touched. Without stamp the old ChgDate is kept.
            const PgResult r = d->Connection().ExecParams(
                QStringLiteral("UPDATE PlMessages SET ParentCode=$1::uuid, Kind=$2, SrcUsrCode=$3, SrcUsrName=$4, "
                               "SrcProgID=$5, SrcCompName=$6, DstUsrCode=$7, DstUsrName=$8, DstProgID=$9, "
                               "DstCompName=$10, DstCodes=")
                    + IntArrayOf(11) + QStringLiteral(", DstNames=") + TextArrayOf(12)
                    + QStringLiteral(", Subject=$13, Body=$14, FlgReciept=$15, CodeReciept=$16::uuid, FlgRead=$17, "
                                     "ChgDate=CASE WHEN $18 THEN localtimestamp(0) ELSE ChgDate END "
                                     "WHERE ID=$19::uuid AND COALESCE(Status,0)=0 AND SrcUsrCode=$20"),
                values + QVariantList{stamp, m.ID, MesUserCode(d)});
            // No row matched: the draft is gone, was sent meanwhile or has another sender.
            if (r.RowsAffected() != 1) {
                ShowError(QStringLiteral("Черновик не найден: его отправили или удалили."));
                return false;
            }
        }
    } catch (const EPgError& e) {
        ShowServerError(e);
        return false;
    }
    return true;
}

// Compares the content and the addressing. The identifier, status, registration date and the
// sender's name, program and computer are left out, so messages that differ only there count as
// equal. The recipient lists are compared in order: the same names in another order are a
// difference.
bool PlMessagesDiffer(const TPlMessage& a, const TPlMessage& b)
{
    return a.ParentCode != b.ParentCode || a.SrcUsrCode != b.SrcUsrCode || a.DstUsrCode != b.DstUsrCode
           || a.DstUsrName != b.DstUsrName || a.DstProgID != b.DstProgID || a.DstCompName != b.DstCompName
           || a.DstCodes != b.DstCodes || a.DstNames != b.DstNames || a.Subject != b.Subject || a.Body != b.Body
           || a.FlgReciept != b.FlgReciept || a.FlgRead != b.FlgRead || a.Kind != b.Kind;
}

QString ReceiptBody(const QString& body)
{
    return QStringLiteral("Это сообщение является подтверждением получения сообщения.\r\nОригинал:\r\n") + body;
}

// A receipt carries the confirmed message's identifier in CodeReciept and has the confirming
// recipient as its sender, so these two fields find it.
bool HasReceipt(const QString& messageId, int recipientCode, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    const PgResult r = d->Connection().ExecParams(
        QStringLiteral("SELECT count(*)::int FROM PlMessages WHERE CodeReciept=$1::uuid AND SrcUsrCode=$2"),
        {messageId, recipientCode});
    return r.ValueAt(0, 0).toInt() > 0;
}

// Describes the newest receipt by its date and subject, or gives "***" when there is none.
// COALESCE matters because joining a NULL subject would make the whole line NULL.
QString ReceiptLine(const QString& messageId, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    const PgResult r = d->Connection().ExecParams(
        QStringLiteral("SELECT to_char(RegDate, 'DD.MM.YY HH24:MI') || ' Тема: ' || COALESCE(Subject, '') "
                       "FROM PlMessages WHERE CodeReciept=$1::uuid ORDER BY RegDate DESC LIMIT 1"),
        {messageId});
    return r.RowCount() > 0 ? r.TextAt(0, 0) : QStringLiteral("***");
}

// Sends the original sender a receipt in the name of the current user, at most once for each
// message and recipient. A lock, the check and the sending share one transaction.
TConfirmResult ConfirmPlMessage(const TPlMessage& message, TPlMessage* receipt, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    const int me = MesUserCode(d);
    if (message.DstUsrCode != me) {
        ShowMessage(QStringLiteral("Вы не являетесь получателем письма! Исходящее сообщение не будет сформированно."));
        return TConfirmResult::NotRecipient;
    }
    // Starts as a copy, so what is not overwritten below, such as Kind, comes from the confirmed
    // message.
    TPlMessage r = message;
    r.ID.clear();
    r.GrpCode.clear();
    r.ParentCode = message.ID;
    // Marks the new message as a receipt: HasReceipt searches by this field, and UnreadIncomingIds
    // leaves out messages that have it.
    r.CodeReciept = message.ID;
    r.FlgReciept = 0;
    r.FlgRead = 0;
    r.Status = 0;
    r.RegDate = Now();
    r.DstCodes.clear();
    r.DstNames.clear();
    // Sender and recipient change places, program and computer included, so the receipt goes back
    // to where the message was sent from.
    r.DstUsrCode = message.SrcUsrCode;
    r.DstUsrName = message.SrcUsrName;
    r.DstProgID = message.SrcProgID;
    r.DstCompName = message.SrcCompName;
    r.SrcUsrCode = me;
    r.SrcUsrName = MesUserName(d);
    r.SrcProgID = MesProgID();
    r.SrcCompName = MesCompName();
    // The limit counts the prefix too: of a subject with 100 characters, the first 97 remain after
    // "RE:".
    r.Subject = (QStringLiteral("RE:") + message.Subject).left(100);
    // The heading uses up part of the 1024 characters, so a long original loses its end.
    r.Body = ReceiptBody(message.Body).left(1024);
    try {
        PgTransaction transaction(d->Connection());
        // Two programs of the recipient confirming at once: the second waits
        // here and then finds the first one's receipt.
        d->Connection().ExecParams(
            QStringLiteral("SELECT LwWorkLock('PlReceipt', hashtextextended($1::uuid::text, 0))"), {message.ID});
        // Must follow the lock: checked earlier, two programs could both find no receipt and both
        // send one.
        if (HasReceipt(message.ID, me, d))
            return TConfirmResult::AlreadyConfirmed;
        // The sending writes the receipt and tells the sender's programs of
        // it, once; it joins this transaction.
        if (!SendPlMessage(&r, QString(), QString(), {}, QString(), nullptr, d))
            return TConfirmResult::Failed;
        // Reached only after a successful sending; the returns above leave the transaction without
        // a commit.
        transaction.Commit();
    } catch (const EPgError& e) {
        ShowServerError(e);
        return TConfirmResult::Failed;
    }
    // The caller's object is filled only on success and may be null when the receipt is not
    // wanted.
    if (receipt)
        *receipt = r;
    return TConfirmResult::Sent;
}

// Builds a new message from an existing one in memory and saves nothing. A reply gets its
// addressing from PrepareReply, while other kinds start from the row itself; a forward then loses
// its single recipient.
TPlMessage PlMessageCopy(const TPlMessage& row, TPlCopyKind kind, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    TPlMessage m = kind == TPlCopyKind::Reply ? PrepareReply(row, d) : row;
    if (kind == TPlCopyKind::Forward) {
        m.DstUsrCode = 0;
        m.DstUsrName.clear();
        m.DstProgID.clear();
        m.DstCompName.clear();
    }
    // Added for every kind and on top of an earlier prefix, so a copied "RE:A" becomes "RE:RE:A",
    // cut at 100 characters.
    m.Subject = (QStringLiteral("RE:") + m.Subject).left(100);
    m.ParentCode = row.ID;
    // With an empty ID, SavePlDraft inserts the copy instead of updating the original.
    m.ID.clear();
    m.GrpCode.clear();
    // Otherwise a copy of a receipt would itself count as a receipt.
    m.CodeReciept.clear();
    m.Status = 0;
    m.RegDate = Now();
    m.SrcUsrCode = MesUserCode(d);
    m.SrcUsrName = MesUserName(d);
    m.SrcProgID = MesProgID();
    m.SrcCompName = MesCompName();
    // Set aside before the lists are cleared. The codes are not carried over but looked up again
    // by name.
    QStringList names;
    for (const QString& n : m.DstNames)
        if (!n.trimmed().isEmpty())
            names << n.trimmed();
    m.DstCodes.clear();
    m.DstNames.clear();
    if (!names.isEmpty()) {
        // Names that are unknown or belong to a deleted user drop out, and a repeated name gives
        // no second entry. The result is sorted by name: from "B", " A " and an empty name come A
        // and B, if both are in the user list.
        const PgResult r = d->Connection().ExecParams(
            QStringLiteral("SELECT Usl.UsrCode, Usl.UsrName FROM UsrList Usl WHERE COALESCE(Usl.Del,0)=0 AND "
                           "Usl.UsrName IN (SELECT json_array_elements_text($1::json)) ORDER BY Usl.UsrName"),
            {JsonList(names)});
        for (int i = 0; i < r.RowCount(); ++i) {
            // Code and name come from the same row, so the two lists stay parallel.
            m.DstCodes << r.ValueAt(i, 0).toInt();
            m.DstNames << r.TextAt(i, 1);
        }
    }
    return m;
}

// Returns the number of drafts deleted, 0 when no valid identifier was given and -1 after a server
// error.
int DeleteOwnDrafts(const QStringList& ids, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    // What is no identifier names no message.
    QStringList valid;
    // One text that is no uuid would fail the cast and with it the whole DELETE, so such texts are
    // dropped first. The rest are brought to one form without braces.
    for (const QString& id : ids)
        if (!QUuid::fromString(id.trimmed()).isNull())
            valid << QUuid::fromString(id.trimmed()).toString(QUuid::WithoutBraces);
    if (valid.isEmpty())
        return 0;
    try {
        // Sent messages and other users' drafts stay, so the count can be smaller than the number
        // of identifiers given.
        const PgResult r = d->Connection().ExecParams(
            QStringLiteral("DELETE FROM PlMessages WHERE ID IN (SELECT x::uuid FROM "
                           "json_array_elements_text($1::json) x) AND COALESCE(Status,0)=0 AND SrcUsrCode=$2"),
            {JsonList(valid), MesUserCode(d)});
        return int(r.RowsAffected());
    } catch (const EPgError& e) {
        ShowServerError(e);
        return -1;
    }
}

// A message counts as read only for the same user, program and computer, so one read on another
// computer is still unread here. An empty target program or computer in the message fits any.
// Receipts are left out, and the oldest message comes first.
QStringList UnreadIncomingIds(TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    const int me = MesUserCode(d);
    const PgResult r = d->Connection().ExecParams(
        QStringLiteral("SELECT '{' || Ms.ID::text || '}' FROM PlMessages Ms WHERE Ms.Status=1 AND Ms.DstUsrCode=$1 "
                       "AND COALESCE(Ms.DstProgID,'') IN ('', $2) AND COALESCE(Ms.DstCompName,'') IN ('', $3) "
                       "AND Ms.CodeReciept IS NULL AND NOT EXISTS (SELECT 1 FROM PlMessagesLog Log WHERE "
                       "Log.MessageID=Ms.ID AND Log.UsrCode=$1 AND Log.CompName=$3 AND Log.ProgID=$2) "
                       "ORDER BY Ms.RegDate, Ms.ID"),
        {me, MesProgID(), MesCompName()});
    QStringList ids;
    for (int i = 0; i < r.RowCount(); ++i)
        ids << r.TextAt(i, 0);
    return ids;
}

// Builds one result with two kinds of rows: a user (IsMess 0) and each of that user's waits
// (IsMess 1). Deleted users and groups are left out together with their waits.
QString OnlineRowsSql(bool connectedOnly)
{
    // A wait is live while its listener's server process runs (the process
    // and its start, as the server's activity knows them).
    const QString only = connectedOnly ? QStringLiteral("u.n > 0") : QStringLiteral("true");
    // The same condition goes into both halves and tests the user, not the wait. A user with two
    // live waits and one lost gets a row with ConnectCount 2 and three wait rows, the last kind
    // with Lost true and no process; a user with lost waits alone disappears when connectedOnly is
    // set. The order is by user name, then by code to keep namesakes apart, then the user's row
    // before the waits. The LEFT JOIN keeps a wait whose parent session is no longer known.
    return QStringLiteral(
               "WITH live AS (SELECT pid, backend_start FROM LwLiveProcesses()), "
               "w AS (SELECT w.*, EXISTS (SELECT 1 FROM live a WHERE a.pid = w.SPID AND a.backend_start = "
               "w.BackendStart) AS alive FROM LwMessageWait w), "
               "u AS (SELECT Usl.UsrCode, Usl.UsrName, (SELECT count(*) FROM w WHERE w.UserID = Usl.UsrCode AND "
               "w.alive) AS n FROM UsrList Usl WHERE COALESCE(Usl.Del,0)=0 AND COALESCE(Usl.IsGrp,0)=0) "
               "SELECT * FROM ("
               "SELECT 'U' || u.UsrCode::text AS TreeKey, 0 AS IsMess, u.UsrCode, u.UsrName::text AS loginame, "
               "u.UsrName::text AS UsrName, NULL::text AS AddressInfo, NULL::text AS Arm, NULL::text AS hostname, "
               "NULL::int AS spid, NULL::timestamp AS LoginTime, u.n::int AS ConnectCount, false AS Lost, "
               "u.UsrName::text AS ord1, ''::text AS ord2 FROM u WHERE ")
           + only
           + QStringLiteral(
               " UNION ALL "
               "SELECT '{' || w.ID::text || '}', 1, u.UsrCode, NULL::text, u.UsrName::text, '{' || w.ID::text || '}', "
               "w.ARM::text, p.HostName::text, CASE WHEN w.alive THEN w.SPID END, "
               "CASE WHEN w.alive THEN w.LoginTime END, NULL::int, NOT w.alive, u.UsrName::text, "
               "COALESCE(w.ARM,'') || w.ID::text FROM w JOIN u ON u.UsrCode = w.UserID "
               "LEFT JOIN LwProcInfoLive p ON p.SpId = w.ParentSPID AND p.LoginTime = w.ParentLoginTime WHERE ")
           + only + QStringLiteral(") t ORDER BY ord1, UsrCode, IsMess, ord2");
}

QList<TOnlineRow> LoadOnlineRows(bool connectedOnly, TLwDatabase* db)
{
    const PgResult r = MesDatabase(db)->Connection().Exec(OnlineRowsSql(connectedOnly));
    QList<TOnlineRow> rows;
    for (int i = 0; i < r.RowCount(); ++i) {
        TOnlineRow row;
        // Column names are asked for in lower case, as the server returns unquoted names.
        row.IsMess = r.Value(i, QStringLiteral("ismess")).toInt() != 0;
        row.UsrCode = r.Value(i, QStringLiteral("usrcode")).toInt();
        row.UsrName = r.Value(i, QStringLiteral("usrname")).toString();
        // Taken from UsrName because the query's loginame is NULL in the wait rows.
        row.LoginName = row.UsrName;
        row.WaitId = r.Value(i, QStringLiteral("addressinfo")).toString();
        row.Arm = r.Value(i, QStringLiteral("arm")).toString();
        row.HostName = r.Value(i, QStringLiteral("hostname")).toString();
        // NULL for a user's row and for a lost wait, which reads as 0.
        row.Spid = r.Value(i, QStringLiteral("spid")).toInt();
        row.LoginTime = r.Value(i, QStringLiteral("logintime")).value<TDateTime>();
        row.ConnectCount = r.Value(i, QStringLiteral("connectcount")).toInt();
        row.Lost = r.Value(i, QStringLiteral("lost")).toBool();
        rows << row;
    }
    return rows;
}

// Returns the number the server function answers, 0 for an empty list without asking the server,
// and -1 after an error, which is shown to the user.
int ClearLostWaits(const QStringList& waitIds, TLwDatabase* db)
{
    TLwDatabase* d = MesDatabase(db);
    if (waitIds.isEmpty())
        return 0;
    try {
        // Another user's lost rows too: the server removes only rows whose
        // program is gone.
        const PgResult r =
            d->Connection().ExecParams(QStringLiteral("SELECT LwClearLostWaits($1)"), {JsonList(waitIds)});
        return r.ValueAt(0, 0).toInt();
    } catch (const EPgError& e) {
        ShowServerError(e);
        return -1;
    }
}
