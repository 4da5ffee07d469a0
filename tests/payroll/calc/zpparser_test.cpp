/*
 * Runs formula texts through TZpParser and checks the value, the messages, the place of a syntax
 * error and the handlers called. The fixture's Eval passes the text to the parser and returns the
 * value; `ok` tells whether the formula went through, and the details stay in parser, messages and
 * calls. Two kinds of failure are kept apart: a syntax error or a passed limit stops the formula
 * with ErrorText and ErrorPos, while a failed operation or function leaves a message and counts as
 * 0. Tests that need a function first put a handler on its entry in the shared table.
 */
#include "payroll/calc/zpparser.h"

#include "tests/payroll/calc/formulatestdata.h"
#include "tests/support/casenames.h"

#include <gtest/gtest.h>

namespace {

struct ValueCase {
    const char* name;
    const char16_t* formula;
    double value;
    // The whole list is compared, in order, so a case with an empty list also demands that the
    // formula says nothing.
    QStringList messages;
};

// GoogleTest finds this overload through the namespace of the type. Without it a failed case would
// be printed as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.name;
}

// FormulaTest is already a test class, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class FormulaValues : public FormulaTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(FormulaValues, give_the_value_and_the_messages)
{
    const ValueCase& c = GetParam();
    // The three places are ПП, ПД and ПС. The case пс * ПП / 100 + ПД therefore gives 30000 * 15 /
    // 100 + 21 = 4521.
    data.TaskValues[0] = 15;
    data.TaskValues[1] = 21;
    data.TaskValues[2] = 30000;
    // Doubles are compared exactly. This works for a case like 1 / 3 because the parser rounds its
    // result to 15 digits, and the expected constant is written with the same digits.
    EXPECT_EQ(Eval(QString::fromUtf16(c.formula)), c.value);
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
    EXPECT_EQ(messages.Items(), c.messages);
}

// The message without the employee and code in front of it; those are added only when the message
// context names them, as a later test does.
const QString kDivisionByZero = QStringLiteral("Математическая ошибка: Деление на ноль");

