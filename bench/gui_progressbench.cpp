// The cost of one progress message of a long process with the progress
// window open: processes report every record, so a message must cost far
// less than the record's own work.

#include "libmain/forms/gridmessage.h"
#include "libmain/util/progress.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void ProgressMessages(benchmark::State& state)
{
    InstallProgressWindow();
    OpenProgressWindow(QStringLiteral("Расчёт"), true, true, false);
    qint64 n = 0;
    for (auto _ : state)
        ShowProgressMessage(QStringLiteral("Сотрудник %1").arg(++n));
    FreeProgressWindow();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProgressMessages)->Unit(benchmark::kMicrosecond);

} // namespace
