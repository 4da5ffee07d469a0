/*
 * Tests the SQL conditions that narrow the list of codes by flags, task format, triggering codes
 * and formula text. Each condition is put into a query over ZpNu, with a join and grouping where
 * it needs them, and judged by the codes that come back. The fixture's values nearly match one
 * another, such as 1, 12 and 21, so that a loose comparison picks up a code too many.
 */
#include "payroll/defs/nulistfilter.h"

#include "libmain/db/lwquery.h"
#include "payroll/core/zpnutypes.h"
#include "tests/payroll/paydatabase.h"

namespace {

// Codes with flags, task formats, formulas and a calculation order.
class NuListFilter : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The number for %1 goes to codes 1 and 4, which therefore share a format. The "%_" in the
        // third formula survives arg() because no digit follows the percent sign. Code 4 has a
        // formula of cType 11 only, and code 5 has none.
        Exec(QStringLiteral(
                 "INSERT INTO ZpNu(Code,NuType,Name,Prz,ZdFmt) VALUES"
                 " (1,1,'Оклад',5,%1),(2,1,'Премия',1,%2),(3,2,'Налог',4,%3),(4,2,'Взнос',13,%1),(5,3,'Банк',0,0);"
                 "INSERT INTO ZpFrms(NuCode,cType,Body) VALUES"
                 " (1,0,'Р := ОКЛАД;'),(2,0,'Р := Т(''А'') * 0.5;'),(3,0,'Р := 100%_ДОЛЯ;'),(4,11,'Р := Т(''А'');');"
                 "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES (1,3,'1'),(2,4,'12,2'),(3,5,'21')")
                 .arg(MakeZdFmt(1, 1, 1))
                 .arg(MakeZdFmt(1, 2, 1))
                 .arg(MakeZdFmt(2, 1, 3)));
    }
    // The codes the list shows with the condition and the joins it needs.
    QList<int> Codes(const QString& cond, const QString& join = QString(), const QString& groupBy = QString())
    {
        TLwQuery query;
        QStringList sql{QStringLiteral("SELECT nu.Code FROM ZpNu nu")};
        if (!join.isEmpty())
            sql << join;
        // WHERE is added in every case, so the condition must not be empty.
        sql << QStringLiteral("WHERE ") + cond;
        if (!groupBy.isEmpty())
            sql << QStringLiteral("GROUP BY ") + groupBy;
        sql << QStringLiteral("ORDER BY nu.Code");
        query.SetSql(sql);
        query.Open();
        QList<int> codes;
        for (query.First(); !query.Eof(); query.Next())
            codes << query.Field(0).AsInteger();
        return codes;
    }
    // The join can give several rows for a code, and the grouping brings them back to one.
    QList<int> ByFragment(const QString& fragment, TFragmentMatch match, bool negated = false)
    {
        return Codes(NuFormulaFragmentCond(fragment, match, negated), QString::fromUtf16(kFormulaFragmentJoin),
                     QString::fromUtf16(kFormulaFragmentGroupBy));
    }
};

} // namespace

TEST_F(NuListFilter, flags_select_the_codes_with_every_chosen_bit)
{
    // All chosen bits must be set: 5 and 13 contain both 1 and 4, while the values 1, 4 and 0 lack
    // at least one. Negation returns exactly the other codes.
    EXPECT_EQ(Codes(NuFlagsCond(1 + 4, false)), (QList<int>{1, 4}));
    EXPECT_EQ(Codes(NuFlagsCond(1 + 4, true)), (QList<int>{2, 3, 5}));
}

TEST_F(NuListFilter, the_task_format_matches_the_chosen_parameters)
{
    EXPECT_EQ(Codes(NuZdFmtCond(1, 1, 1)), (QList<int>{1, 4}));
    // A parameter of -1 is left open, so code 2 with format (1, 2, 1) joins codes 1 and 4. With
    // all three open there is nothing to restrict, and the condition is empty.
    EXPECT_EQ(Codes(NuZdFmtCond(1, -1, -1)), (QList<int>{1, 2, 4}));
    EXPECT_EQ(Codes(NuZdFmtCond(-1, 1, 3)), (QList<int>{3}));
    EXPECT_TRUE(NuZdFmtCond(-1, -1, -1).isEmpty());
}

TEST_F(NuListFilter, the_triggering_codes_match_whole_numbers_in_the_order_and_refuse_other_separators)
{
    QString cond;
    ASSERT_TRUE(NuTriggerCodesCond(QStringLiteral("1"), cond));
    // '12,2' and '21' also contain the digit 1 but must not match. With several numbers one hit is
    // enough: "2,21" finds code 4 by its 2 and code 5 by its 21.
    EXPECT_EQ(Codes(cond, QString::fromUtf16(kTriggerCodesJoin)), (QList<int>{3}));
    ASSERT_TRUE(NuTriggerCodesCond(QStringLiteral("2,21"), cond));
    EXPECT_EQ(Codes(cond, QString::fromUtf16(kTriggerCodesJoin)), (QList<int>{4, 5}));
    ASSERT_TRUE(NuTriggerCodesCond(QStringLiteral("12"), cond));
    EXPECT_EQ(Codes(cond, QString::fromUtf16(kTriggerCodesJoin)), (QList<int>{4}));

    // A refused text must leave the caller's previous condition untouched.
    const QString kept = cond;
    EXPECT_FALSE(NuTriggerCodesCond(QStringLiteral("1;2"), cond));
    EXPECT_EQ(cond, kept);
    EXPECT_EQ(BadTriggerCodesMessage(),
              QStringLiteral("\"Считаются от кода\": Перечисление кодов должно быть через запятую!"));
}

TEST_F(NuListFilter, a_formula_fragment_is_matched_as_typed_quotes_and_wildcards_included)
{
    struct Case {
        const char* fragment;
        TFragmentMatch match;
        bool negated;
        QList<int> codes;
    };
    // The wildcards % and _ stand for themselves, so each finds just the formula with "100%_".
    // Case is ignored: "р := о" matches "Р := ОКЛАД;". Code 4 also contains Т('А') but is not
    // found, as its formula has cType 11. The negated search leaves out codes 4 and 5 too, so it
    // covers only codes with a searchable formula.
    const Case cases[] = {
        {"Т('А')", TFragmentMatch::Anywhere, false, {2}}, {"'", TFragmentMatch::Anywhere, false, {2}},
        {"100%_", TFragmentMatch::Anywhere, false, {3}},  {"%", TFragmentMatch::Anywhere, false, {3}},
        {"_", TFragmentMatch::Anywhere, false, {3}},      {"р := о", TFragmentMatch::BeginsWith, false, {1}},
        {"ОКЛАД", TFragmentMatch::BeginsWith, false, {}}, {"0.5;", TFragmentMatch::EndsWith, false, {2}},
        {"'", TFragmentMatch::Anywhere, true, {1, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByFragment(QString::fromUtf8(c.fragment), c.match, c.negated), c.codes) << c.fragment;
}
