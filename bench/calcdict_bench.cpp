/*
 * Times the two lookups made by code: the type of a code in a list of 5000, and the choice among a
 * code's formulas by category and date. Each benchmark fills its list before the loop, so only
 * lookups are timed, and sums the answers so that the compiler cannot drop them.
 */
#include "payroll/calc/zpformulas.h"
#include "payroll/calc/zpnulist.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCodes = 5000;

// Codes spread over the range as real catalogues are, every third a deduction.
void FillCodes(TZpNuList& codes)
{
    // The codes are 1, 7, 13 up to 29995, added in rising order, with types 1, 2, 3 in turn.
    for (int i = 0; i < kCodes; ++i)
        codes.AddCode(1 + i * 6, 1 + i % 3, i % 2 ? 1024 : 0);
}

void CodeTypeOfScatteredCodes(benchmark::State& state)
{
    TZpNuList codes;
    FillCodes(codes);
    int i = 0;
    int sum = 0;
    for (auto _ : state) {
        sum += codes.CodeType(1 + (i * 7919 % kCodes) * 6);
        ++i;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CodeTypeOfScatteredCodes);

void CodeTypeOfTheSameCode(benchmark::State& state)
{
    TZpNuList codes;
    FillCodes(codes);
    int sum = 0;
    for (auto _ : state)
        sum += codes.CodeType(601);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CodeTypeOfTheSameCode);

// 500 codes with four formulas each (two periods, a category and a general one).
void FormulaChoice(benchmark::State& state)
{
    TZpFrmsList list;
    for (int code = 1; code <= 500; ++code) {
        for (int k = 0; k < 4; ++k) {
            TFormula f;
            f.NuCode = code;
            f.Kat = k == 0 ? 5 : 0;
            // All four periods contain the task's date, 1 April 2024, so the dates alone do not
            // settle the choice.
            f.BegDate = TDateTime::FromDate(2024, k < 2 ? 1 : 3, 1);
            f.EndDate = k == 3 ? TDateTime::FromDate(2024, 6, 30) : TDateTime(TFormula::kOpenEnd);
            f.Body = QStringLiteral("РЕЗ=1;");
            list.Add(f);
        }
    }
    TFormulaSelectors task;
    task.Date = TDateTime::FromDate(2024, 4, 1);
    int i = 0;
    int found = 0;
    for (auto _ : state) {
        const int code = 1 + i % 500;
        // Both cycles are even, so odd codes are asked with category 7, which no formula names,
        // and even codes with 5, which their first formula names.
        task.Kat = i % 2 ? 5 : 7;
        // Four formulas were added for each code in order, so those of code 3 begin at index 8.
        found += list.FindIndex((code - 1) * 4, code, task);
        ++i;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FormulaChoice);

} // namespace
