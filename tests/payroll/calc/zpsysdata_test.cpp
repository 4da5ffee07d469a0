/*
 * Checks the in-memory payroll dictionaries that TZpSysData loads: codes, characteristics,
 * summation lists, grade tables and reference trees. The fixture writes a small set of linked rows
 * before each of its tests; a test then calls Refresh and compares lookups with values worked out
 * from those rows. Several tests change the tables after a first Refresh and use the statement
 * counter or the new answers to see what a second one reads. The last test builds a code list
 * purely in memory and needs no database.
 */
#include "payroll/calc/zpsysdata.h"

#include "libmain/sqlmon/sqlmonitor.h"
#include "tests/payroll/paydatabase.h"

namespace {

class ZpSysDataTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The rows are chosen to collide on purpose. ОСН has two dated versions, its older one
        // with unsorted codes and a space ("2, 1"), and the two ШКАЛА headers differ only in
        // letter case. Each Path spells out the Shifr values of the ancestors between backslashes,
        // so C under "\A\B\" is a grandchild of A, while D is a second root. Other tests rely on
        // these exact numbers, so a changed row can break assertions far from here.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name,Prz,ZdFmt,cRound,BrkOkr) VALUES"
            " (1,1,'Оклад',0,529,2,0),(2,1,'Премия',1024,0,2,0),(540,2,'НДФЛ',4,0,0,1),(801,3,'Алименты',1345,0,2,0),"
            " (9000,4,'Итого начислено',0,0,2,0);"
            "INSERT INTO ZpSLst(Shifr,Name,Codes,InpDate) VALUES"
            " ('ОСН','Основные','2, 1','2024-01-01'),('ОСН','Основные','1,2,540','2024-06-01');"
            "INSERT INTO ZpDefPrz(Shifr,Name,Spr,Fmt) VALUES ('Стаж','Стаж работы',3,4),('Звание','Звание',3,5);"
            "INSERT INTO ZPHTab(ID,Shifr,Name,InpDate) VALUES (1,'ШКАЛА','Шкала','2024-01-01'),"
            " (2,'шкала','Шкала','2024-07-01');"
            "INSERT INTO ZPLTab(HdrCode,MinSum,MaxSum,Prc,FixSum) VALUES (1,0,1000,10,0),(1,1000,5000,20,100),"
            " (2,0,1000000,50,0);"
            "INSERT INTO RefWithC(Code,UsrCode,Name,Shifr,Path,Type) VALUES"
            " (10,1,'Все','A','\\','KATEG'),(11,2,'Офицеры','B','\\A\\','KATEG'),(12,3,'Младшие','C','\\A\\B\\','KATEG'"
            "),"
            " (13,4,'Прочие','D','\\','KATEG');"
            "INSERT INTO subdivision(keysbd,shifr,name,path) VALUES (100,'01','Управление','\\'),"
            " (101,'02','Отдел','\\01\\');"));
    }
};

