#pragma once

#include "libmain/messages/messagelist.h"
#include "platform/pg/pgconnection.h"

#include <QMutex>
#include <QThread>

#include <atomic>

struct pg_cancel;

// What a listener needs of the program that starts it.
struct TListenerSettings {
    PgParams Params;    // its own connection: the main session's user and server
    QString Arm;        // the program's workstation label
    int UserCode = 0;   // the user the listener receives for
    int ParentSpid = 0; // the main session's server process
    TDateTime ParentLoginTime;
    // First pause before a lost connection is opened again (ms); each failed
    // attempt doubles it, up to 30 s.
    int ReconnectDelayMs = 500;
};

// The message listener: a thread with its own connection that registers a
// wait (LwRegisterWait) and sleeps on the connection's socket and on its wake
// pipe, never polling. Each raise of the wait wakes it; it reads the message
// (LwReadMessage) and hands it to the main thread through MessageArrived
// (queued). Its wait row lives as long as its server session, so a message
// sent while the previous one is being shown is not lost. A lost connection
// (the server restarted, the session was ended) is opened again and a new
// wait registered. Only the thread touches its connection.
class TMessageThread : public QThread {
    Q_OBJECT
public:
    explicit TMessageThread(TListenerSettings settings, QObject* parent = nullptr);
    // Stops the thread when it still runs.
    ~TMessageThread() override;

    // Ends the wait at once through the wake pipe; the thread removes its
    // wait row, closes its connection and ends. When it has not ended within
    // cutOffMs (busy in a statement), the statement is cancelled and the
    // thread awaited. Answers false when the cut-off was needed.
    bool Stop(int cutOffMs = 200);

    bool Listening() const { return listening_; }
    // The current wait's identifier (no braces), empty before registration.
    QString WaitId() const;
    // The server process of the listener's connection (0 while none).
    int Spid() const { return spid_; }

signals:
    // A wait was registered (at the start and after each reconnection).
    void Registered(const QString& waitId);
    void MessageArrived(const TReceivedMessage& message);
    // A server error the user is to see; the listener goes on.
    void ErrorOccurred(const QString& text);

protected:
    void run() override;

private:
    // Opens the connection and registers the wait; false when the server is
    // not reachable (try again later). Throws EPgError for a refusal.
    bool Connect(PgConnection& connection);
    void Disconnect(PgConnection& connection, bool removeWait);
    // Reads and hands over every message whose raise arrived.
    void TakeNotifications(PgConnection& connection);
    // Sleeps until the wake pipe or the socket (-1: none) is readable or
    // timeoutMs passed (-1: no limit); true when the pipe woke it.
    bool Sleep(int socket, int timeoutMs, bool* socketReady);

    TListenerSettings settings_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> listening_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> spid_{0};
    mutable QMutex lock_; // guards waitId_ and cancel_
    QString waitId_;
    pg_cancel* cancel_ = nullptr;
};
