#include "payroll/exchange/lzhuf.h"

#include <QBuffer>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray Pack(const QByteArray& plain)
{
    QByteArray source = plain;
    QBuffer in(&source);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    LzhPack(in, out);
    return packed;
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
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uchar(bytes[at + i]);
    return v;
}

// Text that repeats (a body of rows) and noise that does not, of each size.
QByteArray Sample(int size, bool noise)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator random(size);
    const QByteArray row = QByteArrayLiteral("17,'\xc8\xe2\xe0\xed\xee\xe2 \xc8.\xc8.',1250.5,'03/31/2023'\x1a\0\0\0");
    for (int i = 0; i < size; ++i)
        data[i] = noise ? char(random.bounded(256)) : row[(i * 7 / 5 + i / 613) % row.size()];
    return data;
}

} // namespace

TEST(Crc32, is_the_crc_of_ieee_and_zlib)
{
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
    ASSERT_GE(packed.size(), 12);
    EXPECT_EQ(packed.left(4), QByteArrayLiteral("@LHC"));
    EXPECT_EQ(LE32(packed, 4), quint32(plain.size()));
    EXPECT_EQ(LE32(packed, 8), Crc32(plain.constData(), plain.size()));
    EXPECT_EQ(Unpack(packed), plain);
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
    EXPECT_EQ(Pack(QByteArray()), QByteArray("@LHC\0\0\0\0\0\0\0\0", 12));
}

TEST(LzhPack, codes_a_run_of_blanks_as_a_match_into_the_blank_ring)
{
    // The ring starts as blanks, so 60 blanks are one match: far shorter
    // than 60 literals could be.
    const QByteArray blanks(60, ' ');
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
        ASSERT_EQ(Unpack(packed), c.plain);
        EXPECT_EQ(UnpackError(packed + c.extra), QString::fromUtf16(kLzhTrailingData));
    }
}

TEST(LzhUnpack, refuses_damage_with_the_packs_own_messages)
{
    const QByteArray plain = Sample(5000, false);
    const QByteArray packed = Pack(plain);

    QByteArray crc = packed;
    crc[9] = char(crc[9] ^ 0x01);
    EXPECT_EQ(UnpackError(crc), QString::fromUtf16(kLzhCrcError));

    QByteArray magic = packed;
    magic[1] = 'X';
    EXPECT_EQ(UnpackError(magic), QString::fromUtf16(kLzhNotPacked));
    EXPECT_EQ(UnpackError(packed.left(7)), QString::fromUtf16(kLzhNotPacked));

    EXPECT_EQ(UnpackError(packed.left(packed.size() / 2)), QString::fromUtf16(kLzhSizeMismatch));

    // A length that claims more than the coded bytes hold.
    QByteArray longer = packed;
    longer[7] = char(0x7f);
    EXPECT_EQ(UnpackError(longer), QString::fromUtf16(kLzhSizeMismatch));

    QByteArray body = packed;
    body[40] = char(body[40] ^ 0x10);
    const QString damaged = UnpackError(body);
    EXPECT_TRUE(damaged == QString::fromUtf16(kLzhCrcError) || damaged == QString::fromUtf16(kLzhSizeMismatch))
        << damaged.toStdString();
}
