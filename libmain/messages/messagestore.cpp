/*
 * Builds and runs the SQL for mail-like messages in PlMessages and for system messages handed to
 * server functions. Functions settle their database through Db, compose the statement as text and
 * run it with RunQueryLines, so outside values have to pass through SqlStr, SqlInt or GuidOrNull
 * first. A sending writes its rows and raises its notifications in one transaction. Opening a
 * message adds a row to PlMessagesLog, and CountMessages looks there to tell read from unread. The
 * sender and recipient conditions serve both the folders and the counters, so a change to one
 * moves both.
 */
#include "libmain/messages/messagestore.h"

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/equeryexception.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/sysidentity.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Carries its own SQL quotes, so it is pasted into a statement as it is, without SqlStr.
const QString kZeroGuid = QStringLiteral("'{00000000-0000-0000-0000-000000000000}'");

// Still nullptr when no database is given and there is no workstation; SendPlMessage, MesUserCode
// and MesUserName test for that.
TLwDatabase* Db(TLwDatabase* db)
{
    if (db)
        return db;
    if (TCustomArm* arm = GetCustomArm())
        return arm->GetDatabase();
    return nullptr;
}

// The dot comes only with an alias: "Ms" gives Ms.SrcUsrCode, an empty alias plain SrcUsrCode.
QString Prefix(const QString& alias)
{
    return alias.isEmpty() ? QString() : alias + QLatin1Char('.');
}

// A blank id becomes a bare NULL because an empty string cannot be cast to uuid. In a WHERE clause
// "ID = NULL" matches no row, so ReadPlMessage with a blank id answers false.
QString GuidOrNull(const QString& id)
{
    return id.trimmed().isEmpty() ? QStringLiteral("NULL") : SqlStr(id) + QStringLiteral("::uuid");
}

QString Braced(const QString& id)
{
    return id.isEmpty() || id.startsWith(QLatin1Char('{')) ? id : QLatin1Char('{') + id + QLatin1Char('}');
}

// The cast is needed for an empty list: PostgreSQL cannot find the type of a bare ARRAY[]. Codes 7
// and 9 give ARRAY[7,9]::int[].
QString IntArray(const QList<int>& codes)
{
    QStringList items;
    for (int c : codes)
        items << SqlInt(c);
    return QStringLiteral("ARRAY[") + items.join(QLatin1Char(',')) + QStringLiteral("]::int[]");
}

// Each name is quoted on its own, so a comma inside a name does not split it into two elements.
QString TextArray(const QStringList& names)
{
    QStringList items;
    for (const QString& n : names)
        items << SqlStr(n);
    return QStringLiteral("ARRAY[") + items.join(QLatin1Char(',')) + QStringLiteral("]::text[]");
}

// Reads the first column without testing for a row, so it suits only statements that return one,
// such as a SELECT of a single function call.
int ScalarInt(TLwDatabase* db, const QStringList& lines)
{
    TLwQuery q(db);
    RunQueryLines(&q, true, lines);
    return q.Field(0).AsInteger();
}

// The other recipients of a sending, in step.
void Others(const QList<TMesRecipient>& all, int self, QList<int>& codes, QStringList& names)
{
    // The lists passed in may still hold another row's recipients, as a copy in SendPlMessage
    // does, so they are emptied first. Of recipients 5, 7 and 9, self 1 leaves 5 and 9.
    codes.clear();
    names.clear();
    for (int i = 0; i < all.size(); ++i)
        if (i != self) {
            codes << all.at(i).Code;
            names << all.at(i).Name;
        }
}

