/*
 * Tests the packer both by round trips and against streams written out byte by byte, so that a
 * change in the format shows even if packing and unpacking still agree. A packed stream is the
 * magic LZHQ followed by blocks, each with a two-byte length, low byte first, and a flag byte:
 * 0x80 for stored bytes, 0x40 for compressed ones. Each block holds one piece of at most
 * LzPieceSize bytes. The helpers at the top build buffers, blocks and repeatable data; the last
 * tests cover the blob field functions that use the packer.
 */
#include "libmain/util/lzhpack.h"
#include "tests/support/casenames.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <ostream>
#include <random>

namespace {

// Returned by pointer because a QBuffer cannot be copied. It is open for both reading and writing,
// as work in place needs, and stands at position 0.
std::unique_ptr<QBuffer> OpenBuffer(const QByteArray& data)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(data);
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}

// Runs PackStream or UnpackStream from one buffer into another.
QByteArray Through(qint64 (*code)(QIODevice&, QIODevice&), const QByteArray& data)
{
    QBuffer source;
    source.setData(data);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    // The returned length must match what landed in the target, so this is checked on each pass
    // through here.
    const qint64 len = code(source, target);
    EXPECT_EQ(len, target.size());
    return target.data();
}

QByteArray Pack(const QByteArray& data)
{
    return Through(PackStream, data);
}

QByteArray Unpack(const QByteArray& packed)
{
    return Through(UnpackStream, packed);
}

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray result;
    for (int b : bytes)
        result.append(char(b));
    return result;
}

