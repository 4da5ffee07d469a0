/*
 * Tests the check that compares the program's replaceable parts, its seams, with the state main
 * installed. SeamsNow takes the present state, SeamsLeftOtherwise lists the differences from the
 * installed one as texts, ExpectInstalledAsMain turns them into a test failure, and
 * PutBackProgramAsMain restores them. The seams are shared by the whole process, so each test here
 * changes some and has to end with all of them as installed.
 */
#include "libmain/arm/armsection.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/comp/lwspylist.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/refs/refclass.h"
#include "libmain/update/versioncheck.h"
#include "payroll/exchange/gui/wholewagebook.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "tests/support/programinstall.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

// The check that runs after every test of Wagebook's windows holds the
// seams main installed: a test that leaves the row-choice window empty or an
// export action of its own fails naming them, and one that puts them back
// passes.
TEST(WagebookAsMain, a_test_that_leaves_a_seam_of_the_program_otherwise_fails_naming_it)
{
    // The setter returns the window function it replaces, so this one call both saves the chooser
    // and empties the seam.
    const TRefSelectWindow chooser = SetRefSelectWindow(nullptr);
    // A copy of the action is taken before the registration below overwrites it; it is needed to
    // restore btnSave.
    const TBankExportAction save = FindBankExportAction(QStringLiteral("btnSave"));
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(save);
    RegisterBankExportAction(QStringLiteral("btnSave"), [](const TBankExportRequest&) { return false; });
    // The program installs no action under btnMail, so this one is reported as added, while
    // btnSave is reported as set otherwise.
    RegisterBankExportAction(QStringLiteral("btnMail"), [](const TBankExportRequest&) { return false; });

    EXPECT_EQ(SeamsLeftOtherwise(InstalledAsMain()->Seams, SeamsNow(*InstalledAsMain())),
              QStringList({QStringLiteral("the row-choice window (SetRefSelectWindow): emptied"),
                           QStringLiteral("bank export action btnSave (RegisterBankExportAction): set otherwise"),
                           QStringLiteral("bank export action btnMail (RegisterBankExportAction): added")}));
    // The macro wants exactly one non-fatal failure containing this text, so the differences must
    // come joined by "; " in a single failure, in the order listed above.
    EXPECT_NONFATAL_FAILURE(ExpectInstalledAsMain(&WholeWagebookProgram),
                            "the row-choice window (SetRefSelectWindow): emptied; bank export action btnSave");

    SetRefSelectWindow(chooser);
    RegisterBankExportAction(QStringLiteral("btnSave"), save);
    // Registering an empty action takes btnMail out again; otherwise the check below would still
    // report it as added.
    RegisterBankExportAction(QStringLiteral("btnMail"), nullptr);
    ExpectInstalledAsMain(&WholeWagebookProgram);
}

// After naming them, the check sets back what the test left, so that the
// tests after it run the program as main installed it.
TEST(WagebookAsMain, seams_a_test_left_otherwise_are_set_back_for_the_tests_after_it)
{
    // The returned chooser is dropped on purpose: only PutBackProgramAsMain can bring it back
    // here.
    SetRefSelectWindow(nullptr);
    RegisterBankExportAction(QStringLiteral("btnSave"), [](const TBankExportRequest&) { return false; });
    RegisterBankExportAction(QStringLiteral("btnMail"), [](const TBankExportRequest&) { return false; });

    PutBackProgramAsMain();

    ExpectInstalledAsMain(&WholeWagebookProgram);
    EXPECT_FALSE(FindBankExportAction(QStringLiteral("btnMail")));
    // Reading the chooser this way empties the seam once more, so it has to be set again before
    // the test ends.
    TRefSelectWindow chooser = SetRefSelectWindow(nullptr);
    EXPECT_TRUE(chooser);
    SetRefSelectWindow(chooser);
}

// How a test may leave one of the program's windows, registries and
// switches of the start, and what the check names for it.
struct LeftSeam {
    // Becomes the last part of the test's name, so it must be unique in the table and contain no
    // spaces or dashes.
    const char* what;
    // A plain function pointer: the lambdas in the table may not capture anything.
    void (*leave)();
    // The exact texts expected, in order. Window classes appear in lower case: TNUGrid is reported
    // as tnugrid.
    QStringList named;
};

class WagebookSeamLeft : public ::testing::TestWithParam<LeftSeam> {};

