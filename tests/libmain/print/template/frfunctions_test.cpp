/*
 * Runs the report template language and its function libraries through TFrEvaluator. Each table
 * row gives an optional script, an expression and the expected QVariant, and the type of that
 * QVariant decides how the result is compared. Script and expression share one evaluator, so
 * variables assigned by the first are visible to the second. Two further tests check how the
 * libraries list their functions and that unusable text throws an Exception instead of yielding a
 * value.
 */
#include "libmain/print/template/frfunctions.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

namespace {

// Wraps the date as TDateTime, the type that sends a case into the date branch of the comparison.
QVariant Date(int y, int m, int d)
{
    return QVariant::fromValue(TDateTime::FromDate(y, m, d));
}

// One case: a script run first (may be empty), then an expression whose
// value must equal the expected value in kind and content.
struct TFuncCase {
    // UTF-8, like the expression, since both are decoded with fromUtf8 and may hold Cyrillic text.
    const char* script;
    const char* expression;
    // Its type matters as much as its value. Whole numbers have to be written as qint64: a plain
    // int would match none of the numeric branches and end in the last one, which demands a
    // string.
    QVariant expected;
};

// Names the case in test output by its script and expression, so a failing row can be found in the
// table.
void PrintTo(const TFuncCase& c, std::ostream* os)
{
    *os << c.script << " | " << c.expression;
}

class FunctionTable : public ::testing::TestWithParam<TFuncCase> {};

TEST_P(FunctionTable, gives_the_expected_value)
{
    const TFuncCase& c = GetParam();
    // A new evaluator for each case, so variables such as A, B or D from one row do not reach the
    // next.
    TFrEvaluator ev;
    // Comes before the evaluation because rows such as the SWAP ones only read a variable that the
    // script has set.
    ev.RunScript(QString::fromUtf8(c.script));
    const QVariant got = ev.Evaluate(QString::fromUtf8(c.expression));
    const QVariant& want = c.expected;
    // Dates are tested first, as they are a type of their own and not one of the built-in kinds
    // checked below.
    if (TFrEvaluator::IsDate(want)) {
        ASSERT_TRUE(TFrEvaluator::IsDate(got)) << got.typeName();
        // Dates are compared as numbers of days, whose fraction is the time: 0.75 is 18:00. The
        // comparison allows for rounding in the last digits.
        EXPECT_DOUBLE_EQ(got.value<TDateTime>().Value(), want.value<TDateTime>().Value())
            << qPrintable(TFrEvaluator::ToStr(got));
    } else if (want.typeId() == QMetaType::Double) {
        EXPECT_DOUBLE_EQ(TFrEvaluator::ToFloat(got), want.toDouble());
    } else if (want.typeId() == QMetaType::Bool) {
        // The kind is asserted before the value, because toBool would also turn a number or a text
        // into a bool.
        ASSERT_EQ(got.typeId(), QMetaType::Bool) << got.typeName();
        EXPECT_EQ(got.toBool(), want.toBool());
    } else if (want.typeId() == QMetaType::LongLong) {
        // Without this a text "6" would pass for the number 6, since toLongLong converts strings.
        ASSERT_EQ(got.typeId(), QMetaType::LongLong) << got.typeName();
        EXPECT_EQ(got.toLongLong(), want.toLongLong());
    } else {
        // Everything else must be a string. A null QString equals an empty one here, so QString()
        // in the table stands for an empty result.
        ASSERT_EQ(got.typeId(), QMetaType::QString) << got.typeName();
        EXPECT_EQ(got.toString(), want.toString());
    }
}

// ENDPOS gives the start of the last match: 'bc' in 'abcabc' is at 2 and 5, so 5. COMPARESTR gives
// the first differing position, 3 for 'ab' and 'abc', and 0 for equal texts. WORDCOUNT skips empty
// words, so ';;a;b;;c;' has 3. Adding a month to 31.01.2004 stops at the last day, 29.02.2004.
// INCTIME adds 30 hours, 1.25 days, to 0.25 and gives 1.5; six hours before 0 wraps round to 0.75.
// DATEDIFF writes days;months;years: from 31.01.2023 one month leads to 28.02 and one day to
// 01.03, so '1;1;0'.
INSTANTIATE_TEST_SUITE_P(
    Library, FunctionTable,
    ::testing::Values(
        // Positions and copies.
        TFuncCase{"", "ENDPOS('abcabc','')", qint64(6)}, TFuncCase{"", "ENDPOS('','')", qint64(0)},
        TFuncCase{"", "ENDPOS('abcabc','bc')", qint64(5)}, TFuncCase{"", "ENDPOS('ab','abc')", qint64(0)},
        TFuncCase{"", "RIGHTCOPY('abc',5)", QString()}, TFuncCase{"", "RIGHTCOPY('abc',2)", QString("bc")},
        TFuncCase{"", "LEFTCOPY('abc',5)", QString("abc")}, TFuncCase{"", "LEFTCOPY('abc',0)", QString()},
        TFuncCase{"", "NPOS('aa','aaa',2)", qint64(2)}, TFuncCase{"", "NPOS('aa','aaa',3)", qint64(0)},
        TFuncCase{"", "NPOS('a','aaa',0)", qint64(0)}, TFuncCase{"", "COMPARESTR('abc','abd')", qint64(3)},
        TFuncCase{"", "COMPARESTR('ab','abc')", qint64(3)}, TFuncCase{"", "COMPARESTR('ab','ab')", qint64(0)},
        TFuncCase{"", "DELETE('abcdef',2,3)", QString("aef")}, TFuncCase{"", "DELETE('abc',0,2)", QString("abc")},
        TFuncCase{"", "DELETE('abc',2,10)", QString("a")}, TFuncCase{"", "INSERT('X','abc',0)", QString("Xabc")},
        TFuncCase{"", "INSERT('X','abc',4)", QString("abcX")},
        TFuncCase{"", "REPLACESTR('aaa','a','aa')", QString("aaaaaa")},
        TFuncCase{"", "REPLACESTR('abc','','x')", QString("abc")},
        TFuncCase{"", "REPLICATE('ab',3)", QString("ababab")}, TFuncCase{"", "REPLICATE('ab',-1)", QString()},
        // Padding.
        TFuncCase{"", "PADLEFT('  ab ',5,'*')", QString("***ab")},
        TFuncCase{"", "PADLEFT('abcdef',3,'*')", QString("abcdef")},
        TFuncCase{"", "PADRIGHT(' ab',4,'-')", QString("ab--")},
        TFuncCase{"", "PADCENTER('ab',6,'*')", QString("**ab**")},
        TFuncCase{"", "PADCENTER('ab',6,' ')", QString("ab    ")}, TFuncCase{"", "TRIMLEFT('  ab ')", QString("ab ")},
        TFuncCase{"", "TRIMRIGHT('  ab ')", QString("  ab")},
        // Words.
        TFuncCase{"", "WORDCOUNT(';;a;b;;c;',';')", qint64(3)},
        TFuncCase{"", "WORDPOSITION(2,' ab  cd',' ')", qint64(6)}, TFuncCase{"", "WORDPOSITION(0,'ab',' ')", qint64(0)},
        TFuncCase{"", "EXTRACTWORD(2,'Иванов, Петр',', ')", QString("Петр")},
        TFuncCase{"", "EXTRACTWORD(3,'a b',' ')", QString()}, TFuncCase{"", "ISWORDPRESENT('b','a,b,c',',')", true},
        TFuncCase{"", "ISWORDPRESENT('B','a,b',',')", false},
        // Dates by the calendar and the time rule.
        TFuncCase{"", "INCMONTH('31.01.2004',1)", Date(2004, 2, 29)},
        TFuncCase{"", "INCYEAR('29.02.2004',1)", Date(2005, 2, 28)},
        TFuncCase{"", "INCMONTH('15.03.2004',-13)", Date(2003, 2, 15)},
        TFuncCase{"", "INCMONTH('15.01.2004',-1)", Date(2003, 12, 15)},
        TFuncCase{"", "INCDATE('31.01.2004','1;1;1')", Date(2005, 3, 1)},
        TFuncCase{"", "INCDAY('28.02.2004',2)", Date(2004, 3, 1)}, TFuncCase{"", "INCTIME(0.25,'30;0;0;0')", 1.5},
        TFuncCase{"", "INCTIME(0,'-6;0;0;0')", 0.75},
        TFuncCase{"", "FIRSTDAYOFNEXTMONTH('15.12.2003')", Date(2004, 1, 1)},
        TFuncCase{"", "FIRSTDAYOFPREVMONTH('15.01.2004')", Date(2003, 12, 1)},
        TFuncCase{"", "LASTDAYOFPREVMONTH('15.03.2004')", Date(2004, 2, 29)},
        TFuncCase{"", "DAYSPERMONTH(1900,2)", qint64(28)}, TFuncCase{"", "DAYSPERMONTH(2000,2)", qint64(29)},
        TFuncCase{"", "DAYSPERMONTH(2000,13)", qint64(0)}, TFuncCase{"", "ISLEAPYEAR(2100)", false},
        TFuncCase{"", "ISLEAPYEAR(2000)", true},
        TFuncCase{"", "ISRANGEDATE('01.01.2004','31.01.2004','15.01.2004')", true},
        TFuncCase{"", "ISRANGEDATE('31.01.2004','01.01.2004','15.01.2004')", false},
        TFuncCase{"", "DATETOSTR(INCMONTH('31.01.2004',1))", QString("29.02.2004")},
        // DATEDIFF assigns its third argument, in either order of the dates.
        TFuncCase{"DATEDIFF('31.01.2023','01.03.2023',D)", "D", QString("1;1;0")},
        TFuncCase{"DATEDIFF('01.03.2023','31.01.2023',D)", "D", QString("1;1;0")},
        TFuncCase{"DATEDIFF('20.05.2020','10.05.2023',D)", "D", QString("21;11;2")},
        TFuncCase{"", "DATEDIFF('01.01.2020','01.01.2021',D)", qint64(0)},
        // SQL literals.
        TFuncCase{"", "CREATENUM('1,5')", QString("1.5")}, TFuncCase{"", "CREATENUM('')", QString("null")},
        TFuncCase{"", "CREATESTR('  ')", QString("null")},
        TFuncCase{"", "CREATESTR('Д''Артаньян; --')", QString("'Д''Артаньян; --'")},
        TFuncCase{"", "CREATEDATE('05.03.2024')", QString("'05.03.2024'")},
        TFuncCase{"", "CREATEDATE('35.03.2024')", QString("null")},
        // Numbers and conversions with defaults.
        TFuncCase{"", "ISRANGENUM(5,1,3)", false}, TFuncCase{"", "ISRANGENUM(1,5,3)", true},
        TFuncCase{"", "ABS(-2.5)", 2.5}, TFuncCase{"", "STRTOFLOAT('1,25')", 1.25},
        TFuncCase{"", "STRTOFLOATDEF('x',7)", 7.0}, TFuncCase{"", "STRTOINT(' 42 ')", qint64(42)},
        TFuncCase{"", "STRTOINTDEF('4x',-1)", qint64(-1)},
        TFuncCase{"", "STRTODATEDEF('x','01.02.2003')", Date(2003, 2, 1)},
        TFuncCase{"", "VALIDDATE('29.02.2003')", false}, TFuncCase{"", "VALIDFLOAT('1,5')", true},
        TFuncCase{"", "VALIDINT('1,5')", false}, TFuncCase{"", "CHR(192)", QString("А")},
        // SWAP through MTV2FR, which keeps the first variable's old value.
        TFuncCase{"A := 1; B := 'x'; SWAP(A, B)", "A", QString("x")},
        TFuncCase{"A := 1; B := 'x'; SWAP(A, B)", "B", qint64(1)},
        TFuncCase{"A := 1; B := 'x'; SWAP(A, B)", "MTV2FR", qint64(1)},
        // The words of the certificates; names without regard to case.
        TFuncCase{"", "mr1(3)", QString("марта")}, TFuncCase{"", "MR1(13)", QString()},
        TFuncCase{"", "DatePropWord('05.03.2024')", QString("« 05 » марта 2024 г.")},
        TFuncCase{"", "SumProp(1500.5)", QString("Одна тысяча пятьсот рублей 50 копеек")},
        // The language itself.
        TFuncCase{"X := 2; Y := X * 3 + 1", "Y", qint64(7)}, TFuncCase{"", "'a' + 1", QString("a1")},
        TFuncCase{"", "7 div 2 = 3 and not (1 > 2)", true}, TFuncCase{"N := 'n'", "[N] ", QString("n")}));

TEST(FunctionLibrary, lists_its_functions_in_table_order_with_categories)
{
    const auto& lib = AddFunctionLibrary();
    // Changes with every function added or removed. It is asserted because the checks below rely
    // on a filled table.
    ASSERT_EQ(lib.List().size(), 47);
    EXPECT_EQ(lib.List().first(), "ABS");
    EXPECT_EQ(lib.List().last(), "WORDPOSITION");
    // The lookup ignores case and returns the position in List().
    EXPECT_EQ(lib.IndexOf("padcenter"), lib.List().indexOf("PADCENTER"));
    // Descriptions run parallel to List(), so an index from IndexOf serves both.
    EXPECT_EQ(lib.Descriptions()[lib.IndexOf("CREATESTR")].Category, "SQL");
    // A description starts with the call and its parameters, and a slash separates them from the
    // text that follows.
    EXPECT_TRUE(lib.Descriptions()[lib.IndexOf("SWAP")].Description.startsWith("SWAP(<var var1>,<var var2>)/"));
    const auto& lw = LwFunctionLibrary();
    // The order is that of the table and not alphabetical, and names keep the case they were
    // declared with, though calls such as mr1(3) ignore it.
    ASSERT_EQ(lw.List(), QStringList({"MR1", "DatePropWord", "SumProp"}));
    EXPECT_EQ(lw.Descriptions()[0].Category, "Lw");
}

TEST(FunctionLibrary, bad_text_stops_the_conversions_that_must_not_guess)
{
    // Each row fails for a reason of its own: a trailing letter, a second decimal point, two parts
    // where INCDATE needs three, a letter among the time parts, a day that February lacks, an
    // unknown function, an unclosed call and an unset variable. The DEF variants in the table
    // above return their default for such text.
    for (const char* expr :
         {"STRTOINT('12a')", "STRTOFLOAT('1.2.3')", "INCDATE('01.01.2004','1;2')", "INCTIME(0,'1;x;0;0')",
          "INCMONTH('31.02.2004',1)", "NOSUCHFUNC(1)", "PADLEFT('a',", "UNKNOWNVAR + 1"}) {
        // Created inside the loop, so an expression that broke off halfway leaves nothing behind
        // for the next one.
        TFrEvaluator ev;
        // Catches the program's own Exception type; any other type thrown fails the check, and the
        // expression is printed to tell the rows apart.
        EXPECT_THROW(ev.Evaluate(QString::fromUtf8(expr)), Exception) << expr;
    }
}

} // namespace
