/*
 * Checks how a program's settings are loaded from database tables for the work group of the
 * current user. The fixture opens a test database, fills the tables with a small tree of programs,
 * groups and settings, and installs an INI file as the program settings. Open then finds the
 * program, settles the group from membership, stored choice or the Chooser hook, and reads the
 * values. Failures are seen as a false result together with the messages caught by the recording
 * dialogs.
 */
#include "libmain/settings/inidata.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class IniDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The name, flags and connection parameters have to be in place before Open. The user name
        // is asked for only afterwards, once there is a connection.
        database_.SetDatabaseName(QStringLiteral("AwpDb"));
        database_.UsrExist = false;
        database_.ErrOnNoUsr = false;
        database_.SetConnectParams(db_.Params());
        database_.Open();
        SetProgramSettings(&settings_);
        user_ = database_.GetShortUserName();
        // The doubled backslashes are C++ escapes, so the stored paths have single ones. Rows 2 to
        // 4 lie under the program in row 1, and their keys are the numbers passed to Member.
        Exec(QStringLiteral("INSERT INTO DefCmp (CmpKey,Name,IsGrp,Path) VALUES (1,'Зарплата','*','\\'),"
                            "(2,'Бухгалтерия',' ','\\Зарплата\\'),(3,'Кадры',' ','\\Зарплата\\'),"
                            "(4,'СТАНДАРТНАЯ',' ','\\Зарплата\\')"));
        Exec(QStringLiteral("INSERT INTO DefIni (Path,Name,DefVal,Descr,LongName,IsGrp) VALUES "
                            "('\\','Печать',NULL,NULL,'Настройки печати','*'),"
                            "('\\Печать\\','Копий','1','Число копий','Копии',' '),"
                            "('\\Печать\\','Принтер','Любой','Принтер','Принтер',' '),"
                            "('\\Чужое\\','X','0',NULL,NULL,' ')"));
        // The program is given the section "Печать" and the group "Бухгалтерия" its own value 3
        // for one setting. No row names "Чужое", so its setting X must not be loaded.
        Exec(QStringLiteral("INSERT INTO CmpIni (AwpName,SctName,ValName,Value,FlgApp) VALUES "
                            "('Зарплата','Печать',NULL,NULL,1),('Бухгалтерия','Печать','Копий','3',2)"));
    }
    // Withdraws the pointer while settings_ still exists, as the members are destroyed only after
    // this call.
    void TearDown() override { SetProgramSettings(nullptr); }

    void Exec(const QString& sql) { db_.Connection().Exec(sql); }
    // Puts the current user into the group with this CmpKey; Member(2) means "Бухгалтерия". The
    // user name is quoted because it comes from the connection and may hold any character.
    void Member(int group)
    {
        Exec(QStringLiteral("INSERT INTO UsrSet (UsrName,SprCode,AtrCode) VALUES (%1,100,%2)")
                 .arg(PgQuoteLiteral(user_))
                 .arg(group));
    }
    // The fallback "нет" is not a group name, so it tells a missing entry from a stored one.
    QString Stored()
    {
        return settings_.ReadString(QStringLiteral("AWP"), QStringLiteral("Зарплата."), QStringLiteral("нет"));
    }

    TestDatabase db_;
    TLwDatabase database_;
    QTemporaryDir dir_;
    // The order of the members matters: the path needs dir_ to exist, and scoped_ below needs
    // dialogs_.
    TLwSqlIniFile settings_{dir_.filePath(QStringLiteral("prog.ini"))};
    QString user_;
    RecordingDialogs dialogs_;
    ScopedDialogs scoped_{dialogs_};
};

