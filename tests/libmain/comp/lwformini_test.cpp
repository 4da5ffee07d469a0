/*
 * Checks how window geometry is saved to and restored from a settings file, and how scaling and
 * the shared form font reach a window. The fixture registers a temporary settings file as the user
 * settings and makes a form of known geometry. The tests then attach a TLwFormIni to that form and
 * compare either the stored text or the form's geometry. Stored lines are read and written
 * directly through the same settings object, so both directions are tested apart.
 */
#include "libmain/comp/lwformini.h"

#include "libmain/comp/lwstyle.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/comp/sizedform.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FormSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a directory to write to.
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        // The settings are registered before the form exists and stay owned by the fixture; only a
        // raw pointer is handed over.
        SetUserSettings(settings.get());
        form = std::make_unique<TSizedForm>();
        form->setGeometry(100, 80, 400, 300);
    }
    void TearDown() override
    {
        // The form goes while the settings are still registered, and the registration is cleared
        // before the fixture frees the settings object.
        form.reset();
        SetUserSettings(nullptr);
    }
    QString Stored(const QString& key) const
    {
        // A missing key reads as an empty string, which lets a test prove that nothing was saved.
        return settings->ReadString(QStringLiteral("FormSize"), key, QString());
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<TSizedForm> form;
};

TEST_F(FormSettings, saves_left_top_width_height_and_state_under_the_class_name_without_t)
{
    TLwFormIni ini(form.get());
    ini.SetSubType(QStringLiteral("Emp"));
    form->setGeometry(120, 90, 500, 350);
    ini.Save();
    EXPECT_EQ(Stored(QStringLiteral("SizedForm_Emp")), QStringLiteral("120,90,500,350,0"));
}

TEST_F(FormSettings, the_key_ends_in_an_underscore_without_sub_type)
{
    TLwFormIni ini(form.get());
    ini.Save();
    EXPECT_EQ(Stored(QStringLiteral("SizedForm_")), QStringLiteral("100,80,400,300,0"));
}

TEST_F(FormSettings, switching_autosave_on_restores_the_stored_size)
{
    settings->WriteString(QStringLiteral("FormSize"), QStringLiteral("SizedForm_"), QStringLiteral("30,40,640,480,0"));
    // With false the constructor leaves the form alone, so the stored size takes effect only when
    // autosave is switched on.
    TLwFormIni ini(form.get(), false);
    EXPECT_EQ(form->geometry(), QRect(100, 80, 400, 300));
    ini.SetAutoSave(true);
    EXPECT_EQ(form->geometry(), QRect(30, 40, 640, 480));
    EXPECT_EQ(ini.RestoredBounds, QRect(30, 40, 640, 480));
}

TEST_F(FormSettings, a_minimised_window_comes_back_normal)
{
    // The last number is the window state; the 1 for minimised is dropped on restoring while the
    // four bounds are still applied.
    settings->WriteString(QStringLiteral("FormSize"), QStringLiteral("SizedForm_"), QStringLiteral("30,40,640,480,1"));
    TLwFormIni ini(form.get(), false);
    ini.SetAutoSave(true);
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(form->geometry(), QRect(30, 40, 640, 480));
}

TEST_F(FormSettings, a_size_stored_by_an_older_version_leaves_the_design_size)
{
    // The sixth number is the version the size was saved under. Here 1 is older than the 2 set
    // below, so the bounds are ignored.
    settings->WriteString(QStringLiteral("FormSize"), QStringLiteral("SizedForm_"),
                          QStringLiteral("30,40,640,480,0,1"));
    TLwFormIni ini(form.get(), false);
    ini.Version = 2;
    ini.SetAutoSave(true);
    EXPECT_EQ(form->geometry(), QRect(100, 80, 400, 300));

    // Saving appends the current version, so the line now ends in 2 and belongs to this version.
    // The tests that set no version expect five numbers.
    ini.Save();
    EXPECT_EQ(Stored(QStringLiteral("SizedForm_")), QStringLiteral("100,80,400,300,0,2"));
}

TEST_F(FormSettings, changing_the_sub_type_saves_under_the_old_key_and_restores_under_the_new)
{
    settings->WriteString(QStringLiteral("FormSize"), QStringLiteral("SizedForm_Dep"),
                          QStringLiteral("10,20,700,500,0"));
    TLwFormIni ini(form.get());
    ini.SetSubType(QStringLiteral("Emp"));
    form->setGeometry(50, 60, 300, 200);

    // The switch does two things in order: the present bounds go under the Emp key, then the
    // bounds stored for Dep are applied.
    ini.SetSubType(QStringLiteral("Dep"));

    EXPECT_EQ(Stored(QStringLiteral("SizedForm_Emp")), QStringLiteral("50,60,300,200,0"));
    EXPECT_EQ(form->geometry(), QRect(10, 20, 700, 500));
}

TEST_F(FormSettings, the_same_sub_type_in_other_case_changes_nothing)
{
    TLwFormIni ini(form.get());
    ini.SetSubType(QStringLiteral("Emp"));
    form->setGeometry(50, 60, 300, 200);
    ini.SetSubType(QStringLiteral("EMP"));
    // Had the change of case counted as a switch, the bounds 50,60,300,200 would have been saved
    // here.
    EXPECT_EQ(Stored(QStringLiteral("SizedForm_Emp")), QString());
    EXPECT_EQ(ini.SubType(), QStringLiteral("Emp"));
}

TEST_F(FormSettings, the_skin_deltas_are_not_stored_with_the_size)
{
    TLwFormIni ini(form.get());
    // The deltas are taken off the size alone: 400 - 8 = 392 and 300 - 20 = 280, while left and
    // top stay.
    ini.SkinWidthDelta = 8;
    ini.SkinHeightDelta = 20;
    ini.Save();
    EXPECT_EQ(Stored(QStringLiteral("SizedForm_")), QStringLiteral("100,80,392,280,0"));
}

TEST_F(FormSettings, scaling_multiplies_every_edge)
{
    TLwFormIni ini(form.get());
    // Position is scaled as well as size: 100 * 3 / 2 = 150, 80 becomes 120, 400 becomes 600 and
    // 300 becomes 450. Equal factors, as in 5 over 5, change nothing.
    ini.ScaleBy(3, 2);
    EXPECT_EQ(form->geometry(), QRect(150, 120, 600, 450));
    ini.ScaleBy(5, 5);
    EXPECT_EQ(form->geometry(), QRect(150, 120, 600, 450));
}

TEST_F(FormSettings, the_common_form_font_reaches_only_windows_that_follow_the_user_style)
{
    TSizedForm other;
    TLwFormIni follows(form.get());
    TLwFormIni own(&other);
    own.SetUserStyle(false);
    const QFont before = other.font();
    // The common style is shared by the whole process, so its font is kept here and put back at
    // the end for the tests that follow.
    const TLwFont saved = CommonStyle().FormFont()->Font();
    TLwFont font = saved;
    font.Name = QStringLiteral("Courier New");
    // Adding to the present size guarantees a size that differs from the old one.
    font.SetSize(font.Size() + 3);
    CommonStyle().FormFont()->SetFont(font);

    EXPECT_EQ(form->font().pointSize(), font.Size());
    EXPECT_EQ(form->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(other.font(), before);
    CommonStyle().FormFont()->SetFont(saved);
}

} // namespace