// Wraps one block in the magic and its length; a block of 3 bytes gets 03 00. The block itself is
// not checked, which lets the damage tests build wrong ones.
QByteArray Packed(const QByteArray& block)
{
    return QByteArray("LZHQ") + char(block.size() & 0xFF) + char(block.size() >> 8) + block;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes
// everywhere. Such data has next to no repeats and ends up in stored blocks.
QByteArray RandomBytes(int count, unsigned seed)
{
    std::mt19937 gen(seed);
    QByteArray result(count, Qt::Uninitialized);
    for (char& c : result)
        c = char(gen() & 0xFF);
    return result;
}

// Text-like data with repeats at various distances, so that copies, literals
// and runs all occur.
QByteArray TextLike(int count)
{
    std::mt19937 gen(7);
    const QByteArray words[] = {"оклад ", "премия ", "удержание ", "НДФЛ ", "0000000000000000000000", "\r\n"};
    QByteArray result;
    while (result.size() < count)
        result += words[gen() % std::size(words)];
    // The cut may fall inside a UTF-8 letter, which does not matter, as the packer works on bytes.
    result.truncate(count);
    return result;
}

struct RoundTrip {
    const char* name;
    QByteArray data;
};

// The case as CTest lists it.
void PrintTo(const RoundTrip& c, std::ostream* os)
{
    *os << c.name;
}

class LzhPackRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(LzhPackRoundTrip, unpacks_to_the_packed_bytes)
{
    const QByteArray& data = GetParam().data;
    const QByteArray packed = Pack(data);
    ASSERT_TRUE(packed.startsWith("LZHQ"));
    EXPECT_EQ(Unpack(packed), data);
}

// The sizes sit on and around the piece boundary, where a block or the end of the data is most
// easily miscounted. The last argument turns each name into part of the test's name, so names must
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Inputs, LzhPackRoundTrip,
                         testing::Values(RoundTrip{"empty", QByteArray()}, RoundTrip{"one_byte", QByteArray("x")},
                                         RoundTrip{"three_bytes", QByteArray("abc")},
                                         RoundTrip{"tiny_text", QByteArray("abcabcabcabc")},
                                         RoundTrip{"zeros_of_one_piece", QByteArray(LzPieceSize, '\0')},
                                         RoundTrip{"zeros_over_several_pieces", QByteArray(100000, '\0')},
                                         RoundTrip{"one_byte_over_a_piece", QByteArray(LzPieceSize + 1, 'q')},
                                         RoundTrip{"random_two_pieces", RandomBytes(2 * LzPieceSize, 1)},
                                         RoundTrip{"random_odd_size", RandomBytes(70001, 2)},
                                         RoundTrip{"text_exactly_three_pieces", TextLike(3 * LzPieceSize)},
                                         RoundTrip{"text_one_megabyte", TextLike(1 << 20)}),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(LzhPack, empty_data_packs_to_the_magic_alone)
{
    EXPECT_EQ(Pack(QByteArray()), QByteArray("LZHQ"));
    EXPECT_EQ(Unpack("LZHQ"), QByteArray());
}

// A run covers up to 4111 bytes, so eight of them fill a piece: 1 flag byte, 2 control bytes and 8
// runs of 4 bytes make 35, well under the limit of 64.
TEST(LzhPack, one_repeated_piece_gives_one_short_compressed_block)
{
    const QByteArray packed = Pack(QByteArray(LzPieceSize, 'A'));
    const int len = uchar(packed[4]) | (uchar(packed[5]) << 8);
    EXPECT_EQ(packed.size(), 6 + len);
    EXPECT_EQ(uchar(packed[6]), 0x40);
    EXPECT_LT(len, 64);
}

// A stored block is the flag plus the piece, hence one byte longer than the piece. The length
// bytes FF 7F read as 0x7FFF, or 32767, which makes a piece 32766 bytes.
TEST(LzhPack, random_data_gives_stored_blocks)
{
    const QByteArray data = RandomBytes(2 * LzPieceSize, 3);
    const QByteArray packed = Pack(data);
    ASSERT_EQ(packed.size(), 4 + 2 * (2 + LzMaxBlockSize));
    for (int at : {4, 4 + 2 + LzMaxBlockSize}) {
        EXPECT_EQ(uchar(packed[at]), 0xFF);
        EXPECT_EQ(uchar(packed[at + 1]), 0x7F);
        EXPECT_EQ(uchar(packed[at + 2]), 0x80);
    }
    // The data starts at 7, after 4 bytes of magic, 2 of length and the flag.
    EXPECT_EQ(packed.mid(7, LzPieceSize), data.left(LzPieceSize));
}

// Control bits are read from the top bit of the first byte: 0x18 is 00011000, three literals and
// then two coded items. A copy is two bytes, 12 bits of distance and 4 bits of length less 3, so
// 00 3F means 3 back and 15 + 3 = 18 bytes. The items add up to 3 + 18 + 3 = 24 bytes.
TEST(LzhPack, coder_writes_literals_copies_and_runs_as_the_stored_values_have_them)
{
    // Three literals, a copy of 18 bytes from 3 back, a copy of 3 bytes from 18 back.
    EXPECT_EQ(Pack(QByteArray("abcabcabcabcabcabcabcabc")),
              Packed(Bytes({0x40, 0x18, 0x00, 'a', 'b', 'c', 0x00, 0x3F, 0x01, 0x20})));
    // One run of 20.
    EXPECT_EQ(Pack(QByteArray(20, 'x')), Packed(Bytes({0x40, 0x80, 0x00, 0x00, 0x00, 0x04, 'x'})));
    // Shorter than its coded form: stored.
    EXPECT_EQ(Pack(QByteArray("ab")), Packed(Bytes({0x80, 'a', 'b'})));
}

TEST(LzhUnpack, decodes_a_stored_block)
{
    EXPECT_EQ(Unpack(Packed(Bytes({0x80, 'a', 'b', 'c'}))), QByteArray("abc"));
}

// A distance of 0 marks a run: the next 12 bits are its length less 16, followed by the byte to
// repeat, so 00 01 00 'q' gives 256 + 16 = 272. The copy is longer than its distance and has to go
// byte by byte, reading what it has just written: "ab" grows to "abababa".
TEST(LzhUnpack, decodes_literals_overlapping_copies_and_runs)
{
    // Items: 'a', 'b', copy 5 from 2 back, run of 20 'z', run of 272 'q', '!'.
    const QByteArray block =
        Bytes({0x40, 0x38, 0x00, 'a', 'b', 0x00, 0x22, 0x00, 0x00, 0x04, 'z', 0x00, 0x01, 0x00, 'q', '!'});
    EXPECT_EQ(Unpack(Packed(block)), QByteArray("abababa") + QByteArray(20, 'z') + QByteArray(272, 'q') + "!");
}

// One control word serves sixteen items, here all literals, so the copy needs a new word, 80 00,
// in front of it.
TEST(LzhUnpack, reads_the_next_control_word_after_sixteen_items)
{
    QByteArray block = Bytes({0x40, 0x00, 0x00});
    block += "0123456789abcdef";
    block += Bytes({0x80, 0x00, 0x01, 0x01}); // a copy of 4 from 16 back
    EXPECT_EQ(Unpack(Packed(block)), QByteArray("0123456789abcdef0123"));
}

// A full piece may be followed by another block or by the end of the data, and the end must not
// count as damage.
TEST(LzhUnpack, ends_after_a_full_block_at_the_end_of_the_data)
{
    const QByteArray data = RandomBytes(LzPieceSize, 4);
    const QByteArray packed = Pack(data);
    EXPECT_EQ(packed.size(), 4 + 2 + LzMaxBlockSize);
    EXPECT_EQ(Unpack(packed), data);
}

// A block that unpacks to less than a full piece is the last one. Its packed length does not
// decide this, since a full piece of zeros also packs into a short block.
TEST(LzhUnpack, ignores_what_follows_a_short_block)
{
    EXPECT_EQ(Unpack(Packed(Bytes({0x80, 'a'})) + "junk"), QByteArray("a"));
}

// Without the full magic the data counts as not packed and passes through, even when it begins
// with LZH.
TEST(LzhUnpack, returns_plain_data_unchanged)
{
    for (const QByteArray& data :
         {QByteArray(), QByteArray("LZH"), QByteArray("LZHX\x04\x00\x80"), QByteArray("PK\3\4")})
        EXPECT_EQ(Unpack(data), data);
}

// Source and target are one object here, so a target cleared too early would lose the text. The
// position ends at the start, ready for reading.
TEST(LzhUnpack, leaves_plain_data_alone_when_unpacking_in_place)
{
    const auto stream = OpenBuffer("plain text");
    EXPECT_EQ(UnpackStream(*stream, *stream), 10);
    EXPECT_EQ(stream->data(), QByteArray("plain text"));
    EXPECT_EQ(stream->pos(), 0);
}

TEST(LzhPack, packs_and_unpacks_in_place)
{
    const QByteArray data = TextLike(50000);
    const auto stream = OpenBuffer(data);
    const qint64 packedLen = PackStream(*stream, *stream);
    EXPECT_EQ(packedLen, stream->size());
    EXPECT_LT(packedLen, data.size());
    EXPECT_EQ(UnpackStream(*stream, *stream), data.size());
    EXPECT_EQ(stream->data(), data);
}

// The old file is longer than the packed result, so without cutting it the tail of x bytes would
// stay behind the new data.
TEST(LzhPack, replaces_a_longer_file_entirely)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(QByteArray(1000, 'x'));
    QBuffer source;
    source.setData("short");
    source.open(QIODevice::ReadOnly);
    PackStream(source, file);
    file.seek(0);
    EXPECT_EQ(file.readAll(), Pack("short"));
}