// Rounding shows in a pair of cases: (1 / 3) * 3 rounds the bracket to 0.333333333333333 and gives
// 0.999999999999999, while 1 / 3 * 3 gives 1. In 2 > 1 & 0 the & binds first, so 2 > 0 gives 1;
// read from the left it would give 0. A failed division counts as 0 and the sum goes on, so 5 / 0
// + 7 is 7. Messages about unsuitable names come from reading, so Звание is reported even in a
// branch not taken, whereas 1 / 0 there stays silent.
INSTANTIATE_TEST_SUITE_P(
    Formula, FormulaValues,
    ::testing::Values(
        ValueCase{"multiplication_binds_first", u"НАЧАЛО РЕЗ = 2 + 3 * 4; КОНЕЦ", 14, {}},
        ValueCase{"operators_apply_from_the_left", u"НАЧАЛО РЕЗ = 10 - 2 - 3; КОНЕЦ", 5, {}},
        ValueCase{"values_keep_15_digits", u"НАЧАЛО РЕЗ = 1 / 3; КОНЕЦ", 0.333333333333333, {}},
        ValueCase{"every_bracket_is_rounded", u"НАЧАЛО РЕЗ = (1 / 3) * 3; КОНЕЦ", 0.999999999999999, {}},
        ValueCase{"operands_within_a_level_are_not_rounded", u"НАЧАЛО РЕЗ = 1 / 3 * 3; КОНЕЦ", 1, {}},
        ValueCase{"a_millionth_part_is_zero", u"НАЧАЛО РЕЗ = 0.0000005; КОНЕЦ", 0, {}},
        ValueCase{"division_by_zero_gives_0_and_a_message", u"НАЧАЛО РЕЗ = 5 / 0; КОНЕЦ", 0, {kDivisionByZero}},
        ValueCase{"the_failed_operand_becomes_0_and_the_rest_goes_on",
                  u"НАЧАЛО РЕЗ = 5 / 0 + 7; КОНЕЦ",
                  7,
                  {kDivisionByZero}},
        ValueCase{"power", u"НАЧАЛО РЕЗ = 2 ^ 10; КОНЕЦ", 1024, {}},
        ValueCase{"power_of_zero_is_an_arithmetic_error",
                  u"НАЧАЛО РЕЗ = 0 ^ 2; КОНЕЦ",
                  0,
                  {QStringLiteral("Математическая ошибка: Степень неположительного числа")}},
        ValueCase{"not", u"НАЧАЛО РЕЗ = !0 + !5; КОНЕЦ", 1, {}},
        ValueCase{"bits", u"НАЧАЛО РЕЗ = (6 & 3) * 10 + (6 | 3); КОНЕЦ", 27, {}},
        ValueCase{"bits_bind_like_products_and_sums", u"НАЧАЛО РЕЗ = 2 > 1 & 0; КОНЕЦ", 1, {}},
        ValueCase{
            "comparisons", u"НАЧАЛО РЕЗ = (1 == 1) + (1 <> 1) + (1 < 2) + (2 <= 2) + (3 >= 4) + (5 > 4); КОНЕЦ", 4, {}},
        ValueCase{"a_signed_number_after_an_operand_is_a_difference", u"НАЧАЛО РЕЗ=5-3; КОНЕЦ", 2, {}},
        ValueCase{"a_number_may_carry_its_sign", u"НАЧАЛО РЕЗ = ПП*-2; КОНЕЦ", -30, {}},
        ValueCase{"task_values_by_parameter_name", u"НАЧАЛО РЕЗ = пс * ПП / 100 + ПД; КОНЕЦ", 4521, {}},
        ValueCase{"else_branch", u"НАЧАЛО ЕСЛИ 1 > 2 ТО РЕЗ = 1; ИНАЧЕ РЕЗ = 2; КОНЕЦ", 2, {}},
        ValueCase{"the_untaken_branch_is_not_evaluated", u"НАЧАЛО ЕСЛИ 0 ТО РЕЗ = 1 / 0; ИНАЧЕ РЕЗ = 2; КОНЕЦ", 2, {}},
        ValueCase{"nested_conditions_in_blocks",
                  u"X; НАЧАЛО X = 3; ЕСЛИ X > 1 ТО НАЧАЛО ЕСЛИ X > 2 ТО РЕЗ = 2; ИНАЧЕ РЕЗ = 1; КОНЕЦ КОНЕЦ",
                  2,
                  {}},
        ValueCase{"repeat", u"НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (3) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ", 3, {}},
        ValueCase{
            "repeat_counts_are_truncated", u"НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (2.9) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ", 2, {}},
        ValueCase{"repeat_zero_times", u"НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (0) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ", 0, {}},
        ValueCase{"repeat_a_negative_count", u"НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (-1) НАЧАЛО РЕЗ = 1 / 0; КОНЕЦ КОНЕЦ", 0, {}},
        ValueCase{"nested_loops",
                  u"I; НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (3) НАЧАЛО ПОВТОРИТЬ (4) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ КОНЕЦ",
                  12,
                  {}},
        ValueCase{"a_variable_without_value_is_told_once",
                  u"X НАЧАЛО РЕЗ = X; РЕЗ = РЕЗ + X; КОНЕЦ",
                  0,
                  {QStringLiteral("Переменная X может не иметь значения (по умолч.=0).")}},
        ValueCase{"the_result_read_before_it_is_set",
                  u"НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ",
                  1,
                  {QStringLiteral("Не определен результат (РЕЗ)")}},
        ValueCase{"braces_are_begin_and_end", u"{ РЕЗ = 1; }", 1, {}},
        ValueCase{"comments_and_keywords_in_any_case", u"// премия\nначало рез = 1; // итог\nконец // всё", 1, {}},
        ValueCase{"code_results", u"НАЧАЛО РЕЗ = _12 + _3; КОНЕЦ", 150, {}},
        ValueCase{"a_formula_without_result", u"НАЧАЛО КОНЕЦ", 0, {}},
        ValueCase{"print_names_values_and_texts",
                  u"НАЧАЛО РЕЗ = 2.5; Печать('Итог', РЕЗ, РЕЗ * 2, 7, (1), ПП) КОНЕЦ",
                  2.5,
                  {QStringLiteral(": Итог РЕЗ=2,50,5,00,7,1,00 ПП=15,00")}},
        ValueCase{"print_a_value_first", u"НАЧАЛО Печать(ПП + 1, 'р.') КОНЕЦ", 0, {QStringLiteral(":16,00, р.")}},
        ValueCase{"print_of_variables_without_value_shows_0",
                  u"X НАЧАЛО Печать(X, РЕЗ) КОНЕЦ",
                  0,
                  {QStringLiteral(" X=0,00 РЕЗ=0,00")}},
        ValueCase{"print_in_an_untaken_branch_says_nothing", u"НАЧАЛО ЕСЛИ 0 ТО НАЧАЛО Печать('x') КОНЕЦ КОНЕЦ", 0, {}},
        ValueCase{"characteristic_with_dates", u"НАЧАЛО РЕЗ = Стаж(1, 2) + Стаж; КОНЕЦ", 15, {}},
        ValueCase{"a_text_characteristic_gives_0_and_a_message",
                  u"НАЧАЛО РЕЗ = Звание + 1; КОНЕЦ",
                  1,
                  {QStringLiteral("Неверное использование строкового признака Звание")}},
        ValueCase{"a_failing_characteristic_gives_0_and_a_message",
                  u"НАЧАЛО РЕЗ = Сломан + 1; КОНЕЦ",
                  1,
                  {QStringLiteral("Ошибка доп.характеристики Сломан: нет значения")}},
        ValueCase{"a_text_characteristic_is_reported_even_where_not_evaluated",
                  u"НАЧАЛО ЕСЛИ 0 ТО РЕЗ = Звание; КОНЕЦ",
                  0,
                  {QStringLiteral("Неверное использование строкового признака Звание")}},
        ValueCase{"a_function_without_handler_gives_0", u"НАЧАЛО РЕЗ = Макс(3, 4) + 1; КОНЕЦ", 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    // `¦` marks where the error stands; it is not part of the formula.
    const char16_t* formula;
    // Compared with the whole of ErrorText, punctuation included, so changing a parser text means
    // changing the case.
    const char16_t* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each case runs one faulty formula; the place of the fault is taken from the mark in its text and
// not from counted numbers.
class SyntaxErrors : public FormulaTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SyntaxErrors, stop_the_formula_where_they_stand)
{
    const ErrorCase& c = GetParam();
    QString formula = QString::fromUtf16(c.formula);
    const int pos = int(formula.indexOf(u'¦'));
    // A case whose mark was forgotten stops here, before the position is used to cut the text.
    ASSERT_GE(pos, 0);
    // The mark goes out before the formula is evaluated, and since it is a single character, its
    // old index is now the index of the character the error stands at.
    formula.remove(pos, 1);
    const int line = int(formula.left(pos).count(u'\n')) + 1;
    // At position 0 the search would start from -1, which Qt takes as the last character, so that
    // case is set apart. Where no line break precedes the mark, lastIndexOf gives -1 and the line
    // starts at 0.
    const int lineStart = pos == 0 ? 0 : int(formula.lastIndexOf(u'\n', pos - 1)) + 1;
    const int column = pos - lineStart + 1;

    // A formula stopped by an error gives 0, whatever it had assigned to the result before.
    EXPECT_EQ(Eval(formula), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parser.ErrorText, QString::fromUtf16(c.message));
    EXPECT_EQ(parser.ErrorPos, pos);
    EXPECT_EQ(parser.ErrorLine, line);
    EXPECT_EQ(parser.ErrorColumn, column);
}

// The mark stands where the parser can first tell that something is wrong, which is often the next
// word: in РЕЗ = 1 ¦КОНЕЦ it is the word found in place of the semicolon. A list that yields no
// code is reported at its closing bracket, because only there is it known to be empty. Branches
// not taken and loops run zero times are still read, so errors inside them count. $1F is refused
// in an expression, though a list accepts such numbers.
INSTANTIATE_TEST_SUITE_P(
    Formula, SyntaxErrors,
    ::testing::Values(
        ErrorCase{"declarations_without_separator", u"X ¦Y НАЧАЛО РЕЗ = 1; КОНЕЦ", u"Ожидается \";\" или \"начало\""},
        ErrorCase{"result_declared", u"¦рез НАЧАЛО РЕЗ = 1; КОНЕЦ", u"Повторное описание переменной"},
        ErrorCase{"global_declared", u"X; ¦ТекГрп НАЧАЛО РЕЗ = 1; КОНЕЦ", u"Повторное описание переменной"},
        ErrorCase{"code_declared", u"¦_5 НАЧАЛО РЕЗ = 1; КОНЕЦ",
                  u"Название переменной не должно совпадать с обозначением н/у"},
        ErrorCase{"characteristic_declared", u"¦стаж НАЧАЛО РЕЗ = 1; КОНЕЦ",
                  u"Название переменной не должно совпадать с обозначением внешнего параметра"},
        ErrorCase{"function_declared", u"¦СоздатьДату НАЧАЛО РЕЗ = 1; КОНЕЦ",
                  u"Название переменной не должно совпадать с обозначением системной функции"},
        ErrorCase{"task_parameter_declared", u"¦ПП НАЧАЛО РЕЗ = 1; КОНЕЦ",
                  u"Название переменной не должно совпадать с обозначением параметра н/у"},
        ErrorCase{"semicolon_without_declaration", u"¦; НАЧАЛО РЕЗ = 1; КОНЕЦ",
                  u"Ожидается число,переменная или функция"},
        ErrorCase{"empty_formula", u"¦", u"Ожидается \"переменная\" или \"начало\""},
        ErrorCase{"number_before_begin", u"¦5 НАЧАЛО КОНЕЦ", u"Ожидается \"переменная\" или \"начало\""},
        ErrorCase{"text_after_the_end", u"НАЧАЛО РЕЗ = 1; КОНЕЦ¦;", u"Ожидается конец формулы"},
        ErrorCase{"end_inside_a_block", u"НАЧАЛО РЕЗ = 1;\n¦", u"Не ожидаемый конец формулы"},
        ErrorCase{"statement_cannot_start_so", u"НАЧАЛО ¦5; КОНЕЦ",
                  u"Ожидается \"если..то..иначе\" или \"присваивание\" или \"начало\""},
        ErrorCase{"assignment_to_a_task_parameter", u"НАЧАЛО ¦ПП = 1; КОНЕЦ",
                  u"Ожидается число,переменная или функция"},
        ErrorCase{"assignment_without_equals", u"НАЧАЛО РЕЗ ¦+ 1; КОНЕЦ", u"Ожидается \"=\""},
        ErrorCase{"repeat_without_bracket", u"НАЧАЛО ПОВТОРИТЬ ¦3 НАЧАЛО КОНЕЦ КОНЕЦ", u"Пропущена \"(\"."},
        ErrorCase{"repeat_without_block", u"НАЧАЛО ПОВТОРИТЬ (3) ¦РЕЗ = 1; КОНЕЦ", u"Ожидается \"начало\"."},
        ErrorCase{"condition_as_a_branch", u"НАЧАЛО ЕСЛИ 1 ТО ¦ЕСЛИ 1 ТО РЕЗ = 1; КОНЕЦ",
                  u"Ожидается \"начало\" или \"присваивание\""},
        ErrorCase{"missing_semicolon", u"НАЧАЛО РЕЗ = 1 ¦КОНЕЦ", u"Пропущен оператор или \";\""},
        ErrorCase{"two_operands", u"X НАЧАЛО РЕЗ = 1 ¦X; КОНЕЦ", u"Пропущен оператор или \";\""},
        ErrorCase{"two_numbers", u"НАЧАЛО РЕЗ = 1 ¦2; КОНЕЦ", u"Пропущен оператор или \";\""},
        ErrorCase{"two_operators", u"НАЧАЛО РЕЗ = 1 + ¦* 2; КОНЕЦ",
                  u"После оператора может быть число,переменная,функция или \"(\""},
        ErrorCase{"operator_first", u"НАЧАЛО РЕЗ = ¦* 2; КОНЕЦ", u"Ожидается число,переменная или функция"},
        ErrorCase{"operator_last", u"НАЧАЛО РЕЗ = 1 +¦; КОНЕЦ", u"Ожидается число,переменная или функция"},
        ErrorCase{"nothing_assigned", u"НАЧАЛО РЕЗ = ¦; КОНЕЦ", u"Ожидается число,переменная или функция"},
        ErrorCase{"single_equals_in_an_expression", u"a НАЧАЛО РЕЗ = a = ¦1; КОНЕЦ", u"Неверное присваивание"},
        ErrorCase{"closing_bracket_too_many", u"НАЧАЛО РЕЗ = 1¦); КОНЕЦ", u"Лишняя \")\""},
        ErrorCase{"condition_not_ended_by_then", u"НАЧАЛО ЕСЛИ 1 ¦; ТО РЕЗ = 1; КОНЕЦ",
                  u"Пропущен оператор или \"то\""},
        ErrorCase{"print_item_not_ended", u"НАЧАЛО Печать((1) ¦; ) КОНЕЦ", u"Пропущен оператор или \",\",\")\""},
        ErrorCase{"unknown_name", u"НАЧАЛО РЕЗ = ¦Абв; КОНЕЦ", u"Неизвестный идентификатор: \"Абв\""},
        ErrorCase{"function_without_arguments", u"НАЧАЛО РЕЗ = День ¦; КОНЕЦ",
                  u"Недостаточно параметров при вызове функции"},
        ErrorCase{"print_without_bracket", u"НАЧАЛО Печать ¦1 КОНЕЦ", u"Недостаточно параметров при вызове функции"},
        ErrorCase{"number_argument_not_a_number", u"НАЧАЛО РЕЗ = День(¦'x'); КОНЕЦ", u"Неизвестный идентификатор"},
        ErrorCase{"grade_table_not_a_name", u"НАЧАЛО РЕЗ = ЗначПоТаб(1, ¦2); КОНЕЦ",
                  u"Ожидается идентификатор таблицы"},
        ErrorCase{"code_list_not_a_list", u"НАЧАЛО РЕЗ = СумТек(¦1); КОНЕЦ", u"Ожидается \"список\""},
        ErrorCase{"too_few_arguments", u"НАЧАЛО РЕЗ = СумРасПоКат(НАЧИСЛЕНИЯ ¦5); КОНЕЦ",
                  u"Недостаточно параметров (либо пропущена запятая)"},
        ErrorCase{"too_many_arguments", u"НАЧАЛО РЕЗ = СумТек(НАЧИСЛЕНИЯ¦, 1); КОНЕЦ",
                  u"Лишний параметр или нет закрывающей скобки"},
        ErrorCase{"brackets_for_a_function_without_arguments", u"НАЧАЛО РЕЗ = НРД¦(); КОНЕЦ",
                  u"Пропущен оператор или \";\""},
        ErrorCase{"argument_ended_by_a_bracket_too_early", u"НАЧАЛО РЕЗ = ЧисДней(Дата¦); КОНЕЦ", u"Лишняя \")\""},
        ErrorCase{"a_value_argument_counted_by_the_hint_only", u"НАЧАЛО РЕЗ = КолРез(НАЧИСЛЕНИЯ¦, 1); КОНЕЦ",
                  u"Лишний параметр или нет закрывающей скобки"},
        ErrorCase{"print_items_without_comma", u"НАЧАЛО Печать('a' ¦'b') КОНЕЦ", u"Пропущена запятая"},
        ErrorCase{"print_of_a_keyword", u"НАЧАЛО Печать(¦ТО) КОНЕЦ", u""},
        ErrorCase{"list_codes_without_comma", u"НАЧАЛО РЕЗ = СумТек([1 ¦2]); КОНЕЦ", u"Пропущена запятая"},
        ErrorCase{"list_of_an_unknown_name", u"НАЧАЛО РЕЗ = СумТек([¦Абв]); КОНЕЦ", u"Ожидается \"]\" или \"н/у\""},
        ErrorCase{"list_with_two_commas", u"НАЧАЛО РЕЗ = СумТек([1,¦,2]); КОНЕЦ", u"Лишняя запятая"},
        ErrorCase{"list_left_empty", u"НАЧАЛО РЕЗ = СумТек([¦]); КОНЕЦ", u"Неожидаемый конец списка"},
        ErrorCase{"list_ending_in_a_comma", u"НАЧАЛО РЕЗ = СумТек([1,¦]); КОНЕЦ", u"Неожидаемый конец списка"},
        ErrorCase{"list_of_a_real", u"НАЧАЛО РЕЗ = СумТек([¦1.5]); КОНЕЦ", u"Неверное задание списка"},
        ErrorCase{"list_that_gives_no_code", u"НАЧАЛО РЕЗ = СумТек([ПУСТОЙ¦]); КОНЕЦ",
                  u"Суммирование по пустому списку невозможно"},
        ErrorCase{"unknown_summation_list", u"НАЧАЛО РЕЗ = СумТек(¦Абв); КОНЕЦ",
                  u"Неверный идентификатор списка суммирования."},
        ErrorCase{"unknown_grade_table", u"НАЧАЛО РЕЗ = ЗначПоТаб(1, ¦Абв); КОНЕЦ",
                  u"Неверный идентификатор налоговой таблицы."},
        ErrorCase{"two_signs", u"НАЧАЛО РЕЗ = ¦+-5; КОНЕЦ", u"Неверное число: \"+-5\""},
        ErrorCase{"a_lone_point", u"НАЧАЛО РЕЗ = ¦.; КОНЕЦ", u"Неверное число: \".\""},
        ErrorCase{"an_empty_exponent", u"НАЧАЛО РЕЗ = ¦1e; КОНЕЦ", u"Неверное число: \"1e\""},
        ErrorCase{"a_hexadecimal_outside_a_list", u"НАЧАЛО РЕЗ = ¦$1F; КОНЕЦ", u"Неверное число: \"$1F\""},
        ErrorCase{"an_error_in_a_branch_never_taken", u"НАЧАЛО ЕСЛИ 0 ТО НАЧАЛО РЕЗ = 1 ¦2; КОНЕЦ КОНЕЦ",
                  u"Пропущен оператор или \";\""},
        ErrorCase{"an_error_in_a_loop_run_no_time", u"НАЧАЛО ПОВТОРИТЬ (0) НАЧАЛО РЕЗ = ¦Абв; КОНЕЦ КОНЕЦ",
                  u"Неизвестный идентификатор: \"Абв\""},
        ErrorCase{"line_and_column_as_the_user_sees_them",
                  u"// расчет\nНАЧАЛО\n  Печать('строка\nвторая');\n  РЕЗ = ¦Абв;\nКОНЕЦ",
                  u"Неизвестный идентификатор: \"Абв\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormulaTest, reads_operands_before_it_applies_operators)
{
    // The handler leaves a message of its own, so that the order of the call and of the division
    // can be seen in the list.
    DefFunctions().FindFunction(u"Мин")->OnCall = [this](const TZpCallArgs&, double& result) {
        parser.AddMessage(QStringLiteral("Мин"));
        result = 2;
        return true;
    };
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = 1 / 0 + Мин(1, 2); КОНЕЦ")), 2);
    // The division stands first in the text but is reported second: Мин is called while the
    // operands are being read, and the operators are applied afterwards. The failed division
    // counts as 0, and 0 + 2 gives 2.
    EXPECT_EQ(messages.Items(), QStringList({QStringLiteral("Мин"), kDivisionByZero}));
}

TEST_F(FormulaTest, does_what_comes_before_a_syntax_error)
{
    Record(QStringLiteral("Мин"));
    // The stray 3 is found only after Мин(1, 2) has been read, so the call has already been made.
    // Both earlier statements have run as well, and their effects stay.
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО ТекГрп = 4; РЕЗ = 5 / 0; РЕЗ = Мин(1, 2) 3; КОНЕЦ")), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages.Items(), QStringList({kDivisionByZero}));
    EXPECT_EQ(calls, QStringList({QStringLiteral("Мин(1,2)")}));
    // The global variable keeps the 4 assigned before the error: a failed formula does not take
    // back what it did to global variables.
    EXPECT_EQ(parser.Globals().Find(u"ТекГрп")->Value, 4);

    // A trailing operator fails after the arithmetic before it.
    messages.Clear();
    Eval(QStringLiteral("НАЧАЛО РЕЗ = 5 / 0 +; КОНЕЦ"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(messages.Items(), QStringList({kDivisionByZero}));
}

TEST_F(FormulaTest, calls_functions_only_where_the_formula_runs)
{
    // The recording handler gives a value other than 0, so the condition Мин(1, 0) holds and the
    // first branch is taken.
    Record(QStringLiteral("Мин"));
    Eval(QStringLiteral("НАЧАЛО ЕСЛИ Мин(1, 0) ТО РЕЗ = Мин(2, 0); ИНАЧЕ РЕЗ = Мин(3, 0); "
                        "ПОВТОРИТЬ (2) НАЧАЛО Мин(4, 0); КОНЕЦ ПОВТОРИТЬ (0) НАЧАЛО Мин(5, 0); КОНЕЦ КОНЕЦ"));
    EXPECT_TRUE(ok);
    // Мин(3, 0) in the other branch and Мин(5, 0) in the loop of zero runs are missing, and Мин(4,
    // 0) appears once for each of its two runs. It also shows that a call may stand as a statement
    // without an assignment.
    EXPECT_EQ(calls, QStringList({"Мин(1,0)", "Мин(2,0)", "Мин(4,0)", "Мин(4,0)"}));
}

TEST_F(FormulaTest, passes_lists_tables_and_texts_to_functions)
{
    Record(QStringLiteral("СумТек"));
    Record(QStringLiteral("ЗначПоТаб"));
    Record(QStringLiteral("ПарЗдн"));
    // The small letters of начисления find the list as well. ПП is 0 here, so the first argument
    // of ЗначПоТаб is recorded as 1, and 'ПП' in quotes stays a text instead of becoming the value
    // of the parameter.
    Eval(QStringLiteral("НАЧАЛО РЕЗ = СуммаТекущего(начисления) + СумТек([_7, 8, $A, УДЕРЖАНИЯ, НАЧИСЛЕНИЯ]) + "
                        "ЗначПоТаб(ПП + 1, Шкала) + ПарЗдн(12, 'ПП'); КОНЕЦ"));
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
    // The bracketed list comes out as [2], the one code that both named lists share: НАЧИСЛЕНИЯ
    // holds 1, 2, 3 and УДЕРЖАНИЯ holds 2, 50, 51. The single codes 7, 8 and $A written before the
    // names do not remain.
    EXPECT_EQ(calls, QStringList({"СумТек([1,2,3])", "СумТек([2])", "ЗначПоТаб(1,таблица)", "ПарЗдн(12,'ПП')"}));
}

TEST_F(FormulaTest, stops_a_loop_counted_beyond_the_limit)
{
    // One run above the limit is refused; the limit itself, tried below, runs to its end. The
    // refusal also leaves nothing behind that would shorten the next evaluation.
    Eval(QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (%1) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ")
             .arg(TZpParser::kMaxRepeatCount + 1));
    EXPECT_FALSE(ok);
    // Only the beginning is compared, because the text goes on with numbers.
    EXPECT_TRUE(parser.ErrorText.startsWith(QStringLiteral("Слишком много повторений")))
        << parser.ErrorText.toStdString();
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (%1) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ")
                       .arg(TZpParser::kMaxRepeatCount)),
              TZpParser::kMaxRepeatCount);
}

TEST_F(FormulaTest, a_huge_loop_count_is_refused_with_a_short_message)
{
    // Such a count does not fit an integer type, so it has to be compared with the limit while it
    // is still a double. The message shows it as 1e+300 and not as some three hundred digits.
    Eval(QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (1e300) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        parser.ErrorText,
        QStringLiteral("Слишком много повторений: 1e+300 (допускается не более %1)").arg(TZpParser::kMaxRepeatCount));
}

TEST_F(FormulaTest, the_loop_limit_counts_every_run_of_one_evaluation)
{
    // The result counts only the inner runs, but the limit counts the outer ones too.
    const QString nested = QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (%1) НАЧАЛО ПОВТОРИТЬ (1000) НАЧАЛО "
                                          "РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ КОНЕЦ");
    // 999 outer runs and 999 000 inner ones stay within the limit, again and again.
    for (int n = 0; n < 2; ++n) {
        // 999 * 1000 gives the result 999 000, and with the 999 outer runs 999 999 are counted.
        // The second pass would fail at once if the count were carried over from the first.
        EXPECT_EQ(Eval(nested.arg(999)), 999000);
        EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
    }
    // One outer run more passes it, though each loop alone stays below.
    const QString formula = nested.arg(1000);
    Eval(formula);
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        parser.ErrorText,
        QStringLiteral("Слишком много повторений: всего более %1 за расчет формулы").arg(TZpParser::kMaxRepeatCount));
    // The error stands at the opening НАЧАЛО of the inner block, the body that was about to run
    // once too often.
    EXPECT_EQ(parser.ErrorPos, formula.lastIndexOf(QStringLiteral("НАЧАЛО РЕЗ = РЕЗ")));

    // A formula a function evaluates shares the limit of the formula that calls it.
    DefFunctions().FindFunction(u"РасчКод")->OnCall = [this](const TZpCallArgs&, double& result) {
        return parser.ExecuteText(
            QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (600000) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ"), result);
    };
    // The first call gives 600000. The second would bring the total to 1 200 000, so it is refused
    // inside the handler's formula and counts as 0. The outer formula goes on and stays valid.
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = РасчКод(1, 0, 0, 0) + РасчКод(1, 0, 0, 0); КОНЕЦ")), 600000);
    EXPECT_TRUE(ok);
}

TEST_F(FormulaTest, a_cancel_is_heard_inside_a_long_loop_and_passes_out_of_every_evaluation)
{
    int asked = 0;
    // The first three questions get no and the fourth gets yes, so the loop is already running
    // when the cancel comes.
    parser.CancelRequested = [&] { return ++asked > 3; };
    const QString loop = QStringLiteral("НАЧАЛО РЕЗ = 0; ПОВТОРИТЬ (1000000) НАЧАЛО РЕЗ = РЕЗ + 1; КОНЕЦ КОНЕЦ");
    EXPECT_THROW(Eval(loop), EZpCancelled);
    // Exactly four questions: after the yes the parser does not ask again while the exception
    // passes out.
    EXPECT_EQ(asked, 4);

    // Not turned into a message by the function whose formula was cancelled.
    asked = 0;
    DefFunctions().FindFunction(u"РасчКод")->OnCall = [this, &loop](const TZpCallArgs&, double& result) {
        return parser.ExecuteText(loop, result);
    };
    // Other exceptions thrown in a handler become messages and the formula goes on. EZpCancelled
    // has to pass through, or a cancelled calculation would continue with 0 in place of the value.
    EXPECT_THROW(Eval(QStringLiteral("НАЧАЛО РЕЗ = РасчКод(1, 0, 0, 0); КОНЕЦ")), EZpCancelled);
    EXPECT_TRUE(messages.Items().isEmpty());

    // Without a cancel the same loop runs to its end.
    parser.CancelRequested = [] { return false; };
    EXPECT_EQ(Eval(loop), 1000000);
}

// One way of nesting, written so that the same test can build it at any depth and work out where
// the limit is passed.
struct NestingCase {
    const char* name;
    // The formula is prefix + N × open + inner + N × close + suffix.
    const char16_t* prefix;
    const char16_t* open;
    const char16_t* inner;
    const char16_t* close;
    const char16_t* suffix;
    // The opener that passes the limit: this occurrence of this text,
    // counted from 1 and as far past the limit as the formula nests before.
    const char16_t* failing;
    // For brackets the root block and the assignment take levels 1 and 2, so bracket n is level n
    // + 2. The first level too many is kMaxNesting + 1, which is bracket kMaxNesting - 1, hence
    // -1. For blocks the root is itself the first НАЧАЛО, so it is occurrence kMaxNesting + 1,
    // hence 1. The ЕСЛИ numbered n is level n + 1, hence 0.
    int occurrenceBeyondLimit;
};

void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Openers and closers are repeated the same number of times, so the formula is well formed at any
// depth and can be refused only for its nesting.
QString NestedFormula(const NestingCase& c, int depth)
{
    return QString::fromUtf16(c.prefix) + QString::fromUtf16(c.open).repeated(depth) + QString::fromUtf16(c.inner)
           + QString::fromUtf16(c.close).repeated(depth) + QString::fromUtf16(c.suffix);
}

class DeepNesting : public FormulaTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(DeepNesting, is_read_up_to_the_limit_and_refused_where_it_passes_it)
{
    const NestingCase& c = GetParam();
    // The root block and the assignment take two levels.
    Eval(NestedFormula(c, TZpParser::kMaxNesting - 3));
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();

    // Far deeper than the limit, so the parser has to stop at the limit: following every level by
    // recursion could use up the stack.
    const QString formula = NestedFormula(c, 100000);
    EXPECT_EQ(Eval(formula), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(
        parser.ErrorText,
        QStringLiteral("Слишком глубокая вложенность (допускается не более %1 уровней)").arg(TZpParser::kMaxNesting));
    const QString failing = QString::fromUtf16(c.failing);
    qsizetype pos = -1;
    // Finds the occurrence by its number. The search starts at -1 + 1 = 0, and each step begins
    // one character after the last find, so the same opener is not counted twice.
    for (int n = 0; n < TZpParser::kMaxNesting + c.occurrenceBeyondLimit; ++n)
        pos = formula.indexOf(failing, pos + 1);
    EXPECT_EQ(parser.ErrorPos, pos);

    // The check of a saved formula refuses it the same way.
    parser.CheckOnly = true;
    Eval(formula);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parser.ErrorPos, pos);
}

INSTANTIATE_TEST_SUITE_P(
    Formula, DeepNesting,
    ::testing::Values(
        // Levels: the root block, the assignment, then one per bracket.
        NestingCase{"brackets", u"НАЧАЛО РЕЗ = ", u"(", u"1", u")", u"; КОНЕЦ", u"(", -1},
        // Levels: one per block, the root included.
        NestingCase{"blocks", u"НАЧАЛО ", u"НАЧАЛО ", u"РЕЗ = 1;", u" КОНЕЦ", u" КОНЕЦ", u"НАЧАЛО", 1},
        // A condition is a level inside its block.
        NestingCase{"conditions", u"НАЧАЛО ", u"ЕСЛИ 1 ТО НАЧАЛО ", u"РЕЗ = 1;", u" КОНЕЦ", u" КОНЕЦ", u"ЕСЛИ", 0},
        // Every argument of a call is a level.
        NestingCase{"calls", u"НАЧАЛО РЕЗ = ", u"Макс(", u"1", u", 1)", u"; КОНЕЦ", u"(", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// CheckOnly stays on for both formulas here, so each of them is only read.
TEST_F(FormulaTest, check_only_reads_everything_once_and_calls_nothing)
{
    Record(QStringLiteral("Мин"));
    parser.CheckOnly = true;
    // Мин has a handler that would note a call, so an empty `calls` proves that none was made, not
    // even for the condition.
    Eval(QStringLiteral("X НАЧАЛО ЕСЛИ Мин(1, 1) ТО РЕЗ = Мин(2, 2); ИНАЧЕ РЕЗ = X; "
                        "ПОВТОРИТЬ (5) НАЧАЛО РЕЗ = Звание; КОНЕЦ КОНЕЦ"));
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
    EXPECT_TRUE(calls.isEmpty());
    // The first message comes from the ИНАЧЕ branch, so both branches are read. The second appears
    // once although the loop has a count of 5, so its body is read a single time. Messages alone
    // do not make the check fail.
    EXPECT_EQ(messages.Items(), QStringList({QStringLiteral("Переменная X может не иметь значения (по умолч.=0)."),
                                             QStringLiteral("Неверное использование строкового признака Звание")}));
    // An expression that a calculation could not reduce is refused by the check too.
    Eval(QStringLiteral("НАЧАЛО ЕСЛИ 1 ТО РЕЗ = 1 +; КОНЕЦ"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(parser.ErrorText, QStringLiteral("Ожидается число,переменная или функция"));
}

TEST_F(FormulaTest, reports_function_failures_as_messages)
{
    // The result is set before the throw to show that it is dropped: the call counts as 0, and the
    // sum is 0 + 0 + 1 = 1.
    DefFunctions().FindFunction(u"Окр")->OnCall = [this](const TZpCallArgs&, double& result) {
        result = 5;
        // CallDetail lets a handler say what it was busy with; the parser puts it between the
        // function name and the text of the exception.
        parser.CallDetail = QStringLiteral("Число знаков");
        throw Exception(QStringLiteral("вне диапазона"));
        return true;
    };
    // The return type has to be written out: a lambda that only throws would be taken as returning
    // void and would not fit a handler that returns bool.
    DefFunctions().FindFunction(u"ОкрРуб")->OnCall = [](const TZpCallArgs&, double&) -> bool {
        throw std::runtime_error("сбой");
    };
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = Окр(1, 0, 2) + ОкрРуб(3) + 1; КОНЕЦ")), 1);
    EXPECT_TRUE(ok);
    // An exception from the standard library is caught as well. The second message has no detail,
    // so the one set by Окр did not carry over to ОкрРуб.
    EXPECT_EQ(messages.Items(),
              QStringList({QStringLiteral("Ошибка при вызове системной функции Окр : Число знаков. Системная ошибка: "
                                          "вне диапазона"),
                           QStringLiteral("Ошибка при вызове системной функции ОкрРуб : сбой")}));
    EXPECT_TRUE(parser.CallDetail.isEmpty());
}

TEST_F(FormulaTest, a_syntax_error_of_a_function_stops_the_formula_at_the_call)
{
    // EZpSyntaxError is the exception a handler uses to refuse the formula itself, here for an
    // argument it does not know. It sets ErrorText instead of leaving a message.
    DefFunctions().FindFunction(u"ДатаИзмПрз")->OnCall = [](const TZpCallArgs&, double&) -> bool {
        throw EZpSyntaxError(QStringLiteral("Неизвестный признак"));
    };
    const QString formula = QStringLiteral("НАЧАЛО РЕЗ = ДатаИзмПрз('Ж'); КОНЕЦ");
    Eval(formula);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parser.ErrorText, QStringLiteral("Неизвестный признак"));
    // The error stands at the closing bracket of the call, since the handler runs once the
    // arguments have been read up to there.
    EXPECT_EQ(parser.ErrorPos, formula.indexOf(u')'));
}

TEST_F(FormulaTest, global_variables_keep_their_values_between_formulas)
{
    int changes = 0;
    // The counter tells changes of the value from mere assignments.
    parser.Globals().Find(u"ТекГрп")->OnChange = [&](TGlbVariable&) { ++changes; };
    // Two assignments of the same value count as one change, because the second finds 5 already
    // there.
    Eval(QStringLiteral("НАЧАЛО ТекГрп = 5; ТекГрп = 5; КОНЕЦ"));
    // The value set by the previous formula is still there, the name is found in small letters,
    // and no message says that it may be missing.
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = текгрп + 1; КОНЕЦ")), 6);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(messages.Items().isEmpty());

    // The reset takes the value away, which counts as the second change, and from here on reading
    // the variable is reported again.
    parser.Globals().ResetValues();
    EXPECT_EQ(changes, 2);
    Eval(QStringLiteral("НАЧАЛО РЕЗ = ТекГрп + ТекГрп; КОНЕЦ"));
    Eval(QStringLiteral("НАЧАЛО РЕЗ = ТекГрп; КОНЕЦ"));
    // Three reads in two formulas give a single message: a global variable without a value is
    // reported once, not once for each formula.
    EXPECT_EQ(messages.Items(),
              QStringList({QStringLiteral("Переменная ТекГрп может не иметь значения (по умолч.=0).")}));
}

TEST_F(FormulaTest, reads_a_formula_again_when_the_names_change)
{
    Eval(QStringLiteral("НАЧАЛО РЕЗ = Разряд; КОНЕЦ"));
    EXPECT_FALSE(ok);
    // The new name alone is not enough; NamesChanged tells the parser that what it made of earlier
    // texts no longer holds. The text is the same as the one refused above, so a kept refusal
    // would show here.
    data.addPrz(9, "Разряд", 0);
    data.NamesChanged();
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = Разряд; КОНЕЦ")), 7.5);
    EXPECT_TRUE(ok);
}

// Texts of the definitions have buffers of their own, shared each time
// they run: the parser finds their compiled form by the buffer, and must
// still never run another text's.
TEST_F(FormulaTest, a_text_of_its_own_buffer_runs_as_written_whatever_ran_before)
{
    // fromUtf8 makes a buffer at run time, unlike QStringLiteral, whose text lies in static data.
    // The second evaluation of the same string may use the compiled form of the first.
    QString formula = QString::fromUtf8("НАЧАЛО РЕЗ = 1; КОНЕЦ");
    EXPECT_EQ(Eval(formula), 1);
    EXPECT_EQ(Eval(formula), 1);
    // The text changes but the variable and the length do not. A compiled form recognised by its
    // place alone would still give 1.
    formula.replace(u'1', u'2');
    EXPECT_EQ(Eval(formula), 2);
    // Hundreds of different texts put many compiled forms side by side; the result i * 3 differs
    // for each, so a mix-up cannot pass unseen.
    for (int i = 1; i <= 300; ++i) {
        const QString text = QString::fromUtf8("НАЧАЛО РЕЗ = %1 * 3; КОНЕЦ").arg(i);
        ASSERT_EQ(Eval(text), i * 3) << i;
        ASSERT_EQ(Eval(QString(text)), i * 3) << i; // a shared copy
    }
    // A text read before, in a buffer of its own that is freed at once, and
    // a text of the same length made next (the allocator likes to hand the
    // same buffer out again).
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(Eval(QString::fromUtf8("НАЧАЛО РЕЗ = 5; КОНЕЦ")), 5) << i;
        // The expected value changes with i while the text before it always gives 5, so running
        // the form of the freed text would show up whenever i % 10 is not 5.
        ASSERT_EQ(Eval(QString::fromUtf8("НАЧАЛО РЕЗ = %1; КОНЕЦ").arg(i % 10)), i % 10) << i;
    }
    QString named = QString::fromUtf8("НАЧАЛО РЕЗ = Разряд; КОНЕЦ");
    Eval(named);
    EXPECT_FALSE(ok);
    data.addPrz(9, "Разряд", 0);
    // A refused text in a buffer of its own has to be read again too; the string itself is
    // untouched between the two evaluations.
    data.NamesChanged();
    EXPECT_EQ(Eval(named), 7.5);
    EXPECT_TRUE(ok);
}

TEST_F(FormulaTest, reads_a_formula_again_when_the_task_parameter_names_change)
{
    data.TaskValues[0] = 15;
    data.TaskValues[2] = 30000;
    const QString sum = QStringLiteral("НАЧАЛО РЕЗ = Оклад; КОНЕЦ");
    const QString percent = QStringLiteral("НАЧАЛО РЕЗ = ПП; КОНЕЦ");
    EXPECT_EQ(Eval(percent), 15);
    Eval(sum);
    EXPECT_FALSE(ok);

    // The catalogue replaces the names: Оклад now leads to place 2 with its 30000, and ПП is no
    // longer known. Both directions matter, as a text that ran before must now fail. No call of
    // NamesChanged is needed for this.
    data.TaskParamNames.SetCatalogue({{QStringLiteral("Оклад"), 2}});
    EXPECT_EQ(Eval(sum), 30000);
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
    Eval(percent);
    EXPECT_FALSE(ok);
    EXPECT_EQ(parser.ErrorText, QStringLiteral("Неизвестный идентификатор: \"ПП\""));
}

TEST_F(FormulaTest, reads_a_formula_again_when_its_lists_change)
{
    Record(QStringLiteral("СумТек"));
    // The codes of a named list are worked out when the formula is read, so the compiled form
    // holds them and has to be made anew when the list changes.
    const QString formula = QStringLiteral("НАЧАЛО РЕЗ = СумТек([УДЕРЖАНИЯ, 7]); КОНЕЦ");
    Eval(formula);
    data.lists["УДЕРЖАНИЯ"].Codes = {60};
    data.NamesChanged();
    Eval(formula);
    // The named list gives way to its codes and 7 follows them: first 2, 50, 51 and, after the
    // change, 60.
    EXPECT_EQ(calls, QStringList({"СумТек([2,50,51,7])", "СумТек([60,7])"}));
}

TEST_F(FormulaTest, a_function_may_evaluate_another_formula)
{
    // The inner formula declares its own X and sets it to 20, while the outer one is still in the
    // middle of its sum.
    DefFunctions().FindFunction(u"РасчКод")->OnCall = [this](const TZpCallArgs& args, double& result) {
        return parser.ExecuteText(QStringLiteral("X НАЧАЛО X = %1; РЕЗ = X * 2; КОНЕЦ").arg(args[0].Number), result);
    };
    // The inner formula gives 20 * 2 = 40 and the outer X is still 1, which makes 41. With
    // variables shared between the two, X would have become 20 and the sum 60.
    EXPECT_EQ(Eval(QStringLiteral("X НАЧАЛО X = 1; РЕЗ = РасчКод(20, 0, 0, 0) + X; КОНЕЦ")), 41);
    EXPECT_TRUE(ok);
}

TEST_F(FormulaTest, messages_name_the_employee_and_code_and_overflow_clears_the_list)
{
    // The context stands outside the parser; the parser reads the employee and the code from it
    // when it makes a message.
    CalcMessageContext().CurTabNum = QStringLiteral("123");
    CalcMessageContext().CurNuCode = QStringLiteral("7");
    Eval(QStringLiteral("НАЧАЛО РЕЗ = 1 / 0; КОНЕЦ"));
    EXPECT_EQ(messages.Items(), QStringList({QStringLiteral("Таб.№ 123, код=7: ") + kDivisionByZero}));
    // The parser keeps the messages of the formula itself too, with the same text in front.
    EXPECT_EQ(parser.Messages, messages.Items());

    // Room for two messages, while the formula below makes three. The third does not fit, so the
    // two collected ones are cleared and the two lines about the overflow take their place.
    TCalcMessageList small(2);
    CalcMessageContext().CalcMessages = &small;
    Eval(QStringLiteral("НАЧАЛО РЕЗ = 1 / 0 + 1 / 0 + 1 / 0; КОНЕЦ"));
    EXPECT_EQ(small.Items(),
              QStringList({QStringLiteral("Переполнение списка сообщений."),
                           QStringLiteral("Полный список можно сохранить используя соответствующую кнопку.")}));
}

TEST_F(FormulaTest, without_a_message_list_messages_are_dropped)
{
    // Without a list in the context the failed division still counts as 0 and the formula gives 3.
    // The parser's own Messages stay empty as well, not only the shared list.
    CalcMessageContext().CalcMessages = nullptr;
    EXPECT_EQ(Eval(QStringLiteral("НАЧАЛО РЕЗ = 1 / 0 + 3; КОНЕЦ")), 3);
    EXPECT_TRUE(parser.Messages.isEmpty());
}

} // namespace

namespace {

struct ConditionCase {
    const char* name;
    // Goes into the text between ЕСЛИ and ТО as it stands, so it may be any expression and not
    // just a comparison.
    const char16_t* condition;
    bool holds;
};

// The case as CTest lists it.
void PrintTo(const ConditionCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

class Conditions : public FormulaTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, choose_the_branch)
{
    data.TaskValues[0] = 15;
    const QString formula =
        QStringLiteral("НАЧАЛО ЕСЛИ %1 ТО РЕЗ = 1; ИНАЧЕ РЕЗ = 2; КОНЕЦ").arg(QString::fromUtf16(GetParam().condition));
    // The branches give 1 and 2, so a result of 0 would show that neither of them ran.
    EXPECT_EQ(Eval(formula), GetParam().holds ? 1 : 2);
    EXPECT_TRUE(ok) << parser.ErrorText.toStdString();
}

// A condition holds when its value is not 0, negative ones included: 15 - 15.5 is -0.5 and holds.
// The product (ПП > 14) * (ПП < 15) is 1 * 0 and works as "and". 15 / 100000000000 is
// 0.00000000015, so small that it is taken as 0, and the other branch runs.
INSTANTIATE_TEST_SUITE_P(Formula, Conditions,
                         ::testing::Values(ConditionCase{"equal", u"ПП == 15", true},
                                           ConditionCase{"not_equal", u"ПП <> 15", false},
                                           ConditionCase{"less", u"ПП < 15", false},
                                           ConditionCase{"greater", u"ПП > 14", true},
                                           ConditionCase{"less_or_equal", u"ПП <= 15", true},
                                           ConditionCase{"greater_or_equal", u"ПП >= 16", false},
                                           ConditionCase{"two_values", u"ПП >= ПК", true},
                                           ConditionCase{"any_value_but_zero", u"ПП - 15.5", true},
                                           ConditionCase{"a_product_of_comparisons", u"(ПП > 14) * (ПП < 15)", false},
                                           ConditionCase{"a_tiny_value_is_zero", u"ПП / 100000000000", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
