// System messages to 50 running programs on one server: the time from the
// send to each listener's arrival over 1 000 arrivals (median, 95th
// percentile and worst; the goal is the worst under
// 100 ms) and the listeners' processor time while nobody sends (the goal is
// none: they sleep on their sockets).

#include "libmain/messages/messagethread.h"
#include "tests/support/testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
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

void BM_MessageToFiftyListeners(benchmark::State& state)
{
    Listeners& l = Shared();
    std::vector<double> latencies;
    for (auto _ : state) {
        {
            QMutexLocker guard(&l.lock);
            l.arrivals.clear();
        }
        l.clock.start();
        l.db.Connection().Exec(QStringLiteral("SELECT LwBroadcastMessage(1, 'bench', 'Всем', 'Проверка')"));
        for (;;) {
            QMutexLocker guard(&l.lock);
            if (l.arrivals.size() >= size_t(kListeners))
                break;
            guard.unlock();
            QThread::usleep(200);
        }
        QMutexLocker guard(&l.lock);
        for (qint64 at : l.arrivals)
            latencies.push_back(at / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double share) { return latencies.empty() ? 0 : latencies[size_t(share * (latencies.size() - 1))]; };
    state.counters["arrivals"] = double(latencies.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["worst_ms"] = latencies.empty() ? 0 : latencies.back();
    state.counters["goal_ms"] = 100;
}
BENCHMARK(BM_MessageToFiftyListeners)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The process's processor time over a second in which 50 listeners wait.
void BM_FiftyIdleListenersProcessorTime(benchmark::State& state)
{
    Shared();
    double used = 0;
    for (auto _ : state) {
        timespec a{}, b{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
        QThread::sleep(1);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
        used += (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
    }
    state.counters["cpu_ms_per_s"] = used / double(state.iterations());
}
BENCHMARK(BM_FiftyIdleListenersProcessorTime)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
