// System messages to 50 running programs on one server: the time from the
// send to each listener's arrival over 1 000 arrivals (median, 95th
// percentile and worst; the goal is the worst within 1.5× of the floor's
// worst in the same run) and the listeners' processor time while nobody
// sends (the goal is none: they sleep on their sockets). The floor: a bare
// notification to 50 connections that listen on one channel, taken as it
// arrives, without the message's read that a program makes; a program whose
// sends' last arrivals come sooner than the floor's (medians) fails the run.

#include "bench/floorcheck.h"
#include "libmain/messages/messagethread.h"
#include "platform/pg/pgconnection.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kListeners = 50;

struct Listeners {
    Listeners()
    {
        db.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name())"));
        for (int i = 0; i < kListeners; ++i) {
            TListenerSettings s;
            s.Params = db.Params();
            s.Arm = QStringLiteral("bench");
            s.UserCode = 1;
            threads.push_back(std::make_unique<TMessageThread>(s));
            QObject::connect(
                threads.back().get(), &TMessageThread::MessageArrived, threads.back().get(),
                [this](const TReceivedMessage&) {
                    QMutexLocker guard(&lock);
                    arrivals.push_back(clock.nsecsElapsed());
                },
                Qt::DirectConnection);
            threads.back()->start();
        }
        for (auto& t : threads)
            while (t->WaitId().isEmpty())
                QThread::msleep(5);
    }
    ~Listeners()
    {
        for (auto& t : threads)
            t->Stop();
    }
    TestDatabase db;
    std::vector<std::unique_ptr<TMessageThread>> threads;
    QElapsedTimer clock;
    QMutex lock;
    std::vector<qint64> arrivals;
};

Listeners& Shared()
{
    static Listeners listeners;
    return listeners;
}

// Connections that listen on one channel, each on a thread of its own that
// sleeps on its socket and notes when a notification arrives.
struct BareListeners {
    BareListeners()
    {
        for (int i = 0; i < kListeners; ++i) {
            auto c = std::make_unique<PgConnection>();
            c->Open(db.Params());
            c->Exec(QStringLiteral("LISTEN bench_bare"));
            connections.push_back(std::move(c));
        }
        for (auto& c : connections)
            threads.emplace_back(QThread::create([this, conn = c->Handle()] { Listen(conn); }));
        for (auto& t : threads)
            t->start();
        // As the programs' listeners are registered before the first send,
        // these sleep on their sockets before it: else the first arrivals
        // would wait for the threads' start.
        while (listening < kListeners)
            QThread::msleep(5);
    }
    ~BareListeners()
    {
        stopping = true;
        db.Connection().Exec(QStringLiteral("NOTIFY bench_bare, 'stop'"));
        for (auto& t : threads)
            t->wait();
    }
    void Listen(pg_conn* conn)
    {
        pollfd fd{PQsocket(conn), POLLIN, 0};
        ++listening;
        while (!stopping) {
            if (::poll(&fd, 1, 1000) <= 0 || !PQconsumeInput(conn))
                continue;
            while (PGnotify* note = PQnotifies(conn)) {
                PQfreemem(note);
                QMutexLocker guard(&lock);
                arrivals.push_back(clock.nsecsElapsed());
            }
        }
    }
    TestDatabase db;
    std::vector<std::unique_ptr<PgConnection>> connections;
    std::vector<std::unique_ptr<QThread>> threads;
    std::atomic<bool> stopping{false};
    std::atomic<int> listening{0};
    QElapsedTimer clock;
    QMutex lock;
    std::vector<qint64> arrivals;
};

// Sends one message (or notification) and waits for all its arrivals; the
// times are noted from the start of the send.
template <typename Group, typename Send>
void TimeArrivals(benchmark::State& state, Group& l, TFloorRole role, Send send)
{
    std::vector<double> latencies;
    double sending = 0;
    // The first send's last arrival, and the worst of the sends after it: a
    // first send meets sessions that have run nothing of the kind yet.
    double first = -1, laterWorst = 0;
    for (auto _ : state) {
        {
            QMutexLocker guard(&l.lock);
            l.arrivals.clear();
        }
        l.clock.start();
        send();
        sending += l.clock.nsecsElapsed() / 1e6;
        for (;;) {
            QMutexLocker guard(&l.lock);
            if (l.arrivals.size() >= size_t(kListeners))
                break;
            guard.unlock();
            QThread::usleep(200);
        }
        QMutexLocker guard(&l.lock);
        double last = 0;
        for (qint64 at : l.arrivals) {
            latencies.push_back(at / 1e6);
            last = std::max(last, at / 1e6);
        }
        // A send's last arrival is what the floor check compares.
        TFloorCheck::Instance().Note("a message to 50 listeners", role, last);
        if (first < 0)
            first = last;
        else
            laterWorst = std::max(laterWorst, last);
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double share) { return latencies.empty() ? 0 : latencies[size_t(share * (latencies.size() - 1))]; };
    state.counters["arrivals"] = double(latencies.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["worst_ms"] = latencies.empty() ? 0 : latencies.back();
    state.counters["first_ms"] = std::max(first, 0.0);
    state.counters["later_worst_ms"] = laterWorst;
    // How long the sender waited for its statement's end, on average.
    state.counters["send_ms"] = sending / double(state.iterations());
}

// The floor: the server's notification alone, to as many listeners. It runs
// first: the server has no room for its listeners beside the programs'.
void BM_BareNotificationToFiftyListeners(benchmark::State& state)
{
    BareListeners l;
    TimeArrivals(state, l, TFloorRole::Floor,
                 [&l] { l.db.Connection().Exec(QStringLiteral("NOTIFY bench_bare, '1'")); });
}
BENCHMARK(BM_BareNotificationToFiftyListeners)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MessageToFiftyListeners(benchmark::State& state)
{
    Listeners& l = Shared();
    TimeArrivals(state, l, TFloorRole::Program, [&l] {
        l.db.Connection().Exec(QStringLiteral("SELECT LwBroadcastMessage(1, 'bench', 'Всем', 'Проверка')"));
    });
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_MessageToFiftyListeners)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// Nanoseconds on a processor of every thread of the process but the one
// that asks (the kernel's count of each thread, /proc/self/task/N/schedstat).
double OtherThreadsProcessorMs()
{
    const QString self = QString::number(gettid());
    double ns = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/schedstat"));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// The listeners' processor time over a second in which 50 of them wait. The
// listeners' threads are counted, not the process: the benchmark's own
// thread, which wakes to measure, used some 1.3 ms a second (its read of the
// process's clock sums 51 threads) while the listeners' threads used none
// and were never scheduled (perf stat --per-thread, strace).
void BM_FiftyIdleListenersProcessorTime(benchmark::State& state)
{
    Shared();
    double used = 0;
    for (auto _ : state) {
        const double before = OtherThreadsProcessorMs();
        QThread::sleep(1);
        used += OtherThreadsProcessorMs() - before;
    }
    state.counters["cpu_ms_per_s"] = used / double(state.iterations());
    // What the listeners' threads used since they started, which their
    // start and registration make more than nothing: the count is read.
    state.counters["started_ms"] = OtherThreadsProcessorMs();
}
BENCHMARK(BM_FiftyIdleListenersProcessorTime)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return RunBenchmarksWithFloorCheck(argc, argv);
}
