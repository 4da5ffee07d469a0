/*
 * Checks that the common image set gives an icon with at least one visible pixel for each number
 * from 0 to 77, and a null icon for 78.
 */
#include "libmain/comp/dmbmp.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Whether a picture has anything drawn on it.
bool Drawn(const QIcon& icon)
{
    // A null icon yields an empty image, so the loops find nothing and the answer is false.
    const QImage image = icon.pixmap(16, 16).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

TEST(CommonImages, every_common_image_has_a_picture)
{
    for (int number = 0; number <= 77; ++number)
        EXPECT_TRUE(Drawn(DMBmp().Icon(number))) << number;
}

TEST(CommonImages, a_number_outside_the_set_has_none)
{
    EXPECT_TRUE(DMBmp().Icon(78).isNull());
}
