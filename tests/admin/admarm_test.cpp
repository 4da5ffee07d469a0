/*
 * Checks the administration program's command-line help: a help switch shows the lines and stops
 * the start, an ordinary command line does neither. Each test puts a lambda into the shared
 * ArmServices() to catch the lines, builds an arm from an argument list, makes it current and then
 * calls ShowCmdHelp.
 */
#include "admin/admarm.h"

#include "libmain/db/lwdatabaselist.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class AdmArmHelp : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The lambdas hold references to a test's local variables, so they must not stay in the
        // shared services once the test has ended.
        ArmServices() = TArmServices();
        FreeCurDatabase();
    }
};

TEST_F(AdmArmHelp, the_help_switch_lists_the_frameworks_switches_and_the_unattended_backups_and_stops_the_start)
{
    for (const char* sw : {"/?", "-h", "/H", "--help"}) {
        QStringList shown;
        // Set anew on each turn, since it refers to the list of that turn only.
        ArmServices().ShowCmdInfo = [&](TCustomArm&, const QStringList& lines) { shown = lines; };
        TAdmArm arm({QStringLiteral("/usr/lib/lwsuite/gatehouse"), QString::fromLatin1(sw)});
        arm.SetCurrent();
        arm.SetArmLabel(QStringLiteral("gatehouse"));
        EXPECT_TRUE(arm.ShowCmdHelp()) << sw;
        ASSERT_FALSE(shown.isEmpty()) << sw;
        EXPECT_TRUE(shown.contains(QStringLiteral("Запуск: gatehouse [Параметры]")));
        const qsizetype help = shown.indexOf(QStringLiteral("  /? или /h - Это сообщение"));
        const qsizetype backUp =
            shown.indexOf(QStringLiteral("  BackUp - сохранить базу алиаса и завершить работу, не открывая окон"));
        EXPECT_GT(help, shown.indexOf(QStringLiteral("  /Alias - Выбор алиаса")));
        // The backup's words follow, written as they are typed: without "/".
        EXPECT_GT(backUp, help);
        for (const char* word : {"  BackSqlFolder=", "  BackSrcFolder=", "  BackDstFolder=", "  BackFileName=",
                                 "  BackPack - ", "  BackDel - ", "  Код завершения: 0"})
            EXPECT_TRUE(std::any_of(shown.begin() + backUp, shown.end(), [word](const QString& line) {
                // Only the beginning is compared, so the explanation after each word can change
                // freely. The words contain Cyrillic, hence fromUtf8.
                return line.startsWith(QString::fromUtf8(word));
            })) << word;
        EXPECT_EQ(shown.last(), QStringLiteral("  Нажмите любую клавишу ..."));
    }
}

TEST_F(AdmArmHelp, without_the_help_switch_nothing_is_shown_and_the_start_goes_on)
{
    bool shown = false;
    ArmServices().ShowCmdInfo = [&](TCustomArm&, const QStringList&) { shown = true; };
    // Backup words alone are no request for help, so the start must go on with them.
    TAdmArm arm({QStringLiteral("gatehouse"), QStringLiteral("BackUp"), QStringLiteral("BackSqlFolder=/srv/h")});
    arm.SetCurrent();
    EXPECT_FALSE(arm.ShowCmdHelp());
    EXPECT_FALSE(shown);
}

} // namespace
