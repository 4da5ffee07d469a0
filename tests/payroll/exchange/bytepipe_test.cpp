#include "payroll/exchange/bytepipe.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

QByteArray Counting(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

// What the reader gets, read in pieces of the given size until the end.
QByteArray ReadAll(QIODevice& from, qint64 piece)
{
    QByteArray got;
    QByteArray buffer(int(piece), Qt::Uninitialized);
    for (qint64 n; (n = from.read(buffer.data(), piece)) > 0;)
        got.append(buffer.constData(), n);
    return got;
}

} // namespace

// Writes of every size, one larger than the whole pipe among them, come out
// in their order, whole, however the reader cuts them.
TEST(BytePipe, hands_every_byte_over_in_order_between_two_threads)
{
    const QByteArray sent = Counting(300000);
    for (const qint64 readPiece : {1, 7, 4096, 100000}) {
        TBytePipe pipe(5000);
        std::thread writer([&] {
            qsizetype at = 0;
            for (const qsizetype piece : {1, 0, 4999, 5000, 12000, 3}) {
                (void)pipe.Input().write(sent.constData() + at, piece);
                at += piece;
            }
            (void)pipe.Input().write(sent.constData() + at, sent.size() - at);
            pipe.EndWriting();
        });
        const QByteArray got = ReadAll(pipe.Output(), readPiece);
        writer.join();
        EXPECT_EQ(got.size(), sent.size()) << readPiece;
        EXPECT_TRUE(got == sent) << readPiece;
    }
}

// A reader that gives up frees a writer that waits on a full pipe, and
// every write after fails; a writer that ends early leaves the reader what
// it wrote, then the end.
TEST(BytePipe, a_side_that_stops_lets_the_other_finish)
{
    {
        TBytePipe pipe(100);
        qint64 refused = 0;
        std::thread writer([&] {
            const QByteArray chunk = Counting(60);
            for (int i = 0; i < 1000; ++i)
                if (pipe.Input().write(chunk) < 0)
                    ++refused;
        });
        char first[10];
        EXPECT_EQ(pipe.Output().read(first, sizeof first), 10);
        pipe.EndReading();
        writer.join();
        EXPECT_GE(refused, 990);
        EXPECT_EQ(pipe.Output().read(first, sizeof first), 0);
    }
    {
        TBytePipe pipe(100);
        std::thread writer([&] {
            (void)pipe.Input().write(Counting(70));
            pipe.EndWriting();
        });
        EXPECT_EQ(ReadAll(pipe.Output(), 16), Counting(70));
        writer.join();
        EXPECT_EQ(pipe.Input().write(Counting(5)), -1);
    }
}