// A buffer that was not opened makes the read fail, and the error has to carry this exact text.
TEST(LzhPack, reports_a_source_that_cannot_be_read)
{
    QBuffer closed;
    QBuffer target;
    target.open(QIODevice::ReadWrite);
    try {
        PackStream(closed, target);
        FAIL() << "no exception";
    } catch (const EPackExcept& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Ош. чтения из потока при упаковке!"));
    }
}

struct Damage {
    const char* name;
    QByteArray stream;
};

// The case as CTest lists it.
void PrintTo(const Damage& c, std::ostream* os)
{
    *os << c.name;
}

class LzhUnpackDamage : public testing::TestWithParam<Damage> {};

// The target must keep its old contents after a failure, so nothing may reach it before the whole
// source has been decoded.
TEST_P(LzhUnpackDamage, raises_and_leaves_the_target_alone)
{
    QBuffer source;
    source.setData(GetParam().stream);
    source.open(QIODevice::ReadOnly);
    QBuffer target;
    target.setData("before");
    target.open(QIODevice::ReadWrite);
    EXPECT_THROW(UnpackStream(source, target), EPackExcept);
    EXPECT_EQ(target.data(), QByteArray("before"));
}

// 8 × 4111 = 32888 bytes, more than the 32766 of a piece.
QByteArray RunsBeyondThePiece()
{
    QByteArray block = Bytes({0x40, 0xFF, 0x00});
    for (int i = 0; i < 8; ++i)
        block += Bytes({0x00, 0x0F, 0xFF, 'x'}); // 8 runs of 4111 bytes
    return Packed(block);
}

