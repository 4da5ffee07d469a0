/*
 * Checks the margins a label reserves for its bevels and text, and the bevel colours painted in
 * two opposite corners.
 */
#include "libmain/comp/lwlabel.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

TEST(LwLabel, the_text_is_inset_by_the_bevels_and_the_margin)
{
    TLwLabel label;
    EXPECT_EQ(label.contentsMargins(), QMargins(4, 0, 4, 0));
    label.SetBevelOuter(TBevelCut::bvLowered);
    label.SetBevelInner(TBevelCut::bvRaised);
    label.SetBevelWidth(2);
    label.SetHMargin(3);
    // Two bevels of width 2 plus the margin of 3 give 7 at the sides; top and bottom take only the
    // bevels, 4.
    EXPECT_EQ(label.contentsMargins(), QMargins(7, 4, 7, 4));
    label.resize(60, 20);
    const QImage picture = label.grab().toImage();
    EXPECT_EQ(picture.pixel(0, 0), label.palette().color(QPalette::Shadow).rgb());
    EXPECT_EQ(picture.pixel(59, 19), label.palette().color(QPalette::Light).rgb());
}
