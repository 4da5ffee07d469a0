/*
 * Works the style dialog as a user would and checks what reaches the style object, the settings
 * files and the running program after OK or Cancel. Run installs a modal runner that shows the
 * dialog, lets the test act on its controls and then presses the button, so ShowCommonStyleDialog
 * returns without anybody at the screen. The fixture saves the program-wide state in SetUp and
 * restores it in TearDown, because the tests change it in place. Two tests use TScaleSizeForm
 * directly, without a runner, and two parameterized fixtures add the FTP check and the choice of
 * visible pages.
 */
#include "libmain/forms/formlwstyle.h"

#include "libmain/forms/scalesizeform.h"

#include "libmain/arm/virtualarm.h"

#include "libmain/comp/gridtoolbarstyle.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwskin.h"
#include "libmain/comp/lwstyle.h"
#include "libmain/forms/custommainform.h"
#include "libmain/forms/lwapplication.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/util/strutils.h"
#include "tests/support/casenames.h"
#include "tests/support/ftpserver.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/recordingdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The style dialog over program settings and user settings in a temporary
// folder; the program-wide options and styles are put back after each test.
class StyleDialog : public ::testing::Test {
protected:
    // The settings objects must be registered before a dialog runs, as it reads and writes through
    // them. The values saved below are copies, so later changes to the globals do not touch them.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        user = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("prog.usr")));
        SetProgramSettings(program.get());
        SetUserSettings(user.get());
        options = GlbOptions();
        canExport = GetGridCanExport();
        common.Assign(CommonToolBarStyle());
        scaleOld = CommonStyle().OldScaleSize;
        scaleNew = CommonStyle().NewScaleSize;
    }
    // The registered settings are raw pointers into this fixture. They are set to null here, while
    // program and user still exist, so that nothing keeps a pointer to them once the members are
    // destroyed.
    void TearDown() override
    {
        SetModalRunner(nullptr);
        GlbOptions() = options;
        SetGridCanExport(canExport);
        CommonToolBarStyle().Assign(common);
        CommonStyle().OldScaleSize = scaleOld;
        CommonStyle().NewScaleSize = scaleNew;
        SetSkinsEnabled(false);
        SetUserSettings(nullptr);
        SetProgramSettings(nullptr);
    }
    // Runs the dialog over the style; the user does what `act` does and
    // presses the button.
    bool Run(TGridToolBarStyle& style, const std::function<void(TFormLwStyle&)>& act, bool ok)
    {
        // The runner has to show the dialog itself, and events are run before act so that it meets
        // a window already laid out. It returns dialog.result(), read after the click, which
        // decides what ShowCommonStyleDialog reports.
        SetModalRunnerFor<TFormLwStyle>([&](TFormLwStyle& dialog) {
            dialog.show();
            QApplication::processEvents();
            act(dialog);
            (ok ? dialog.BtnOk() : dialog.BtnCancel())->click();
            return dialog.result();
        });
        return ShowCommonStyleDialog(style);
    }
    QString Boot(const QString& key) { return IniFile(program->FileName()).ReadString("boot", key, "<none>"); }

    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    // Declared before the two settings objects, so it is destroyed after them and the folder is
    // still there when they close.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> program;
    std::unique_ptr<TLwIniFile> user;
    TGlbOptions options;
    bool canExport = true;
    TGridToolBarStyle common;
    int scaleOld = 8;
    int scaleNew = 8;
};

TEST_F(StyleDialog, program_options_are_written_as_0_and_1_and_reach_the_program)
{
    // The two options start opposite to each other, so one click on each covers both directions:
    // false becomes "1" and true becomes "0".
    GlbOptions().GlbMainAskOnExit = false;
    GlbOptions().VarFltSynchroDates = true;
    // Starts as true, the value the test rejects, so the check below cannot pass unless the
    // callback has run.
    bool wordShown = true;
    EXPECT_TRUE(Run(
        CommonToolBarStyle(),
        [&](TFormLwStyle& dialog) {
            ASSERT_TRUE(dialog.PageVisible(dialog.PgGlbVar()));
            // Option looks up a control by its own name: the variable VarFltSynchroDates is edited
            // by EFltSynchroDates, and its own name finds nothing.
            EXPECT_TRUE(dialog.Option("VarFltSynchroDates") == nullptr);
            EXPECT_TRUE(dialog.Option("EFltSynchroDates")->isChecked());
            dialog.PageControl1()->setCurrentWidget(dialog.PgGlbVar());
            dialog.Option("EGlbMainAskOnExit")->click();
            dialog.Option("EFltSynchroDates")->click();
            wordShown = dialog.Option("EGlbWordHideWork")->isVisibleTo(&dialog);
        },
        true));
    EXPECT_EQ(program->ReadString("GlbVar", "GlbMainAskOnExit", ""), QStringLiteral("1"));
    EXPECT_EQ(program->ReadString("GlbVar", "VarFltSynchroDates", ""), QStringLiteral("0"));
    // This option was not clicked, yet OK writes it too, and into the section "Aliases" instead of
    // "GlbVar".
    EXPECT_EQ(program->ReadString("Aliases", "GlbPasswordWithAlias", ""), QStringLiteral("0"));
    EXPECT_TRUE(GlbOptions().GlbMainAskOnExit);
    EXPECT_FALSE(GlbOptions().VarFltSynchroDates);
    EXPECT_FALSE(wordShown) << "the payroll program offers no Word output";
    // The Word option is hidden, and OK must not store a value the user had no chance to see.
    EXPECT_EQ(program->ReadString("Параметры работы MS Word", "СкрыватьВыполнениеКоманд", "<none>"),
              QStringLiteral("<none>"));
}

