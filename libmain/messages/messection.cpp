/*
 * Connects the program's main thread with the thread that listens for the server's messages. Init
 * looks up which messaging objects the database has, installs the message list's filter, hooks the
 * user's rights and starts the listener; Close takes these back in turn. A message read by the
 * thread arrives through a queued connection in DeliverMessage, is offered to the message list
 * and, once listed, goes to the hook. Notifications starting with "GUID: " are taken by the
 * filter, which refreshes the mail counts and then tells the subscribers.
 */
#include "libmain/messages/messection.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/messages/messagethread.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/dates.h"
#include "libmain/util/sqltext.h"
#include "platform/dialogs.h"

#include <QObject>
#include <QTime>
#include <QUuid>

#include <algorithm>

const QString TMesSection::kName = QStringLiteral("MesSection");

namespace {

const QString kGuidPrefix = QStringLiteral("GUID: ");

// Looks by name alone, whatever the schema or arguments. Both sides are lowered because the server
// stores an unquoted function name in lower case.
bool FunctionExists(TLwDatabase* db, const QString& name)
{
    TLwQuery q(db);
    q.SetSql({QStringLiteral("SELECT COUNT(*) FROM pg_proc WHERE lower(proname)=lower(") + SqlStr(name)
              + QStringLiteral(")")});
    RunQuery(&q, true);
    return q.Field(0).AsInteger() > 0;
}

// The main session's user on the main session's server, under the name the
// server lists the listener with.
PgParams ListenerParams(const TLwDatabase& db)
{
    PgParams p = db.Params();
    // Login name, password and timeout replace the copied parameters only when set; otherwise what
    // Params already holds stays in force.
    if (!db.LoginName().isEmpty())
        p[QStringLiteral("user")] = db.LoginName();
    if (!db.Password().isEmpty())
        p[QStringLiteral("password")] = db.Password();
    if (db.ConnectionTimeout() > 0)
        p[QStringLiteral("connect_timeout")] = QString::number(db.ConnectionTimeout());
    p[QStringLiteral("application_name")] = QStringLiteral("MessageThread");
    return p;
}

} // namespace

std::function<void(TMessageItem& item)>& MessageShownHook()
{
    // Created at the first call and empty until a module assigns it through the returned
    // reference, so callers test it before calling.
    static std::function<void(TMessageItem&)> hook;
    return hook;
}

TMesSection::TMesSection() = default;

TMesSection::~TMesSection()
{
    // A section freed without its Close (a start that failed) still ends
    // its thread before the connection's owner goes.
    listener_.reset();
    // The filter captures this section, so it must not outlive it. Init installs it only when
    // ListenerAvailable is true.
    if (ListenerAvailable)
        GetMessageList().OnFilter = nullptr;
}

void TMesSection::RefreshCounts()
{
    // Stays false when the counting throws, so half-read counts are not taken for loaded ones.
    CountsLoaded = false;
    // Kept before Counts is overwritten. At the first count this list is empty, so any unread
    // message sets NewUnread.
    const QStringList known = Counts.UnreadIds;
    Counts = CountMessages(Database());
    NewUnread = false;
    for (const QString& id : Counts.UnreadIds)
        if (!std::binary_search(known.begin(), known.end(), id)) {
            NewUnread = true;
            break;
        }
    CountsLoaded = true;
}

bool TMesSection::Init()
{
    TLwDatabase* db = Database();
    const QString dbName = GetDatabaseName();
    ListenerAvailable =
        TableExists(QStringLiteral("LwMessageWait"), dbName) && FunctionExists(db, QStringLiteral("LwReadMessage"));
    MailAvailable = ListenerAvailable && TableExists(QStringLiteral("PlMessages"), dbName)
                    && ColumnExists(dbName, QStringLiteral("PlMessagesLog"), QStringLiteral("CompName"));
    // Without the right the user may not send; ReadSendRight can turn this on later.
    CanSendSystem = false;
    if (!ListenerAvailable)
        return true;
    if (MailAvailable)
        RefreshCounts();
    // Installed before the listener starts, so that even its first message passes the filter.
    GetMessageList().OnFilter = [this](const TReceivedMessage& m) { return HandleGuidMessage(m); };
    // The rights handler runs at once over rights already read, and again
    // whenever they are read anew.
    if (db && db->Rights) {
        db->Rights->AddNotify(&TMesSection::ReadSendRight, this);
        rightsHooked_ = true;
    }
    // A workstation that could not register a listener (a server without
    // the wait functions' grants) still works, without system messages.
    if (FunctionExists(db, QStringLiteral("LwRegisterWait")))
        StartListener();
    return true;
}

// The first right sits in a fixed group, the second in a group named like the workstation's label.
// A missing second right means that messages cannot be skipped.
void TMesSection::ReadSendRight(TUsrRights& rights)
{
    if (const TUsrRight* right =
            rights.FindRight(QStringLiteral("Сообщения"), QStringLiteral("Отправлять системные сообщения")))
        CanSendSystem = right->GetAsBoolean();
    const QString label = Arm() ? Arm()->GetArmLabel() : QString();
    const TUsrRight* skip = rights.FindRight(label, QStringLiteral("Пропускать всплывающие сообщения"));
    GetMessageList().AllowSkip = skip && skip->GetAsBoolean();
}

