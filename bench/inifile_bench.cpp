#include "platform/inifile.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A settings file of the size a workstation collects: 2 000 keys in 20
// sections.
QString MakeSettings(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    IniFile ini(path);
    QList<IniFile::Entry> entries;
    for (int i = 0; i < 2000; ++i)
        entries.append({QStringLiteral("Раздел%1").arg(i % 20), QStringLiteral("Ключ%1").arg(i),
                        QStringLiteral("значение номер %1").arg(i)});
    ini.WriteStrings(entries);
    return path;
}

// Reading every value of one section, as the settings windows do.
void ReadSectionValues(benchmark::State& state)
{
    QTemporaryDir dir;
    IniFile ini(MakeSettings(dir));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadSectionValues(QStringLiteral("Раздел7")));
}
BENCHMARK(ReadSectionValues)->Unit(benchmark::kMillisecond);

// One key written to the large file.
void WriteOneKey(benchmark::State& state)
{
    QTemporaryDir dir;
    IniFile ini(MakeSettings(dir));
    int n = 0;
    for (auto _ : state)
        ini.WriteString(QStringLiteral("Раздел3"), QStringLiteral("Ключ3"), QString::number(++n));
}
BENCHMARK(WriteOneKey)->Unit(benchmark::kMillisecond);

} // namespace
