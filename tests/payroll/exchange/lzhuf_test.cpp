/*
 * Checks the LZHUF container from several sides: the CRC, round trips, refusal of damaged input,
 * and the exact bytes the coder produces. Small helpers run the packer and unpacker over byte
 * arrays, once directly and once through a pipe fed by another thread. Seeded generators make the
 * bodies, whose packed form is compared with pinned SHA-256 values. A second, simpler coder
 * written out here then packs further generated bodies, and its output must equal the real coder's
 * byte for byte.
 */
#include "payroll/exchange/lzhuf.h"

#include "payroll/exchange/bytepipe.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <ostream>
#include <thread>

namespace {

QByteArray Pack(const QByteArray& plain)
{
    // QBuffer wants a pointer to an array it may modify, hence the copy of the const argument.
    QByteArray source = plain;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    LzhPack(in, out);
    return packed;
}

// The same body packed as it arrives from another thread through a pipe,
// in pieces of uneven sizes, behind bytes the container must leave alone.
QByteArray PackStreamed(const QByteArray& plain)
{
    TBytePipe pipe(1000);
    std::thread writer([&] {
        qsizetype at = 0;
        // The pieces run 1, 4, 13, 40, 121, 364, 1093, 1241 and so on. The added 1 keeps a piece
        // from being 0, which would stall the loop, and the remainder holds it to 2039 at most.
        for (qsizetype piece = 1; at < plain.size(); piece = piece * 3 % 2039 + 1) {
            const qsizetype size = qMin(piece, plain.size() - at);
            if (pipe.Input().write(plain.constData() + at, size) != size)
                break;
            at += size;
        }
        // Reached after a short write as well, so the packing side is told of the end in either
        // case and does not wait for more.
        pipe.EndWriting();
    });
    QByteArray packed = QByteArrayLiteral("header");
    QBuffer out(&packed);
    out.open(QIODevice::ReadWrite);
    // A ReadWrite buffer opens at position 0, so without the seek the container would overwrite
    // the six bytes already there.
    out.seek(packed.size());
    LzhPackStream(pipe.Output(), out);
    writer.join();
    EXPECT_EQ(packed.left(6), QByteArrayLiteral("header"));
    // The length and CRC stand before the coded bytes but are known only once the pipe has run
    // dry. However they get there, the device must be left at its end.
    EXPECT_EQ(out.pos(), packed.size());
    return packed.mid(6);
}

QByteArray Unpack(QByteArray packed)
{
    QBuffer in(&packed);
    in.open(QIODevice::ReadOnly);
    QByteArray plain;
    QBuffer out(&plain);
    out.open(QIODevice::WriteOnly);
    LzhUnpack(in, out);
    return plain;
}

// Turns the outcome into a string that can be compared: the message of an ELzhError, or "unpacked"
// if nothing was thrown. Other exceptions pass through and fail the test.
QString UnpackError(const QByteArray& packed)
{
    try {
        Unpack(packed);
    } catch (const ELzhError& e) {
        return e.Message();
    }
    return QStringLiteral("unpacked");
}

quint32 LE32(const QByteArray& bytes, int at)
{
    // Starts at the highest byte and shifts it up, so 88 13 00 00 gives 0x1388 = 5000. The cast to
    // uchar keeps bytes from 0x80 up from being sign-extended over the rest.
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(bytes[at + i]);
    return v;
}

// Text that repeats (a body of rows) and noise that does not, of each size.
QByteArray Sample(int size, bool noise)
{
    QByteArray data(size, Qt::Uninitialized);
    // Seeded by the size, so the noise of a given size is the same in every run.
    QRandomGenerator random(size);
    const QByteArray row = QByteArrayLiteral("17,'\xc8\xe2\xe0\xed\xee\xe2 \xc8.\xc8.',1250.5,'03/31/2023'\x1a\0\0\0");
    // The index i * 7 / 5 runs 0, 1, 2, 4, 5, 7, leaving out two of every seven characters, and i
    // / 613 moves the phase by one every 613 bytes. The text thus repeats a great deal without
    // being one exact cycle.
    for (int i = 0; i < size; ++i)
        data[i] = noise ? char(random.bounded(256)) : row[(i * 7 / 5 + i / 613) % row.size()];
    return data;
}

} // namespace

TEST(Crc32, is_the_crc_of_ieee_and_zlib)
{
    // 0xCBF43926 is the well-known check value of this CRC for the nine digits.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("", 0), 0u);
    // Continued over pieces it is the CRC of the whole.
    EXPECT_EQ(Crc32("6789", 4, Crc32("12345", 5)), 0xCBF43926u);
}

struct RoundTrip {
    int size;
    bool noise;
};

class LzhRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LzhRoundTrip, gives_back_the_same_bytes_under_a_header_of_length_and_crc)
{
    const QByteArray plain = Sample(GetParam().size, GetParam().noise);
    const QByteArray packed = Pack(plain);
    // Fatal, because LE32 below reads up to byte 11 without a check of its own.
    ASSERT_GE(packed.size(), 12);
    EXPECT_EQ(packed.left(4), QByteArrayLiteral("@LHC"));
    EXPECT_EQ(LE32(packed, 4), quint32(plain.size()));
    EXPECT_EQ(LE32(packed, 8), Crc32(plain.constData(), plain.size()));
    EXPECT_EQ(Unpack(packed), plain);
    // Shorter bodies are left out, as the 12-byte header and the few repeats would not allow a
    // ratio of three.
    if (!GetParam().noise && plain.size() >= 4096) {
        EXPECT_LT(packed.size(), plain.size() / 3) << "repeated rows pack small";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LzhRoundTrip,
                         ::testing::Values(RoundTrip{0, false}, RoundTrip{1, false}, RoundTrip{2, false},
                                           RoundTrip{3, false}, RoundTrip{61, false}, RoundTrip{4096, false},
                                           RoundTrip{4096, true}, RoundTrip{100000, false}, RoundTrip{100000, true},
                                           RoundTrip{300000, false}));

TEST(LzhPack, writes_no_coded_bytes_for_an_empty_body)
{
    // The explicit 12 is needed because a plain C string would end at the first zero. Both the
    // length and the CRC of an empty body are 0.
    EXPECT_EQ(Pack(QByteArray()), QByteArray("@LHC\0\0\0\0\0\0\0\0", 12));
}

TEST(LzhPack, codes_a_run_of_blanks_as_a_match_into_the_blank_ring)
{
    // The ring starts as blanks, so 60 blanks are one match: far shorter
    // than 60 literals could be.
    const QByteArray blanks(60, ' ');
    // In the plain coder below, the length symbol 253 + 60 = 313 takes 8 bits of the starting tree
    // and the distance 59 takes 3 + 6. These 17 bits fill 3 bytes, within the 4 allowed.
    const QByteArray packed = Pack(blanks);
    EXPECT_LE(packed.size(), 12 + 4);
    EXPECT_EQ(Unpack(packed), blanks);
}

// The coded data ends with its last byte: whatever follows was never packed,
// whether it lies in the buffer read with the last coded byte or beyond it.
TEST(LzhUnpack, refuses_bytes_after_the_coded_data)
{
    struct Case {
        const char* name;
        QByteArray plain;
        QByteArray extra;
    };
    const Case cases[] = {
        {"empty_body", QByteArray(), "EXTRA"},
        {"small_body", Sample(5000, false), "EXTRA"},
        {"one_zero_byte", Sample(5000, false), QByteArray(1, '\0')},
        {"body_longer_than_a_read", Sample(300000, true), "EXTRA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = Pack(c.plain);
        // Shows first that the container unpacks as it is, so that the refusal on the next line
        // can come from the added bytes alone.
        ASSERT_EQ(Unpack(packed), c.plain);
        EXPECT_EQ(UnpackError(packed + c.extra), QString::fromUtf16(kLzhTrailingData));
    }
}

TEST(LzhUnpack, refuses_damage_with_the_packs_own_messages)
{
    const QByteArray plain = Sample(5000, false);
    const QByteArray packed = Pack(plain);

    QByteArray crc = packed;
    // Bytes 8 to 11 hold the CRC, so the body still decodes in full and just the final comparison
    // fails.
    crc[9] = char(crc[9] ^ 0x01);
    EXPECT_EQ(UnpackError(crc), QString::fromUtf16(kLzhCrcError));

    QByteArray magic = packed;
    magic[1] = 'X';
    EXPECT_EQ(UnpackError(magic), QString::fromUtf16(kLzhNotPacked));
    EXPECT_EQ(UnpackError(packed.left(7)), QString::fromUtf16(kLzhNotPacked));

    EXPECT_EQ(UnpackError(packed.left(packed.size() / 2)), QString::fromUtf16(kLzhSizeMismatch));

    // A length that claims more than the coded bytes hold.
    QByteArray longer = packed;
    // Byte 7 is the top byte of the little-endian length, so 5000 turns into 0x7F001388, over two
    // billion.
    longer[7] = char(0x7f);
    EXPECT_EQ(UnpackError(longer), QString::fromUtf16(kLzhSizeMismatch));

    QByteArray body = packed;
    // Byte 40 lies past the 12-byte header, in the coded bits. A flipped bit there may change just
    // the contents or also how much gets decoded, so either message is accepted.
    body[40] = char(body[40] ^ 0x10);
    const QString damaged = UnpackError(body);
    EXPECT_TRUE(damaged == QString::fromUtf16(kLzhCrcError) || damaged == QString::fromUtf16(kLzhSizeMismatch))
        << damaged.toStdString();
}

// Bodies whose packed bytes are pinned by their SHA-256: the file is read by
// the other side's decoder, so the coder must give the same bytes for every
// input, whatever is done to make it faster. The generators are the test's
// own, so that no library's random numbers can move a body.
namespace {

// SplitMix64: fully defined here, the same on every machine.
class BodyRandom {
public:
    explicit BodyRandom(quint64 seed) : state_(seed) {}
    quint64 Next()
    {
        // The state moves on by a fixed odd step and wraps at 64 bits; the lines below only mix a
        // copy of it, so equal seeds give equal sequences.
        quint64 z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1, and n must be above 0. The slight bias of the remainder does no harm here,
    // but another way of reducing the number would change the bodies and with them the pinned
    // hashes.
    int Below(int n) { return int(Next() % quint64(n)); }

private:
    quint64 state_;
};

enum class BodyKind {
    ExportRows,     // length-prefixed rows of numbers, dates and 1251 names, as the export writes
    Random,         // every byte value alike
    FewLetters,     // random over the first `param` letters: many matches of equal length
    Same,           // one byte value `param` throughout
    Binary,         // fixed-size little-endian records of counters and amounts
    Periodic,       // a random piece of `param` bytes over and over
    Words,          // words of a short list, runs of blanks and bursts of noise
    ZerosAndBlanks, // zeros and blanks at random, seven in ten zeros
};

QByteArray ExportRowsBody(int size)
{
    // The seed does not depend on the size, so a shorter body is the beginning of a longer one.
    BodyRandom random(183);
    const QByteArray names[] = {"\xc8\xe2\xe0\xed\xee\xe2 \xc8.\xc8.", "\xcf\xe5\xf2\xf0\xee\xe2\xe0 \xc0.\xc2.",
                                "O''Brien; --", "\xd1\xe8\xe4\xee\xf0\xee\xe2 \xcf.\xd1."};
    QByteArray body;
    // Writes a line behind its length as four little-endian bytes: "#ZpRez" becomes 06 00 00 00
    // and then its six characters.
    auto put = [&](const QByteArray& line) {
        const qint32 n = qint32(line.size());
        for (int i = 0; i < 4; ++i)
            body.append(char((n >> (8 * i)) & 0xff));
        body.append(line);
    };
    put("#ZpRez");
    put("KeyRez,EmpCode,Place,Podr,NuCode,CalcMY,RepMY,Rez,ChgDate,Fio");
    // Rows are added until the size is reached or passed. The two lines above already take 10 + 65
    // = 75 bytes, so the bodies of 59 to 61 bytes end inside the column names and hold no row.
    for (int key = 1; body.size() < size; ++key) {
        const int month = 1 + random.Below(3);
        const QByteArray date = QByteArray::number(month).rightJustified(2, '0') + "/01/2023";
        QByteArray line = QByteArray::number(key) + ',' + QByteArray::number(1 + random.Below(5000)) + ",1,"
                          + QByteArray::number(1 + random.Below(20)) + ',' + QByteArray::number(100 + random.Below(10))
                          + ",'" + date + "','" + date + "',";
        // About one amount in eight is NULL; the rest have two decimals, padded so that 7 becomes
        // 07.
        line += random.Below(8) == 0 ? QByteArray("NULL")
                                     : QByteArray::number(random.Below(1000000)) + '.'
                                           + QByteArray::number(random.Below(100)).rightJustified(2, '0');
        line += ",'" + date + " 12:34:56.789','" + names[random.Below(4)] + '\'';
        put(line);
    }
    // Cuts wherever the size falls, often in the middle of a row.
    body.truncate(size);
    return body;
}

QByteArray PinnedBodyBytes(BodyKind kind, int size, int param)
{
    // Size and param both enter the seed, even for kinds that make no other use of param: 63 bytes
    // with param 2 start from 63 * 31 + 2 = 1955. ExportRows ignores this generator and has its
    // own.
    BodyRandom random(quint64(size) * 31 + quint64(param));
    QByteArray body(size, Qt::Uninitialized);
    switch (kind) {
    case BodyKind::ExportRows:
        return ExportRowsBody(size);
    case BodyKind::Random:
        for (char& c : body)
            c = char(random.Next());
        break;
    case BodyKind::FewLetters:
        for (char& c : body)
            c = char('a' + random.Below(param));
        break;
    case BodyKind::Same:
        body.fill(char(param));
        break;
    case BodyKind::Binary:
        for (int i = 0; i < size; ++i) {
            const int record = i / 16;
            const int at = i % 16;
            // Bytes 0 to 3 are the record number and 4 to 7 a counter from 1 to 97. For bytes 8 to
            // 15 a new number is drawn for each byte, except in every fifth record, where they are
            // zero. Drawing once per field instead would change the pinned body.
            const quint64 fields = at < 4   ? quint64(record)
                                   : at < 8 ? quint64(1 + record % 97)
                                            : quint64(record % 5 == 0 ? 0 : random.Below(200000));
            // Picks one byte of the four, lowest first: record 300 = 0x012C gives 2C 01 00 00.
            body[i] = char((fields >> (8 * (at % 4))) & 0xff);
        }
        break;
    case BodyKind::Words: {
        // Strings that share long starts with many others, and equally long
        // matches at many places: the coder's hardest choices.
        const QByteArray words[] = {
            "hello ", "world ", "  ", QByteArray(4, '\0'), "\xc8\xe2\xe0\xed ", "12345", "\r\n", QByteArray(70, ' ')};
        QByteArray text;
        while (text.size() < size) {
            // Of a hundred picks about five are noise of 1 to 19 bytes, two are runs of 1 to 299
            // blanks, and the rest are words of the list. Long runs go well past the 60-byte
            // look-ahead.
            const int pick = random.Below(100);
            if (pick < 5) {
                for (int n = 1 + random.Below(19); n > 0; --n)
                    text.append(char(random.Next()));
            } else if (pick < 7) {
                text.append(QByteArray(1 + random.Below(299), ' '));
            } else {
                text.append(words[random.Below(int(std::size(words)))]);
            }
        }
        // The last pick may overshoot the size, so the excess is cut off.
        return text.left(size);
    }
    case BodyKind::ZerosAndBlanks:
        // A body shorter than the window and the look-ahead: its last
        // strings reach past the ring's end, where nothing was written
        // (zeros), while its start holds the first blanks.
        for (char& c : body)
            c = random.Below(10) < 7 ? '\0' : ' ';
        break;
    case BodyKind::Periodic: {
        // param must be above 0, as it is the divisor below. In the plain coder a match reaches
        // back at most 4096 - 60 = 4036 bytes, so periods of 60 and 61 are within reach, while
        // copies 4095 to 4097 bytes back are not.
        QByteArray piece(param, Qt::Uninitialized);
        for (char& c : piece)
            c = char('0' + random.Below(40));
        for (int i = 0; i < size; ++i)
            body[i] = piece[i % param];
        break;
    }
    }
    return body;
}

struct PinnedBody {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits and
    // underscores.
    const char* name;
    BodyKind kind;
    int size;
    // Its meaning depends on the kind: a count of letters, a byte value or a period. For the other
    // kinds, apart from ExportRows, it merely varies the seed.
    int param;
    const char* sha256; // of the whole container: header and coded bytes
};

// GoogleTest finds this by its name and argument type and prints the body's name in messages, in
// place of a dump of the struct's raw bytes.
void PrintTo(const PinnedBody& body, std::ostream* os)
{
    *os << body.name;
}

class LzhPinnedBody : public ::testing::TestWithParam<PinnedBody> {};

} // namespace

TEST_P(LzhPinnedBody, packs_to_its_pinned_bytes_and_back)
{
    const PinnedBody& c = GetParam();
    const QByteArray plain = PinnedBodyBytes(c.kind, c.size, c.param);
    // A generator that returned too much or too little would make the hashes below differ for a
    // reason that has nothing to do with the coder.
    ASSERT_EQ(plain.size(), c.size);
    const QByteArray packed = Pack(plain);
    EXPECT_EQ(QCryptographicHash::hash(packed, QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256));
    EXPECT_EQ(Unpack(packed), plain);
    // The hash is the same one as for packing in a single go, so the container may not depend on
    // the sizes in which the body arrives.
    const QByteArray streamed = PackStreamed(plain);
    EXPECT_EQ(QCryptographicHash::hash(streamed, QCryptographicHash::Sha256).toHex(), QByteArray(c.sha256));
}

// Sizes about the ring (4096), its blank-filled part (4036) and the
// look-ahead (60), where the coder's edges lie; large ones pass the
// frequency limit of the Huffman tree many times over.
INSTANTIATE_TEST_SUITE_P(
    Bodies, LzhPinnedBody,
    ::testing::Values(PinnedBody{"empty", BodyKind::Same, 0, ' ',
                                 "6cc2ca439b777508201f35634d217aefdde522e139a91bc663e9b102fa9d189c"},
                      PinnedBody{"one_byte", BodyKind::Same, 1, 'A',
                                 "1bac288f1f366347a4cd7be7d0c4d214f71de07542d452518dd6b62709627f54"},
                      PinnedBody{"one_blank", BodyKind::Same, 1, ' ',
                                 "9510ce310274e0dc36d81799698013dfb3fcef17348ec5227fa386133d0980e6"},
                      PinnedBody{"two_bytes", BodyKind::Random, 2, 0,
                                 "44ee803ba09deb373cf5b36ff3edbc517079bda7eb7fc38bed7662d1c1fff834"},
                      PinnedBody{"three_bytes", BodyKind::Random, 3, 0,
                                 "5e43bd7850667d87b5cfc006e188382bb80645f0bc4ee05e2e57e7036713500b"},
                      PinnedBody{"rows_59", BodyKind::ExportRows, 59, 0,
                                 "f28d20852bddf97c320296fa3d095a05942b921eb4af17d991c07ae397b0bdb3"},
                      PinnedBody{"rows_60", BodyKind::ExportRows, 60, 0,
                                 "54f6c6fc7c0bcaf59a9c5ef11699b88d5ecd5f7ccebf7dcc7e5378f6f194f6f0"},
                      PinnedBody{"rows_61", BodyKind::ExportRows, 61, 0,
                                 "a5a6aed1d44aef6ff7e9bd4daeba62f566eb1fd9db4fa23dcaf02cd56575d522"},
                      PinnedBody{"rows_119", BodyKind::ExportRows, 119, 0,
                                 "ac6ddd41c2209520c2dd6e4f6efd3acd7b3ea1c1367f2880b0e03bdb02f51637"},
                      PinnedBody{"rows_4035", BodyKind::ExportRows, 4035, 0,
                                 "c0bf2b5d83636dec46a4d53f6ed0a9807923647e8a82379baf1ad23902a37cd3"},
                      PinnedBody{"rows_4036", BodyKind::ExportRows, 4036, 0,
                                 "a8e14db800246794caf6510d12a3cfe3ed65495c0771a03dbff3d09e2251543b"},
                      PinnedBody{"rows_4037", BodyKind::ExportRows, 4037, 0,
                                 "ef295ea3b89d822e645931e5ab05a7c494c9d1b63e6b038312137c0fffb028eb"},
                      PinnedBody{"rows_4095", BodyKind::ExportRows, 4095, 0,
                                 "3febf6851b35aec718289930c07b22725c7b14d7d4ffbcbebd382c4166695303"},
                      PinnedBody{"rows_4096", BodyKind::ExportRows, 4096, 0,
                                 "b312663d03792c3fc69b6ceeedb5333e067dc9686efb7c6db123d6c352616b54"},
                      PinnedBody{"rows_4097", BodyKind::ExportRows, 4097, 0,
                                 "9be2dd1a488f45cc28bc3ef8f9ee496f1e7e8be90f9d3c9fd53757ee7a9d06da"},
                      PinnedBody{"rows_4155", BodyKind::ExportRows, 4155, 0,
                                 "cd01c451c9243f4c62be97afed7efddb3f3deb7edf1099abd7afc3df0057d679"},
                      PinnedBody{"rows_4156", BodyKind::ExportRows, 4156, 0,
                                 "c5cc2a0cf6d762aae810b2e57ef2294b82138ad886b449d42d6e2e69d457e21d"},
                      PinnedBody{"rows_4157", BodyKind::ExportRows, 4157, 0,
                                 "dc1ec4e837dbd8b4f79f3bfc033e04b82edfe5535a9ae97b37520d7121aab443"},
                      PinnedBody{"rows_8192", BodyKind::ExportRows, 8192, 0,
                                 "783c7e45d7d86036f691bf433981d1842a23ed6a6d9cfa838571183e74ffa356"},
                      PinnedBody{"rows_65537", BodyKind::ExportRows, 65537, 0,
                                 "744efb78c1e551149036b98c2fcb43aa98b4f54dab9fc0947ab81d4cb533d761"},
                      PinnedBody{"rows_1M", BodyKind::ExportRows, 1 << 20, 0,
                                 "0ce69b702a6262436fcef273026ca359edef918222fa2e0eb61efe2869516eb8"},
                      PinnedBody{"random_61", BodyKind::Random, 61, 0,
                                 "54ea1fb5c71b9b9729ceea4625595fc5bfb5653d7b8be22764649e35a2873687"},
                      PinnedBody{"random_4096", BodyKind::Random, 4096, 0,
                                 "5e89bcc8b235486d4a4618472cf9b9760c5d3a73b1e211b6c614f6a359c5e47d"},
                      PinnedBody{"random_100000", BodyKind::Random, 100000, 0,
                                 "bbd008d08c30ef9b5a674015cb6907441037e51909513783e507d102fe267a2b"},
                      PinnedBody{"two_letters_50000", BodyKind::FewLetters, 50000, 2,
                                 "cafd4df69b941a36ea668b5cf3e9d2454527d49b4d323e6c4a2ec87029cbbbe5"},
                      PinnedBody{"four_letters_50000", BodyKind::FewLetters, 50000, 4,
                                 "04f03ac4050c80d2882f7eca41ae934fbcdba74809257204985279a8155a27a1"},
                      PinnedBody{"three_letters_50000", BodyKind::FewLetters, 50000, 3,
                                 "763a7c2d33895762cefe837fc60dee391adbdae699989fc84200080b7c5d7a6c"},
                      PinnedBody{"eight_letters_50000", BodyKind::FewLetters, 50000, 8,
                                 "ae22627a7db5833dc8169c4df3dd57fb487e97fd648dd6a52c35bb5c2d245083"},
                      PinnedBody{"words_300000", BodyKind::Words, 300000, 0,
                                 "b03e862d5569e110da41668490dff135fd33aa313d687cba9a35ee0d421d1893"},
                      PinnedBody{"zeros_and_blanks_63", BodyKind::ZerosAndBlanks, 63, 2,
                                 "3fec6126ff3447ddcfd3172b501497cc4d8e92ff38c94d9a6e8cc6ce50430e6f"},
                      PinnedBody{"zeros_and_blanks_64", BodyKind::ZerosAndBlanks, 64, 10,
                                 "7aaf70590b08131a4fd4fef98ab52da125c9a809517e6c48af756022aecf748a"},
                      PinnedBody{"blanks_59", BodyKind::Same, 59, ' ',
                                 "d7af7c550eda3d4a4ae225eb1171bb118ecd3ef306a6c8091bf6eefdf2b18ee8"},
                      PinnedBody{"blanks_60", BodyKind::Same, 60, ' ',
                                 "03ac323571df919d6c781f42cfcead640c3c48cd31fe2a5a40aa9706098400c4"},
                      PinnedBody{"blanks_61", BodyKind::Same, 61, ' ',
                                 "df6a527d2daefb77e276f24260d789320e72616a64b8b4148b84acd2f9212d33"},
                      PinnedBody{"blanks_4097", BodyKind::Same, 4097, ' ',
                                 "941000064d1d38ce351c28deee68fe7bc8058742a54e046ff33b67b475b07101"},
                      PinnedBody{"zeros_60", BodyKind::Same, 60, 0,
                                 "48a76a615f48cdcdea081dbfd08b3fa7ba2cd10938f4e2097a1eb80f5e1e1bf6"},
                      PinnedBody{"zeros_10000", BodyKind::Same, 10000, 0,
                                 "75436ddd7f2914702406911586aa91427f3c79fad9aa1c60014f39056cfd71a3"},
                      PinnedBody{"ff_4157", BodyKind::Same, 4157, 0xff,
                                 "884a3e08234d364727ffae1ec8bcabbe9a03a26c51ba976de994ba577709e1e8"},
                      PinnedBody{"binary_200000", BodyKind::Binary, 200000, 0,
                                 "e2131ea3533dd990050a0f3d76d17ad0da8e054b267523180d86707da8f4a2b1"},
                      PinnedBody{"period_60", BodyKind::Periodic, 20000, 60,
                                 "3dd90ce216b62d4c7544e26d4f756a03a7b649679cb74f2dc2941cd352807302"},
                      PinnedBody{"period_61", BodyKind::Periodic, 20000, 61,
                                 "69f1c280ec8cb1106b6335e8b36c938f0416ad669fd749cd8af53e84c32281dc"},
                      PinnedBody{"period_4095", BodyKind::Periodic, 20000, 4095,
                                 "d51bfd6a5f7a6711901a0bae9716bf77dc2739165d30285257f86e8564a802a2"},
                      PinnedBody{"period_4096", BodyKind::Periodic, 20000, 4096,
                                 "4ba5115abdabfc884c8bb3980d23a3b9ad7ceee50ddcfc3c1994efb2dc12c81b"},
                      PinnedBody{"period_4097", BodyKind::Periodic, 20000, 4097,
                                 "dcc991788986287c62a1b205bc0c078453aa48716c4fe79d8638f847a44ee40d"}),
    [](const ::testing::TestParamInfo<PinnedBody>& info) { return std::string(info.param.name); });

// The coder finds its matches by shortcuts that must give what the plain
// coder gives: a search from the root of a binary tree per leading byte for
// every string, the tree's nodes deleted by taking their predecessor. This is
// that plain coder, written the short way, so that the coder's bytes can be
// compared with it over many more bodies than are pinned.
namespace {

// An object packs one body: the ring, the search trees and the symbol counts start from their
// initializers and are not reset by Pack.
class PlainCoder {
public:
    QByteArray Pack(const QByteArray& body)
    {
        QByteArray out("@LHC");
        const quint32 crc = Crc32(body.constData(), body.size());
        for (const quint32 v : {quint32(body.size()), crc})
            for (int i = 0; i < 4; ++i)
                out.append(char((v >> (8 * i)) & 0xff));
        out_ = &out;
        qsizetype at = 0;
        // Gives the next byte as 0 to 255, or -1 at the end. Without the cast to uchar the byte
        // 0xff could be taken for the end.
        auto next = [&] { return at < body.size() ? int(uchar(body[at++])) : -1; };
        int s = 0;
        // r is where the string to be coded starts and s the slot to be overwritten next. They
        // move together, so s stays 60 slots ahead of r around the ring.
        int r = kN - kF;
        std::fill(text_.begin(), text_.begin() + r, uchar(' '));
        int len = 0;
        // The length is tested before next() is called, so that no byte is taken from the body
        // once the look-ahead is full.
        for (int c; len < kF && (c = next()) >= 0; ++len)
            text_[r + len] = uchar(c);
        if (len == 0)
            return out;
        // Enters the 60 strings that begin in the blanks just before the body, so that its very
        // first string can already find a match. The Insert of r must come last, as it sets the
        // match the loop starts with.
        for (int i = 1; i <= kF; ++i)
            Insert(r - i);
        Insert(r);
        do {
            // Near the end the ring still holds old bytes behind the look-ahead, and a match may
            // run on into them. It is cut to the bytes that really remain.
            matchLength_ = std::min(matchLength_, len);
            // Matches of one or two bytes are sent as a single plain byte. From 3 up they get a
            // symbol of their own, 253 + 3 = 256 being the first one past the byte values and 253
            // + 60 = 313 the last.
            if (matchLength_ <= 2) {
                matchLength_ = 1;
                PutSymbol(text_[r]);
            } else {
                PutSymbol(253 + matchLength_);
                PutPosition(matchPosition_);
            }
            // Kept aside because every Insert below sets matchLength_ anew.
            const int last = matchLength_;
            int i = 0;
            for (int c; i < last && (c = next()) >= 0; ++i) {
                // The old string must leave its tree before its bytes change, since the links rest
                // on comparisons of those bytes.
                Delete(s);
                text_[s] = uchar(c);
                // The first 59 bytes are repeated behind the ring, so a string of 60 can be read
                // without wrapping from any slot: the last one, 4095, ends at 4154, the last index
                // of text_.
                if (s < kF - 1)
                    text_[s + kN] = uchar(c);
                s = (s + 1) % kN;
                r = (r + 1) % kN;
                Insert(r);
            }
            // With the input used up, the window still moves on for the rest of the match, but the
            // look-ahead shrinks, and a string is entered only while bytes are left to code.
            for (; i < last; ++i) {
                Delete(s);
                s = (s + 1) % kN;
                r = (r + 1) % kN;
                if (--len > 0)
                    Insert(r);
            }
        } while (len > 0);
        // Moves the remaining bits to the top of the last byte and fills it with zeros; a single
        // leftover bit is shifted by 7.
        if (bits_ > 0)
            out.append(char(acc_ << (8 - bits_)));
        return out;
    }

private:
    static constexpr int kN = 4096;
    static constexpr int kF = 60;
    // Means "no node". It is a valid index into the link arrays, so code that links a missing son
    // may write to its slot without a test.
    static constexpr int kNil = kN;
    // 256 byte values and the 58 match lengths from 3 to 60.
    static constexpr int kSymbols = 314;
    static constexpr int kNodes = 2 * kSymbols - 1;
    static constexpr int kRoot = kNodes - 1;

    // Enters the string at r in the tree of its first byte and, on the way down, records the best
    // match in matchLength_ and matchPosition_.
    void Insert(int r)
    {
        // The 256 roots lie behind the ring's slots, at 4097 to 4352. They have just a right son,
        // and so cmp starts at 1 and left_ needs no room for them.
        int p = kN + 1 + text_[r];
        int cmp = 1;
        right_[r] = left_[r] = kNil;
        matchLength_ = 0;
        for (;;) {
            int& son = cmp >= 0 ? right_[p] : left_[p];
            if (son == kNil) {
                son = r;
                dad_[r] = p;
                return;
            }
            p = son;
            // The first byte is equal by the choice of tree, so comparing starts at the second.
            // The last difference stays in cmp and decides which son comes next.
            int i = 1;
            while (i < kF && (cmp = text_[r + i] - text_[p + i]) == 0)
                ++i;
            // Counts back around the ring, less one: from r = 5 to p = 4090 it is 11 - 1 = 10.
            const int distance = ((r - p) & (kN - 1)) - 1;
            // The longest match wins, and among equally long ones the nearest. This choice shows
            // in the output, so the real coder must settle ties in the same way.
            if (i > 2 && (i > matchLength_ || (i == matchLength_ && distance < matchPosition_))) {
                matchLength_ = i;
                matchPosition_ = distance;
            }
            // All 60 bytes agree, so no longer match is possible, and the search ends by replacing
            // the older string with the newer, which stays in the window longer.
            if (i >= kF)
                break;
        }
        // The same string: r takes p's place.
        dad_[r] = dad_[p];
        left_[r] = left_[p];
        right_[r] = right_[p];
        dad_[left_[p]] = r;
        dad_[right_[p]] = r;
        SonOf(dad_[p], p) = r;
        dad_[p] = kNil;
    }

    void Delete(int p)
    {
        // The slot may have no string in a tree: it was not entered at the start, or an equal,
        // newer string has taken its place.
        if (dad_[p] == kNil)
            return;
        int q;
        if (right_[p] == kNil) {
            q = left_[p];
        } else if (left_[p] == kNil) {
            q = right_[p];
        } else {
            // With two sons, the node is replaced by its predecessor, the rightmost one of its
            // left subtree. If the left son has no right son, it is the predecessor itself and
            // keeps its own left subtree.
            q = left_[p];
            if (right_[q] != kNil) {
                while (right_[q] != kNil)
                    q = right_[q];
                // Takes q out of its old place by handing its left subtree to its parent. This has
                // to come before dad_[q] is overwritten below.
                right_[dad_[q]] = left_[q];
                dad_[left_[q]] = dad_[q];
                left_[q] = left_[p];
                dad_[left_[p]] = q;
            }
            right_[q] = right_[p];
            dad_[right_[p]] = q;
        }
        dad_[q] = dad_[p];
        SonOf(dad_[p], p) = q;
        dad_[p] = kNil;
    }

    // Returns the link itself, so that callers can assign to it. For a root the right link always
    // matches, so left_ is not read past its end.
    int& SonOf(int parent, int child) { return right_[parent] == child ? right_[parent] : left_[parent]; }

    void Put(quint32 code, int length)
    {
        // Sends the highest bit first and passes on a byte as soon as eight bits are together; up
        // to seven wait in acc_ for the next call.
        for (int b = length - 1; b >= 0; --b) {
            acc_ = (acc_ << 1) | ((code >> b) & 1);
            if (++bits_ == 8) {
                out_->append(char(acc_));
                acc_ = 0;
                bits_ = 0;
            }
        }
    }

    void PutSymbol(int symbol)
    {
        // Siblings lie side by side at an even and an odd index, so the lowest bit of a node's
        // index tells which branch it is. The walk goes from leaf to root, and the bits are then
        // sent in reverse, root first.
        quint64 code = 0;
        int length = 0;
        for (int k = parent_[symbol + kNodes]; k != kRoot; k = parent_[k])
            code |= quint64(k & 1) << length++;
        for (int b = length - 1; b >= 0; --b)
            Put(quint32((code >> b) & 1), 1);
        // The counts change after the code is out, because a decoder can follow only once it has
        // read the symbol with the old tree.
        Update(symbol);
    }

    // The upper six bits by the fixed prefix code (lengths 3 to 8, each code
    // the one before plus one unit of its own length), the lower six as
    // they are.
    void PutPosition(int position)
    {
        // Counted in units of 1/256, the 64 codes take 32 + 48 + 64 + 48 + 48 + 16 = 256, so they
        // fill the code space exactly.
        auto length = [](int upper) {
            return upper < 1 ? 3 : upper < 4 ? 4 : upper < 12 ? 5 : upper < 24 ? 6 : upper < 48 ? 7 : 8;
        };
        // Distance 100 splits into 1 and 36. The code is 0x20 at length 4, sent as 0010, followed
        // by 36 as 100100.
        const int upper = position >> 6;
        quint32 code = 0;
        for (int i = 0; i < upper; ++i)
            code += 0x100u >> length(i);
        Put(code >> (8 - length(upper)), length(upper));
        Put(quint32(position & 0x3f), 6);
    }

    void Update(int symbol)
    {
        // The root's count is the total of all symbols, so this limit keeps every count below the
        // sentinel 0xffff.
        if (freq_[kRoot] == 0x8000)
            Rebuild();
        int c = parent_[symbol + kNodes];
        do {
            const unsigned k = ++freq_[c];
            int l = c + 1;
            // Nodes are kept in order of rising count. If the new count passes its neighbour's,
            // the node changes places with the last one that has a smaller count. For the first
            // symbol 0, the count 2 moves it from node 0 to node 313, as node 314 already has 2.
            if (k > freq_[l]) {
                while (k > freq_[++l]) {
                }
                --l;
                freq_[c] = freq_[l];
                freq_[l] = k;
                const int i = son_[c];
                parent_[i] = l;
                // An inner node's son link names the first of two siblings, and both need the new
                // parent. A leaf has a single entry.
                if (i < kNodes)
                    parent_[i + 1] = l;
                const int j = son_[l];
                son_[l] = i;
                parent_[j] = c;
                if (j < kNodes)
                    parent_[j + 1] = c;
                son_[c] = j;
                c = l;
            }
        } while ((c = parent_[c]) != 0);
    }

    void Rebuild()
    {
        int j = 0;
        for (int i = 0; i < kNodes; ++i)
            if (son_[i] >= kNodes) {
                // Leaves move to the front in their old order, which halving does not disturb.
                // Rounding up keeps a count of 1 from becoming 0.
                freq_[j] = (freq_[i] + 1) / 2;
                son_[j] = son_[i];
                ++j;
            }
        for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
            // Joins the next two nodes and looks for the parent's place from the end down, behind
            // counts that are equal or smaller, then shifts the larger ones up. This restores the
            // rising order that Update relies on.
            const unsigned f = freq_[i] + freq_[i + 1];
            int k = n - 1;
            while (f < freq_[k])
                --k;
            ++k;
            for (int m = n; m > k; --m) {
                freq_[m] = freq_[m - 1];
                son_[m] = son_[m - 1];
            }
            freq_[k] = f;
            son_[k] = i;
        }
        // The shifting moved nodes about, so the parent links are rebuilt from the final son
        // links.
        for (int i = 0; i < kNodes; ++i) {
            const int k = son_[i];
            parent_[k] = i;
            if (k < kNodes)
                parent_[k + 1] = i;
        }
    }

    std::array<uchar, kN + kF - 1> text_{};
    // Every slot starts as "no node" because Insert reads the roots' links before anything has set
    // them.
    std::array<int, kN + 257> right_ = [] {
        std::array<int, kN + 257> a;
        a.fill(kNil);
        return a;
    }();
    // Needs no such filling: Insert sets a node's left link when it enters the node.
    std::array<int, kN + 1> left_{};
    // "No node" as parent marks a string that is in no tree, which Delete tests for.
    std::array<int, kN + 1> dad_ = [] {
        std::array<int, kN + 1> a;
        a.fill(kNil);
        return a;
    }();
    int matchPosition_ = 0;
    int matchLength_ = 0;
    std::array<unsigned, kNodes + 1> freq_ = [] {
        std::array<unsigned, kNodes + 1> f{};
        for (int i = 0; i < kSymbols; ++i)
            f[i] = 1;
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j)
            f[j] = f[i] + f[i + 1];
        // Larger than any count, so the upward scan in Update stops here without a check of the
        // index.
        f[kNodes] = 0xffff;
        return f;
    }();
    // The first 627 entries are the parents of the nodes; those from 627 on say at which node each
    // symbol's leaf now lies.
    std::array<int, kNodes + kSymbols> parent_ = [] {
        std::array<int, kNodes + kSymbols> p{};
        for (int i = 0; i < kSymbols; ++i)
            p[i + kNodes] = i;
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j)
            p[i] = p[i + 1] = j;
        // Ends the climb in Update. Node 0 starts as a leaf and stays one, so 0 cannot be a real
        // parent.
        p[kRoot] = 0;
        return p;
    }();
    std::array<int, kNodes> son_ = [] {
        std::array<int, kNodes> s{};
        // A value from 627 up marks a leaf and names its symbol; a smaller one is the first of two
        // sons.
        for (int i = 0; i < kSymbols; ++i)
            s[i] = i + kNodes;
        for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j)
            s[j] = i;
        return s;
    }();
    QByteArray* out_ = nullptr;
    quint64 acc_ = 0;
    int bits_ = 0;
};

} // namespace