TEST_F(ZpSysDataTest, a_refresh_reads_every_dictionary)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    // CodeType is one less than the stored NuType: 540 is stored with 2 and answers 1, 801 with 3
    // and answers 2. An unknown code answers 0, the same as a real code of NuType 1, so 0 alone
    // does not prove that a code exists.
    EXPECT_EQ(sys.Codes().CodeType(540), 1);
    EXPECT_EQ(sys.Codes().CodeType(801), 2);
    EXPECT_EQ(sys.Codes().CodeType(7777), 0);
    EXPECT_TRUE(sys.Codes().HasFlag(2, 1024));
    EXPECT_FALSE(sys.Codes().HasFlag(1, 1024));
    // A mask of -1 has every bit set, so only the absence of the code can make this false.
    EXPECT_FALSE(sys.Codes().HasFlag(7777, -1));
    // Takes the zero-based type, so 0 selects the rows stored with NuType 1.
    EXPECT_EQ(sys.Codes().CodesOfType(0), (std::vector<int>{1, 2}));
    // Code 1's format 0x211 names "%", "дни" and "оклад" of the default catalogue.
    QString n1, n2, n3;
    sys.Codes().GetParamNames(1, false, true, n1, n2, n3);
    EXPECT_EQ(QStringList({n1, n2, n3}), QStringList({"%", "дни", "оклад"}));
    sys.Codes().GetParamNames(801, true, true, n1, n2, n3);
    EXPECT_EQ(QStringList({n1, n2, n3}), QStringList({"%", "-", "сумма"}));

    // Seeded as "Стаж" and looked up in lower case, so the match must ignore case for Cyrillic
    // letters too.
    ASSERT_NE(sys.Characteristics().FindByShifr(u"стаж"), nullptr);
    EXPECT_EQ(sys.Characteristics().FindByShifr(u"стаж")->Fmt, 4);
    EXPECT_EQ(sys.Characteristics().FindByShifr(u"Нет"), nullptr);

    // The built-in lists follow the types of the codes.
    ASSERT_NE(sys.SumLists().FindCodes(u"начисления"), nullptr);
    EXPECT_EQ(sys.SumLists().FindCodes(u"НАЧИСЛЕНИЯ")->Codes, (std::vector<int>{1, 2}));
    EXPECT_EQ(sys.SumLists().FindCodes(u"УДЕРЖАНИЯ")->Codes, (std::vector<int>{540}));
    EXPECT_EQ(sys.SumLists().FindCodes(u"ПЕРЕЧИСЛЕНИЯ")->Codes, (std::vector<int>{801}));

    EXPECT_TRUE(sys.EmpAttr().Categories.IsUnder(12, 10));
    EXPECT_TRUE(sys.EmpAttr().Subdivisions.IsUnder(101, 100));
}

TEST_F(ZpSysDataTest, a_list_is_taken_in_the_version_in_force_at_the_month)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    // ОСН has versions from 1 January and 1 June 2024. A version counts from its own InpDate on,
    // so 1 June itself already gives the list with 540, while 1 March still gives {1, 2}.
    struct Case {
        TDateTime date;
        std::vector<int> codes;
    } cases[] = {
        {TDateTime::FromDate(2024, 3, 1), {1, 2}},
        {TDateTime::FromDate(2024, 6, 1), {1, 2, 540}},
        {TDateTime::FromDate(2025, 1, 1), {1, 2, 540}},
        // Before every version: the earliest.
        {TDateTime::FromDate(2023, 1, 1), {1, 2}},
        // No month: the newest.
        {TDateTime(), {1, 2, 540}},
    };
    for (const Case& c : cases) {
        const TNuList* list = sys.SumLists().FindCodes(u"осн", c.date);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->Codes, c.codes) << c.date.Value();
    }
}

TEST_F(ZpSysDataTest, a_refresh_without_change_runs_exactly_one_query)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    // Taken after the first Refresh, so the initial load is not counted and the difference covers
    // the second call alone.
    const quint64 before = SqlMonStatementCount();
    ASSERT_TRUE(sys.Refresh());
    EXPECT_EQ(SqlMonStatementCount() - before, 1u);
}

TEST_F(ZpSysDataTest, a_changed_code_reloads_the_codes)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    Exec(QStringLiteral("UPDATE ZpNu SET NuType=2 WHERE Code=2"));
    ASSERT_TRUE(sys.Refresh());
    EXPECT_EQ(sys.Codes().CodeType(2), 1);
    // The built-in list has to be rebuilt along with the codes. Code 2 moves here from the
    // accruals, and a list left from the first load would still hold only 540.
    EXPECT_EQ(sys.SumLists().FindCodes(u"УДЕРЖАНИЯ")->Codes, (std::vector<int>{2, 540}));
}

TEST_F(ZpSysDataTest, a_changed_characteristic_reloads_everything_but_the_codes)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    // Keeps the address of the loaded item; finding the same address after the second Refresh
    // shows that the code list was left in place.
    const TZpNuItem* code = sys.Codes().FindByCode(540);
    Exec(QStringLiteral("UPDATE ZpDefPrz SET Name='Выслуга' WHERE Shifr='Стаж';"
                        "INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES ('НОВ','Новый','801')"));
    const quint64 before = SqlMonStatementCount();
    ASSERT_TRUE(sys.Refresh());
    // Marker, characteristics, the codes' marker, grade tables, five trees, lists.
    EXPECT_EQ(SqlMonStatementCount() - before, 10u);
    EXPECT_EQ(sys.Codes().FindByCode(540), code) << "the codes were read again";
    EXPECT_EQ(sys.Characteristics().FindByShifr(u"Стаж")->Name, QStringLiteral("Выслуга"));
    ASSERT_NE(sys.SumLists().FindCodes(u"НОВ"), nullptr);
}

