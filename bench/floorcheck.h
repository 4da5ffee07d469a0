#pragma once

// A floor is the least a program must do for the same result: a program
// that takes less time than its floor shows a floor that does more than
// that, and the ratio to it tells nothing. Each timed run of a program and
// of its floor is noted under their common name; at the end of the
// benchmarks the medians are compared, and a program that beats its floor
// is told and fails the benchmark's exit.
//
// A floor that is the program's own pass over the data, without only its
// few short statements (a work table of some rows, the keys read back), is
// within a few per cent of the program: two medians taken on a loaded
// machine differ by more than that from run to run. Such a floor states
// the share of its time by which the program's median may come under it
// by noise alone (Margin); the program fails only below that.

#include <QElapsedTimer>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

enum class TFloorRole { Program, Floor };

class TFloorCheck {
public:
    static TFloorCheck& Instance()
    {
        static TFloorCheck check;
        return check;
    }

    void Note(const std::string& name, TFloorRole role, double ms)
    {
        auto& times = runs_[name];
        (role == TFloorRole::Program ? times.first : times.second).push_back(ms);
    }

    // The share of the floor's median by which the program's may fall under
    // it before the floor counts as beaten (0 unless stated).
    void Margin(const std::string& name, double share) { margins_[name] = share; }

    // The names whose program's median beats its floor's (by more than its
    // stated margin), printed; 1 when there is one (the benchmark program's
    // exit code), 0 when none.
    int Report() const
    {
        int failed = 0;
        for (const auto& [name, times] : runs_) {
            if (times.first.empty() || times.second.empty())
                continue;
            const double program = Median(times.first), floor = Median(times.second);
            const auto margin = margins_.find(name);
            const double share = margin == margins_.end() ? 0.0 : margin->second;
            std::printf("%s: program %.1f ms, floor %.1f ms, ratio %.2f (medians of %zu and %zu)", name.c_str(),
                        program, floor, program / floor, times.first.size(), times.second.size());
            if (share > 0)
                std::printf(", noise margin %.0f %%", share * 100);
            std::printf("\n");
            if (program < floor * (1 - share)) {
                std::fprintf(stderr, "FAILED: %s: the program (%.1f ms) beats its floor (%.1f ms): no floor\n",
                             name.c_str(), program, floor);
                failed = 1;
            }
        }
        std::fflush(stdout);
        return failed;
    }

private:
    static double Median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> runs_;
    std::map<std::string, double> margins_;
};

// Times one run of work by the clock and notes it under name and role.
template <class Work>
void TimedRun(const std::string& name, TFloorRole role, Work&& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    TFloorCheck::Instance().Note(name, role, double(clock.nsecsElapsed()) / 1e6);
}

// One run of the floor and one of the program, noted under name, the floor
// first when floorFirst. A benchmark that alternates the order from one
// iteration to the next meets the machine's load in both alike: run one
// after the other, two medians move with the load by more than a short
// program's distance from its floor.
template <class Floor, class Program>
void TimedTurns(const std::string& name, bool floorFirst, Floor&& floor, Program&& program)
{
    if (floorFirst)
        TimedRun(name, TFloorRole::Floor, floor);
    TimedRun(name, TFloorRole::Program, program);
    if (!floorFirst)
        TimedRun(name, TFloorRole::Floor, floor);
}

// The main of a benchmark program whose programs have floors: runs the
// benchmarks asked for, then the check; the exit is 1 where a program beat
// its floor (or an argument was not understood).
inline int RunBenchmarksWithFloorCheck(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return TFloorCheck::Instance().Report();
}
