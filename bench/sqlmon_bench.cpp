#include "libmain/db/lwquery.h"
#include "libmain/sqlmon/sqldata.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// One statement registered and ended in a store already at its bound: the
// cost a recording monitor adds to every statement, which must not grow with
// the program's run.
void BM_SqlMonitorStatementAtTheBound(benchmark::State& state)
{
    TSqlData data;
    data.SetMaxItems(static_cast<int>(state.range(0)));
    data.Filter.Find = QStringLiteral("UsrList");
    TLwQuery query(QStringLiteral("no database"));
    query.SetSqlText(QStringLiteral("SELECT u.UsrCode, u.Name\nFROM UsrList u\nWHERE u.UsrCode = :Code"));
    query.SetParam(QStringLiteral("Code"), 7);
    for (int i = 0; i < state.range(0); ++i) {
        data.AddStatement(query, {}, {}, {});
        data.SetFinished(&query);
    }
    for (auto _ : state) {
        data.AddStatement(query, QStringLiteral("TableRec"), QStringLiteral("UsrList"), QString());
        benchmark::DoNotOptimize(data.SetFinished(&query));
    }
}
BENCHMARK(BM_SqlMonitorStatementAtTheBound)->Arg(1000)->Arg(10000);

} // namespace