// Bodies of every kind the pinned ones have, of random sizes (some shorter
// than the window and the look-ahead) and parameters, and pieces cut at
// random from a long body of rows: the coder's bytes are the plain coder's.
TEST(LzhPack, packs_as_the_plain_coder_does_over_generated_bodies)
{
    BodyRandom random(20261216);
    const QByteArray rows = PinnedBodyBytes(BodyKind::ExportRows, 400000, 0);
    const BodyKind kinds[] = {BodyKind::Random, BodyKind::FewLetters, BodyKind::Same,          BodyKind::Binary,
                              BodyKind::Words,  BodyKind::Periodic,   BodyKind::ZerosAndBlanks};
    for (int round = 0; round < 48; ++round) {
        // One size in four is below 4300, so that bodies around the window's 4096 bytes, and short
        // ones, come up often enough.
        const int size = random.Below(4) == 0 ? random.Below(4300) : random.Below(60000);
        QByteArray body;
        if (round % 3 == 0) {
            // Every third round takes a piece of the rows, which may begin in the middle of one.
            // Sizes stay below 60000, so the range for the start is above 0.
            body = rows.mid(random.Below(int(rows.size()) - size), size);
        } else {
            const BodyKind kind = kinds[random.Below(int(std::size(kinds)))];
            // Periods run from 1 to 5000 and so pass the ring's size, and the other kinds get 2 to
            // 8. A period or letter count of 0 would divide by zero.
            const int param = kind == BodyKind::Same       ? random.Below(256)
                              : kind == BodyKind::Periodic ? 1 + random.Below(5000)
                                                           : 2 + random.Below(7);
            body = PinnedBodyBytes(kind, size, param);
        }
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << body.size() << " bytes");
        // A new PlainCoder for each round, as its counts and trees would otherwise carry over from
        // the body before.
        ASSERT_EQ(Pack(body), PlainCoder().Pack(body));
    }
}
