/*
 * Checks that writing a field of the user's defaults carries through to the current payroll state
 * and to the program settings. Each test sets a field as text, then reads the state and the stored
 * keys back. The fixture supplies the rows that the names come from and an ini object in a
 * temporary directory, and puts the shared state back afterwards.
 */
#include "payroll/core/zpcurrent.h"

#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "tests/payroll/paydatabase.h"

#include <QTemporaryDir>

namespace {

class ZpCurrentTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        ini_ = std::make_unique<TLwSqlIniFile>(dir_.filePath(QStringLiteral("wagebook.ini")));
        // The program settings get a bare pointer while ini_ keeps the ownership, so TearDown has
        // to clear it before the fixture's members are destroyed.
        SetProgramSettings(ini_.get());
        Exec(QStringLiteral(
            "INSERT INTO ZpPlace(KeyPlc,Shifr,Name,Reg,CalcMY) VALUES (4,'04','Четвертое',0,'2024-05-01');"
            "INSERT INTO subdivision(keysbd,shifr,name,path) VALUES (100,'01','Управление','\\');"
            "CREATE TABLE IF NOT EXISTS ZpCalcs (ID integer PRIMARY KEY, Shifr varchar(20), Name varchar(100));"
            "INSERT INTO ZpCalcs(ID,Shifr,Name) VALUES (3,'1','Основной')"));
    }
    void TearDown() override
    {
        // The fields go back to 0 first, while the settings and the database that their changes
        // reach are still in place.
        for (const char* f : {"Place", "ClcID", "Podr"})
            GetUserDefaults().FieldByName(QString::fromLatin1(f))->SetAsText(QStringLiteral("0"));
        ZpCurrent() = TZpCurrentState();
        SetProgramSettings(nullptr);
        PayrollDatabaseTest::TearDown();
    }

    bool HasKey(const char* key)
    {
        // Asks whether the key exists, not what it holds, so that a removed key differs from one
        // stored as 0.
        return ini_->ValueExists(QStringLiteral("ПараметрыПользователя"), QString::fromUtf8(key));
    }

    QTemporaryDir dir_;
    std::unique_ptr<TLwSqlIniFile> ini_;
};

TEST_F(ZpCurrentTest, a_changed_value_updates_the_current_state_and_the_users_settings)
{
    TTableRec& defaults = GetUserDefaults();
    defaults.FieldByName(QStringLiteral("Place"))->SetAsText(QStringLiteral("4"));
    EXPECT_EQ(ZpCurrent().CurPlaceName, QStringLiteral("Четвертое"));
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 0), 4);

    defaults.FieldByName(QStringLiteral("Podr"))->SetAsText(QStringLiteral("100"));
    EXPECT_EQ(GetCurrentPodr(), 100);
    EXPECT_EQ(ZpCurrent().CurPodrName, QStringLiteral("Управление"));
    EXPECT_TRUE(HasKey("Подразделение"));

    // An unknown place changes nothing and is not remembered.
    defaults.FieldByName(QStringLiteral("Place"))->SetAsText(QStringLiteral("99"));
    EXPECT_EQ(ZpCurrent().CurPlaceCode, 4);
    EXPECT_EQ(ini_->ReadInteger(QStringLiteral("ПараметрыПользователя"), QStringLiteral("РасчетноеМесто"), 0), 4);
}

TEST_F(ZpCurrentTest, no_calculation_clears_its_name_and_its_key)
{
    // 3 goes in first so that the key exists; only then does its absence after 0 show that it was
    // removed.
    GetUserDefaults().FieldByName(QStringLiteral("ClcID"))->SetAsText(QStringLiteral("3"));
    EXPECT_EQ(ZpCurrent().CurClcName, QStringLiteral("Основной"));
    EXPECT_TRUE(HasKey("ТекущийРасчет"));
    GetUserDefaults().FieldByName(QStringLiteral("ClcID"))->SetAsText(QStringLiteral("0"));
    EXPECT_EQ(GetCurrentClcID(), 0);
    EXPECT_EQ(ZpCurrent().CurClcName, QString());
    EXPECT_FALSE(HasKey("ТекущийРасчет"));
}

} // namespace
