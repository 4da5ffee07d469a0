#include "libmain/refs/refclass.h"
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
    const TRefSelectWindow chooser = SetRefSelectWindow(nullptr);
    const TBankExportAction save = FindBankExportAction(QStringLiteral("btnSave"));
    ASSERT_TRUE(chooser);
    ASSERT_TRUE(save);
    RegisterBankExportAction(QStringLiteral("btnSave"), [](const TBankExportRequest&) { return false; });
    RegisterBankExportAction(QStringLiteral("btnMail"), [](const TBankExportRequest&) { return false; });

    EXPECT_EQ(SeamsLeftOtherwise(InstalledAsMain()->Seams, SeamsNow(*InstalledAsMain())),
              QStringList({QStringLiteral("the row-choice window (SetRefSelectWindow): emptied"),
                           QStringLiteral("bank export action btnSave (RegisterBankExportAction): set otherwise"),
                           QStringLiteral("bank export action btnMail (RegisterBankExportAction): added")}));
    EXPECT_NONFATAL_FAILURE(ExpectInstalledAsMain(&WholeWagebookProgram),
                            "the row-choice window (SetRefSelectWindow): emptied; bank export action btnSave");

    SetRefSelectWindow(chooser);
    RegisterBankExportAction(QStringLiteral("btnSave"), save);
    RegisterBankExportAction(QStringLiteral("btnMail"), nullptr);
    ExpectInstalledAsMain(&WholeWagebookProgram);
}

// After naming them, the check sets back what the test left, so that the
// tests after it run the program as main installed it.
TEST(WagebookAsMain, seams_a_test_left_otherwise_are_set_back_for_the_tests_after_it)
{
    SetRefSelectWindow(nullptr);
    RegisterBankExportAction(QStringLiteral("btnSave"), [](const TBankExportRequest&) { return false; });
    RegisterBankExportAction(QStringLiteral("btnMail"), [](const TBankExportRequest&) { return false; });

    PutBackProgramAsMain();

    ExpectInstalledAsMain(&WholeWagebookProgram);
    EXPECT_FALSE(FindBankExportAction(QStringLiteral("btnMail")));
    TRefSelectWindow chooser = SetRefSelectWindow(nullptr);
    EXPECT_TRUE(chooser);
    SetRefSelectWindow(chooser);
}

} // namespace
