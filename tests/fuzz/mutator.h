#pragma once

#include "platform/exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <random>

// A mutation loop of our own over the readers of files a user brings: each
// input is a seed changed in a few places (bits flipped, bytes set to edge
// values, ranges cut out or doubled, numbers and markup of the reader's own
// kind put in), the inputs a reader takes join the corpus. A reader may
// refuse an input with Exception (its message for the user); anything else,
// a crash or a sanitizer's report, is a fault.
//
// The run is deterministic: LW_FUZZ_SEED sets the seed, LW_FUZZ_RUNS the
// number of inputs of each target (a short run by default, for the check
// step; a long one by hand, e.g. LW_FUZZ_RUNS=200000).
class TFuzzRun {
public:
    explicit TFuzzRun(QList<QByteArray> seeds, QList<QByteArray> tokens = {})
        : corpus_(std::move(seeds)), tokens_(std::move(tokens))
    {
        const char* seed = std::getenv("LW_FUZZ_SEED");
        rng_.seed(seed ? std::strtoul(seed, nullptr, 10) : 20261214u);
        tokens_ += numbers_;
        tokens_ += {"\xff\xfe", "\xd0", "\xc3\x28", "&amp;", "&#0;", "]]>", "<", ">", "\"", "'", ";", "="};
    }

    static int Runs(int byDefault)
    {
        const char* runs = std::getenv("LW_FUZZ_RUNS");
        return runs ? std::max(1, std::atoi(runs)) : byDefault;
    }

    // Runs target over runs inputs; true from target keeps the input in the corpus.
    void Run(int runs, const std::function<bool(const QByteArray&)>& target)
    {
        for (const QByteArray& seed : QList<QByteArray>(corpus_))
            Once(seed, target, false);
        for (int i = 0; i < runs && !::testing::Test::HasFailure(); ++i)
            Once(Mutate(corpus_[Below(corpus_.size())]), target, true);
    }

    QByteArray Mutate(QByteArray data)
    {
        const int changes = 1 + int(Below(4));
        for (int c = 0; c < changes; ++c)
            MutateOnce(data);
        return data;
    }

    qsizetype Below(qsizetype n) { return n <= 0 ? 0 : qsizetype(rng_() % quint64(n)); }

private:
    void Once(const QByteArray& input, const std::function<bool(const QByteArray&)>& target, bool keep)
    {
        bool taken = false;
        try {
            taken = target(input);
        } catch (const Exception&) {
            // refused with a message: what a reader should do
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not an Exception: " << e.what() << "\ninput (base64): " << input.toBase64().constData();
        }
        if (taken && keep && corpus_.size() < 256)
            corpus_ << input;
    }

    void MutateOnce(QByteArray& data)
    {
        static const quint32 edges[] = {0u,      1u,          0x7Fu,       0x80u,       0xFFu,      0x7FFFu,
                                        0xFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xCAA00000u};
        const qsizetype at = Below(data.size() + 1);
        switch (Below(8)) {
        case 0:
            if (!data.isEmpty())
                data[Below(data.size())] ^= char(1u << Below(8));
            break;
        case 1:
            if (!data.isEmpty())
                data[Below(data.size())] = char(edges[Below(5)] & 0xFF);
            break;
        case 2:
            data.remove(at, 1 + Below(16));
            break;
        case 3:
            data.insert(at, data.mid(Below(data.size()), 1 + Below(64)));
            break;
        case 4:
        case 5:
            data.insert(at, tokens_[Below(tokens_.size())]);
            break;
        case 6: {
            // A number of the input becomes another.
            qsizetype digit = at;
            while (digit < data.size() && !(data[digit] >= '0' && data[digit] <= '9'))
                ++digit;
            qsizetype end = digit;
            while (end < data.size() && data[end] >= '0' && data[end] <= '9')
                ++end;
            if (digit < data.size())
                data.replace(digit, end - digit, numbers_[Below(numbers_.size())]);
            break;
        }
        default:
            if (data.size() >= 4) {
                const quint32 v = edges[Below(std::size(edges))];
                const qsizetype p = Below(data.size() - 3);
                for (int b = 0; b < 4; ++b)
                    data[p + b] = char((v >> (8 * b)) & 0xFF);
            }
            break;
        }
    }

    QList<QByteArray> corpus_;
    QList<QByteArray> tokens_;
    const QList<QByteArray> numbers_{"0",
                                     "-1",
                                     "1e300",
                                     "-1e300",
                                     "nan",
                                     "inf",
                                     "1e12",
                                     "2147483647",
                                     "2147483648",
                                     "-2147483649",
                                     "9223372036854775808",
                                     "99999999999999999999",
                                     "0.5",
                                     "1,5"};
    std::mt19937_64 rng_;
};
