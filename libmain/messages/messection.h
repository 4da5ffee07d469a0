#pragma once

#include "libmain/arm/armsection.h"
#include "libmain/messages/messagelist.h"
#include "libmain/messages/messagestore.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QObject;
class TMessageThread;
class TUsrRights;

// The messaging section: which of the server's messaging objects this
// database has, whether the user may send system messages, and the message
// listener of the program run. The main windows read it to decide which
// message items they offer.
class TMesSection : public TCustomArmSection {
public:
    static const QString kName; // "MesSection"

    TMesSection();
    ~TMesSection() override;

    // Looks at the database; starts the listener when the server has the
    // messaging objects. False only when the database cannot be read.
    bool Init() override;
    // Stops the listener.
    void Close() override;

    // Starts the listener over a second connection of the section's user.
    void StartListener();
    // Ends the listener's wait and thread at once, logging the steps in the
    // program settings' section "MessageThread" ("Finit: Enter",
    // "Finit: SqlExec", "Finit: End", each with the time "hh:nn:ss,zzz").
    void StopListener();
    TMessageThread* Listener() const { return listener_.get(); }

    // Called in the main thread with every message the listener read: lists
    // it (TMessageList::AddMessage) and passes a listed one to
    // MessageShownHook (the windows' routing).
    void DeliverMessage(const TReceivedMessage& message);
    // True when the message is a notification of a new mail-like message
    // ("GUID: {…}"): the subscribers are told the message's identifier.
    bool HandleGuidMessage(const TReceivedMessage& message);
    // The subscribers to notifications (the mail windows).
    QList<std::function<void(const QString& messageId)>> Notifier;

    // Counts the mail folders anew; NewUnread tells whether an unread
    // incoming message came that the previous count did not know.
    void RefreshCounts();
    bool CountsLoaded = false;
    TMesCounts Counts;
    bool NewUnread = false;

    // The listener's table and the message reader exist.
    bool ListenerAvailable = false;
    // Mail-like messages: their table and their read log with the reader's
    // computer (only looked at when the listener is available).
    bool MailAvailable = false;
    // The user's right "Отправлять системные сообщения" of group "Сообщения".
    bool CanSendSystem = false;
    // The listener's server process, remembered when it was stopped.
    int ListenerSpid = 0;

private:
    void ReadSendRight(TUsrRights& rights);
    void Log(const QString& step);

    std::unique_ptr<QObject> receiver_; // the main thread's end of the hand-over
    std::unique_ptr<TMessageThread> listener_;
    bool rightsHooked_ = false;
};

// Registers the section under "MesSection", captioned "Сообщения" (once).
void RegisterMesSection();
// The current workstation's message section; nullptr when it has none.
TMesSection* GetMesSection();

// The windows' part of a received message that was listed (the popup, the
// monitor or the tray icon); installed by the message windows' module.
std::function<void(TMessageItem& item)>& MessageShownHook();