TEST_F(ZpSysDataTest, a_refresh_that_failed_half_way_reads_again_next_time)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    // The new list gives the next Refresh something to load, and the renamed table makes that load
    // throw before it is complete.
    Exec(QStringLiteral("INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES ('НОВ','Новый','801');"
                        "ALTER TABLE subdivision RENAME TO subdivision_away"));
    EXPECT_ANY_THROW(sys.Refresh());
    Exec(QStringLiteral("ALTER TABLE subdivision_away RENAME TO subdivision"));
    ASSERT_TRUE(sys.Refresh());
    // Would fail if the interrupted pass had already recorded the data as current, because the
    // retry would then see no change and skip the lists.
    EXPECT_NE(sys.SumLists().FindCodes(u"НОВ"), nullptr);
    // Two is the seeded row count, so the retry must neither leave the tree empty nor add the rows
    // a second time.
    EXPECT_EQ(sys.EmpAttr().Subdivisions.Count(), 2);
}

TEST_F(ZpSysDataTest, grade_tables_take_the_version_and_band_of_the_date)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    const TGradeTable* table = sys.GradeTables().FindTable(u"Шкала");
    ASSERT_NE(table, nullptr);
    // Headers 1 and 2 are joined into one table because their Shifr values match without regard to
    // case.
    ASSERT_EQ(table->Versions.size(), 2u);
    struct Case {
        TDateTime date;
        const char* base;
        const char* value;
        // The version date that ValueAt is expected to write back into its date argument.
        TDateTime used;
    } cases[] = {
        {TDateTime::FromDate(2024, 3, 1), "500", "50", TDateTime::FromDate(2024, 1, 1)},
        // The upper bound belongs to the band.
        {TDateTime::FromDate(2024, 3, 1), "1000", "100", TDateTime::FromDate(2024, 1, 1)},
        // Above it: 20 % of the part above 1000, plus 100.
        {TDateTime::FromDate(2024, 3, 1), "2000", "300", TDateTime::FromDate(2024, 1, 1)},
        // Above every band: the top band stays open.
        {TDateTime::FromDate(2024, 3, 1), "6000", "1100", TDateTime::FromDate(2024, 1, 1)},
        {TDateTime::FromDate(2024, 8, 1), "2000", "1000", TDateTime::FromDate(2024, 7, 1)},
        // Before every version the oldest is used and the date says so.
        {TDateTime::FromDate(2020, 1, 1), "500", "50", TDateTime::FromDate(2024, 1, 1)},
    };
    for (const Case& c : cases) {
        // ValueAt changes the date passed to it, so each case works on a copy.
        TDateTime date = c.date;
        EXPECT_EQ(table->ValueAt(date, Currency::Parse(c.base)), Currency::Parse(c.value)) << c.base;
        EXPECT_EQ(date.Value(), c.used.Value());
    }
    TDateTime date = TDateTime::FromDate(2024, 1, 1);
    // An unknown table gives a default Currency instead of an error.
    EXPECT_EQ(sys.GradeTables().GetValue(u"НЕТ", date, Currency::Parse("5")), Currency());
}

