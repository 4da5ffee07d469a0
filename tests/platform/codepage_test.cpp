/*
 * Checks the conversion between Unicode text and the code pages 1251 and 866, the guess of a
 * text's encoding from its bytes, and the report of characters that 1251 can't hold. kPages lets
 * the general checks run on both pages through the same pair of functions, and separate tests fix
 * exact bytes, since a round trip alone would not notice two errors that cancel out. The detection
 * cases are parameters of TextEncodingTest. The last tests require AppendCp1251, fed piece by
 * piece, to agree with converting the whole text at once.
 */
#include "platform/codepage.h"

#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

namespace {

// The undefined byte is an int, so that -1 can't coincide with a real byte value from 0 to 255.
struct Page {
    const char* name;
    std::function<QByteArray(const QString&)> encode;
    std::function<QString(const QByteArray&)> decode;
    int undefinedByte; // -1 when every byte is defined
};

const Page kPages[] = {
    {"cp1251", ToCp1251, FromCp1251, 0x98},
    {"oem866", ToOem866, FromOem866, -1},
};

// A code above U+FFFF adds two UTF-16 units, so the result can be longer than the list of codes.
QString Chars(std::initializer_list<char32_t> codes)
{
    QString s;
    for (char32_t c : codes)
        s += QString::fromUcs4(&c, 1);
    return s;
}

} // namespace

TEST(CodePage, every_defined_byte_survives_a_round_trip_through_text)
{
    for (const Page& page : kPages) {
        for (int b = 0; b < 256; ++b) {
            // The undefined byte can't make the round trip: it decodes to U+FFFD, which encodes as
            // a question mark.
            if (b == page.undefinedByte)
                continue;
            const QByteArray byte(1, static_cast<char>(b));
            const QString text = page.decode(byte);
            // This has to be an ASSERT, because at(0) on an empty string is out of range.
            ASSERT_EQ(text.size(), 1) << page.name << " byte " << b;
            EXPECT_NE(text.at(0).unicode(), 0xFFFD) << page.name << " byte " << b;
            EXPECT_EQ(page.encode(text), byte) << page.name << " byte " << b;
        }
    }
}

TEST(CodePage, distinct_bytes_decode_to_distinct_characters)
{
    for (const Page& page : kPages) {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(static_cast<char>(b));
        const QString text = page.decode(all);
        QSet<QChar> seen(text.begin(), text.end());
        // The count of 256 holds for 1251 too, because its single undefined byte adds U+FFFD as
        // one more distinct character. Two bytes sharing a character would make the count smaller
        // and the way back ambiguous.
        EXPECT_EQ(seen.size(), 256) << page.name;
    }
}

TEST(CodePage, undefined_byte_98_of_1251_decodes_to_the_replacement_character)
{
    EXPECT_EQ(FromCp1251(QByteArray("a\x98z")), Chars({'a', 0xFFFD, 'z'}));
    // What comes back is a question mark and not 0x98, so text with this byte is changed for good
    // by decoding and encoding it.
    EXPECT_EQ(ToCp1251(FromCp1251(QByteArray("\x98"))), QByteArray("?"));
}

TEST(CodePage, places_cyrillic_letters_and_number_sign_where_each_page_defines_them)
{
    struct Case {
        char32_t ch;
        unsigned char cp1251;
        unsigned char oem866;
    };
    // The pairs п and р guard the break in page 866: 1251 has them side by side at 0xEF and 0xF0,
    // while 866 jumps from 0xAF to 0xE0. A fixed distance between the pages would thus be right
    // for п and wrong for р.
    const Case cases[] = {
        {U'А', 0xC0, 0x80}, {U'Я', 0xDF, 0x9F}, {U'а', 0xE0, 0xA0}, {U'п', 0xEF, 0xAF},
        {U'р', 0xF0, 0xE0}, {U'я', 0xFF, 0xEF}, {U'Ё', 0xA8, 0xF0}, {U'ё', 0xB8, 0xF1},
        {U'№', 0xB9, 0xFC}, {U'Ў', 0xA1, 0xF6}, {U'°', 0xB0, 0xF8}, {0x00A0, 0xA0, 0xFF},
    };
    for (const Case& c : cases) {
        const QString text = Chars({c.ch});
        EXPECT_EQ(ToCp1251(text), QByteArray(1, static_cast<char>(c.cp1251))) << uint(c.ch);
        EXPECT_EQ(ToOem866(text), QByteArray(1, static_cast<char>(c.oem866))) << uint(c.ch);
        EXPECT_EQ(FromCp1251(QByteArray(1, static_cast<char>(c.cp1251))), text);
        EXPECT_EQ(FromOem866(QByteArray(1, static_cast<char>(c.oem866))), text);
    }
}

