/*
 * Checks the two sides of a grid tool bar's style: moving its buttons into a popup menu and back,
 * and keeping the style in the user's settings. The moving functions share a group pointer that is
 * set while the items sit in the menu and null otherwise. A window's style either follows the
 * common style or holds values of its own, and saving writes or erases the window's section
 * accordingly. The common style and the settings pointer are shared by the whole process, so the
 * second fixture puts both back after a test.
 */
#include "libmain/comp/gridtoolbarstyle.h"

#include "libmain/settings/lwinifile.h"
#include "tests/libmain/comp/sizedform.h"

#include "tests/libmain/comp/actionnames.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A bar of three actions and a menu of three entries, one of them a separator of its own that must
// not be mistaken for the marker.
class ToolItemsInMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"BtnAdd", "BtnChange", "BtnDelete"}) {
            // The bar is the action's parent, and adding an action to a menu does not change its
            // parent, so the action lives on while it is listed there.
            auto* a = new QAction(QString::fromLatin1(name), &bar);
            a->setObjectName(QString::fromLatin1(name));
            bar.addAction(a);
        }
        menu.addAction(QStringLiteral("nDelCol"))->setObjectName(QStringLiteral("nDelCol"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("nCopy"))->setObjectName(QStringLiteral("nCopy"));
    }

    QToolBar bar;
    QMenu menu;
    // A guarded pointer: it turns null when the group is deleted, which lets the tests tell
    // whether the items are moved at present.
    QPointer<TToolItemGroup> group;
};

TEST_F(ToolItemsInMenu, hidden_bar_puts_its_items_at_the_top_of_the_menu_above_one_marker)
{
    MoveToolbarItemsToMenu(&bar, &menu, group);

    ASSERT_TRUE(group);
    EXPECT_TRUE(bar.actions().isEmpty());
    EXPECT_EQ(ActionNames(menu.actions()),
              (QStringList{"BtnAdd", "BtnChange", "BtnDelete", kMovedItemsSeparator, "nDelCol", "-", "nCopy"}));
}

TEST_F(ToolItemsInMenu, moving_twice_moves_once)
{
    MoveToolbarItemsToMenu(&bar, &menu, group);
    MoveToolbarItemsToMenu(&bar, &menu, group);
    // Three moved items, one marker and three entries of the menu's own; a second marker would
    // make it eight.
    EXPECT_EQ(menu.actions().size(), 7);
}

TEST_F(ToolItemsInMenu, shown_bar_gets_its_items_back_and_exactly_the_marker_goes)
{
    MoveToolbarItemsToMenu(&bar, &menu, group);
    MoveMenuItemsToToolbar(&bar, &menu, group);

    EXPECT_FALSE(group);
    EXPECT_EQ(ActionNames(bar.actions()), (QStringList{"BtnAdd", "BtnChange", "BtnDelete"}));
    // The separator that stays is the menu's own, between nDelCol and nCopy.
    EXPECT_EQ(ActionNames(menu.actions()), (QStringList{"nDelCol", "-", "nCopy"}));
}

TEST_F(ToolItemsInMenu, without_a_group_nothing_moves_back)
{
    // The group is still null here, so the call must leave both lists at the size SetUp gave them.
    MoveMenuItemsToToolbar(&bar, &menu, group);
    EXPECT_EQ(bar.actions().size(), 3);
    EXPECT_EQ(menu.actions().size(), 3);
}

class ToolBarStyleSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // Keeps a copy of the common style as it was before the test, because several tests change
        // it in place.
        common = std::make_unique<TGridToolBarStyle>();
        common->Assign(CommonToolBarStyle());
    }
    void TearDown() override
    {
        // Without this, an alignment or visibility set by one test would reach the next one.
        CommonToolBarStyle().Assign(*common);
        SetUserSettings(nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TGridToolBarStyle> common;
    TSizedForm form;
};

TEST_F(ToolBarStyleSettings, the_common_style_starts_at_the_bottom_with_images_and_captions)
{
    const TGridToolBarStyle fresh;
    EXPECT_EQ(fresh.Align, TGridToolBarStyle::alBottom);
    EXPECT_EQ(fresh.Display, TGridToolBarStyle::dfImages | TGridToolBarStyle::dfCaptions);
    EXPECT_TRUE(fresh.Visible);
    EXPECT_FALSE(fresh.Flat);
    EXPECT_FALSE(fresh.Def());
    // A style without a window has one fixed section; the sub type "X" makes no difference to it.
    EXPECT_EQ(fresh.SectionName(QStringLiteral("X")), QStringLiteral("ButtonsViewType"));
}

TEST_F(ToolBarStyleSettings, section_is_the_class_without_t_and_the_sub_type_when_there_is_one)
{
    TGridToolBarStyle style(&form);
    EXPECT_EQ(style.SectionName(QString()), QStringLiteral("SizedForm"));
    EXPECT_EQ(style.SectionName(QStringLiteral("Emp")), QStringLiteral("SizedForm_Emp"));
}

TEST_F(ToolBarStyleSettings, a_window_without_a_saved_style_follows_the_common_one)
{
    CommonToolBarStyle().Align = TGridToolBarStyle::alLeft;
    CommonToolBarStyle().Visible = false;
    TGridToolBarStyle style(&form);
    style.LoadFromIni(QString());
    EXPECT_TRUE(style.UsesCommon());
    EXPECT_EQ(style.GetDockSide(), TGridToolBarStyle::alLeft);
    EXPECT_FALSE(style.GetVisible());

    // The change comes after loading and still shows, so a following style asks the common one at
    // the time of the call and does not keep a copy.
    CommonToolBarStyle().Visible = true;
    EXPECT_TRUE(style.GetVisible());
}

TEST_F(ToolBarStyleSettings, a_window_style_of_its_own_survives_saving_and_loading)
{
    TGridToolBarStyle style(&form);
    style.UseCommon();
    // Turns the following style into one of its own. The four values set next differ from those of
    // a fresh style, so a value lost on the way to the file would be noticed.
    style.SetDef(false);
    style.Align = TGridToolBarStyle::alTop;
    style.Visible = false;
    style.Display = TGridToolBarStyle::dfCaptions;
    style.Flat = true;
    style.SaveToIni(QStringLiteral("Emp"));

    TGridToolBarStyle loaded(&form);
    loaded.LoadFromIni(QStringLiteral("Emp"));
    EXPECT_FALSE(loaded.UsesCommon());
    EXPECT_EQ(loaded.GetDockSide(), TGridToolBarStyle::alTop);
    EXPECT_FALSE(loaded.GetVisible());
    EXPECT_EQ(loaded.GetDisplayMode(), TGridToolBarStyle::dfCaptions);
    EXPECT_TRUE(loaded.GetFlat());
    // The default passed is true, so a missing Def entry would fail the check as surely as a wrong
    // one.
    EXPECT_FALSE(settings->ReadBool(QStringLiteral("SizedForm_Emp"), QStringLiteral("Def"), true));
}

TEST_F(ToolBarStyleSettings, a_window_style_saved_while_following_the_common_one_erases_its_section)
{
    // Puts an entry in place first, so that the erasing has something to remove.
    settings->WriteInteger(QStringLiteral("SizedForm"), QStringLiteral("Align"), 3);
    TGridToolBarStyle style(&form);
    style.UseCommon();
    style.SaveToIni(QString());
    EXPECT_FALSE(settings->SectionExists(QStringLiteral("SizedForm")));
}

TEST_F(ToolBarStyleSettings, a_floating_common_style_leaves_the_floating_place_in_the_window_section)
{
    CommonToolBarStyle().Align = TGridToolBarStyle::alFloat;
    TGridToolBarStyle style(&form);
    style.UseCommon();
    style.FloatLeft = 15;
    style.FloatTop = 25;
    style.FloatWidth = 300;
    style.SaveToIni(QString());
    // Only the place of the floating bar is kept for the window; Align and the other style values
    // are not written while it follows the common style.
    EXPECT_EQ(settings->ReadSection(QStringLiteral("SizedForm")), (QStringList{"FloatLeft", "FloatTop", "FloatWidth"}));
}

TEST_F(ToolBarStyleSettings, nothing_is_read_or_written_before_the_user_settings_exist)
{
    // With no settings registered, saving must create no section and loading must leave Align as
    // it was set.
    SetUserSettings(nullptr);
    TGridToolBarStyle style(&form);
    style.Align = TGridToolBarStyle::alTop;
    style.SaveToIni(QString());
    style.LoadFromIni(QString());
    EXPECT_EQ(style.Align, TGridToolBarStyle::alTop);
    // Registered again only to look into the file; the pointer was null during both calls above.
    SetUserSettings(settings.get());
    EXPECT_FALSE(settings->SectionExists(QStringLiteral("SizedForm")));
}

} // namespace
