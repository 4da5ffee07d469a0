/*
 * Checks the shared table of built-in formula functions and the way a parsed formula calls them.
 * The first tests read the table that DefFunctions() returns: its size, argument codes,
 * descriptions and lookup by either name. The call tests use the FormulaTest fixture, where Record
 * or Bind puts a handler on a function, Eval runs a formula text and the handlers note their calls
 * in `calls`.
 */
#include "payroll/core/zpdeffunctions.h"

#include "tests/payroll/calc/formulatestdata.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(FunctionTable, holds_128_functions_with_their_argument_codes)
{
    const TZpDefFunctions& table = DefFunctions();
    // ASSERT and not EXPECT: the lines below read fixed places up to Items(127), which exist only
    // with all 128 entries.
    ASSERT_EQ(table.Count(), 128);
    EXPECT_EQ(table.Items(0).ShortName, QStringLiteral("День"));
    EXPECT_EQ(table.Items(127).ShortName, QStringLiteral("ОснКарт"));
    EXPECT_EQ(table.Items(127).LongName, QStringLiteral("ОсновнаяКарточка"));
    const TZpDefFunction* addTask = DefFunctions().FindFunction(u"ДобЗдн");
    ASSERT_NE(addTask, nullptr);
    // One character stands for one argument, so eight codes face the eight names in the hint.
    EXPECT_EQ(addTask->ArgTypes, QStringLiteral("34444444"));
    EXPECT_EQ(addTask->Hint, QStringLiteral("(Код НУ, НачДата, КонДата, ПериодЗадания, ПП, ПД, ПС, ПБ)"));
    QSet<QString> shortNames;
    for (int i = 0; i < table.Count(); ++i) {
        // Names go in as capitals because lookup ignores case: two short names that differ only in
        // case would leave the set smaller than 128.
        shortNames.insert(table.Items(i).ShortName.toUpper());
        for (QChar c : table.Items(i).ArgTypes)
            EXPECT_TRUE(c >= u'2' && c <= u'6') << table.Items(i).ShortName.toStdString();
    }
    EXPECT_EQ(shortNames.size(), 128);
}

struct LookupCase {
    const char* name;
    const char16_t* word;
    // Short name of the expected function; the test takes an empty text to mean that the word must
    // not be found.
    const char16_t* found;
};

// The case as CTest lists it.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class FunctionLookup : public ::testing::TestWithParam<LookupCase> {};

TEST(FunctionTable, every_function_tells_the_editor_what_it_gives)
{
    const TZpDefFunctions& table = DefFunctions();
    for (int i = 0; i < table.Count(); ++i)
        EXPECT_FALSE(table.Items(i).Description.isEmpty()) << table.Items(i).ShortName.toStdString();
    struct Case {
        const char16_t* name;
        const char16_t* description;
    };
    const Case cases[] = {
        {u"СумТек", u"Сумма по списку кодов за месяц задания в месяце задания"},
        {u"ЗначПоТаб", u"Значение от суммы по заданной разрядной таблице \"(Сумма-МинРТ)*ПроцРТ+ФиксРТ\""},
        {u"ДобЗднПоМес", u"Добавляет виртуальные задания задания за все периоды текущего задания"},
        {u"ОбнулГлоб", u"(Без параметров)"},
        {u"МужскойПол", u"Пол работника: мужской/женский = 1/0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table.Items(table.IndexOf(QString::fromUtf16(c.name))).Description,
                  QString::fromUtf16(c.description));
}

TEST_P(FunctionLookup, finds_the_first_function_by_either_name)
{
    const TZpDefFunction* f = DefFunctions().FindFunction(GetParam().word);
    if (!*GetParam().found) {
        EXPECT_EQ(f, nullptr);
        return;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ShortName, QString::fromUtf16(GetParam().found));
}

// Long and short names lead to the same entry in whichever letter case. The word with a Latin C in
// front fails, since letters are compared by their code, however alike they look.
INSTANTIATE_TEST_SUITE_P(
    FunctionTable, FunctionLookup,
    ::testing::Values(LookupCase{"short_name", u"СумТек", u"СумТек"},
                      LookupCase{"long_name_in_capitals", u"СУММАТЕКУЩЕГО", u"СумТек"},
                      LookupCase{"short_name_in_small_letters", u"нрд", u"НРД"},
                      LookupCase{"repeated_long_name_finds_the_earlier", u"НеотработанныхДней", u"НеотрабДней"},
                      LookupCase{"long_name_shared_with_a_later_short_one", u"СуммаЗаГод", u"СумГ"},
                      LookupCase{"later_function_by_its_short_name", u"СумЗаГод", u"СумЗаГод"},
                      LookupCase{"mixed_letter_case", u"сУМтЕК", u"СумТек"},
                      LookupCase{"a_latin_letter_that_looks_cyrillic", u"CумТек", u""},
                      LookupCase{"a_name_with_a_letter_more", u"СумТекк", u""}, LookupCase{"unknown", u"Премия", u""}),
    [](const auto& info) { return std::string(info.param.name); });

using FunctionCalls = FormulaTest;

TEST_F(FunctionCalls, pass_arguments_in_the_order_of_their_codes)
{
    // Calls are recorded under the short name, so СравнитьСтроковыйПризнак comes out as
    // СравнСтрПрз. The bare word Майор reaches the text argument just like the quoted 'Звание',
    // and Дата without brackets is a call with no arguments.
    Record(QStringLiteral("ДобЗдн"));
    Record(QStringLiteral("СравнСтрПрз"));
    Record(QStringLiteral("Дата"));
    Eval(
        QStringLiteral("НАЧАЛО ДобЗдн(1, 2, 3, 4, 5, 6, 7, 8); РЕЗ = СравнитьСтроковыйПризнак('Звание', Майор) + Дата; "
                       "КОНЕЦ"));
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
    EXPECT_EQ(calls, QStringList({"ДобЗдн(1,2,3,4,5,6,7,8)", "СравнСтрПрз('Звание','Майор')", "Дата()"}));
}

TEST_F(FunctionCalls, bind_by_short_name_and_check_only_calls_none)
{
    int bound = 0;
    // Bind asks for a handler by name, and null means none for that name. The count of 1 shows
    // that a single entry answers to Мин.
    DefFunctions().Bind([&](const QString& name) -> TZpFunctionHandler {
        if (name.compare(u"мин", Qt::CaseInsensitive) != 0)
            return nullptr;
        ++bound;
        return [this](const TZpCallArgs& args, double& result) {
            calls << QStringLiteral("Мин");
            result = qMin(args[0].Number, args[1].Number);
            return true;
        };
    });
    EXPECT_EQ(bound, 1);
    // ПП is 0 here, so the handler compares 3 with 2 and gives 2. With CheckOnly below it is not
    // run, the value is 0 and `calls` keeps its one entry.
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = Мин(3, ПП + 2); КОНЕЦ")), 2);
    parser.CheckOnly = true;
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = Мин(3, ПП + 2); КОНЕЦ")), 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(calls, QStringList({"Мин"}));
}

} // namespace
