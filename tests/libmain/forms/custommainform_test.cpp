#include "libmain/forms/custommainform.h"

#include "libmain/arm/customarm.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/db/lwdatabaselist.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/forms/testwindows.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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

TEST(MainFormWindows, child_windows_are_found_again_listed_under_windows_and_closed_with_the_main_window)
{
    auto form = std::make_unique<TCustomMainForm>();
    form->setWindowTitle(QStringLiteral("Главное окно"));
    form->show();
    EXPECT_EQ(ApplicationMainForm(), form.get());
    QWidget* child = nullptr;
    ASSERT_TRUE(form->FindOrCreateChild(FormClassOf<testwindows::TCardForm>(), child, 12));
    std::unique_ptr<QWidget> owned(child);
    QWidget* again = nullptr;
    EXPECT_FALSE(form->FindOrCreateChild(FormClassOf<testwindows::TCardForm>(), again, 12));
    EXPECT_EQ(again, child);
    auto* card = static_cast<testwindows::TCardForm*>(child);
    card->setWindowTitle(QStringLiteral("Карточка"));
    card->show();

    QMenu* menu = form->WindowMenu();
    EXPECT_EQ(form->menuBar()->findChild<QMenu*>(QStringLiteral("NMNWindows")), menu);
    menu->popup(QPoint(0, 0));
    menu->hide();
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("&1 Карточка"));

    card->Refuse = true;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(card->isVisible());
    card->Refuse = false;
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(card->isVisible());
    owned.reset();
    form.reset();
    EXPECT_EQ(ApplicationMainForm(), nullptr);
}

TEST(MainFormSize, a_first_start_fits_the_screen_within_sensible_bounds)
{
    EXPECT_EQ(TCustomMainForm::DefaultSize(QRect(0, 0, 1920, 1040)), QSize(1000, 700));
    EXPECT_EQ(TCustomMainForm::DefaultSize(QRect(0, 0, 800, 600)), QSize(720, 540));
    EXPECT_EQ(TCustomMainForm::DefaultSize(QRect(0, 0, 600, 400)), QSize(640, 480));
}

TEST_F(MainFormTest, the_main_window_opens_centred_at_first_and_where_the_user_left_it_later)
{
    QTemporaryDir dir;
    TLwIniFile user(dir.filePath(QStringLiteral("wagebook.usr")));
    SetUserSettings(&user);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // One run of the program: the window started, looked at, moved, closed.
    auto run = [&](const std::function<void(TCustomMainForm&)>& act) {
        TCustomArm arm({QStringLiteral("wagebook")});
        arm.SetCurrent();
        arm.GetDatabase()->SetConnectParams(db.Params());
        TCustomMainForm form;
        form.show();
        ASSERT_TRUE(form.StartArm());
        act(form);
        form.close();
        FreeCurDatabase();
    };
    QRect placed;
    run([&](TCustomMainForm& form) {
        EXPECT_EQ(form.size(), TCustomMainForm::DefaultSize(available));
        EXPECT_EQ(form.geometry().center(), available.center());
        form.setGeometry(available.x() + 40, available.y() + 30, 700, 500);
        placed = form.geometry();
    });
    run([&](TCustomMainForm& form) {
        EXPECT_EQ(form.geometry(), placed);
        // A place shrunk to nothing is not taken back.
        form.setGeometry(available.x(), available.y(), 200, 100);
    });
    run([&](TCustomMainForm& form) { EXPECT_EQ(form.size(), TCustomMainForm::DefaultSize(available)); });
    SetUserSettings(nullptr);
}

} // namespace
