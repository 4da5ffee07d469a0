#include "libmain/messages/messagethread.h"

#include "platform/pg/pgerror.h"

#include <QMutexLocker>

#include <libpq-fe.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kMaxReconnectDelayMs = 30000;

} // namespace

TMessageThread::TMessageThread(TListenerSettings settings, QObject* parent)
    : QThread(parent), settings_(std::move(settings))
{
    qRegisterMetaType<TReceivedMessage>();
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe_[0] = wakePipe_[1] = -1;
}

TMessageThread::~TMessageThread()
{
    Stop();
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

QString TMessageThread::WaitId() const
{
    QMutexLocker guard(&lock_);
    return waitId_;
}

bool TMessageThread::Stop(int cutOffMs)
{
    stopping_ = true;
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        // The pipe holds bytes enough; a full pipe wakes the thread as well.
        [[maybe_unused]] const ssize_t written = ::write(wakePipe_[1], &byte, 1);
    }
    if (!isRunning())
        return true;
    if (wait(QDeadlineTimer(cutOffMs)))
        return true;
    {
        QMutexLocker guard(&lock_);
        if (cancel_) {
            char error[256];
            PQcancel(cancel_, error, int(sizeof error));
        }
    }
    wait();
    return false;
}

bool TMessageThread::Sleep(int socket, int timeoutMs, bool* socketReady)
{
    pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {socket, POLLIN, 0}};
    const nfds_t count = socket >= 0 ? 2 : 1;
    for (;;) {
        const int n = ::poll(fds, count, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (socketReady)
        *socketReady = count == 2 && (fds[1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    return stopping_ || (fds[0].revents & POLLIN) != 0;
}

bool TMessageThread::Connect(PgConnection& connection)
{
    try {
        connection.Open(settings_.Params);
    } catch (const EPgError&) {
        connection.Close();
        return false;
    }
    const PgResult id = connection.ExecParams(
        QStringLiteral("SELECT LwRegisterWait($1, $2, $3, $4)::text"),
        {settings_.Arm, settings_.UserCode, settings_.ParentSpid ? QVariant(settings_.ParentSpid) : QVariant(),
         settings_.ParentLoginTime.IsZero() ? QVariant() : QVariant::fromValue(settings_.ParentLoginTime)});
    // The read of a message is prepared with one plan for every number and
    // run once for no message before the wait counts as registered: else the
    // first message would wait while the session loads the descriptions of
    // the tables it reads and plans the read, and every later one while the
    // read is planned again. Fifty programs woken at once by one message
    // make that wait theirs fifty times over on the server's processors.
    connection.Exec(QStringLiteral("SET plan_cache_mode = force_generic_plan;"
                                   "PREPARE lw_read_message(int) AS SELECT RegDate, Sender, ARM, Subject, Message"
                                   " FROM LwReadMessage($1, 0);"
                                   "EXECUTE lw_read_message(0)"));
    spid_ = connection.BackendPid();
    const QString waitId = id.TextAt(0, 0);
    {
        QMutexLocker guard(&lock_);
        waitId_ = waitId;
        cancel_ = PQgetCancel(connection.Handle());
    }
    emit Registered(waitId);
    return true;
}

void TMessageThread::Disconnect(PgConnection& connection, bool removeWait)
{
    const QString waitId = WaitId();
    if (removeWait && connection.IsOpen() && !connection.IsBroken() && !waitId.isEmpty()) {
        try {
            connection.ExecParams(QStringLiteral("DELETE FROM LwMessageWait WHERE ID = $1::uuid"), {waitId});
        } catch (const EPgError&) {
            // The row of a session that ends is pruned with it.
        }
    }
    {
        QMutexLocker guard(&lock_);
        if (cancel_)
            PQfreeCancel(cancel_);
        cancel_ = nullptr;
        waitId_.clear();
    }
    spid_ = 0;
    connection.Close();
}

void TMessageThread::TakeNotifications(PgConnection& connection)
{
    while (PGnotify* note = PQnotifies(connection.Handle())) {
        bool isNumber = false;
        const int number = QString::fromUtf8(note->extra).trimmed().toInt(&isNumber);
        PQfreemem(note);
        // A raise without a message (a wake of the users' window) reads
        // nothing.
        if (!isNumber || number == 0)
            continue;
        const PgResult row = connection.Exec(QStringLiteral("EXECUTE lw_read_message(%1)").arg(number));
        if (row.RowCount() == 0)
            continue;
        TReceivedMessage message;
        row.DateTimeAt(0, 0, message.RegDate);
        message.Sender = row.TextAt(0, 1);
        message.Arm = row.TextAt(0, 2);
        message.Subject = row.TextAt(0, 3);
        message.Message = row.TextAt(0, 4);
        emit MessageArrived(message);
    }
}

void TMessageThread::run()
{
    PgConnection connection;
    listening_ = true;
    int delay = settings_.ReconnectDelayMs;
    while (!stopping_) {
        if (!connection.IsOpen()) {
            bool connected = false;
            try {
                connected = Connect(connection);
            } catch (const EPgError& e) {
                if (!connection.IsBroken()) {
                    // The server refuses the wait (no such user, no right):
                    // trying again would only repeat the refusal.
                    emit ErrorOccurred(e.Message());
                    Disconnect(connection, false);
                    break;
                }
            }
            if (!connected) {
                Disconnect(connection, false);
                if (Sleep(-1, delay, nullptr))
                    break;
                delay = qMin(delay * 2, kMaxReconnectDelayMs);
                continue;
            }
            delay = settings_.ReconnectDelayMs;
        }
        try {
            TakeNotifications(connection);
            bool socketReady = false;
            if (Sleep(PQsocket(connection.Handle()), -1, &socketReady))
                break;
            if (socketReady
                && (!PQconsumeInput(connection.Handle()) || PQstatus(connection.Handle()) != CONNECTION_OK)) {
                Disconnect(connection, false);
                continue;
            }
        } catch (const EPgError& e) {
            if (connection.IsBroken()) {
                Disconnect(connection, false);
                continue;
            }
            emit ErrorOccurred(e.Message());
        }
    }
    Disconnect(connection, true);
    listening_ = false;
}