TEST_F(StyleDialog, the_main_window_opens_it_from_its_configuration_menu_with_the_sample_inside)
{
    TCustomMainForm main;
    auto* config = main.findChild<QMenu*>(QStringLiteral("NMFConfig"));
    ASSERT_TRUE(config);
    EXPECT_EQ(config->title(), QStringLiteral("Конфигурация"));
    auto* item = main.findChild<QAction*>(QStringLiteral("NMFFontPrnChg"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Общий стиль..."));
    bool shown = false;
    SetModalRunnerFor<TFormLwStyle>([&](TFormLwStyle& dialog) {
        dialog.show();
        QApplication::processEvents();
        shown = true;
        for (const char* name : {"Grid", "ButtonBar"}) {
            auto* sample = dialog.findChild<QWidget*>(QString::fromLatin1(name));
            // window() gives the top-level widget, so this fails if the sample grid or button bar
            // came up as a window of its own.
            EXPECT_TRUE(sample && sample->window() == &dialog) << name << ": inside the dialog";
        }
        dialog.BtnCancel()->click();
        return dialog.result();
    });
    item->trigger();
    // Without this the test would pass even if the menu item opened nothing, since the other
    // checks on the dialog run inside the callback.
    EXPECT_TRUE(shown);
}

TEST_F(StyleDialog, a_window_style_shows_no_program_page_and_cancel_keeps_the_style)
{
    QObject owner;
    // A style other than CommonToolBarStyle() stands for that of a single window, and the dialog
    // leaves out the program page for it.
    TGridToolBarStyle own(&owner);
    own.Align = TGridToolBarStyle::alTop;
    own.Visible = true;
    // Hides the fixture member of the same name inside this test. It starts as true so that only a
    // run of the callback can make it false.
    bool program = true;
    EXPECT_FALSE(Run(
        own,
        [&](TFormLwStyle& dialog) {
            program = dialog.PageVisible(dialog.PgGlbVar());
            // The positions in EBarAlign used by these tests are 1 for alTop, 2 for alLeft and 3
            // for alRight.
            EXPECT_EQ(dialog.EBarAlign()->currentIndex(), 1);
            dialog.EVisible()->setCurrentIndex(0);
            // QComboBox sends activated() only for a choice by the user, not for
            // setCurrentIndex(), so the signal is emitted by hand to make the dialog react.
            emit dialog.EVisible()->activated(0);
            EXPECT_TRUE(dialog.ButtonBar()->isHidden());
            EXPECT_FALSE(dialog.EBarAlign()->isVisibleTo(&dialog));
            EXPECT_FALSE(dialog.CbFlat()->isVisibleTo(&dialog));
            EXPECT_EQ(dialog.Grid()->contextMenuPolicy(), Qt::CustomContextMenu);
        },
        false));
    EXPECT_FALSE(program);
    // The sample followed the controls at once, but the style passed in must still hold the values
    // from before the dialog.
    EXPECT_TRUE(own.Visible);
    EXPECT_EQ(own.Align, TGridToolBarStyle::alTop);
}

TEST_F(StyleDialog, ok_stores_the_tool_bar_style_as_the_controls_show_it)
{
    QObject owner;
    TGridToolBarStyle own(&owner);
    EXPECT_TRUE(Run(
        own,
        [&](TFormLwStyle& dialog) {
            EXPECT_TRUE(dialog.PDef()->isVisibleTo(&dialog));
            dialog.EBarAlign()->setCurrentIndex(3);
            emit dialog.EBarAlign()->activated(3);
            dialog.EBarDisplayMode()->setCurrentIndex(1);
            emit dialog.EBarDisplayMode()->activated(1);
            dialog.CbFlat()->setChecked(true);
        },
        true));
    EXPECT_EQ(own.Align, TGridToolBarStyle::alRight);
    EXPECT_EQ(own.Display, int(TGridToolBarStyle::dfImages));
    // A ticked CbFlat is stored as Flat false: the box and the field have opposite senses.
    EXPECT_FALSE(own.Flat);
    // A style with settings of its own must not count as taking the defaults.
    EXPECT_FALSE(own.Def());
}

TEST_F(StyleDialog, ticking_the_defaults_shows_the_common_style_and_locks_the_controls)
{
    // The common style and the window's style differ on purpose. After the tick EBarAlign must
    // move from 1 (alTop) to 2 (alLeft), which shows that the values come from the common style.
    CommonToolBarStyle().Align = TGridToolBarStyle::alLeft;
    QObject owner;
    TGridToolBarStyle own(&owner);
    own.Align = TGridToolBarStyle::alTop;
    EXPECT_TRUE(Run(
        own,
        [&](TFormLwStyle& dialog) {
            dialog.BtnDef()->click();
            EXPECT_EQ(dialog.EBarAlign()->currentIndex(), 2);
            EXPECT_FALSE(dialog.EVisible()->isEnabled());
            EXPECT_FALSE(dialog.EBarAlign()->isEnabled());
        },
        true));
    EXPECT_TRUE(own.Def());
}

TEST_F(StyleDialog, a_stored_ftp_password_is_never_shown_and_stays_unless_one_is_typed)
{
    program->WriteString("boot", "FtpPassword", "секрет");
    program->WriteString("boot", "FtpHost", "ftp.example");
    EXPECT_TRUE(Run(
        CommonToolBarStyle(),
        [&](TFormLwStyle& dialog) {
            // The edit stays empty even though a password is stored, so an empty edit on OK has to
            // mean "unchanged" and not "delete".
            EXPECT_EQ(dialog.EFtpPassword()->text(), QString());
            EXPECT_EQ(dialog.EFtpPassword()->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(dialog.EFtpPassword()->placeholderText().contains(QStringLiteral("секрет")));
            EXPECT_EQ(dialog.EFtpHost()->text(), QStringLiteral("ftp.example"));
            // The blanks at both ends must be gone in the file, as the check of FtpHost below
            // shows.
            dialog.EFtpHost()->setText(QStringLiteral("  ftp.other  "));
        },
        true));
    EXPECT_EQ(Boot("FtpPassword"), QStringLiteral("секрет"));
    EXPECT_EQ(Boot("FtpHost"), QStringLiteral("ftp.other"));
    // An edit left empty with nothing stored creates no key.
    EXPECT_EQ(Boot("FtpUsername"), QStringLiteral("<none>"));

    // The second run starts from the file the first one left, so the typed password has to replace
    // a stored one.
    EXPECT_TRUE(Run(
        CommonToolBarStyle(),
        [&](TFormLwStyle& dialog) { QTest::keyClicks(dialog.EFtpPassword(), QStringLiteral("novyi-2024")); }, true));
    EXPECT_EQ(Boot("FtpPassword"), QStringLiteral("novyi-2024"));
}

TEST_F(StyleDialog, no_password_is_written_when_none_is_stored_or_typed)
{
    EXPECT_TRUE(Run(
        CommonToolBarStyle(), [&](TFormLwStyle&) {}, true));
    EXPECT_EQ(Boot("FtpPassword"), QStringLiteral("<none>"));
}

TEST_F(StyleDialog, cancel_puts_back_the_skin_that_was_active_at_the_start)
{
    const QString first = dir.filePath(QStringLiteral("first.skn"));
    const QString second = dir.filePath(QStringLiteral("second.skn"));
    // Each skin sets a different colour, so the application's style sheet tells which of the two
    // is active.
    for (const auto& [path, color] : {std::pair{first, "red"}, std::pair{second, "blue"}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("QWidget { color: ") + color + "; }");
    }
    // Skins must be enabled before the dialog runs, as the test expects the skin page to be
    // visible. TearDown switches them off again.
    SetSkinsEnabled(true);
    user->WriteString("Skin", "FileName", first);
    EXPECT_FALSE(Run(
        CommonToolBarStyle(),
        [&](TFormLwStyle& dialog) {
            ASSERT_NE(dialog.SkinList(), nullptr);
            ASSERT_TRUE(dialog.PageVisible(dialog.PgSkin()));
            EXPECT_EQ(dialog.SkinList()->count(), 2);
            dialog.SkinList()->setCurrentRow(1);
            // setCurrentRow() does not send itemClicked(), so the click is emitted by hand. Row 1
            // is second.skn, and it takes effect right away, before any button.
            emit dialog.SkinList()->itemClicked(dialog.SkinList()->item(1));
            EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("blue")));
        },
        false));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(user->ReadString("Skin", "FileName", ""), first);
    // The program's skin stays after the dialog; the process gets its own back.
    ASSERT_NE(ActiveSkinData(), nullptr);
    // The style sheet belongs to qApp, which outlives this test; left in place, the red skin would
    // colour the windows of later tests.
    ActiveSkinData()->ClearSkin();
}

TEST_F(StyleDialog, a_zero_scale_is_saved_but_keeps_the_window_open)
{
    TScaleSizeForm scale;
    scale.InitCard(kOpChange, nullptr);
    scale.show();
    scale.ENew()->setText(QStringLiteral("0"));
    scale.BtnOk()->click();
    EXPECT_TRUE(scale.isVisible());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нельзя задавать нулевые значения!")});
    // The zero reaches the common style although the window refuses to close, so the value in
    // memory is 0 at this point.
    EXPECT_EQ(CommonStyle().NewScaleSize, 0);
    CommonStyle().LoadScale();
    // LoadScale does not bring the zero back: loading ends with 8. The scale therefore recovers
    // even if the user leaves the window after the message.
    EXPECT_EQ(CommonStyle().NewScaleSize, 8);

    scale.ENew()->setText(QStringLiteral("10"));
    scale.BtnOk()->click();
    EXPECT_FALSE(scale.isVisible());
    EXPECT_EQ(CommonStyle().NewScaleSize, 10);
}

TEST_F(StyleDialog, a_scale_that_is_no_number_is_refused)
{
    TScaleSizeForm scale;
    scale.InitCard(kOpChange, nullptr);
    scale.show();
    scale.EOld()->setText(QStringLiteral("abc"));
    scale.BtnOk()->click();
    EXPECT_TRUE(scale.isVisible());
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    // The message names the text that could not be read as a number.
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("abc")));
}