void TMesSection::StartListener()
{
    // A second call while a listener exists does nothing, so the section has one listener at a
    // time.
    TLwDatabase* db = Database();
    if (!db || listener_)
        return;
    TListenerSettings settings;
    settings.Params = ListenerParams(*db);
    settings.Arm = Arm() ? Arm()->GetArmLabel() : CurArmLabel();
    settings.UserCode = db->UserCode();
    // A process number can be used again by the server, so the login time goes with it to tell the
    // main session apart.
    settings.ParentSpid = db->Spid;
    settings.ParentLoginTime = db->LoginTime;
    // The queued calls run in the thread this object was created in, not in the listener's.
    // Destroying it also drops calls still waiting.
    receiver_ = std::make_unique<QObject>();
    listener_ = std::make_unique<TMessageThread>(settings);
    QObject::connect(
        listener_.get(), &TMessageThread::MessageArrived, receiver_.get(),
        [this](const TReceivedMessage& m) { DeliverMessage(m); }, Qt::QueuedConnection);
    QObject::connect(
        listener_.get(), &TMessageThread::ErrorOccurred, receiver_.get(), [](const QString& text) { ShowError(text); },
        Qt::QueuedConnection);
    // Started after both connections are made, so that no early signal is lost.
    listener_->start();
}

void TMesSection::Log(const QString& step)
{
    TLwSqlIniFile* ini = ProgramSettings();
    if (!ini)
        return;
    // The step is the key and the time its value, so each step of a stop has its own entry.
    try {
        ini->WriteString(QStringLiteral("MessageThread"), step,
                         Now().ToQTime().toString(QStringLiteral("hh:mm:ss,zzz")));
    } catch (const std::exception&) {
        // The log of a stop never stops the program's close.
    }
}

void TMesSection::StopListener()
{
    if (!listener_)
        return;
    Log(QStringLiteral("Finit: Enter"));
    // Both are read before Stop, while the wait is still registered; afterwards the thread has
    // closed its connection.
    ListenerSpid = listener_->Spid();
    const QString waitId = listener_->WaitId();
    const bool ended = listener_->Stop();
    if (!ended)
        Log(QStringLiteral("Finit: not ThreadDestroyed"));
    // The thread removes its wait row itself; one it could not remove (its
    // connection was lost meanwhile) goes through the main session.
    TLwDatabase* db = Database();
    // Needs a working main session. When the thread has already removed the row, the DELETE simply
    // finds nothing; an error here does not hold up the close.
    if (!waitId.isEmpty() && db && db->Connected() && !db->Lost) {
        try {
            TLwQuery q(db);
            RunQueryLines(&q, false,
                          {QStringLiteral("DELETE FROM LwMessageWait"),
                           QStringLiteral("WHERE ID = ") + SqlStr(waitId) + QStringLiteral("::uuid")});
        } catch (const std::exception&) {
        }
    }
    Log(QStringLiteral("Finit: SqlExec"));
    // The thread goes first, then the object its signals are delivered to.
    listener_.reset();
    receiver_.reset();
    Log(QStringLiteral("Finit: End"));
}

void TMesSection::Close()
{
    TLwDatabase* db = Database();
    // Removed only if Init added it; the flag is then cleared, so a second Close does not remove
    // it again.
    if (rightsHooked_ && db && db->Rights)
        db->Rights->RemoveNotify(&TMesSection::ReadSendRight, this);
    rightsHooked_ = false;
    StopListener();
    if (ListenerAvailable)
        GetMessageList().OnFilter = nullptr;
}

bool TMesSection::HandleGuidMessage(const TReceivedMessage& message)
{
    if (!message.Message.startsWith(kGuidPrefix))
        return false;
    // The identifier in braces has 38 characters: 32 hex digits, 4 hyphens and 2 braces. A shorter
    // text yields fewer and fails the size check below, so the message is treated as an ordinary
    // one.
    const QString id = message.Message.mid(kGuidPrefix.size(), 38);
    if (id.size() != 38 || !id.startsWith(QLatin1Char('{')) || QUuid::fromString(id).isNull())
        return false;
    // Done before the subscribers are called, so that they find the new counts.
    if (MailAvailable)
        RefreshCounts();
    // A copy, because a subscriber may add or remove entries in Notifier while it is being called.
    const auto subscribers = Notifier;
    for (const auto& notify : subscribers)
        if (notify)
            notify(id);
    return true;
}

void TMesSection::DeliverMessage(const TReceivedMessage& message)
{
    TMessageList& list = GetMessageList();
    // A message the list does not take ends here and never reaches the hook.
    if (!list.AddMessage(message))
        return;
    if (MessageShownHook())
        MessageShownHook()(*list.Last());
}

void RegisterMesSection()
{
    // Makes repeated calls harmless.
    if (!FindRegSection(TMesSection::kName))
        RegisterArmSection<TMesSection>(TMesSection::kName, QStringLiteral("Сообщения"));
}

TMesSection* GetMesSection()
{
    TCustomArm* arm = GetCustomArm();
    return arm ? dynamic_cast<TMesSection*>(arm->FindSection(TMesSection::kName)) : nullptr;
}
