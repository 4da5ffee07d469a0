/*
 * Checks how a text is split into lines and where those lines land in a rectangle. The splitting
 * tests pass Letters as the measure, so a width is a number of characters and no font is involved.
 * The page tests draw with a real font on a recorded page, read it back and compare the positions
 * with metrics taken for the same device, since the width of a text depends on the device's
 * resolution. Their painter is open from SetUp until Read ends it, so all measuring through the
 * painter has to come before Read.
 */
#include "libmain/print/engine/printtext.h"

#include "libmain/print/engine/printerpreview.h"
#include "tests/libmain/print/engine/pagereader.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// Every character one unit wide: the breaks depend on the rule alone.
qreal Letters(const QString& text)
{
    return text.size();
}

// One row of the table. With byWord set, a word longer than the width stays whole; without it, the
// text is cut inside the word. The width is in the units of Letters, so 2.5 has room for two
// characters.
struct WrapCase {
    const char* name;
    QString text;
    bool byWord;
    qreal width;
    QStringList lines;
};

// GoogleTest finds this function by the argument's type and prints the name in its messages
// instead of the bytes of the struct.
void PrintTo(const WrapCase& c, std::ostream* os)
{
    *os << c.name;
}

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, splits_text_into_the_lines_of_the_width)
{
    EXPECT_EQ(SplitTextLines(GetParam().text, GetParam().byWord, GetParam().width, Letters), GetParam().lines);
}

// In the case of width 5, "ab cd" measures exactly 5, but the blank after it makes 6, so the break
// falls back to the blank before "cd". The rest, "cd ef", also measures 5 and has no blank after
// it, so it stays on one line. The last argument turns the names into test names, which must be
// unique and may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TextWrap,
    ::testing::Values(
        // "ab" fits, "ab " does not: the blank ends the line.
        WrapCase{"two_words_by_word", "ab cd", true, 2.5, {"ab", "cd"}},
        WrapCase{"two_words_by_letter", "ab cd", false, 2.5, {"ab", "cd"}},
        WrapCase{"a_long_word_stays_whole", "abcdef", true, 3, {"abcdef"}},
        WrapCase{"letters_cut_at_the_width", "abcdef", false, 3, {"abc", "def"}},
        WrapCase{"an_empty_inner_line_is_kept", "ab\r\n\r\ncd", true, 10, {"ab", "", "cd"}},
        WrapCase{"blanks_trimmed_at_both_ends", "  ab  ", true, 10, {"ab"}},
        WrapCase{"a_blank_reaching_the_width_breaks_before_the_last_word", "ab cd ef", true, 5, {"ab", "cd ef"}},
        WrapCase{"no_width_no_lines", "ab", true, 0, {}},
        WrapCase{"a_long_word_after_a_short_one", "ab cdefgh", true, 4, {"ab", "cdefgh"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextWrap, take_text_line_leaves_the_rest)
{
    QString rest = QStringLiteral("ab cd ef");
    // The text is passed by reference and shortened in place. The blank at the break belongs to
    // neither part, so the next call would start at "cd".
    EXPECT_EQ(TakeTextLine(rest, true, 2.5, Letters), QStringLiteral("ab"));
    EXPECT_EQ(rest, QStringLiteral("cd ef"));
}

// Text drawn on a recorded page and read back.
class TextOnPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font is set after begin, because begin resets the painter to its defaults.
        painter.begin(&page);
        painter.setFont(QFont(QStringLiteral("Times New Roman"), 10));
    }
    PageReader Read()
    {
        // The recording has to be finished before it is read, so the painter cannot be used for
        // measuring after this call.
        painter.end();
        PageReader reader;
        reader.Read(page);
        return reader;
    }

    // Declared before the painter so that it is destroyed after it; a paint device must outlive
    // the painter that is active on it.
    TPagePicture page;
    QPainter painter;
};