TEST_P(WagebookSeamLeft, is_named_by_the_check_and_set_back_after_it)
{
    // What main installed that the cases reach.
    ASSERT_TRUE(MainCaptionHook());
    // These checks keep a case from passing or crashing for a wrong reason: with no WindowListSpy,
    // for example, spy_hidden would write through a null pointer, and with the keys already
    // installed, spy_keys_switched_on would change nothing.
    ASSERT_TRUE(FtpUpdateSettingsSource());
    ASSERT_TRUE(RefListClass(QStringLiteral("TNUGrid")));
    ASSERT_NE(SpyList().FindSpy(QStringLiteral("WindowListSpy")), nullptr);
    ASSERT_FALSE(SpyList().Installed());
    ASSERT_NE(FindRegSection(QStringLiteral("LS")), nullptr);

    GetParam().leave();
    // Comparing the whole list also proves that the case disturbed no other seam.
    EXPECT_EQ(SeamsLeftOtherwise(InstalledAsMain()->Seams, SeamsNow(*InstalledAsMain())), GetParam().named);

    PutBackProgramAsMain();
    ExpectInstalledAsMain(&WholeWagebookProgram);
    // The registries are also asked directly, whatever the case changed, so the proof does not
    // rest on the comparison of states alone.
    EXPECT_FALSE(SpyList().Installed());
    EXPECT_NE(FindRegSection(QStringLiteral("LS")), nullptr);
    EXPECT_NE(SpyList().FindSpy(QStringLiteral("WindowListSpy")), nullptr);
    EXPECT_EQ(SpyList().FindSpy(QStringLiteral("TestSpy")), nullptr);
}

// clang-format off
const LeftSeam kLeftSeams[] = {
    {"caption_hook_emptied", [] { SetMainCaptionHook(nullptr); },
     {QStringLiteral("the main window's caption (SetMainCaptionHook): emptied")}},
    {"update_settings_read_elsewhere", [] { SetFtpUpdateSettingsSource([] { return TFtpUpdateSettings(); }); },
     {QStringLiteral("the update's settings (SetFtpUpdateSettingsSource): set otherwise")}},
    {"list_window_class_of_the_test",
     [] { RegisterRefListClass(QStringLiteral("TNUGrid"), [](QWidget*) -> TFormDataSet* { return nullptr; }); },
     {QStringLiteral("book list window tnugrid (RegisterRefListClass): set otherwise")}},
    {"card_window_class_added",
     [] { RegisterRefCardClass(QStringLiteral("TTestCard"), [](QWidget*) -> TFormRef* { return nullptr; }); },
     {QStringLiteral("book card window ttestcard (RegisterRefCardClass): added")}},
    {"spy_hidden", [] { SpyList().FindSpy(QStringLiteral("WindowListSpy"))->Visible = false; },
     {QStringLiteral("spy WindowListSpy (SpyList): set otherwise")}},
    {"spy_taken_out", [] { delete SpyList().FindSpy(QStringLiteral("WindowListSpy")); },
     {QStringLiteral("spy WindowListSpy (SpyList): taken out")}},
    {"spy_added", [] { SpyList().AddSpy(QStringLiteral("TestSpy"), {Qt::Key_T}, nullptr, nullptr); },
     {QStringLiteral("spy TestSpy (SpyList): added")}},
    {"spy_keys_switched_on", [] { SpyList().Install(); },
     {QStringLiteral("the spy keys (SpyList().Install): set otherwise")}},
    {"section_registered_anew_with_another_class",
     [] {
         // The list is copied because the registry is cleared next and refilled while the loop
         // runs over the old entries.
         const QList<TRegSection> entries = ArmSectionRegistry();
         ClearArmSectionRegistry();
         // Entries go back in their old order with the same names and captions; only LS gets
         // another class, so it is the one section reported.
         for (const TRegSection& e : entries)
             if (e.Name == QStringLiteral("LS"))
                 RegisterArmSection<TCustomArmSection>(e.Name, e.Caption);
             else
                 RegisterArmSection(e.SectionClass, e.Name, e.Caption);
     },
     {QStringLiteral("section LS (RegisterArmSection): set otherwise")}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, WagebookSeamLeft, ::testing::ValuesIn(kLeftSeams),
                         [](const ::testing::TestParamInfo<LeftSeam>& info) { return info.param.what; });

} // namespace
