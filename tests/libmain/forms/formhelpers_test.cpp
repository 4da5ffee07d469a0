/*
 * Checks that TextWidthInFont drops surrounding blanks and returns the advance QFontMetrics gives
 * for the rest, so blanks alone measure 0.
 */
#include "libmain/forms/formhelpers.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

TEST(TextWidthInFont, measures_the_trimmed_text)
{
    QFont font;
    font.setPointSize(12);
    const int width = TextWidthInFont(QStringLiteral("  Итого  "), font);
    EXPECT_EQ(width, QFontMetrics(font).horizontalAdvance(QStringLiteral("Итого")));
    EXPECT_GT(width, 0);
    EXPECT_EQ(TextWidthInFont(QStringLiteral("   "), font), 0);
}