TEST_F(TextOnPage, bottom_layout_with_too_many_lines_prints_the_last_ones)
{
    const int line = TextLineHeight(painter);
    // Four lines go into a height of two with the bottom layout, 2. The block is aligned by its
    // lower edge, so the surplus sticks out at the top.
    DrawTextInRect(painter, QRect(100, 100, 2000, line * 2), QStringLiteral("один\r\nдва\r\nтри\r\nчетыре"), true,
                   false, false, 2, true, 0);
    const PageReader reader = Read();
    // The lines above the rectangle are clipped; the two last ones are in it.
    QList<PageReader::Text> drawn;
    for (const PageReader::Text& t : reader.texts)
        if (t.at.y() > 100 && t.at.y() <= 100 + line * 2)
            drawn << t;
    // Sorting by y makes the comparison independent of the order in which the lines were recorded.
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.at.y() < b.at.y(); });
    QStringList inside;
    for (const PageReader::Text& t : drawn)
        inside << t.text;
    EXPECT_EQ(inside, (QStringList{QStringLiteral("три"), QStringLiteral("четыре")}));
    EXPECT_FALSE(reader.All().contains(QStringLiteral("один")));
}

TEST_F(TextOnPage, wrapped_lines_run_down_from_the_top)
{
    const int line = TextLineHeight(painter);
    const qreal word = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(QStringLiteral("Петров"));
    // One and a half times the width of the first word has room for that word but not for a second
    // one beside it, so the three words take three lines.
    DrawTextInRect(painter, QRect(100, 100, qRound(word * 1.5), line * 5), QStringLiteral("Петров Иван Сидорович"),
                   true, false, false, 0, true, 0);
    const PageReader reader = Read();
    ASSERT_EQ(reader.All(),
              (QStringList{QStringLiteral("Петров"), QStringLiteral("Иван"), QStringLiteral("Сидорович")}));
    EXPECT_NEAR(reader.texts[1].at.y() - reader.texts[0].at.y(), line, 1);
    EXPECT_NEAR(reader.texts[0].at.x(), 100, 1);
}

TEST_F(TextOnPage, right_and_centre_alignment_place_the_text_by_its_width)
{
    const qreal width = QFontMetricsF(painter.font(), painter.device()).horizontalAdvance(QStringLiteral("1500-50"));
    DrawTextInRect(painter, QRect(100, 100, 1000, 80), QStringLiteral("1500-50"), true, false, false, 0, false, 1);
    DrawTextInRect(painter, QRect(100, 300, 1000, 80), QStringLiteral("Итого"), true, false, false, 0, false, 2);
    const PageReader reader = Read();
    ASSERT_EQ(reader.texts.size(), 2);
    // The right edge is 100 + 1000 = 1100 and the centre is 100 + 500 = 600; the last argument of
    // the drawing call chooses between them, 1 for right and 2 for centre.
    EXPECT_NEAR(reader.texts[0].at.x() + width, 1100, 2);
    // These metrics are built from the page itself, because Read has already ended the painter.
    const qreal total = QFontMetricsF(QFont(QStringLiteral("Times New Roman"), 10), &page).horizontalAdvance("Итого");
    EXPECT_NEAR(reader.texts[1].at.x() + total / 2, 600, 2);
}

TEST_F(TextOnPage, a_centred_text_wider_than_its_rectangle_overhangs_equally)
{
    QRect rect(1000, 100, 100, 80);
    // The rectangle is changed in place: it grows to the width of the single line. It began as
    // 1000 to 1099, since QRect::right() is left + width - 1, and the overhang on both sides is
    // measured from those two edges.
    const QStringList lines =
        CalcTextRect(painter, rect, QStringLiteral("Начальник финансового отдела"), true, false, true, false, 2);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_GT(rect.width(), 100);
    EXPECT_NEAR(1000 - rect.left(), rect.right() - 1099, 1);
    painter.end();
}

} // namespace