TEST_F(ZpSysDataTest, trees_answer_ancestry)
{
    TZpSysData& sys = EnsureZpSysData();
    ASSERT_TRUE(sys.Refresh());
    const TZpRefTbl& kat = sys.EmpAttr().Categories;
    struct Case {
        int code, ancestor;
        bool under;
    } cases[] = {{5, 0, true},    {5, 5, true},    {12, 11, true},  {12, 10, true},
                 {11, 12, false}, {13, 10, false}, {99, 10, false}, {10, 99, false}};
    for (const Case& c : cases)
        EXPECT_EQ(kat.IsUnder(c.code, c.ancestor), c.under) << c.code << " under " << c.ancestor;
    std::vector<int> codes;
    kat.DescendantsOf(11, codes);
    // Both walks include the starting code; the ancestors come root first.
    EXPECT_EQ(codes, (std::vector<int>{11, 12}));
    codes.clear();
    kat.AncestorsOf(12, codes);
    EXPECT_EQ(codes, (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(kat.CodeByUsrCode(3), 12);
    EXPECT_EQ(kat.CodeByUsrCode(0), 0);
}

TEST_F(ZpSysDataTest, names_are_checked_against_the_rules_and_the_other_books)
{
    TZpSysData& sys = EnsureZpSysData();
    // Kind selects the book the name is meant for: 0 characteristics, 1 summation lists, 2 grade
    // tables, 3 a parameter. A clash within the same book is reported as a duplicate, one with
    // another book names that book. An ownId of 0 excludes no existing row, and an empty refusal
    // means the name is accepted.
    struct Case {
        int ownId;
        const char* name;
        int kind;
        const char* refusal;
    } cases[] = {
        {0, "2НДФЛ", 1, "Шифр не может начинаться с цифры и символа \"_\""},
        {0, "_А", 0, "Шифр не может начинаться с цифры и символа \"_\""},
        {0, "СумТек", 1, "Шифр совпадает с именем системной функции"},
        {0, "сумтек", 3, "Параметр совпадает с именем системной функции"},
        {0, "осн", 1, "Шифр 'осн' дублируется"},
        {0, "Стаж", 0, "Шифр 'Стаж' дублируется"},
        {0, "ОСН", 0, "Шифр не может совпадать с шифром из таблицы \r\n'Списки сумирования'"},
        {0, "Шкала", 1, "Шифр не может совпадать с шифром из таблицы \r\n'Налоговые таблицы'"},
        {0, "Стаж", 2, "Шифр не может совпадать с шифром из таблицы \r\n'Доп. характеристики'"},
        {0, "Шкала", 3, "Параметр не может совпадать с шифром из таблицы \r\n'Налоговые таблицы'"},
        // A grade table's own versions share the shifr.
        {0, "Шкала", 2, ""},
        {0, "Новое", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sys.NameRefusal(c.ownId, QString::fromUtf8(c.name), c.kind), QString::fromUtf8(c.refusal))
            << c.name << " kind " << c.kind;
    }
    // Editing a characteristic does not find itself.
    const int own = Scalar(QStringLiteral("SELECT ID FROM ZpDefPrz WHERE Shifr='Стаж'")).toInt();
    EXPECT_TRUE(sys.CheckName(own, QStringLiteral("Стаж"), 0));
    EXPECT_FALSE(sys.CheckName(0, QStringLiteral("2НДФЛ"), 0));
    // Exactly one message is expected: the accepted name shows none, the refused one shows its
    // reason.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Шифр не может начинаться с цифры и символа \"_\"")});
}

} // namespace

namespace {

TEST(ZpNuList, codes_added_in_memory_in_any_order_are_found_by_bisection)
{
    TZpNuList codes;
    for (int code : {900, 5, 301, 12})
        codes.AddCode(code, code == 301 ? 2 : 1, code == 12 ? 1024 : 0);
    // Adding an existing code replaces its type instead of creating a second entry, so the count
    // stays 4 and CodeType(5) becomes 2.
    codes.AddCode(5, 3);
    EXPECT_EQ(codes.Count(), 4);
    EXPECT_EQ(codes.Items(0)->Code, 5);
    EXPECT_EQ(codes.CodeType(5), 2);
    EXPECT_EQ(codes.CodeType(301), 1);
    EXPECT_EQ(codes.CodeType(301), 1);
    EXPECT_EQ(codes.CodeType(302), 0);
    // One matching bit is enough: code 12 carries 1024 but not 1.
    EXPECT_TRUE(codes.HasFlag(12, 1024 | 1));
    // Code 5 is gone from this type after its second AddCode, and the rest come in ascending order
    // although 900 was added first.
    EXPECT_EQ(codes.CodesOfType(0), (std::vector<int>{12, 900}));
}

} // namespace