// Inserts the row and reads back its identifier and server time.
void InsertRow(TLwDatabase* db, TPlMessage& m)
{
    TLwQuery q(db);
    // The ID is not among the inserted columns: the server supplies it, and RETURNING brings it
    // back with the date in the same statement. The date is the server's clock in whole seconds,
    // so whatever m.RegDate held before is replaced.
    RunQueryLines(
        &q, true,
        {QStringLiteral("INSERT INTO PlMessages (ParentCode, GrpCode, RegDate, Kind, Status, SrcUsrCode, SrcUsrName, "
                        "SrcProgID, SrcCompName, DstUsrCode, DstUsrName, DstProgID, DstCompName, DstCodes, DstNames, "
                        "Subject, Body, FlgReciept, CodeReciept, FlgRead)"),
         QStringLiteral("VALUES (") + GuidOrNull(m.ParentCode) + QLatin1Char(',') + GuidOrNull(m.GrpCode)
             + QStringLiteral(",localtimestamp(0),") + SqlInt(m.Kind) + QLatin1Char(',') + SqlInt(m.Status)
             + QLatin1Char(',') + SqlInt(m.SrcUsrCode) + QLatin1Char(',') + SqlStr(m.SrcUsrName) + QLatin1Char(',')
             + SqlStr(m.SrcProgID) + QLatin1Char(',') + SqlStr(m.SrcCompName) + QLatin1Char(',') + SqlInt(m.DstUsrCode)
             + QLatin1Char(',') + SqlStr(m.DstUsrName) + QLatin1Char(',') + SqlStr(m.DstProgID) + QLatin1Char(',')
             + SqlStr(m.DstCompName) + QLatin1Char(',') + IntArray(m.DstCodes) + QLatin1Char(',')
             + TextArray(m.DstNames) + QLatin1Char(',') + SqlStr(m.Subject) + QLatin1Char(',') + SqlStr(m.Body)
             + QLatin1Char(',') + SqlInt(m.FlgReciept) + QLatin1Char(',') + GuidOrNull(m.CodeReciept) + QLatin1Char(',')
             + SqlInt(m.FlgRead) + QLatin1Char(')'),
         QStringLiteral("RETURNING '{' || ID::text || '}', RegDate")});
    m.ID = q.Field(0).AsString();
    m.RegDate = q.Field(1).AsDateTime();
}

// Turns a stored draft into a sent message. Only the status, dates, group and recipient lists are
// written; the other columns keep what the row already holds.
void UpdateSent(TLwDatabase* db, TPlMessage& m)
{
    TLwQuery q(db);
    RunQueryLines(&q, true,
                  {QStringLiteral("UPDATE PlMessages SET Status = 1, RegDate = localtimestamp(0), GrpCode = ")
                       + GuidOrNull(m.GrpCode) + QStringLiteral(", DstCodes = ") + IntArray(m.DstCodes)
                       + QStringLiteral(", DstNames = ") + TextArray(m.DstNames)
                       + QStringLiteral(", ChgDate = localtimestamp(0)"),
                   QStringLiteral("WHERE ID = ") + GuidOrNull(m.ID), QStringLiteral("RETURNING RegDate")});
    // No returned row means the UPDATE matched nothing. The exception takes SendPlMessage out of
    // its transaction before Commit, so the other recipients get no rows either.
    if (q.Eof())
        throw EQueryException(QStringLiteral("Сообщение не найдено"), 0, db->DatabaseName(), {}, QString());
    m.RegDate = q.Field(0).AsDateTime();
}

} // namespace

TLwDatabase* MesDatabase(TLwDatabase* db)
{
    return Db(db);
}