// "Тест соединения" against the FTP server on this machine: the host, user
// and folder as the edits show them, the password as typed, else the one
// stored.
struct FtpTestCase {
    const char* name;
    // Empty means that no FtpPassword key is written at all, not that an empty one is stored.
    const char* stored; // password in the settings file
    const char* typed;  // password the user types ("" types nothing)
    bool serverUp;      // else the host is a closed port
    bool connects;
};

// GoogleTest finds PrintTo by argument-dependent lookup and prints the case by its name instead of
// as raw bytes.
void PrintTo(const FtpTestCase& c, std::ostream* os)
{
    *os << c.name;
}

class StyleDialogFtpTest : public StyleDialog, public ::testing::WithParamInterface<FtpTestCase> {
protected:
    // The handler captures the test's local list handled by reference. That list is gone when
    // TearDown runs, so the handler is removed first.
    void TearDown() override
    {
        TLwApplication::SetExceptionHandler(nullptr);
        StyleDialog::TearDown();
    }
};

TEST_P(StyleDialogFtpTest, the_test_button_says_ok_only_for_a_server_that_lets_the_user_in)
{
    const FtpTestCase& c = GetParam();
    QTemporaryDir served;
    FtpServer server(served.path());
    ASSERT_TRUE(server.Ready()) << server.output.toStdString();
    if (*c.stored)
        program->WriteString("boot", "FtpPassword", QString::fromUtf8(c.stored));
    QStringList handled;
    // A failed connection is expected here as an exception passed to the application's handler,
    // not as a message box, so the two outcomes are collected in separate lists.
    TLwApplication::SetExceptionHandler([&](const std::exception& e) { handled << QString::fromUtf8(e.what()); });
    EXPECT_FALSE(Run(
        CommonToolBarStyle(),
        [&](TFormLwStyle& dialog) {
            dialog.PageControl1()->setCurrentWidget(dialog.PgGlbVar());
            QTest::keyClicks(dialog.EFtpHost(), c.serverUp ? server.Host() : QStringLiteral("127.0.0.1:1"));
            // The user name is typed with blanks around it, and the cases that connect must get in
            // despite them.
            QTest::keyClicks(dialog.EFtpUsername(), QStringLiteral(" upd "));
            QTest::keyClicks(dialog.EFtpPassword(), QString::fromUtf8(c.typed));
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnFtpTest")), Qt::LeftButton);
        },
        false));
    if (c.connects) {
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Ok")});
        EXPECT_TRUE(handled.isEmpty());
    } else {
        EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << "a failure is never reported as Ok";
        ASSERT_EQ(handled.size(), 1);
        EXPECT_TRUE(handled.first().startsWith(QStringLiteral("Ошибка FTP"))) << handled.first().toStdString();
    }
    // The check uses what stands in the edits, and the dialog then ends with Cancel, so the typed
    // host must not be in the file.
    EXPECT_EQ(Boot("FtpHost"), QStringLiteral("<none>")) << "a test run writes no settings";
}

