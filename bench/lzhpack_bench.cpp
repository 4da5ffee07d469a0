/*
 * Measures PackStream and UnpackStream in memory on the same generated megabyte; both rates count
 * plain bytes, so packing and unpacking compare directly.
 */
#include "libmain/util/lzhpack.h"

#include <QBuffer>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// A megabyte that compresses the way report templates do: text and markup
// with repeats, numbers and some noise.
QByteArray SampleMegabyte()
{
    // The fixed seed, with plain remainders instead of a library-dependent distribution, gives the
    // same bytes on every run.
    std::mt19937 gen(11);
    const QByteArray words[] = {
        "<row r=\"", "\"><c s=\"1\" t=\"s\"><v>", "</v></c>", "</row>\r\n", "Начислено ", "Удержано ", "0000"};
    QByteArray data;
    while (data.size() < (1 << 20)) {
        data += words[gen() % std::size(words)];
        data += QByteArray::number(int(gen() % 100000));
    }
    // The last pass may overshoot; the cut leaves exactly 1 048 576 bytes, even if it splits a
    // two-byte letter.
    data.truncate(1 << 20);
    return data;
}

void Pack(benchmark::State& state)
{
    const QByteArray data = SampleMegabyte();
    for (auto _ : state) {
        QBuffer source;
        // Must precede open(): QBuffer ignores setData() while open. The bytes are shared, not
        // copied.
        source.setData(data);
        source.open(QIODevice::ReadOnly);
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        benchmark::DoNotOptimize(PackStream(source, target));
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(Pack);

void Unpack(benchmark::State& state)
{
    QBuffer plain;
    plain.setData(SampleMegabyte());
    plain.open(QIODevice::ReadOnly);
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    PackStream(plain, packed);
    for (auto _ : state) {
        QBuffer target;
        target.open(QIODevice::ReadWrite);
        benchmark::DoNotOptimize(UnpackStream(packed, target));
    }
    // The unpacked size, wherever reading has left the position in plain.
    state.SetBytesProcessed(state.iterations() * plain.size());
}
BENCHMARK(Unpack);

} // namespace
