// The results store under the load of a long history: five years of closed
// results of a few hundred codes, and the sums formulas ask of it most.
#include "payroll/calc/zpallres.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCodes = 300;
constexpr int kYears = 5;

TDateTime Month(int index)
{
    return TDateTime::FromDate(2020 + index / 12, index % 12 + 1, 1);
}

void Fill(TZpAllRes& store, int years)
{
    store.SetEmployee(1, 1);
    for (int m = 0; m < years * 12; ++m)
        for (int code = 1; code <= kCodes; ++code) {
            TZpResult r;
            r.NuCode = code;
            r.CalcMY = Month(m);
            r.RepMY = code % 20 == 0 && m > 0 ? Month(m - 1) : Month(m);
            r.ClcID = 1;
            r.Rez = code + m;
            store.AddResult(r);
        }
    store.SetMonth(Month(years * 12 - 1));
    store.SetMonthOnly(true);
}

TCodeList List(int n)
{
    TCodeList codes;
    for (int i = 0; i < n; ++i)
        codes.push_back(1 + (i * 7) % kCodes);
    return codes;
}

void BM_LoadHistory(benchmark::State& state)
{
    const int years = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TZpAllRes store;
        Fill(store, years);
        benchmark::DoNotOptimize(store.MonthCount());
    }
    state.SetItemsProcessed(state.iterations() * years * 12 * kCodes);
}
BENCHMARK(BM_LoadHistory)->Arg(1)->Arg(kYears)->Unit(benchmark::kMillisecond);

// A sum over twelve earlier months of a list: it touches the list's codes
// in each month, not every result of the month.
void BM_PrevMonthsSum12(benchmark::State& state)
{
    TZpAllRes store;
    Fill(store, kYears);
    const TCodeList codes = List(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.PrevMonthsSum(12, codes));
}
BENCHMARK(BM_PrevMonthsSum12)->Arg(5)->Arg(50);

void BM_ListSumOfTheMonth(benchmark::State& state)
{
    TZpAllRes store;
    Fill(store, kYears);
    const TCodeList codes = List(50);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.ListSum(codes));
}
BENCHMARK(BM_ListSumOfTheMonth);

void BM_GroupMaxSum12(benchmark::State& state)
{
    TZpAllRes store;
    Fill(store, kYears);
    const TCodeList codes = List(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.GroupMaxSum(12, 3, codes));
}
BENCHMARK(BM_GroupMaxSum12);

void BM_YearToDateSum(benchmark::State& state)
{
    TZpAllRes store;
    Fill(store, kYears);
    const TCodeList codes = List(50);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.YearToDateSum(codes, 2023));
}
BENCHMARK(BM_YearToDateSum);

} // namespace