QString MesProgID()
{
    if (!ProgramId().isEmpty())
        return ProgramId();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// The same shortened name is written into rows and compared in the conditions. Comparing a full
// name of 20 characters with the stored 15 would never match, so use this function on both sides.
QString MesCompName()
{
    return GetComputerNameStr().left(15);
}

// Answers 0 without a database; SendPlMessage also takes a draft's sender code of 0 to mean that
// no sender is set yet.
int MesUserCode(TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    return d ? d->UserCode() : 0;
}

QString MesUserName(TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    return d ? d->GetSqlUserName() : QString();
}

QString MesSrcCondition(int userCode, const QString& alias)
{
    const QString p = Prefix(alias);
    return p + QStringLiteral("SrcUsrCode=") + SqlInt(userCode) + QStringLiteral(" AND ") + p
           + QStringLiteral("SrcCompName=") + SqlStr(MesCompName());
}

// An empty or NULL program or computer in the row addresses them all. COALESCE is needed because
// NULL IN (...) is not true in SQL, and such rows would drop out of the folder.
QString MesDstCondition(const QString& alias, int userCode)
{
    const QString p = Prefix(alias);
    return p + QStringLiteral("DstUsrCode=") + SqlInt(userCode) + QStringLiteral(" AND COALESCE(") + p
           + QStringLiteral("DstProgID,'') IN ('',") + SqlStr(MesProgID()) + QStringLiteral(") AND COALESCE(") + p
           + QStringLiteral("DstCompName,'') IN ('',") + SqlStr(MesCompName()) + QStringLiteral(")");
}

// The conditions name the alias Ms themselves, so the surrounding query must give PlMessages that
// alias.
QString MesFolderCondition(int folder, int userCode)
{
    const QString src = MesSrcCondition(userCode, QStringLiteral("Ms"));
    const QString dst = MesDstCondition(QStringLiteral("Ms"), userCode);
    // A sent message asking for an answer that has no receipt yet.
    const QString awaiting =
        QStringLiteral("Ms.Status=1 AND COALESCE(Ms.FlgReciept,0)<>0 AND NOT EXISTS (SELECT 1 FROM PlMessages Rc "
                       "WHERE Rc.ParentCode = Ms.ID AND Rc.CodeReciept = Ms.ID)");
    switch (folder) {
    // Both folders get the same condition: whether a message was opened is not tested here, and
    // CountMessages adds that test separately.
    case MesIncoming:
    case MesUnread:
        return QStringLiteral("Ms.Status=1 AND ") + dst;
    case MesOutgoing:
        // Only the first row of a sending has its own ID as its group, so a message to three
        // recipients is listed once.
        return QStringLiteral("Ms.Status=1 AND Ms.ID = Ms.GrpCode AND ") + src;
    case MesPreliminary:
        // A NULL status counts as preliminary too.
        return QStringLiteral("COALESCE(Ms.Status,0)=0 AND ") + src;
    case MesIncomingAwaiting:
        return awaiting + QStringLiteral(" AND ") + dst;
    case MesOutgoingAwaiting:
        // There is no group test here, so each recipient's row stands for itself: of three
        // recipients, two with receipts, one row remains.
        return awaiting + QStringLiteral(" AND ") + src;
    default:
        // Keeps the statement valid while matching nothing, for MesAwaitingGroup as for unknown
        // numbers.
        return QStringLiteral("1 = 0");
    }
}

// Runs on the caller's connection, so inside SendPlMessage it belongs to the open transaction. The
// text names the message by its braced ID, whether or not the caller's id had braces.
int NotifyRecipient(const QString& messageId, int recipientCode, int senderCode, TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    return ScalarInt(d, {QStringLiteral("SELECT LwNotifyUser(") + SqlInt(recipientCode) + QLatin1Char(',')
                         + SqlInt(senderCode) + QLatin1Char(',') + SqlStr(CurArmLabel()) + QLatin1Char(',')
                         + SqlStr(QStringLiteral("User Message")) + QLatin1Char(',')
                         + SqlStr(QStringLiteral("GUID: ") + Braced(messageId)) + QLatin1Char(')')});
}

// Settles the full recipient list, writes the first row, then copies it for each further
// recipient, notifies them all and commits. The first row must come first because its ID is the
// group the copies carry.
bool SendPlMessage(TPlMessage* draft, const QString& parentCode, const QString& subject,
                   const QList<TMesRecipient>& recipients, const QString& body, QList<TPlMessage>* rows,
                   TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    // A draft may come without recipients, since it holds its own.
    if (!d || (!draft && recipients.isEmpty()))
        return false;
    QList<TPlMessage> written;
    QList<TMesRecipient> all = recipients;
    try {
        PgTransaction transaction(d->Connection());
        TPlMessage first;
        if (draft) {
            first = *draft;
            if (first.SrcUsrCode == 0) {
                first.SrcUsrCode = MesUserCode(d);
                first.SrcUsrName = MesUserName(d);
            }
            // Rebuilds the full list from the draft: its own recipient goes first, because the
            // draft's row becomes the row at index 0, and the others follow. A draft to 5 with
            // DstCodes 7 and 9 and no recipients passed gives 5, 7, 9. The step is skipped when
            // the passed list already starts with the draft's recipient.
            if (all.isEmpty() || all.first().Code != first.DstUsrCode) {
                all.prepend({first.DstUsrCode, first.DstUsrName});
                // value(i) gives an empty name where the names are fewer than the codes, while
                // at(i) would go out of range.
                for (int i = 0; i < first.DstCodes.size(); ++i)
                    all.append({first.DstCodes.at(i), first.DstNames.value(i)});
            }
        } else {
            first.ParentCode = parentCode;
            first.SrcUsrCode = MesUserCode(d);
            first.SrcUsrName = MesUserName(d);
            first.Subject = subject;
            first.Body = body;
            first.DstUsrCode = all.first().Code;
            first.DstUsrName = all.first().Name;
        }
        first.SrcProgID = MesProgID();
        first.SrcCompName = MesCompName();
        first.Status = 1;
        Others(all, 0, first.DstCodes, first.DstNames);
        // A draft with an ID is already a row and is updated in place; one never written, such as
        // a fresh reply from PrepareReply, is inserted.
        if (draft && !first.ID.isEmpty()) {
            // The row becomes its own group, which is what the outgoing folder looks for.
            if (first.GrpCode.isEmpty())
                first.GrpCode = first.ID;
            UpdateSent(d, first);
        } else {
            // The server makes the first row of a sending its group.
            InsertRow(d, first);
            // InsertRow reads back only the ID and the date, so the group is set here before the
            // copies are made from this row.
            first.GrpCode = first.ID;
        }
        written << first;
        // Each copy keeps the parent, group, sender and text and gets its own recipient and list
        // of others. With 5, 7 and 9 the row for 7 lists 5 and 9, and the row for 9 lists 5 and 7.
        for (int i = 1; i < all.size(); ++i) {
            TPlMessage copy = first;
            copy.ID.clear();
            copy.DstUsrCode = all.at(i).Code;
            copy.DstUsrName = all.at(i).Name;
            Others(all, i, copy.DstCodes, copy.DstNames);
            InsertRow(d, copy);
            written << copy;
        }
        // The notifications reach the programs when the sending commits.
        for (const TPlMessage& row : written)
            NotifyRecipient(row.ID, row.DstUsrCode, row.SrcUsrCode, d);
        transaction.Commit();
    } catch (const EQueryException& e) {
        ShowError(e.Message());
        return false;
    } catch (const EPgError& e) {
        ShowError(e.Message());
        return false;
    }
    // The caller's draft and rows change only after the commit, so a failed sending leaves both as
    // they were and can be tried again.
    if (draft)
        *draft = written.first();
    if (rows)
        *rows = written;
    return true;
}

// Copies the source, then clears what belongs to that message alone and swaps the two sides.
// Nothing is written to the database; the result can be given to SendPlMessage as a draft.
TPlMessage PrepareReply(const TPlMessage& source, TLwDatabase* db)
{
    TPlMessage t = source;
    t.GrpCode.clear();
    t.FlgReciept = 0;
    t.CodeReciept.clear();
    t.FlgRead = 0;
    t.Status = 0;
    t.ParentCode = source.ID;
    // The empty ID makes SendPlMessage insert a new row instead of updating the source message.
    t.ID.clear();
    t.RegDate = Now();
    t.DstCodes.clear();
    t.DstNames.clear();
    t.DstUsrCode = source.SrcUsrCode;
    t.DstUsrName = source.SrcUsrName;
    // The answer is addressed to the program and computer the source came from, so MesDstCondition
    // shows it only there if they are filled.
    t.DstProgID = source.SrcProgID;
    t.DstCompName = source.SrcCompName;
    t.SrcUsrCode = MesUserCode(db);
    t.SrcUsrName = MesUserName(db);
    t.SrcProgID = MesProgID();
    t.SrcCompName = MesCompName();
    // The prefix is added each time: an answer to "RE:Plan" becomes "RE:RE:Plan".
    t.Subject = QStringLiteral("RE:") + source.Subject;
    t.Body = source.Body;
    return t;
}

void LogMessageView(const QString& messageId, int senderCode, const QString& senderCompName, TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    const int me = MesUserCode(d);
    // Both parts must match: one's own message sent from another computer is logged like anyone
    // else's. The computer's name is compared without regard to case.
    if (senderCode == me && senderCompName.compare(MesCompName(), Qt::CaseInsensitive) == 0)
        return;
    TLwQuery q(d);
    // No earlier row is looked for, so opening a message again adds another view; CountMessages
    // asks only whether one exists.
    RunQueryLines(&q, false,
                  {QStringLiteral("INSERT INTO PlMessagesLog(MessageID,UsrCode,ViewDate,CompName,ProgID)"),
                   QStringLiteral("VALUES (") + GuidOrNull(messageId) + QLatin1Char(',') + SqlInt(me)
                       + QStringLiteral(",localtimestamp(0),") + SqlStr(MesCompName()) + QLatin1Char(',')
                       + SqlStr(MesProgID()) + QLatin1Char(')')});
}

bool ReadPlMessage(const QString& id, TPlMessage& m, TLwDatabase* db)
{
    TLwQuery q(Db(db));
    // NULL identifiers come back as empty strings. The names travel as JSON because a name may
    // contain a comma; the codes are numbers, so a comma-joined list is enough for them.
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT '{' || ID::text || '}', COALESCE('{' || ParentCode::text || '}', ''), "
                                  "COALESCE('{' || GrpCode::text || '}', ''), RegDate, Kind, Status, SrcUsrCode, "
                                  "SrcUsrName, SrcProgID, SrcCompName, DstUsrCode, DstUsrName, DstProgID, DstCompName, "
                                  "array_to_string(DstCodes, ','), to_json(COALESCE(DstNames, '{}'))::text, Subject, "
                                  "Body, FlgReciept, COALESCE('{' || CodeReciept::text || '}', ''), FlgRead"),
                   QStringLiteral("FROM PlMessages WHERE ID = ") + GuidOrNull(id)});
    if (q.Eof())
        return false;
    // Fields are read by position: the order below must follow the SELECT list exactly, and a
    // column added in one place has to be added at the same place in the other.
    int c = 0;
    m.ID = q.Field(c++).AsString();
    m.ParentCode = q.Field(c++).AsString();
    m.GrpCode = q.Field(c++).AsString();
    m.RegDate = q.Field(c++).AsDateTime();
    m.Kind = q.Field(c++).AsInteger();
    m.Status = q.Field(c++).AsInteger();
    m.SrcUsrCode = q.Field(c++).AsInteger();
    m.SrcUsrName = q.Field(c++).AsString();
    m.SrcProgID = q.Field(c++).AsString();
    m.SrcCompName = q.Field(c++).AsString();
    m.DstUsrCode = q.Field(c++).AsInteger();
    m.DstUsrName = q.Field(c++).AsString();
    m.DstProgID = q.Field(c++).AsString();
    m.DstCompName = q.Field(c++).AsString();
    m.DstCodes.clear();
    // With no other recipients the text is empty, and SkipEmptyParts keeps that from turning into
    // a single code 0.
    for (const QString& code : q.Field(c++).AsString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        m.DstCodes << code.toInt();
    m.DstNames.clear();
    const QJsonArray names = QJsonDocument::fromJson(q.Field(c++).AsString().toUtf8()).array();
    for (const QJsonValue& v : names)
        m.DstNames << v.toString();
    m.Subject = q.Field(c++).AsString();
    m.Body = q.Field(c++).AsString();
    m.FlgReciept = q.Field(c++).AsInteger();
    m.CodeReciept = q.Field(c++).AsString();
    m.FlgRead = q.Field(c++).AsInteger();
    return true;
}