TEST(CodePage, characters_a_page_cannot_hold_become_one_question_mark_each)
{
    const QString euro = Chars({0x20AC});
    // The euro sign exists in 1251 only and the box corner in 866 only, so each page is seen both
    // to encode and to replace.
    EXPECT_EQ(ToCp1251(euro), QByteArray("\x88"));
    EXPECT_EQ(ToOem866(euro), QByteArray("?"));

    const QString boxCorner = Chars({0x2554});
    EXPECT_EQ(ToOem866(boxCorner), QByteArray("\xC9"));
    EXPECT_EQ(ToCp1251(boxCorner), QByteArray("?"));

    const QString chinese = Chars({U'Я', 0x4E2D, U'я'});
    EXPECT_EQ(ToCp1251(chinese), QByteArray("\xDF?\xFF"));
    EXPECT_EQ(ToOem866(chinese), QByteArray("\x9F?\xEF"));

    const QString outsideBmp = Chars({'a', 0x20000, 'b'});
    // The string has four UTF-16 units, as U+20000 takes two of them. The pair must give one
    // question mark, three bytes in all, so output length can't be taken from size() for such
    // text.
    ASSERT_EQ(outsideBmp.size(), 4);
    EXPECT_EQ(ToCp1251(outsideBmp), QByteArray("a?b"));
    EXPECT_EQ(ToOem866(outsideBmp), QByteArray("a?b"));

    // Half a pair followed by an ordinary letter is replaced by itself; the x after it must not be
    // swallowed.
    const QString loneSurrogate = QString(QChar(0xD800)) + QLatin1Char('x');
    EXPECT_EQ(ToCp1251(loneSurrogate), QByteArray("?x"));
}

// The encoder finds a character's byte in a table made once; the search it
// replaced looked the character up among the 128 characters the page's upper
// half decodes to. Both must give the same byte for every character of the
// Basic Multilingual Plane, alone and in one long text.
TEST(CodePage, every_character_encodes_as_a_search_of_the_pages_upper_half_finds_it)
{
    for (const Page& page : kPages) {
        QByteArray upper;
        for (int b = 0x80; b < 0x100; ++b)
            upper.append(static_cast<char>(b));
        // Position i in this text stands for byte 0x80 + i, which is how the search below turns a
        // match back into a byte.
        const QString decoded = page.decode(upper);
        const auto searched = [&](char16_t code) {
            if (code < 0x80)
                return static_cast<char>(code);
            for (qsizetype i = 0; i < decoded.size(); ++i) {
                // Without the exclusion of U+FFFD the search would find it at position 0x18 of
                // page 1251, where undefined byte 0x98 decodes to it, and would expect 0x98
                // instead of a question mark.
                if (decoded.at(i).unicode() == code && code != 0xFFFD)
                    return static_cast<char>(0x80 + i);
            }
            return '?';
        };
        QString all;
        QByteArray expected;
        // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and
        // the loop would never end.
        for (char32_t code = 0; code <= 0xFFFF; ++code) {
            const auto unit = static_cast<char16_t>(code);
            // A surrogate alone is no character: '?' either way.
            const char byte = QChar::isSurrogate(code) ? '?' : searched(unit);
            const QByteArray one = page.encode(QString(QChar(unit)));
            // An ASSERT stops at the first wrong character; otherwise a faulty table could report
            // thousands of failures.
            ASSERT_EQ(one, QByteArray(1, byte)) << page.name << " U+" << std::hex << uint(code);
            // Two surrogates side by side would make a pair, one '?'.
            if (!QChar::isSurrogate(code)) {
                all += QChar(unit);
                expected += byte;
            }
        }
        EXPECT_EQ(page.encode(all), expected) << page.name;
    }
    // The same through the piece-by-piece writer of 1251.
    QString all;
    // ASCII is left out here; the text covers the characters from U+0080 up, so bytes of the upper
    // half and replacements alternate in one call.
    for (char32_t code = 0x80; code <= 0xFFFF; ++code) {
        if (!QChar::isSurrogate(code))
            all += QChar(static_cast<char16_t>(code));
    }
    QByteArray appended;
    AppendCp1251(appended, all);
    EXPECT_EQ(appended, ToCp1251(all));
}

TEST(CodePage, converts_mixed_text_between_the_pages_through_unicode)
{
    const QString text = QStringLiteral("Счёт №5: ИТОГО = 100 руб.");
    const QByteArray oem = ToOem866(text);
    // Every character of this text is in page 866 and takes one byte, so the lengths are equal.
    EXPECT_EQ(oem.size(), text.size());
    EXPECT_EQ(FromOem866(oem), text);
    EXPECT_EQ(FromCp1251(ToCp1251(text)), text);
    // Qt treats null and empty values as equal, so these two lines require an empty result but not
    // a null one.
    EXPECT_EQ(ToCp1251(QString()), QByteArray());
    EXPECT_EQ(FromOem866(QByteArray()), QString());
}

