/*
 * Checks how the words of a command line become the fields of TAdmBackupSwitches. A table of cases
 * runs through one parameterised test for the BackUp word and the SQL folder; two plain tests
 * cover the other fields and the refusal of a password. The parser gets a list of arguments and
 * returns a struct, so the cases need no setup and no order.
 */
#include "admin/admcmdline.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
    // Becomes the end of the test's name, so it must be unique in the table and consist of
    // letters, digits and underscores.
    const char* name;
    QStringList arguments;
    bool backUp;
    QString sqlFolder;
};

class BackupSwitchParser : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(BackupSwitchParser, reads_the_switches_of_one_command_line)
{
    const SwitchCase& c = GetParam();
    // The program's own name comes first, as on a real command line, and must not disturb the
    // result.
    const TAdmBackupSwitches s = ParseBackupSwitches(QStringList{QStringLiteral("gatehouse")} + c.arguments);
    EXPECT_EQ(s.BackUp, c.backUp);
    // A case without a folder expects an empty string; QString compares null and empty as equal.
    EXPECT_EQ(s.SqlFolder, c.sqlFolder);
    EXPECT_FALSE(s.PasswordRefused);
}

// The backup words count only when bare, in any letter case; a slash or hyphen before them makes
// them something else. Outer quotes of a value are removed and a doubled quote inside becomes one:
// "D:\a""b" gives D:\a"b. An unquoted value is taken to its end, with blanks, semicolons and
// dashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupSwitchParser,
    ::testing::Values(SwitchCase{"word_as_written", {QStringLiteral("BackUp")}, true, {}},
                      SwitchCase{"word_in_lower_case", {QStringLiteral("backup")}, true, {}},
                      SwitchCase{"word_after_a_slash", {QStringLiteral("/BackUp")}, false, {}},
                      SwitchCase{"word_after_a_hyphen", {QStringLiteral("-BackUp")}, false, {}},
                      SwitchCase{"quoted_folder_with_a_blank",
                                 {QStringLiteral("BackUp"), QStringLiteral("BackSqlFolder=\"C:\\My Dir\"")},
                                 true,
                                 QStringLiteral("C:\\My Dir")},
                      SwitchCase{"doubled_quote_inside",
                                 {QStringLiteral("BACKSQLFOLDER=\"D:\\a\"\"b\"")},
                                 false,
                                 QStringLiteral("D:\\a\"b")},
                      SwitchCase{"unquoted_folder",
                                 {QStringLiteral("backsqlfolder=D:\\Архив; --'x")},
                                 false,
                                 QStringLiteral("D:\\Архив; --'x")},
                      SwitchCase{"question_mark_is_no_switch_here", {QStringLiteral("?")}, false, {}}),
    [](const ::testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST(BackupSwitches, every_value_and_flag_reaches_its_field)
{
    // No program name here: the first element is already a switch and must be read, so the parser
    // may not simply skip it. The values come both with and without quotes.
    const TAdmBackupSwitches s =
        ParseBackupSwitches({QStringLiteral("BackUp"), QStringLiteral("backdel"), QStringLiteral("BackPack"),
                             QStringLiteral("BackSrcFolder=\"/srv/src\""), QStringLiteral("BackDstFolder=/srv/dst"),
                             QStringLiteral("BackFileName=\"база.bak\"")});
    EXPECT_TRUE(s.BackUp);
    EXPECT_TRUE(s.BackDel);
    EXPECT_TRUE(s.BackPack);
    EXPECT_EQ(s.SrcFolder, QStringLiteral("/srv/src"));
    EXPECT_EQ(s.DstFolder, QStringLiteral("/srv/dst"));
    EXPECT_EQ(s.FileName, QStringLiteral("база.bak"));
}

TEST(BackupSwitches, a_password_on_the_command_line_is_refused_and_not_kept)
{
    const TAdmBackupSwitches s =
        ParseBackupSwitches({QStringLiteral("BackUp"), QStringLiteral("BackPassword=\"secret\"")});
    EXPECT_TRUE(s.PasswordRefused);
    // The text shown for a refusal takes no argument and must not repeat what was typed.
    EXPECT_FALSE(PasswordOnCommandLineText().contains(QStringLiteral("secret")));
}

} // namespace