// Runs one query per folder, then one for the identifiers of unread incoming messages. All of them
// share the same base condition and the same test for unread, so the numbers and the list follow
// one rule.
TMesCounts CountMessages(TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    const int me = MesUserCode(d);
    TMesCounts counts;
    // The user's messages that are no receipts, each with whether this user
    // opened it here in this program.
    const QString mine = QStringLiteral("FROM PlMessages Ms WHERE ((") + MesSrcCondition(me, QStringLiteral("Ms"))
                         + QStringLiteral(") OR (") + MesDstCondition(QStringLiteral("Ms"), me)
                         + QStringLiteral(")) AND COALESCE(Ms.CodeReciept,") + kZeroGuid + QStringLiteral(")=")
                         + kZeroGuid;
    // Unread is judged per user, computer and program: a message opened on one computer still
    // counts as unread on another. Only messages addressed to this user qualify, whatever the
    // folder.
    const QString unread =
        QStringLiteral("Ms.DstUsrCode=") + SqlInt(me)
        + QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM PlMessagesLog Log WHERE Log.MessageID=Ms.ID "
                         "AND Log.UsrCode=")
        + SqlInt(me) + QStringLiteral(" AND Log.CompName=") + SqlStr(MesCompName()) + QStringLiteral(" AND Log.ProgID=")
        + SqlStr(MesProgID()) + QLatin1Char(')');
    // The folder number is the index into the seven-slot counters, so MesUnread, 21, must not be
    // added here. Slots 0 and 4 stay 0.
    for (int folder : {int(MesIncoming), int(MesOutgoing), int(MesPreliminary), int(MesIncomingAwaiting),
                       int(MesOutgoingAwaiting)}) {
        TLwQuery q(d);
        // FILTER gives both counters in one pass: with five messages in the folder, two of them
        // unopened, the row is 5 and 2.
        RunQueryLines(&q, true,
                      {QStringLiteral("SELECT COUNT(*), COUNT(*) FILTER (WHERE ") + unread + QLatin1Char(')'), mine,
                       QStringLiteral("AND ") + MesFolderCondition(folder, me)});
        counts.All[folder] = q.Field(0).AsInteger();
        // A draft addressed to oneself would pass the unread test, so the preliminary folder is
        // set to 0 outright.
        counts.Unread[folder] = folder == MesPreliminary ? 0 : q.Field(1).AsInteger();
    }
    TLwQuery ids(d);
    RunQueryLines(&ids, true,
                  {QStringLiteral("SELECT '{' || Ms.ID::text || '}'"), mine,
                   QStringLiteral("AND ") + unread + QStringLiteral(" AND ") + MesFolderCondition(MesIncoming, me),
                   QStringLiteral("ORDER BY 1")});
    for (; !ids.Eof(); ids.Next())
        counts.UnreadIds << ids.Field(0).AsString();
    return counts;
}

