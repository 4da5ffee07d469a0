/*
 * Checks that a skin reads the path of its style sheet from the user settings, gives the text to
 * the whole application and takes it back when destroyed. The fixture makes an ini file in a
 * temporary directory the user settings and puts a one-rule sheet beside it, so a test has to
 * write Skin/FileName before LoadSkin can succeed.
 */
#include "libmain/comp/lwskin.h"

#include "libmain/settings/lwinifile.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Skin : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        sheet = dir.filePath(QStringLiteral("blue.qss"));
        QFile file(sheet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("QDialog { background: #c0d0ff; }");
    }
    // The fixture owns the ini file, so the global pointer to it is cleared before the members are
    // destroyed.
    void TearDown() override { SetUserSettings(nullptr); }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    QString sheet;
};

TEST_F(Skin, the_file_named_in_the_settings_becomes_the_style_sheet_and_goes_again)
{
    const QString before = qApp->styleSheet();
    settings->WriteString(QStringLiteral("Skin"), QStringLiteral("FileName"), sheet);
    {
        // The inner scope ends the skin's life before the last two checks.
        TLwSkin skin;
        ASSERT_TRUE(skin.LoadSkin());
        EXPECT_EQ(ActiveSkinData(), &skin);
        EXPECT_EQ(qApp->styleSheet(), QStringLiteral("QDialog { background: #c0d0ff; }"));
    }
    EXPECT_EQ(ActiveSkinData(), nullptr);
    EXPECT_EQ(qApp->styleSheet(), before);
}

TEST_F(Skin, no_name_or_a_missing_file_changes_nothing)
{
    TLwSkin skin;
    EXPECT_FALSE(skin.LoadSkin());
    settings->WriteString(QStringLiteral("Skin"), QStringLiteral("FileName"), dir.filePath(QStringLiteral("gone.qss")));
    EXPECT_FALSE(skin.LoadSkin());
    EXPECT_EQ(ActiveSkinData(), nullptr);
}

} // namespace
