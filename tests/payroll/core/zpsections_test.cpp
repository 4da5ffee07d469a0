/*
 * Checks the settings sections kept in ZpIniFile, the captions and choice of the current place,
 * and the organisation settings. Tests of the sections put their rows in first, then start the
 * sections on the fixture's workstation and read them through the global getters. Writes are
 * checked by querying the table directly, so that a value held only in memory would not pass.
 * Tests that change global state reset it at their end.
 */
#include "payroll/core/zpsections.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/sqltstrings.h"
#include "payroll/core/zpcurrent.h"
#include "platform/exception.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/payroll/paydatabase.h"

namespace {

class ZpSectionsTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first; the workstation is then made current, though it has no
        // sections until a test calls Start().
        PayrollDatabaseTest::SetUp();
        arm_.SetCurrent();
    }

    // The sections as a workstation makes them: created, initialised, loaded.
    void Start() { StartZpSections(arm_, database_); }

    TVirtualArm arm_{QStringList{QStringLiteral("/opt/wagebook")}};
};

TEST_F(ZpSectionsTest, a_fresh_database_gives_the_defaults)
{
    Start();
    TNUSection* nu = GetNUSection();
    EXPECT_EQ(nu->FieldByName(QStringLiteral("NextPeriodPDays"))->GetAsText(), QStringLiteral("7812,7814"));
    EXPECT_EQ(nu->FieldByName(QStringLiteral("Deduct"))->GetAsText(), QStringLiteral("6001,6003"));
    EXPECT_EQ(nu->FieldByName(QStringLiteral("NalogNaDoh"))->GetAsText(), QStringLiteral("540"));
    // Codes() gives the stored list as integers, where GetAsText() above gives it as
    // comma-separated text.
    EXPECT_EQ(nu->Codes(QStringLiteral("VremNetr")), (QList<int>{11, 88, 89, 91, 110, 111}));
    EXPECT_EQ(GetPrzSection()->FieldByName(QStringLiteral("KatOklad"))->GetAsText(), QStringLiteral("43"));
    EXPECT_EQ(GetZpRepSection()->GetBolMonthCnt(), 12);
    EXPECT_EQ(GetZpRepSection()->GetAlimonySettings().GetValue(QStringLiteral("Отч_ПочтСбор")), QStringLiteral("611"));
}

TEST_F(ZpSectionsTest, code_roles_keep_integers_and_lists_in_their_own_columns)
{
    Start();
    TNUSection* nu = GetNUSection();
    // Deduct is a list role, so even a single code goes to the text column Value and leaves IntVal
    // null; Avans is an integer role and does the reverse.
    nu->FieldByName(QStringLiteral("Deduct"))->SetAsText(QStringLiteral("6005"));
    nu->FieldByName(QStringLiteral("Avans"))->SetAsText(QStringLiteral("554"));
    nu->SaveIfModified();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(IntVal::text,'null') || '/' || COALESCE(Value,'null')"
                                    " FROM ZpIniFile WHERE Section='NU' AND Name='Deduct'")),
              QStringLiteral("null/6005"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COALESCE(IntVal::text,'null') || '/' || COALESCE(Value,'null')"
                                    " FROM ZpIniFile WHERE Section='NU' AND Name='Avans'")),
              QStringLiteral("554/null"));

    // Another workstation reads them back, ignoring a stray value in the wrong column.
    Exec(QStringLiteral("UPDATE ZpIniFile SET Value='999' WHERE Section='NU' AND Name='Avans'"));
    // A section built by hand, apart from the one Start() made, so its values can only come from
    // the table. It needs its name and database before Init(), and Init() before the load.
    TNUSection second;
    second.SetName(QStringLiteral("NU"));
    second.SetDatabase(&database_);
    ASSERT_TRUE(second.Init());
    ASSERT_TRUE(second.LoadUnmodified());
    // 554 comes from IntVal; the 999 put into Value is passed over because this role is an
    // integer.
    EXPECT_EQ(second.FieldByName(QStringLiteral("Avans"))->GetAsText(), QStringLiteral("554"));
    EXPECT_EQ(second.FieldByName(QStringLiteral("Deduct"))->GetAsText(), QStringLiteral("6005"));
}

TEST_F(ZpSectionsTest, the_special_categories_are_left_out_by_their_condition)
{
    // The categories must be stored before Start(), which loads them; the codes 5 and 7 then make
    // up the excluded list.
    Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES ('Prz','KatV_S',5),('Prz','KatMlN_S',7)"));
    Start();
    EXPECT_EQ(MakeExcludeSpecialKatCond(QStringLiteral("e.")), QStringLiteral(" AND  NOT (e.Kat IN (5,7))"));
    EXPECT_EQ(MakeExcludeSpecialKatCond(QString()), QStringLiteral(" AND  NOT (Kat IN (5,7))"));
}