QList<TUserItem> LoadUsersList(TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    // Pruning comes before the query because any wait row left in the table marks its user as
    // online.
    ClearDeadWaits(d);
    TLwQuery q(d);
    // The join gives one row per wait and a single row with an empty wait for a user without any.
    // Ordering by name and then code keeps a user's rows together even when two users share a
    // name, which the grouping below depends on.
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT Usl.UsrCode, Usl.UsrName, COALESCE(W.ID::text, '')"),
                   QStringLiteral("FROM UsrList Usl"),
                   QStringLiteral("LEFT OUTER JOIN LwMessageWait W ON W.UserID = Usl.UsrCode"),
                   QStringLiteral("WHERE COALESCE(Usl.Del,0)=0 AND COALESCE(Usl.IsGrp,0)=0"),
                   QStringLiteral("ORDER BY Usl.UsrName, Usl.UsrCode, W.ID")});
    QList<TUserItem> users;
    for (; !q.Eof(); q.Next()) {
        const int code = q.Field(0).AsInteger();
        // A new item starts only when the code changes: a user with two waits comes as two rows
        // and becomes one item with two MesIDs.
        if (users.isEmpty() || users.last().UsrCode != code) {
            users.append(TUserItem());
            users.last().UsrCode = code;
            users.last().UsrName = q.Field(1).AsString();
        }
        const QString wait = q.Field(2).AsString();
        if (!wait.isEmpty()) {
            users.last().MesIDs << wait;
            users.last().OnLine = true;
        }
    }
    return users;
}

