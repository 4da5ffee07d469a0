// The address classifier import of a generated region (200 000 streets and
// 1 000 000 houses by default) beside a bare COPY of the same rows into
// tables of the same shape: rows per second of both, and the process's peak
// memory, which the streamed files keep bounded (the files are written
// record by record too, so the figure is the import's own).
//
//   cmake --build build --target run_kladr_bench
// Smaller or larger: LW_BENCH_STREETS=20000 LW_BENCH_HOUSES=100000.

#include "bench/benchdatabase.h"
#include "davoruz/cards/kladrimport.h"
#include "platform/dbfwriter.h"
#include "platform/pg/pgconnection.h"
#include "platform/pg/pgresult.h"
#include "tests/davoruz/cards/kladrfiles.h"
#include "tests/support/testdatabase.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace {

int Count(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// A file whose header TDbfWriter makes and whose records are appended one by
// one, so that a million houses never sit in memory.
class StreamedDbf {
public:
    StreamedDbf(const QString& path, bool houses) : file_(path)
    {
        TDbfWriter writer;
        KladrFiles::AddFields(writer, houses);
        header_ = writer.Bytes(QDate(2026, 1, 15));
        header_.chop(1); // the end-of-file mark comes after the records
        widths_ = {40, 10, houses ? 19 : 17, 6, 4};
        if (houses)
            widths_ << 10;
        file_.open(QIODevice::WriteOnly);
        file_.write(header_);
    }
    void Add(const QList<QByteArray>& values)
    {
        QByteArray record(" ");
        for (int i = 0; i < widths_.size(); ++i)
            record += values.value(i).leftJustified(widths_[i], ' ', true);
        file_.write(record);
        ++count_;
    }
    ~StreamedDbf()
    {
        file_.write("\x1A");
        file_.seek(4);
        const quint32 n = quint32(count_);
        const char bytes[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
        file_.write(bytes, 4);
    }

private:
    QFile file_;
    QByteArray header_;
    QList<int> widths_;
    int count_ = 0;
};

// One region of 50 districts with 40 settlements each; the streets spread
// over the settlements, the houses over the streets (digits only: the code
// page does not matter).
void WriteRegion(const QDir& dir, int streets, int houses)
{
    {
        StreamedDbf main(dir.filePath(QStringLiteral("KLADR.DBF")), false);
        main.Add({"Region", "obl", "7700000000000", "100000", "7700"});
        for (int d = 1; d <= 50; ++d) {
            const QByteArray raion = QByteArray::number(d).rightJustified(3, '0');
            main.Add({"Raion " + raion, "r-n", "77" + raion + "00000000", "100001", "7701"});
            for (int p = 1; p <= 40; ++p)
                main.Add({"Point " + QByteArray::number(p), "s",
                          "77" + raion + "000" + QByteArray::number(p).rightJustified(3, '0') + "00", "100002",
                          "7701"});
        }
    }
    {
        StreamedDbf file(dir.filePath(QStringLiteral("STREET.DBF")), false);
        for (int s = 0; s < streets; ++s) {
            const QByteArray raion = QByteArray::number(1 + s % 50).rightJustified(3, '0');
            const QByteArray point = QByteArray::number(1 + (s / 50) % 40).rightJustified(3, '0');
            const QByteArray street = QByteArray::number(1 + s / 2000).rightJustified(4, '0');
            file.Add({"Street " + QByteArray::number(s), "ul", "77" + raion + "000" + point + street + "00", "100003",
                      "7701"});
        }
    }
    StreamedDbf file(dir.filePath(QStringLiteral("DOMA.DBF")), true);
    for (int h = 0; h < houses; ++h) {
        const int s = h % streets;
        const QByteArray raion = QByteArray::number(1 + s % 50).rightJustified(3, '0');
        const QByteArray point = QByteArray::number(1 + (s / 50) % 40).rightJustified(3, '0');
        const QByteArray street = QByteArray::number(1 + s / 2000).rightJustified(4, '0');
        file.Add({QByteArray::number(h), "dom",
                  "77" + raion + "000" + point + street + QByteArray::number(1 + h / streets).rightJustified(4, '0'),
                  "100004", "7701", ""});
    }
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Fixture {
    Fixture() : streets(Count("LW_BENCH_STREETS", 200000)), houses(Count("LW_BENCH_HOUSES", 1000000))
    {
        database = OpenBenchDatabase(db, QStringLiteral("KladrBench"));
        WriteRegion(QDir(dir.path()), streets, houses);
    }
    TestDatabase db;
    std::unique_ptr<TLwDatabase> database;
    QTemporaryDir dir;
    int streets;
    int houses;
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void ClassifierImport(benchmark::State& state)
{
    Fixture& f = Data();
    const long before = PeakKilobytes();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied, with the statistics of an empty classifier, as a first import finds it.
        f.db.Connection().Exec(QStringLiteral("TRUNCATE LwKlAdr, LwKlAdrHome"));
        f.db.Connection().Exec(QStringLiteral("VACUUM ANALYZE LwKlAdr"));
        state.ResumeTiming();
        TKladrImport import;
        import.MainFile = QDir(f.dir.path()).filePath(QStringLiteral("KLADR.DBF"));
        import.StreetFile = QDir(f.dir.path()).filePath(QStringLiteral("STREET.DBF"));
        import.HomeFile = QDir(f.dir.path()).filePath(QStringLiteral("DOMA.DBF"));
        if (!import.Run())
            state.SkipWithError(import.Error.toUtf8().constData());
    }
    const double rows = double(f.streets + f.houses + 2051);
    state.counters["rows/s"] = benchmark::Counter(rows * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak MB"] = PeakKilobytes() / 1024.0;
    state.counters["peak growth MB"] = (PeakKilobytes() - before) / 1024.0;
}
BENCHMARK(ClassifierImport)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same rows sent by a bare COPY into tables of the classifier's shape.
void BareCopy(benchmark::State& state)
{
    Fixture& f = Data();
    PgConnection& c = f.db.Connection();
    c.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS BareObj (FName varchar(60), FCode varchar(17));"
                          "CREATE TABLE IF NOT EXISTS BareHome (FName varchar(40), FCode varchar(19))"));
    for (auto _ : state) {
        state.PauseTiming();
        c.Exec(QStringLiteral("TRUNCATE BareObj, BareHome"));
        state.ResumeTiming();
        PgCopyRows rows;
        for (int s = 0; s < f.streets; ++s) {
            rows.Add(QStringLiteral("Street ") + QString::number(s)).Add(QString::number(77000000000000000LL + s));
            rows.EndRow();
            if (rows.RowCount() == 20000) {
                c.CopyIn(QStringLiteral("COPY BareObj FROM STDIN"), rows.Data());
                rows.Clear();
            }
        }
        c.CopyIn(QStringLiteral("COPY BareObj FROM STDIN"), rows.Data());
        rows.Clear();
        for (int h = 0; h < f.houses; ++h) {
            rows.Add(QString::number(h)).Add(QString::number(7700000000000000000LL + h));
            rows.EndRow();
            if (rows.RowCount() == 20000) {
                c.CopyIn(QStringLiteral("COPY BareHome FROM STDIN"), rows.Data());
                rows.Clear();
            }
        }
        c.CopyIn(QStringLiteral("COPY BareHome FROM STDIN"), rows.Data());
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(f.streets + f.houses) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BareCopy)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