// The pair of stored and typed passwords shows the precedence: with nothing typed the stored one
// gets in, but a wrong typed one fails even though the stored one would do. The last case has a
// usable password and fails on the closed port alone.
INSTANTIATE_TEST_SUITE_P(StyleDialog, StyleDialogFtpTest,
                         ::testing::Values(FtpTestCase{"typed_password", "", "secret", true, true},
                                           FtpTestCase{"stored_password", "secret", "", true, true},
                                           FtpTestCase{"typed_wrong_password_over_the_stored_one", "secret", "wrong",
                                                       true, false},
                                           FtpTestCase{"no_password", "", "", true, false},
                                           FtpTestCase{"nobody_listening", "secret", "", false, false}),
                         PrintedCaseName());

// Which pages the dialog shows, run from the main window over a style, in
// the customer mode "ZOZ" or not, with the start switch "/Style" or not.
struct ProgramPageCase {
    const char* name;
    bool zoz;
    bool styleSwitch;
    bool commonStyle;
    // Expected result: whether PgGlbVar is among the visible pages.
    bool programPage;
};

void PrintTo(const ProgramPageCase& c, std::ostream* os)
{
    *os << c.name;
}

class StyleDialogPages : public StyleDialog, public ::testing::WithParamInterface<ProgramPageCase> {
protected:
    void SetUp() override
    {
        StyleDialog::SetUp();
        modes = CustomerModes();
    }
    // The arm made by the test goes first, then the customer modes saved in SetUp return, and the
    // base restores the rest.
    void TearDown() override
    {
        arm.reset();
        SetCustomerModes(modes);
        StyleDialog::TearDown();
    }
    QString modes;
    std::unique_ptr<TVirtualArm> arm;
};