TEST_F(ZpSectionsTest, month_counts_read_0_for_text_and_are_written_at_once)
{
    Exec(
        QStringLiteral("INSERT INTO ZpIniFile(Section,Name,Value) VALUES ('CalcOtherCfg','BolMonthCnt','двенадцать')"));
    Start();
    TZpRepSection* rep = GetZpRepSection();
    // A stored text that is no number reads as 0, not as the default; the other count has no row
    // and so gives its default of 12.
    EXPECT_EQ(rep->GetBolMonthCnt(), 0);
    EXPECT_EQ(rep->GetOtpMonthCnt(), 12);
    // The setter reaches the table by itself: no SaveIfModified() follows, unlike the code roles
    // above.
    rep->SetOtpMonthCnt(24);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='CalcOtherCfg' AND Name='OtpMonthCnt'")),
              QStringLiteral("24"));
}

TEST_F(ZpSectionsTest, a_missing_section_is_the_frameworks_error)
{
    // Start() is left out on purpose, so the current workstation has no such section; the getter
    // throws instead of returning null.
    EXPECT_THROW(GetNUSection(), Exception);
}

TEST_F(ZpSectionsTest, a_place_names_its_branch_only_when_it_has_a_known_one)
{
    // Three cases by Reg: 0 for no branch, 3 which the lookup below knows, and 77 which it does
    // not.
    Exec(QStringLiteral(
        "INSERT INTO ZpPlace(KeyPlc,Shifr,Name,Reg,CalcMY) VALUES"
        " (1,'01','Без филиала',0,'2024-03-01'),(2,'02','Центр',3,'2024-03-01'),(3,'03','Чужой',77,NULL)"));
    SetCouNameLookup([](int code, QString& name) {
        if (code != 3)
            return false;
        name = QStringLiteral("Заельцовский");
        return true;
    });
    // Place 1 has no branch, place 3 has one the lookup refuses, and 99 has no row; all three get
    // the same caption.
    EXPECT_EQ(GetPlaceCouCaption(1), QStringLiteral("Филиал не определен"));
    EXPECT_EQ(GetPlaceCouCaption(2), QStringLiteral("Филиал-3 (Заельцовский)"));
    EXPECT_EQ(GetPlaceCouCaption(3), QStringLiteral("Филиал не определен"));
    EXPECT_EQ(GetPlaceCouCaption(99), QStringLiteral("Филиал не определен"));
    // The lookup is global, so it is taken away before another test can meet it.
    SetCouNameLookup(nullptr);

    ASSERT_TRUE(SetCurrentPlace(2));
    EXPECT_EQ(ZpCurrent().CurPlaceName, QStringLiteral("Центр"));
    EXPECT_EQ(ZpCurrent().CurPlaceReg, 3);
    EXPECT_EQ(ZpCurrent().CurCalcMY.Value(), TDateTime::FromDate(2024, 3, 1).Value());
    // The view starts on 1 January of the year of the place's month: 2024-03-01 gives 2024-01-01.
    EXPECT_EQ(ZpCurrent().CurViewYearStart.Value(), TDateTime::FromDate(2024, 1, 1).Value());
    EXPECT_FALSE(SetCurrentPlace(99));
    // A failed choice returns false and leaves the earlier place current.
    EXPECT_EQ(ZpCurrent().CurPlaceCode, 2);
    ZpCurrent() = TZpCurrentState();
}

TEST_F(ZpSectionsTest, organisation_settings_take_the_branch_list_and_add_its_missing_names)
{
    TSqlTStrings branch(QStringLiteral("ZpIniFile"), QStringLiteral("ZpMainPars"));
    branch.SetValue(QStringLiteral("ИНН"), QStringLiteral("5401000000"));
    ReloadZpMainSettings(branch);
    // The count is taken from the list passed in: the reload adds the missing names to it, while
    // the one value already set stays.
    EXPECT_EQ(branch.GetCount(), 27);
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("ИНН")), QStringLiteral("5401000000"));
    EXPECT_EQ(ZpMainSettings().Value(QStringLiteral("КПП")), QString());
    TSqlTStrings accounting(QStringLiteral("ZpIniFile"), QStringLiteral("Бухгалтерия"));
    accounting.SetValue(QStringLiteral("InKasCode"), QStringLiteral("12"));
    // A code that is no number reads as 0 below, without an error.
    accounting.SetValue(QStringLiteral("OutKasCode"), QStringLiteral("нет"));
    LoadZpAccountingCodes(accounting);
    EXPECT_EQ(ZpMainSettings().InKasCode, 12);
    EXPECT_EQ(ZpMainSettings().OutKasCode, 0);
    ZpMainSettings() = TZpMainSettings();
}

} // namespace