namespace {

// The text is what decoding must return, without a byte order mark. PrintTo stands in the same
// namespace because GoogleTest finds it by argument-dependent lookup.
struct DetectCase {
    const char* name;
    QByteArray bytes;
    TextEncoding encoding;
    QString text;
};

// The case as CTest lists it.
void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class TextEncodingTest : public ::testing::TestWithParam<DetectCase> {};

} // namespace

TEST_P(TextEncodingTest, tells_utf8_from_code_page_1251_and_decodes_accordingly)
{
    // Starting from Utf8 means that a case expecting another encoding passes only if
    // DecodeTextAuto writes its finding here.
    TextEncoding found = TextEncoding::Utf8;
    EXPECT_EQ(DecodeTextAuto(GetParam().bytes, &found), GetParam().text);
    EXPECT_EQ(found, GetParam().encoding);
    // EncodeText adds no byte order mark of its own, so whoever writes the file has to put it
    // first, as is done here. With it the original bytes must come back exactly.
    QByteArray back = found == TextEncoding::Utf8Bom ? QByteArray(kUtf8Bom) : QByteArray();
    back += EncodeText(GetParam().text, found);
    EXPECT_EQ(back, GetParam().bytes);
}

// Plain ASCII and empty input are the same bytes in either encoding, and both are reported as
// 1251. In the stray byte case the eight UTF-8 bytes of the word and the extra 0xB9 become nine
// 1251 characters; none of the bytes is 0x98, so even this text encodes back unchanged. The names
// must be unique and made of letters, digits and underscores, as GoogleTest builds test names from
// them.
INSTANTIATE_TEST_SUITE_P(
    Files, TextEncodingTest,
    ::testing::Values(DetectCase{"plain_ascii_counts_as_1251", "[A]\r\nk=1", TextEncoding::Cp1251,
                                 QStringLiteral("[A]\r\nk=1")},
                      DetectCase{"utf8_cyrillic", QStringLiteral("Путь=ёлка").toUtf8(), TextEncoding::Utf8,
                                 QStringLiteral("Путь=ёлка")},
                      DetectCase{"utf8_with_bom", "\xEF\xBB\xBF" + QStringLiteral("Кадры").toUtf8(),
                                 TextEncoding::Utf8Bom, QStringLiteral("Кадры")},
                      DetectCase{"bom_alone", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, QString()},
                      DetectCase{"cp1251_cyrillic", ToCp1251(QStringLiteral("Путь=ёлка")), TextEncoding::Cp1251,
                                 QStringLiteral("Путь=ёлка")},
                      // Valid UTF-8 up to one stray byte: the whole file is 1251.
                      DetectCase{"utf8_with_one_1251_byte", QStringLiteral("Путь").toUtf8() + "\xb9",
                                 TextEncoding::Cp1251, FromCp1251(QStringLiteral("Путь").toUtf8() + "\xb9")},
                      DetectCase{"empty", QByteArray(), TextEncoding::Cp1251, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, the_characters_1251_cannot_hold_are_named_once_each)
{
    EXPECT_EQ(Cp1251Losses(QStringLiteral("Счёт № 5 — €10")), QString());
    // Losses come in order of first appearance and without repeats: the second Ә is not listed
    // again. The typed question mark is no loss, though it looks like a replacement in the output.
    EXPECT_EQ(Cp1251Losses(QStringLiteral("Әлі → Ә ? 中")), QStringLiteral("Ә→中"));
    // A character outside the Basic Multilingual Plane is named whole, as its surrogate pair, not
    // as two halves.
    EXPECT_EQ(Cp1251Losses(QStringLiteral("a") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("b")),
              QString::fromUcs4(U"\U0001F600"));
}

// A file written piece by piece is the file of its whole text, and names
// the same losses.
TEST(CodePage, text_appended_piece_by_piece_encodes_and_names_losses_as_the_whole)
{
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // Ә and 中 both return in a later piece, so a repeat has to be recognised across calls. The
    // empty piece must change nothing, and the pair of the smile stays within one piece.
    const QStringList pieces{QStringLiteral("Әлі → "),   QStringLiteral("Ә ? 中"),    QString(),
                             QStringLiteral("Счёт № 5"), smile + QStringLiteral("€"), QStringLiteral("中")};
    // Both outputs start non-empty to show that AppendCp1251 adds to them and doesn't replace
    // them. Ж is itself in 1251, so it can't be mistaken for one of the expected losses.
    QByteArray bytes = "head";
    QString losses = QStringLiteral("Ж");
    // The same losses string goes into every call: what it already holds is what keeps a character
    // from being named twice.
    for (const QString& piece : pieces)
        AppendCp1251(bytes, piece, &losses);
    EXPECT_EQ(bytes, "head" + ToCp1251(pieces.join(QString())));
    EXPECT_EQ(losses, QStringLiteral("Ж") + Cp1251Losses(pieces.join(QString())));
    QByteArray without;
    // The losses argument may be left out, and the bytes must be the same without it.
    AppendCp1251(without, pieces.join(QString()));
    EXPECT_EQ(without, ToCp1251(pieces.join(QString())));
}
