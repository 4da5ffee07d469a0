/*
 * Checks fonts shared by several listeners and the common style that keeps two such fonts and a
 * scale pair in the user settings. Setting a different font calls each link and then the font's
 * own event; links and fonts may be destroyed in either order, as each side lets go of the other.
 * The style tests write through one object or straight into the ini file and read back through
 * another, after the fixture has made that file the user settings.
 */
#include "libmain/comp/lwstyle.h"

#include "libmain/settings/lwinifile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

TLwFont Font(const QString& name, int size)
{
    TLwFont font;
    font.Name = name;
    font.SetSize(size);
    return font;
}

TEST(SharedFont, a_change_reaches_the_links_in_order_then_the_font_event)
{
    TLwSharedFont shared;
    QStringList calls;
    TLwFontLink first([&](const TLwSharedFont&) { calls << QStringLiteral("first"); });
    TLwFontLink second([&](const TLwSharedFont&) { calls << QStringLiteral("second"); });
    shared.AddLink(&first);
    shared.AddLink(&second);
    shared.OnChange = [&](TLwSharedFont&) { calls << QStringLiteral("font"); };

    shared.SetFont(Font(QStringLiteral("Arial"), 10));
    EXPECT_EQ(calls, (QStringList{"first", "second", "font"}));

    calls.clear();
    // The new font is a separate object with equal values, so the comparison is by value.
    shared.SetFont(Font(QStringLiteral("Arial"), 10));
    EXPECT_TRUE(calls.isEmpty()) << "an unchanged font notifies nobody";
}

TEST(SharedFont, a_link_belongs_to_one_font_and_leaves_when_destroyed)
{
    TLwSharedFont a;
    TLwSharedFont b;
    {
        TLwFontLink link;
        a.AddLink(&link);
        // Adding the link to b takes it off a, so a later change of a would no longer reach it.
        b.AddLink(&link);
        EXPECT_EQ(link.Font(), &b);
        EXPECT_TRUE(a.Links().isEmpty());
        EXPECT_EQ(b.Links().size(), 1);
    }
    EXPECT_TRUE(b.Links().isEmpty());
}

// The link outlives the font here and must not be left pointing at a destroyed object.
TEST(SharedFont, a_destroyed_font_lets_its_links_go)
{
    TLwFontLink link;
    {
        TLwSharedFont font;
        font.AddLink(&link);
    }
    EXPECT_EQ(link.Font(), nullptr);
}

class CommonStyleSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
    }
    void TearDown() override { SetUserSettings(nullptr); }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
};

TEST_F(CommonStyleSettings, fonts_and_scale_survive_saving_and_loading)
{
    TLwStyle style;
    style.FormFont()->SetFont(Font(QStringLiteral("Verdana"), 11));
    style.GridFont()->SetFont(Font(QStringLiteral("Courier New"), 9));
    style.OldScaleSize = 8;
    style.NewScaleSize = 10;
    style.Save();
    EXPECT_EQ(settings->ReadString(QStringLiteral("Font"), QStringLiteral("FormFont.Name"), QString()),
              QStringLiteral("Verdana"));
    EXPECT_EQ(settings->ReadString(QStringLiteral("Font"), QStringLiteral("CurFontGrid.Name"), QString()),
              QStringLiteral("Courier New"));

    // A second style starts without the fonts set above, so what it shows after Apply comes from
    // the settings.
    TLwStyle loaded;
    loaded.Apply();
    EXPECT_EQ(loaded.FormFont()->Font().Name, QStringLiteral("Verdana"));
    EXPECT_EQ(loaded.FormFont()->Font().Size(), 11);
    EXPECT_EQ(loaded.GridFont()->Font().Name, QStringLiteral("Courier New"));
    EXPECT_EQ(loaded.NewScaleSize, 10);
}

TEST_F(CommonStyleSettings, a_scale_pair_with_a_zero_loads_as_eight_and_eight)
{
    // One zero spoils the pair: the stored 12 is dropped too, and both sizes become 8.
    settings->WriteInteger(QStringLiteral("ScaleSize"), QStringLiteral("OldScaleSize"), 0);
    settings->WriteInteger(QStringLiteral("ScaleSize"), QStringLiteral("NewScaleSize"), 12);
    TLwStyle style;
    style.LoadScale();
    EXPECT_EQ(style.OldScaleSize, 8);
    EXPECT_EQ(style.NewScaleSize, 8);
}

TEST_F(CommonStyleSettings, no_stored_font_keeps_the_windows_own)
{
    TLwStyle style;
    style.Apply();
    EXPECT_FALSE(style.FormFont()->Assigned());
    EXPECT_FALSE(style.GridFont()->Assigned());
}

} // namespace
