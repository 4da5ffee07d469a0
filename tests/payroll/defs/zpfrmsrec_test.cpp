/*
 * Runs CheckFormulaSyntax over short formulas and compares its verdict, message and line with the
 * expected ones, then checks where FormulaErrorCaret puts the caret for a given error position.
 */
#include "payroll/defs/zpfrmsrec.h"

#include "tests/payroll/paydatabase.h"

namespace {

struct SyntaxCase {
    const char* name;
    const char16_t* text;
    bool ok;
    const char16_t* message;
    int line;
};

class FormulaSyntax : public PayrollDatabaseTest, public ::testing::WithParamInterface<SyntaxCase> {};

} // namespace

TEST_P(FormulaSyntax, reports_the_parsers_message_and_line)
{
    const SyntaxCase& c = GetParam();
    const TFormulaCheck check = CheckFormulaSyntax(QString::fromUtf16(c.text));
    EXPECT_EQ(check.Ok, c.ok) << check.Message.toStdString();
    EXPECT_EQ(check.Message, QString::fromUtf16(c.message));
    EXPECT_EQ(check.Line, c.line);
}

INSTANTIATE_TEST_SUITE_P(Formula, FormulaSyntax,
                         ::testing::Values(SyntaxCase{"a_complete_formula", u"НАЧАЛО РЕЗ = 1; КОНЕЦ", true, u"", 0},
                                           // The template leaves the expression for the accountant to write.
                                           SyntaxCase{"the_template_of_a_new_formula", u"{\r\nРез=;\r\n}", false,
                                                      u"Ожидается число,переменная или функция", 2},
                                           SyntaxCase{"the_template_completed", u"{\r\nРез=1;\r\n}", true, u"", 0},
                                           SyntaxCase{"a_missing_semicolon", u"НАЧАЛО РЕЗ = 1 КОНЕЦ", false,
                                                      u"Пропущен оператор или \";\"", 1},
                                           SyntaxCase{"an_error_on_the_third_line",
                                                      u"НАЧАЛО\r\nРЕЗ = 1;\r\nРЕЗ = 2 +; КОНЕЦ", false,
                                                      u"Ожидается число,переменная или функция", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FormulaErrorCaret, stands_past_the_error_or_at_the_end_of_the_text)
{
    // Six characters long: position 2 gives 3 and 5 gives 6, while 6 and 40 are held at the
    // length, 6.
    const QString text = QStringLiteral("НАЧАЛО");
    EXPECT_EQ(FormulaErrorCaret(text, 2), 3);
    EXPECT_EQ(FormulaErrorCaret(text, 5), 6);
    EXPECT_EQ(FormulaErrorCaret(text, 6), 6);
    EXPECT_EQ(FormulaErrorCaret(text, 40), 6);
}
