/*
 * Shows the editor with a yellow gutter 40 pixels wide and checks its place, its painted pixels
 * and its effect on the text area. The gutter is a child widget found by its object name, and
 * SetGutterWidth both sizes it and moves the viewport.
 */
#include "libmain/sqlmon/gui/sqledit.h"

#include "libmain/comp/lwcolor.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The editor with three numbered lines, shown, and its gutter (the
// TSqlEditGutter that paints the line numbers).
class SqlEditGutter : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(300, 200);
        editor.setPlainText(QStringLiteral("SELECT 1\nFROM t\nWHERE x = 1"));
        editor.SetGutterColor(clYellow);
        editor.SetGutterWidth(40);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        gutter = editor.findChild<QWidget*>(QStringLiteral("Gutter"));
        ASSERT_NE(gutter, nullptr);
    }

    TSqlEdit editor;
    QWidget* gutter = nullptr;
};

} // namespace

TEST_F(SqlEditGutter, stands_left_of_the_text_in_its_colour_with_the_line_numbers)
{
    EXPECT_TRUE(gutter->isVisible());
    EXPECT_EQ(gutter->width(), 40);
    // QRect::right() is the last column inside the rectangle: a gutter from 0 and 40 wide ends at
    // 39, so it may touch the text but not cover it.
    EXPECT_LE(gutter->geometry().right(), editor.viewport()->geometry().left());

    const QImage picture = gutter->grab().toImage();
    // Taken near the lower left corner, away from the number of the first line, so it gives the
    // plain background.
    const QColor background = picture.pixelColor(2, picture.height() - 2);
    EXPECT_EQ(background, QColor(0xFF, 0xFF, 0x00)) << "the gutter's own colour fills it";
    // The number of the first line is drawn at the right of its row.
    const int rowHeight = editor.fontMetrics().height();
    bool drawn = false;
    // Searches the right half of the first row and stops at the first pixel that differs from the
    // background. The shape of the digit is left open, since it depends on the font.
    for (int y = 0; y < rowHeight && !drawn; ++y)
        for (int x = picture.width() / 2; x < picture.width() - 2 && !drawn; ++x)
            drawn = picture.pixelColor(x, y) != background;
    EXPECT_TRUE(drawn) << "the line number is painted";
}

TEST_F(SqlEditGutter, a_width_of_zero_hides_it_and_gives_its_place_to_the_text)
{
    const int textLeft = editor.viewport()->geometry().left();
    editor.SetGutterWidth(0);
    EXPECT_FALSE(gutter->isVisible());
    // The text moves left by the full 40 pixels the gutter had.
    EXPECT_EQ(editor.viewport()->geometry().left(), textLeft - 40);
}
