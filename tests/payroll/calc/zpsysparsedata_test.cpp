#include "payroll/calc/zpsysparsedata.h"

#include "libmain/db/lwquery.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpsysdata.h"
#include "tests/payroll/paydatabase.h"

namespace {

class ZpSysParseDataTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name) VALUES (1,1,'Оклад'),(540,2,'НДФЛ');"
            "INSERT INTO ZpSLst(Shifr,Name,Codes,InpDate) VALUES ('ОСН','','1','2024-01-01'),"
            " ('ОСН','','1,540','2024-06-01');"
            "INSERT INTO ZpDefPrz(Shifr,Name,Spr,Fmt) VALUES ('Стаж','',3,4);"
            "INSERT INTO ZPHTab(Shifr,Name,InpDate) VALUES ('ШКАЛА','','2024-01-01');"
            "INSERT INTO ZpIniFile(Section,Name,Value) VALUES ('Глобальные переменные','Бонус','премия'),"
            " ('Глобальные переменные','','пустое имя'),('Другая','Чужая','');"));
    }
};

TEST_F(ZpSysParseDataTest, formulas_resolve_names_from_the_database)
{
    TZpSysParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    data.Refresh();
    ASSERT_NE(data.FindCharacteristic(u"стаж"), nullptr);
    ASSERT_NE(data.FindGradeTable(u"шкала"), nullptr);
    data.ListDate = TDateTime::FromDate(2024, 3, 1);
    EXPECT_EQ(data.FindSumList(u"осн")->Codes, (std::vector<int>{1}));
    data.ListDate = TDateTime::FromDate(2024, 7, 1);
    EXPECT_EQ(data.FindSumList(u"осн")->Codes, (std::vector<int>{1, 540}));
    EXPECT_EQ(data.FindSumList(u"Удержания")->Codes, (std::vector<int>{540}));
    EXPECT_NE(parser.Globals().Find(u"Бонус"), nullptr);
    EXPECT_EQ(parser.Globals().Find(u"Чужая"), nullptr);
    EXPECT_EQ(data.TaskParamNames.FindName(u"пс"), 2);
}

TEST_F(ZpSysParseDataTest, names_changed_by_another_user_reach_the_next_refresh)
{
    TZpSysParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    data.Refresh();
    const int before = data.NamesVersion();
    data.Refresh();
    EXPECT_EQ(data.NamesVersion(), before) << "nothing changed";

    Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,Value) VALUES ('Глобальные переменные','Остаток','');"
                        "INSERT INTO ZpNuPars(ParNum,ParIndex,Title,Suff,NameInFrml) VALUES"
                        " (0,0,'-','-',''),(1,0,'-','-',''),(2,0,'-','-',''),(2,5,'аванс','ав','ПА')"));
    data.Refresh();
    EXPECT_GT(data.NamesVersion(), before);
    EXPECT_NE(parser.Globals().Find(u"Остаток"), nullptr);
    EXPECT_EQ(data.TaskParamNames.FindName(u"ПА"), 2);
    EXPECT_EQ(data.TaskParamNames.FindName(u"ПС"), -1);
}

TEST_F(ZpSysParseDataTest, saving_global_variables_keeps_only_the_users_own)
{
    TZpSysParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    data.Refresh();
    parser.Globals().AddIfAbsent(QStringLiteral("Лимит"))->Description = QStringLiteral("предел");
    ASSERT_TRUE(SaveGlobalVariables(parser.Globals()));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value,''), ',' ORDER BY Id)"
                                    " FROM ZpIniFile WHERE Section='Глобальные переменные'")),
              QStringLiteral("Бонус=премия,Лимит=предел"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpIniFile WHERE Section='Другая'")), QStringLiteral("1"));
}

TEST_F(ZpSysParseDataTest, two_users_saving_global_variables_never_undo_each_other_unseen)
{
    TZpGlbVarSource source;
    TGlbVarList mine, theirs;
    mine.Load(&source);
    theirs.Load(&source);
    theirs.AddIfAbsent(QStringLiteral("Их"));
    ASSERT_TRUE(SaveGlobalVariables(theirs));
    mine.AddIfAbsent(QStringLiteral("Мой"));
    EXPECT_FALSE(SaveGlobalVariables(mine));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{
                  QStringLiteral("Глобальные переменные уже изменены другим пользователем; изменения не сохранены.")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name, ',' ORDER BY Id) FROM ZpIniFile"
                                    " WHERE Section='Глобальные переменные'")),
              QStringLiteral("Бонус,Их"));
    // Read again, the variables carry the other user's and save on top of them.
    mine.Load(&source);
    ASSERT_NE(mine.Find(u"Их"), nullptr);
    mine.AddIfAbsent(QStringLiteral("Мой"));
    EXPECT_TRUE(SaveGlobalVariables(mine));
}

TEST_F(ZpSysParseDataTest, the_main_calculation_is_0_until_a_row_names_it)
{
    TLwQuery query;
    EXPECT_EQ(ReadMainCalculation(query), 0);
    Exec(QStringLiteral(
        "INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES ('НастройкаКалькулятора','ОсновнойРасчет',7)"));
    EXPECT_EQ(ReadMainCalculation(query), 7);
}

} // namespace