// The sixteen literals use up the first control word, and only one byte of the next is there.
QByteArray ControlWordCutShort()
{
    return Packed(Bytes({0x40, 0x00, 0x00}) + "0123456789abcdef" + Bytes({0x00}));
}

QByteArray FullBlockThenHalfALength()
{
    return Pack(RandomBytes(LzPieceSize, 5)) + Bytes({0x03});
}

// The length still fits its two bytes, as 0x8000, so it is the limit on block size that has to
// refuse it.
QByteArray OverlongBlock()
{
    QByteArray block(LzMaxBlockSize + 1, 'a');
    block[0] = char(0x80);
    return Packed(block);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LzhUnpackDamage,
    testing::Values(Damage{"length_cut_short", QByteArray("LZHQ\x05", 5)},
                    Damage{"length_beyond_the_data", QByteArray("LZHQ") + Bytes({0x05, 0x00, 0x80, 'a'})},
                    Damage{"block_of_length_zero", QByteArray("LZHQ") + Bytes({0x00, 0x00})},
                    Damage{"unknown_block_flag", Packed(Bytes({0x41, 'a'}))},
                    Damage{"block_longer_than_allowed", OverlongBlock()},
                    Damage{"copy_before_the_start", Packed(Bytes({0x40, 0x80, 0x00, 0x00, 0x10}))},
                    Damage{"copy_further_back_than_the_output", Packed(Bytes({0x40, 0x40, 0x00, 'a', 0x00, 0x20}))},
                    Damage{"copy_cut_short", Packed(Bytes({0x40, 0x80, 0x00, 0x05}))},
                    Damage{"run_cut_short", Packed(Bytes({0x40, 0x80, 0x00, 0x00, 0x00, 0x04}))},
                    Damage{"run_past_the_end_of_the_piece", RunsBeyondThePiece()},
                    Damage{"control_word_cut_short", ControlWordCutShort()},
                    Damage{"full_block_then_half_a_length", FullBlockThenHalfALength()}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// The runs leave 8 bytes of room in the piece, and the first copy of 18 already goes past them.
// This reaches the bounds check for copies, which is separate from the one for runs.
TEST(LzhUnpack, copy_past_the_end_of_the_piece_raises)
{
    QByteArray block = Bytes({0x40, 0xFF, 0xFF});
    for (int i = 0; i < 7; ++i)
        block += Bytes({0x00, 0x0F, 0xFF, 'x'}); // 28777 bytes
    block += Bytes({0x00, 0x0F, 0x7D, 'x'});     // 3981 more: 32758
    for (int i = 0; i < 8; ++i)
        block += Bytes({0x00, 0x1F}); // copies of 18 from 1 back
    EXPECT_THROW(Unpack(Packed(block)), EPackExcept);
}

// Edits start behind the magic, and the cut keeps it, because data without it would simply come
// back unchanged. Some damage still decodes, so a round may pass without an error; an exception of
// another type escapes the catch and fails the test.
TEST(LzhUnpack, random_damage_raises_only_the_pack_error)
{
    const QByteArray valid = Pack(TextLike(3 * LzPieceSize + 1000) + RandomBytes(5000, 6));
    std::mt19937 gen(2024);
    int failures = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = valid;
        const int edits = 1 + int(gen() % 4);
        for (int i = 0; i < edits; ++i) {
            const int at = 4 + int(gen() % (damaged.size() - 4));
            damaged[at] = char(gen() & 0xFF);
        }
        if (gen() % 4 == 0)
            damaged.truncate(4 + int(gen() % (damaged.size() - 4)));
        try {
            Unpack(damaged);
        } catch (const EPackExcept&) {
            ++failures;
        }
    }
    EXPECT_GT(failures, 0);
}

// The old contents must be gone entirely. With false as the last argument the field's bytes arrive
// as they are, still packed.
TEST(LoadBlobField, gives_the_unpacked_bytes_at_the_start)
{
    const QByteArray data = TextLike(40000);
    const auto stream = OpenBuffer("old contents of the stream");
    LoadBlobField(Pack(data), *stream, true);
    EXPECT_EQ(stream->data(), data);
    EXPECT_EQ(stream->pos(), 0);

    LoadBlobField(Pack(data), *stream, false);
    EXPECT_EQ(stream->data(), Pack(data));
}

struct SaveCall {
    QStringList sql;
    bool hasMaket = false;
    QByteArray maket;
};

// Stands in for the database and keeps what it was given. The bytes are copied, since the pointer
// is only good during the call, and a null pointer means the statement has no parameter. The
// recorded call must outlive the returned function, which refers to it.
TBlobQuery Recorder(SaveCall& call)
{
    return [&call](const QStringList& sql, const QByteArray* maket) {
        call.sql = sql;
        call.hasMaket = maket != nullptr;
        if (maket)
            call.maket = *maket;
    };
}

// An empty stream writes NULL into the statement text and passes no parameter.
TEST(SaveBlobField, writes_null_for_an_empty_stream)
{
    SaveCall call;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    SaveBlobField(Recorder(call), "Makets", "Maket", false, true, &stream, "WHERE ID=5");
    EXPECT_EQ(call.sql, QStringList({"UPDATE Makets SET", "Maket=NULL", "WHERE ID=5"}));
    EXPECT_FALSE(call.hasMaket);
}

// The fourth argument says whether to discard the data afterwards, the fifth whether to pack it.
// Packing must not show in the caller's stream, which holds the plain bytes again after the save.
TEST(SaveBlobField, sends_the_packed_bytes_and_gives_the_plain_ones_back)
{
    const QByteArray data = TextLike(70000);
    SaveCall call;
    const auto stream = OpenBuffer(data);
    SaveBlobField(Recorder(call), "Makets", "Maket", false, true, stream.get(), "WHERE ID=5");
    EXPECT_EQ(call.sql, QStringList({"UPDATE Makets SET", "Maket=:maket", "WHERE ID=5"}));
    ASSERT_TRUE(call.hasMaket);
    EXPECT_EQ(call.maket, Pack(data));
    EXPECT_EQ(stream->data(), data);
}

TEST(SaveBlobField, sends_plain_bytes_without_packing_and_may_discard_them)
{
    SaveCall call;
    const auto stream = OpenBuffer("plain");
    SaveBlobField(Recorder(call), "T", "F", true, false, stream.get(), "WHERE K=1");
    EXPECT_EQ(call.maket, QByteArray("plain"));
    EXPECT_EQ(stream->size(), 0);
}

// Packing and discarding are both asked for, yet a failed statement must leave the plain bytes, or
// the user's data would be lost.
TEST(SaveBlobField, keeps_the_plain_data_when_the_statement_fails)
{
    const QByteArray data = TextLike(5000);
    const auto stream = OpenBuffer(data);
    const TBlobQuery failing = [](const QStringList&, const QByteArray*) { throw Exception("нет связи"); };
    EXPECT_THROW(SaveBlobField(failing, "T", "F", true, true, stream.get(), "WHERE K=1"), Exception);
    EXPECT_EQ(stream->data(), data);
}

TEST(SaveBlobField, does_nothing_without_a_query_or_a_stream)
{
    SaveCall call;
    SaveBlobField(Recorder(call), "T", "F", false, true, nullptr, "WHERE K=1");
    const auto stream = OpenBuffer("data");
    SaveBlobField(TBlobQuery(), "T", "F", false, true, stream.get(), "WHERE K=1");
    EXPECT_TRUE(call.sql.isEmpty());
    EXPECT_EQ(stream->data(), QByteArray("data"));
}

} // namespace
