/*
 * Tests how the formula parser's names come from the database: a TZpSysParseData is attached to a
 * TZpParser and refreshed, then lists, tables, globals and task-parameter names are looked up. The
 * global variables are read from the parser, the other names from the data object, so the two are
 * joined by SetParseData before Refresh. The saving tests go the other way, from a variable list
 * into ZpIniFile, and read the rows back with SQL. The last test checks when one parser may reuse
 * formulas compiled by another.
 */
#include "payroll/calc/zpsysparsedata.h"

#include "libmain/db/lwquery.h"
#include "payroll/calc/formulaprogram.h"
#include "payroll/calc/zpparser.h"
#include "payroll/calc/zpsysdata.h"
#include "tests/payroll/paydatabase.h"

#include <functional>

namespace {

class ZpSysParseDataTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // ОСН has two versions so that the list date has something to decide. The row in section
        // Другая is there to prove that other sections are not read as globals.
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
    // The rows hold Стаж and ШКАЛА; the lower-case lookups show that letter case does not matter.
    ASSERT_NE(data.FindCharacteristic(u"стаж"), nullptr);
    ASSERT_NE(data.FindGradeTable(u"шкала"), nullptr);
    // 1 March falls between the versions of 1 January and 1 June, so the January codes {1} apply.
    // On 1 July the June codes {1, 540} do, with no Refresh in between: the date counts at the
    // lookup.
    data.ListDate = TDateTime::FromDate(2024, 3, 1);
    EXPECT_EQ(data.FindSumList(u"осн")->Codes, (std::vector<int>{1}));
    data.ListDate = TDateTime::FromDate(2024, 7, 1);
    EXPECT_EQ(data.FindSumList(u"осн")->Codes, (std::vector<int>{1, 540}));
    // No row inserted here defines this list; it gathers 540, the code inserted with NuType 2, and
    // leaves out 1, which has NuType 1.
    EXPECT_EQ(data.FindSumList(u"Удержания")->Codes, (std::vector<int>{540}));
    EXPECT_NE(parser.Globals().Find(u"Бонус"), nullptr);
    EXPECT_EQ(parser.Globals().Find(u"Чужая"), nullptr);
    // ПС is known although this test inserts no ZpNuPars rows.
    EXPECT_EQ(data.TaskParamNames.FindName(u"пс"), 2);
}

TEST_F(ZpSysParseDataTest, names_changed_by_another_user_reach_the_next_refresh)
{
    TZpSysParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    data.Refresh();
    // The version must stay put when a refresh finds the same names, and grow when they differ;
    // only the order of the numbers is compared, not their values.
    const int before = data.NamesVersion();
    data.Refresh();
    EXPECT_EQ(data.NamesVersion(), before) << "nothing changed";

    Exec(QStringLiteral("INSERT INTO ZpIniFile(Section,Name,Value) VALUES ('Глобальные переменные','Остаток','');"
                        "INSERT INTO ZpNuPars(ParNum,ParIndex,Title,Suff,NameInFrml) VALUES"
                        " (0,0,'-','-',''),(1,0,'-','-',''),(2,0,'-','-',''),(2,5,'аванс','ав','ПА')"));
    data.Refresh();
    EXPECT_GT(data.NamesVersion(), before);
    EXPECT_NE(parser.Globals().Find(u"Остаток"), nullptr);
    // The result 2 matches the ParNum of the row (2,5), not its ParIndex 5.
    EXPECT_EQ(data.TaskParamNames.FindName(u"ПА"), 2);
    // Names from the table replace those known without it, so ПС is now missing, which FindName
    // reports as -1.
    EXPECT_EQ(data.TaskParamNames.FindName(u"ПС"), -1);
}

TEST_F(ZpSysParseDataTest, saving_global_variables_keeps_only_the_users_own)
{
    TZpSysParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    data.Refresh();
    // The description is what gets stored in the Value column, as the query below shows.
    parser.Globals().AddIfAbsent(QStringLiteral("Лимит"))->Description = QStringLiteral("предел");
    ASSERT_TRUE(SaveGlobalVariables(parser.Globals()));
    // The system variables and the seeded row with the value "пустое имя" are absent after the
    // save. COALESCE matters: a null Value would make the whole string null, and string_agg would
    // silently skip that row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || COALESCE(Value,''), ',' ORDER BY Id)"
                                    " FROM ZpIniFile WHERE Section='Глобальные переменные'")),
              QStringLiteral("Бонус=премия,Лимит=предел"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpIniFile WHERE Section='Другая'")), QStringLiteral("1"));
}

