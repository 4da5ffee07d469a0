#include "libmain/forms/custommainform.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

namespace {

class MainFormTest : public ::testing::Test {
protected:
    TestDatabase db;
    RecordingDialogs dialogs;
    ScopedDialogs scope{dialogs};
    void SetUp() override
    {
        db.Connection().Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName) VALUES (1, user_name())"));
        ProgramId() = QStringLiteral("wgbk");
        VersionCheckOn() = true;
        InstallArmWindows();
    }
    void TearDown() override
    {
        ProgramId().clear();
        VersionCheckOn() = false;
        SetMainCaptionHook(nullptr);
        ArmServices() = TArmServices();
        FreeCurDatabase();
    }
};

TEST_F(MainFormTest, starts_the_workstation_once_and_finishes_it_on_close)
{
    TCustomArm arm({QStringLiteral("wagebook")});
    arm.SetCurrent();
    arm.GetDatabase()->SetConnectParams(db.Params());
    MainFormCaption() = QStringLiteral("Wagebook");
    TCustomMainForm form;
    form.show();
    ASSERT_TRUE(form.StartArm());
    EXPECT_TRUE(arm.Started);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Wagebook"));
    EXPECT_TRUE(form.StartArm()); // once only
    EXPECT_EQ(db.Connection()
                  .Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog WHERE ProgID = 'wgbk'"))
                  .ValueAt(0, 0)
                  .toInt(),
              1);
    form.close();
    EXPECT_FALSE(arm.Started);
}

TEST_F(MainFormTest, a_program_below_the_mandatory_minimum_does_not_start)
{
    db.Connection().Exec(QStringLiteral("INSERT INTO LwVersionLog (ProgID, MajorVersion, MinorVersion, Release, Build, "
                                        "CheckP) VALUES ('wgbk', 99, 0, 0, 0, 1)"));
    TCustomArm arm({QStringLiteral("wagebook")});
    arm.SetCurrent();
    arm.GetDatabase()->SetConnectParams(db.Params());
    TCustomMainForm form;
    EXPECT_FALSE(form.StartArm());
    EXPECT_FALSE(arm.Started);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_TRUE(dialogs.Calls()[0].text.startsWith(QStringLiteral("Минимальная правильная версия: 99.0 (Сборка 0.0)")));
    EXPECT_TRUE(dialogs.Calls()[0].text.endsWith(QStringLiteral("Продолжение работы невозможно")));
    EXPECT_EQ(db.Connection().Exec(QStringLiteral("SELECT count(*) FROM LwProgramLog")).ValueAt(0, 0).toInt(), 0);
}

} // namespace