TEST_F(IniDataTest, the_one_group_of_the_user_is_taken_without_a_dialog_and_stored)
{
    Member(2);
    bool offered = false;
    TIniData::Chooser = [&](const QString&, const QStringList&, QString&) { return offered = true; };
    TIniData data;
    data.SetDatabaseName(QStringLiteral("AwpDb"));
    const bool ok = data.Open(QStringLiteral("Зарплата"));
    // The hook is static and holds references to locals of this test. It is cleared before the
    // first ASSERT, which could return early and leave it dangling.
    TIniData::Chooser = nullptr;
    ASSERT_TRUE(ok);
    EXPECT_FALSE(offered);
    EXPECT_EQ(data.Group, QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(Stored(), QStringLiteral("Бухгалтерия"));
    // Two settings of the section are loaded: one takes the group's value 3 and the other, with no
    // value of its own, keeps its default.
    ASSERT_EQ(data.Count(), 2);
    const TIniDataItem* copies = data.GetItem(0);
    EXPECT_EQ(copies->Sect, QStringLiteral("Печать"));
    EXPECT_EQ(copies->Name, QStringLiteral("Копий"));
    EXPECT_EQ(copies->Value, QStringLiteral("3")); // the group's own value over the default
    EXPECT_EQ(copies->SectName, QStringLiteral("Настройки печати"));
    EXPECT_EQ(data.GetItem(1)->Value, QStringLiteral("Любой"));
    int index = -1;
    // The search key is section, backslash and name, and its case does not matter.
    EXPECT_TRUE(data.Find(QStringLiteral("печать\\принтер"), index));
}

TEST_F(IniDataTest, a_stored_group_without_membership_is_reported_then_chosen_among_several)
{
    Member(2);
    Member(4);
    // "Кадры" is an existing group, but the user belongs only to groups 2 and 4, so the stored
    // choice cannot be used.
    settings_.WriteString(QStringLiteral("AWP"), QStringLiteral("Зарплата."), QStringLiteral("Кадры"));
    QStringList offered;
    TIniData::Chooser = [&](const QString&, const QStringList& names, QString& chosen) {
        offered = names;
        chosen = names.last();
        return true;
    };
    TIniData data;
    data.SetDatabaseName(QStringLiteral("AwpDb"));
    const bool ok = data.Open(QStringLiteral("Зарплата"));
    TIniData::Chooser = nullptr;
    ASSERT_TRUE(ok);
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs_.MessageTexts()[0].contains(QStringLiteral("не является членом рабочей группы: 'Кадры'")));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Бухгалтерия"), QStringLiteral("СТАНДАРТНАЯ")}));
    EXPECT_EQ(data.Group, QStringLiteral("СТАНДАРТНАЯ"));
    // "Кадры" was stored before the call, so the fallback also shows that the old entry was
    // removed.
    EXPECT_EQ(Stored(), QStringLiteral("нет")); // the default group is not written
}

TEST_F(IniDataTest, an_unknown_code_name_is_reported_and_open_answers_false)
{
    TIniData data;
    data.SetDatabaseName(QStringLiteral("AwpDb"));
    // The quotes must reach the query as part of the name. Pasted in unquoted they would change
    // its condition, and the unknown name could match rows.
    EXPECT_FALSE(data.Open(QStringLiteral("Нет' OR '1'='1")));
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs_.MessageTexts()[0].startsWith(QStringLiteral("AWP: В системе общей настройки отсутствует описание")));
}

TEST_F(IniDataTest, a_failing_read_answers_false)
{
    // Membership lets the choice of group succeed, so the failure comes from reading the dropped
    // table.
    Member(2);
    Exec(QStringLiteral("DROP TABLE DefIni"));
    TIniData data;
    data.SetDatabaseName(QStringLiteral("AwpDb"));
    EXPECT_FALSE(data.Open(QStringLiteral("Зарплата")));
    EXPECT_FALSE(data.Loaded);
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().startsWith(
        QStringLiteral("Невозможно прочитать настройки AWP (таблицы DefIni, CmpIni).")));
}

TEST_F(IniDataTest, a_user_in_no_group_is_told_so)
{
    TIniData data;
    data.SetDatabaseName(QStringLiteral("AwpDb"));
    EXPECT_FALSE(data.Open(QStringLiteral("Зарплата")));
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral(" не входит ни в одну рабочую группу")));
}

// Uses no fixture and sets no database name, so nothing can be read: the result is an empty list
// under the default group, and that counts as success.
TEST(IniDataLocal, without_a_database_it_loads_empty_and_answers_true)
{
    TIniData data;
    EXPECT_TRUE(data.Open(QStringLiteral("Зарплата")));
    EXPECT_EQ(data.Count(), 0);
    EXPECT_EQ(data.Group, QStringLiteral("СТАНДАРТНАЯ"));
}

} // namespace