TEST_P(StyleDialogPages, the_program_page_needs_the_common_style_or_in_zoz_mode_the_style_switch)
{
    const ProgramPageCase& c = GetParam();
    // Modes are joined with ";". "Demo" is present in both variants, so ZOZ is the only difference
    // and has to be found inside a list.
    SetCustomerModes(c.zoz ? QStringLiteral("Demo;ZOZ") : QStringLiteral("Demo"));
    QStringList arguments{QStringLiteral("wagebook")};
    if (c.styleSwitch)
        arguments << QStringLiteral("/Style");
    // As in argv, the first argument is the program's name and the switch follows it.
    arm = std::make_unique<TVirtualArm>(arguments);
    arm->SetCurrent();
    QObject owner;
    TGridToolBarStyle own(&owner);
    QStringList shown;
    Run(
        c.commonStyle ? CommonToolBarStyle() : own,
        [&](TFormLwStyle& dialog) {
            // A hidden tab still counts in count() and keeps its index, so each one is asked for
            // its visibility.
            for (int i = 0; i < dialog.PageControl1()->count(); ++i)
                if (dialog.PageControl1()->isTabVisible(i))
                    shown << dialog.PageControl1()->widget(i)->objectName();
            EXPECT_TRUE(dialog.MainMenu()->isVisibleTo(&dialog));
        },
        false);
    EXPECT_EQ(shown, c.programPage ? (QStringList{QStringLiteral("PgGrid"), QStringLiteral("PgGlbVar")})
                                   : QStringList{QStringLiteral("PgGrid")});
}

// Outside ZOZ the common style decides and the switch changes nothing: window_style has the switch
// and still gets no program page. In ZOZ the switch decides and the style does not matter, so
// zoz_window_style_with_switch shows the page.
INSTANTIATE_TEST_SUITE_P(StyleDialog, StyleDialogPages,
                         ::testing::Values(ProgramPageCase{"common_style", false, false, true, true},
                                           ProgramPageCase{"window_style", false, true, false, false},
                                           ProgramPageCase{"zoz_common_style_without_switch", true, false, true, false},
                                           ProgramPageCase{"zoz_common_style_with_switch", true, true, true, true},
                                           ProgramPageCase{"zoz_window_style_with_switch", true, true, false, true}),
                         PrintedCaseName());

} // namespace
