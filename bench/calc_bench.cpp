/*
 * Times one payroll formula evaluated in four ways: compiled once and run, handed over as text
 * each time, handed over as text after the compiled formulas are cleared, and as the same
 * arithmetic in muParser. The four loops draw their inputs from the same Employees sequence and
 * add up the results, so they differ in how the formula is evaluated. A fifth measurement reads
 * ever deeper nested calls and fits the growth of the time.
 */
#include "payroll/calc/parsedata.h"
#include "payroll/calc/zpparser.h"

#include <benchmark/benchmark.h>
#include <muParser.h>

namespace {

// A payroll-like formula: a salary share for the days worked with a bonus
// percentage, taken only when days were worked.
const QString kFormula = QStringLiteral("НАЧАЛО\n"
                                        "  ЕСЛИ ПД > 0 ТО\n"
                                        "    РЕЗ = ПС * (100 + ПП) / 100 * ПД / 21;\n"
                                        "  ИНАЧЕ\n"
                                        "    РЕЗ = 0;\n"
                                        "КОНЕЦ");
// The same arithmetic for the general expression library.
const char* const kExpression = "pd > 0 ? ps * (100 + pp) / 100 * pd / 21 : 0";

constexpr int kEvaluations = 1000000;

// Task values that change from one evaluation to the next, as employees do.
struct Employees {
    // The cycles of 997, 23 and 40 share no factor, so the three inputs repeat together only after
    // 917240 evaluations. For i = 21 they are 20021, 21 days and 21 per cent, which gives 20021 *
    // 121 / 100 * 21 / 21 = 24225.41.
    double salary(int64_t i) const { return 20000 + double(i % 997); }
    // Runs from 0 to 22; the zero at i = 0, 23, 46 sends the formula into its ИНАЧЕ branch.
    double days(int64_t i) const { return double(i % 23); }
    double percent(int64_t i) const { return double(i % 40); }
};

void CompiledFormula(benchmark::State& state)
{
    TParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    // Compiled ahead of the loop, so an iteration pays for setting the three values and for Run.
    const auto formula = parser.Compile(kFormula);
    const Employees employees;
    int64_t i = 0;
    double total = 0;
    for (auto _ : state) {
        data.TaskValues[0] = employees.percent(i);
        data.TaskValues[1] = employees.days(i);
        data.TaskValues[2] = employees.salary(i);
        double value = 0;
        parser.Run(*formula, value);
        total += value;
        ++i;
    }
    benchmark::DoNotOptimize(total);
}

void FormulaByText(benchmark::State& state)
{
    TParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    const Employees employees;
    int64_t i = 0;
    double total = 0;
    for (auto _ : state) {
        data.TaskValues[0] = employees.percent(i);
        data.TaskValues[1] = employees.days(i);
        data.TaskValues[2] = employees.salary(i);
        double value = 0;
        parser.ExecuteText(kFormula, value);
        total += value;
        ++i;
    }
    benchmark::DoNotOptimize(total);
}

void FormulaReadAnew(benchmark::State& state)
{
    TParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    const Employees employees;
    int64_t i = 0;
    double total = 0;
    for (auto _ : state) {
        data.TaskValues[0] = employees.percent(i);
        data.TaskValues[1] = employees.days(i);
        data.TaskValues[2] = employees.salary(i);
        // Without this the loop would do the same work as FormulaByText.
        parser.ClearCompiled();
        double value = 0;
        parser.ExecuteText(kFormula, value);
        total += value;
        ++i;
    }
    benchmark::DoNotOptimize(total);
}

void MuParserExpression(benchmark::State& state)
{
    double pp = 0, pd = 0, ps = 0;
    mu::Parser parser;
    // muParser keeps the address, not the value: assigning pp, pd and ps in the loop is enough for
    // Eval to see them, and they must outlive the parser.
    parser.DefineVar("pp", &pp);
    parser.DefineVar("pd", &pd);
    parser.DefineVar("ps", &ps);
    parser.SetExpr(kExpression);
    const Employees employees;
    int64_t i = 0;
    double total = 0;
    for (auto _ : state) {
        pp = employees.percent(i);
        pd = employees.days(i);
        ps = employees.salary(i);
        total += parser.Eval();
        ++i;
    }
    benchmark::DoNotOptimize(total);
}

// Reading a formula of nested calls written on one line, each read anew:
// the time grows with the depth, not with its square.
void DeeplyNestedFormulaRead(benchmark::State& state)
{
    const int depth = int(state.range(0));
    // Each level opens two brackets, so depth 2 reads Макс((Макс((1), 1)), 1) and nests four deep.
    const QString formula = QStringLiteral("НАЧАЛО РЕЗ = ") + QStringLiteral("Макс((").repeated(depth)
                            + QStringLiteral("1") + QStringLiteral("), 1)").repeated(depth) + QStringLiteral("; КОНЕЦ");
    TParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    parser.CheckOnly = true;
    for (auto _ : state) {
        data.NamesChanged();
        double value = 0;
        benchmark::DoNotOptimize(parser.ExecuteText(formula, value));
    }
    state.SetComplexityN(depth);
}

} // namespace

// Two brackets a level and two to spare keep the deepest formula within kMaxNesting.
BENCHMARK(DeeplyNestedFormulaRead)->RangeMultiplier(2)->Range(8, (TZpParser::kMaxNesting - 2) / 2)->Complexity();
BENCHMARK(CompiledFormula)->Iterations(kEvaluations);
BENCHMARK(MuParserExpression)->Iterations(kEvaluations);
BENCHMARK(FormulaByText)->Iterations(kEvaluations);
// A tenth of the iterations, as each one reads the text again.
BENCHMARK(FormulaReadAnew)->Iterations(kEvaluations / 10);