// Goes to the one running program whose wait is given, such as an entry of TUserItem::MesIDs. The
// sender's code and workstation label are taken from the session, not from the caller.
int SendSystemMessage(const QString& waitId, const QString& subject, const QString& text, TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    return ScalarInt(d, {QStringLiteral("SELECT LwSendMessage(") + SqlStr(waitId) + QLatin1Char(',')
                         + SqlInt(MesUserCode(d)) + QLatin1Char(',') + SqlStr(CurArmLabel()) + QLatin1Char(',')
                         + SqlStr(subject) + QLatin1Char(',') + SqlStr(text) + QLatin1Char(')')});
}

// Takes the same arguments as a single message but no wait. A refusal by the server arrives as an
// EQueryException, not as a count of 0.
int BroadcastSystemMessage(const QString& subject, const QString& text, TLwDatabase* db)
{
    TLwDatabase* d = Db(db);
    return ScalarInt(d, {QStringLiteral("SELECT LwBroadcastMessage(") + SqlInt(MesUserCode(d)) + QLatin1Char(',')
                         + SqlStr(CurArmLabel()) + QLatin1Char(',') + SqlStr(subject) + QLatin1Char(',') + SqlStr(text)
                         + QLatin1Char(')')});
}

int ClearDeadWaits(TLwDatabase* db)
{
    return ScalarInt(Db(db), {QStringLiteral("SELECT LwPruneMessageWaits()")});
}

// The answer is the server function's own boolean; a server error is thrown instead, so false does
// not stand for a failed call.
bool EndListenerSession(const QString& waitId, TLwDatabase* db)
{
    TLwQuery q(Db(db));
    RunQueryLines(&q, true, {QStringLiteral("SELECT LwEndListenerSession(") + SqlStr(waitId) + QLatin1Char(')')});
    return q.Field(0).AsBoolean();
}