TEST_F(ZpSysParseDataTest, two_users_saving_global_variables_never_undo_each_other_unseen)
{
    // Both lists are loaded from the same state, so whichever saves second is out of date.
    TZpGlbVarSource source;
    TGlbVarList mine, theirs;
    mine.Load(&source);
    theirs.Load(&source);
    theirs.AddIfAbsent(QStringLiteral("Их"));
    ASSERT_TRUE(SaveGlobalVariables(theirs));
    mine.AddIfAbsent(QStringLiteral("Мой"));
    // This list was loaded before the other save, so writing it would drop Их. The save returns
    // false, shows one message and leaves the table as the other user wrote it.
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
    // The same query object serves both reads, before and after the row exists; the number comes
    // from IntVal.
    EXPECT_EQ(ReadMainCalculation(query), 0);
    Exec(QStringLiteral(
        "INSERT INTO ZpIniFile(Section,Name,IntVal) VALUES ('НастройкаКалькулятора','ОсновнойРасчет',7)"));
    EXPECT_EQ(ReadMainCalculation(query), 7);
}

// A compiled formula points at the summation list of its list date and reads
// the globals by their place: another parser may run it only where both are
// the same, or it would sum the wrong codes or read another variable.
TEST_F(ZpSysParseDataTest, a_parser_takes_the_compiled_formulas_of_another_only_where_names_resolve_alike)
{
    // The formula uses both a summation list and a global, so a change to either kind of name can
    // affect it.
    const QString formula = QStringLiteral("НАЧАЛО РЕЗ = СумТек(ОСН) + Бонус; КОНЕЦ");
    struct Case {
        const char* name;
        // Done to the other parser's data after both were refreshed.
        std::function<void(TZpSysParseData& mine, TZpParser& myParser, TZpSysParseData& source)> change;
        bool taken;
        std::vector<int> codes; // of ОСН in the formula the parser runs
    };
    const Case cases[] = {
        {"the same dictionaries, date and globals", [](auto&, auto&, auto&) {}, true, {1}},
        {"another list date",
         [](auto& mine, auto&, auto&) { mine.ListDate = TDateTime::FromDate(2024, 7, 1); },
         false,
         {1, 540}},
        {"a global more",
         [](auto&, auto& parser, auto&) { parser.Globals().AddIfAbsent(QStringLiteral("Лишняя")); },
         false,
         {1}},
        {"the source's formulas read before its names changed",
         [](auto&, auto&, auto& source) { source.NamesChanged(); },
         false,
         {1}},
        {"other task-parameter names",
         [](auto& mine, auto&, auto&) {
             mine.TaskParamNames.SetCatalogue({{QStringLiteral("Оклад"), 2}});
         },
         false,
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TZpSysParseData source, mine;
        TZpParser sourceParser, myParser;
        sourceParser.SetParseData(&source);
        myParser.SetParseData(&mine);
        // Both sides start with equal dates and dictionaries, so the case's change is the only
        // difference between them.
        for (TZpSysParseData* data : {&source, &mine}) {
            data->ListDate = TDateTime::FromDate(2024, 3, 1);
            data->Refresh();
        }
        // Compiled before the change, so that the source already has a program to hand over when
        // adoption is tried.
        const auto read = sourceParser.Compile(formula);
        ASSERT_EQ(read->calls.size(), 1u);
        c.change(mine, myParser, source);
        EXPECT_EQ(myParser.AdoptCompiled(sourceParser), c.taken);
        const auto runs = myParser.Compile(formula);
        // Pointers are compared: an adopted formula is the same object, a refused one is compiled
        // anew by this parser.
        EXPECT_EQ(runs == read, c.taken) << "the very program, not one read again";
        ASSERT_EQ(runs->calls.size(), 1u);
        ASSERT_NE(runs->calls[0].args[0].list, nullptr);
        // With the list date moved to July the codes must be {1, 540}; the source's program would
        // still have summed only {1}.
        EXPECT_EQ(runs->calls[0].args[0].list->Codes, c.codes);
    }
}

} // namespace
