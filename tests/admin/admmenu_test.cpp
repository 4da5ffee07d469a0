/*
 * Checks which menu items are visible for given facts about the login and the database, where the
 * message items stand in the menu, and what the status panel says. AdmItemVisible decides from an
 * item name and a TAdmMenuFacts alone, so no database is needed here. The tests start from
 * EveryTable, where the tables are present, and then switch off single facts to see which items
 * follow them.
 */
#include "admin/admmenu.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Popup and Mail are not set here, since they tell of configured messages and not of tables. A
// test about messages has to set them itself.
TAdmMenuFacts EveryTable(bool admin)
{
    TAdmMenuFacts f;
    f.Admin = admin;
    f.UsrExist = f.RightsExist = f.DefIni = f.StructDBIn = f.WrkPlace = f.RegRef = f.LwDepend = f.LwSqlRef = true;
    f.LwEventLog = f.LwVersionLog = f.LwProgramLog = f.SqlIniReady = true;
    return f;
}

TEST(AdmMenu, a_login_outside_the_administrators_sees_none_of_the_servers_tools)
{
    const TAdmMenuFacts clerk = EveryTable(false);
    const TAdmMenuFacts admin = EveryTable(true);
    // The two sets of facts differ in Admin alone, so an item hidden for one login and shown for
    // the other must depend on that flag.
    for (const char* name : {"ngSysLogins", "ngSysUsers", "NDatabases", "NMFRef", "NBaseSave", "nbasebackup",
                             "NBaseLoad", "NBaseMove", "NTransfer", "nLock", "NGSysObj", "nSqlRef", "nMainAWP"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(AdmItemVisible(QString::fromLatin1(name), clerk));
        EXPECT_TRUE(AdmItemVisible(QString::fromLatin1(name), admin));
    }
    // These items stay visible without administrator rights, which guards against hiding too much
    // from other logins.
    for (const char* name : {"nAliases", "nSqlExec", "NProcesses", "ngrunprograms", "NDbf", "nLoadServicePacket"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(AdmItemVisible(QString::fromLatin1(name), clerk));
    }
}

TEST(AdmMenu, the_structure_menu_follows_its_table_for_every_login)
{
    for (bool admin : {false, true}) {
        TAdmMenuFacts f = EveryTable(admin);
        EXPECT_TRUE(AdmItemVisible(QStringLiteral("nStrBD"), f));
        // The same facts are asked twice with this single flag changed, so the missing table is
        // the sole cause of the item's absence, for an administrator too.
        f.StructDBIn = false;
        EXPECT_FALSE(AdmItemVisible(QStringLiteral("nStrBD"), f));
    }
}

TEST(AdmMenu, message_items_and_their_separator_show_only_where_messages_are_configured)
{
    struct Case {
        bool popup, mail;
        bool separator, system, messages;
    };
    // The system item follows popup, the messages item follows mail, and the separator shows when
    // either is set. With mail alone, for example, the separator and the messages item show and
    // the system item does not.
    for (const Case& c : {Case{false, false, false, false, false}, Case{true, false, true, true, false},
                          Case{true, true, true, true, true}, Case{false, true, true, false, true}}) {
        TAdmMenuFacts f = EveryTable(true);
        f.Popup = c.popup;
        f.Mail = c.mail;
        EXPECT_EQ(AdmItemVisible(QStringLiteral("NMesSep"), f), c.separator);
        EXPECT_EQ(AdmItemVisible(QStringLiteral("NMesSystem"), f), c.system);
        EXPECT_EQ(AdmItemVisible(QStringLiteral("NMessages"), f), c.messages);
    }
}

TEST(AdmMenu, tools_over_missing_tables_are_hidden)
{
    TAdmMenuFacts f = EveryTable(true);
    // The login is an administrator here, so these items can be hidden only because their tables
    // are missing.
    f.LwEventLog = f.LwVersionLog = f.LwProgramLog = f.SqlIniReady = f.LwSqlRef = false;
    for (const char* name : {"NGLwEvents", "NGLwVersions", "nglwprograms", "NGIni", "nSqlRef"})
        EXPECT_FALSE(AdmItemVisible(QString::fromLatin1(name), f)) << name;
}

TEST(AdmMenu, the_message_items_follow_the_running_programs_in_the_utilities)
{
    QStringList names;
    for (const TAdmMenuEntry& e : AdmMenuTable())
        if (e.Menu == QLatin1String("nUtil"))
            names << e.Name;
    const qsizetype at = names.indexOf(QStringLiteral("ngrunprograms"));
    // The test must stop when the item is not found: with at equal to -1 the slice below would
    // start at the head of the list and compare unrelated names.
    ASSERT_GE(at, 0);
    EXPECT_EQ(names.mid(at + 1, 5),
              (QStringList{QStringLiteral("NMesSep"), QStringLiteral("NMesSystem"), QStringLiteral("NMessages"),
                           QStringLiteral("nUtilSep"), QStringLiteral("nLoadServicePacket")}));
}

TEST(AdmMenu, status_panel_names_alias_server_and_database)
{
    // The three parts are joined by commas without a blank after them. An empty server name is
    // replaced by a text that says so, and the part is not dropped.
    EXPECT_EQ(AdmStatusText(QStringLiteral("Main"), QStringLiteral("srv1"), QStringLiteral("pay")),
              QStringLiteral("Alias: Main,Server: srv1,Database: pay"));
    EXPECT_EQ(AdmStatusText(QStringLiteral("Main"), QString(), QStringLiteral("pay")),
              QStringLiteral("Alias: Main,Server: Не определен,Database: pay"));
}

} // namespace
