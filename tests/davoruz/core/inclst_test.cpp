/*
 * Checks the tax arithmetic of a card in memory, with a hand-built catalogue in place of the
 * database. Lines are added directly, then the taxes, bases and page rows computed from them are
 * compared with worked amounts. A second group of tests covers the setters, which store
 * corrections beside imported lines, depending on the source mode, branch filter and month limit.
 * The last tests cover key lookup order and the rows of the social-tax card.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "payroll/refs/coubranches.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

Currency Money(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// A catalogue without a database: one income (key 1) in the basic income,
// one deduction (key 2) among the basic deductions, two prize incomes
// (keys 3, 4) and a prize deduction (key 5), the fixed tax keys (100 on).
class TaxCardTest : public ::testing::Test {
protected:
    static constexpr int kIncome = 1;
    static constexpr int kDeduction = 2;
    static constexpr int kPrize = 3;
    static constexpr int kInterest = 4;
    static constexpr int kPrizeDeduction = 5;

    void SetUp() override
    {
        // The current branch is global, so the old value is kept for TearDown. Branch 5 differs
        // from the branches of most prepared lines, which shows whose branch a correction gets.
        previousReg_ = CurCou();
        SetCurCou(5);
        catalogue_.List(kIncKindIncome)->Add({QStringLiteral("2000"), kIncome, 0, QStringLiteral("Зарплата")});
        catalogue_.List(kIncKindIncome)->Add({QStringLiteral("2740"), kPrize, 0, QStringLiteral("Призы")});
        catalogue_.List(kIncKindIncome)->Add({QStringLiteral("2790"), kInterest, 0, QStringLiteral("Проценты")});
        catalogue_.List(kIncKindDeduction)->Add({QStringLiteral("403"), kDeduction, 0, QStringLiteral("Вычет")});
        catalogue_.List(kIncKindDeduction)->Add({QStringLiteral("503"), kPrizeDeduction, 0, QStringLiteral("Вычет")});
        catalogue_.Config.Add({kGroupBasicIncome, 50, {kIncome}});
        catalogue_.Config.Add({kGroupBasicDeductions, 51, {kDeduction}});
        catalogue_.Config.Add({kGroupStdDeductions, 52, {}});
        catalogue_.Config.Add({kGroupPrizes, 53, {kPrize}});
        catalogue_.Config.Add({kGroupInterest, 54, {kInterest}});
        catalogue_.Config.Add({kGroupPrizeDeduction, 55, {kPrizeDeduction}});
        // Keys are given out in the order of the list below: the basic tax gets 100, the opening
        // balance 103, the dividends 105, the last one 111.
        int key = 100;
        for (const QString& shifr :
             {kKeyBasicTax, kKeyBasicExact, kKeyBasicReturn, kKeyBeginDuty, kKeyEndDuty, kKeyDividends, kKeyDividendTax,
              kKeyDividendExact, kKeyDividendReturn, kKeyPrizeTax, kKeyPrizeExact, kKeyPrizeReturn})
            catalogue_.List(kIncKindTaxFigure)->Add({shifr, key++, 0, shifr});
        // The list works on the fixture's catalogue through a pointer. Being declared after the
        // catalogue, it is destroyed before it.
        list_ = std::make_unique<TIncLst>(&catalogue_);
    }
    void TearDown() override { SetCurCou(previousReg_); }

    // Dereferences the lookup result without a check, so it may only be given keys that SetUp has
    // added.
    int Key(const QString& shifr) const { return *catalogue_.ResolveKey(shifr); }
    // Adds a line directly, past the setters, so it works in every source mode. Source 0 is an
    // imported line and 1 a correction; the text key is left empty.
    void Line(int incCode, int month, const char* sum, int srcId = 0, int reg = 1)
    {
        list_->AddLine({QString(), incCode, 0, month, Money(sum), srcId, reg});
    }

    TIncCatalogue catalogue_;
    std::unique_ptr<TIncLst> list_;
    int previousReg_ = 0;
};

struct BaseCase {
    const char* base;
    int tax;
};

class BasicRateTest : public TaxCardTest, public ::testing::WithParamInterface<BaseCase> {};

// Thirteen percent of 1150.00 is 149.50 and gives 150, 148.993 gives 149, and 148.46 gives 148. A
// negative base gives no tax, not a negative one.
TEST_P(BasicRateTest, the_tax_is_thirteen_percent_of_the_cumulative_base_in_whole_roubles)
{
    Line(kIncome, 1, GetParam().base);
    EXPECT_EQ(list_->Tax13(1, true), Currency::FromInt(GetParam().tax)) << GetParam().base;
    EXPECT_EQ(list_->TaxFigure(2, 0), Currency::FromInt(GetParam().tax));
}

INSTANTIATE_TEST_SUITE_P(Bases, BasicRateTest,
                         ::testing::Values(BaseCase{"1150.00", 150}, BaseCase{"1146.10", 149}, BaseCase{"1142.00", 148},
                                           BaseCase{"-500", 0}, BaseCase{"0", 0}));

struct DividendCase {
    const char* dividends;
    int yearFigure;
    int pageRow;
};

class DividendTest : public TaxCardTest, public ::testing::WithParamInterface<DividendCase> {};

// Both amounts land on a half at six percent: 1175 gives 70.5, which is 71 rounded up but 70 to
// the even rouble; 1225 gives 73.5, which is 74 either way.
TEST_P(DividendTest, the_year_figure_rounds_halves_up_and_the_page_row_to_the_even_rouble)
{
    Line(Key(kKeyDividends), 3, GetParam().dividends);
    EXPECT_EQ(list_->TaxFigure(1, 0), Currency::FromInt(GetParam().yearFigure));
    EXPECT_EQ(list_->DividendRow(3, 2), Currency::FromInt(GetParam().pageRow));
    // Row 13 is the year's total; with dividends in March alone it equals the March row.
    EXPECT_EQ(list_->DividendRow(13, 2), Currency::FromInt(GetParam().pageRow));
}

INSTANTIATE_TEST_SUITE_P(Dividends, DividendTest,
                         ::testing::Values(DividendCase{"1175.00", 71, 70}, DividendCase{"1225.00", 74, 74}));

TEST_F(TaxCardTest, months_beyond_the_limit_give_no_monthly_tax_but_the_cumulative_one_is_computed)
{
    list_->MonthLimit = 6;
    Line(kIncome, 2, "1000");
    Line(kPrize, 2, "1000");
    EXPECT_EQ(list_->Tax13(9, false), Currency());
    // Only the 1000 of income counts here, since the prize is outside the basic group: 13% is 130.
    EXPECT_EQ(list_->Tax13(9, true), Currency::FromInt(130));
    EXPECT_EQ(list_->Tax35(9, false), Currency());
    // Unlike the 13% tax, the 35% tax is zero beyond the limit even when asked for cumulatively;
    // month 6, the limit itself, still gives 350.
    EXPECT_EQ(list_->Tax35(9, true), Currency());
    EXPECT_EQ(list_->Tax35(6, true), Currency::FromInt(350));
}

// The cumulative bases are 1000, 2000 and 500, with taxes of 130, 260 and 65. The monthly figures
// are therefore 130, 130 and 65 - 260 = -195, which add up to the year's 65.
TEST_F(TaxCardTest, a_monthly_tax_is_the_difference_of_cumulative_taxes_and_may_be_negative)
{
    Line(kIncome, 1, "1000");
    Line(kIncome, 2, "1000");
    Line(kDeduction, 3, "1500");
    EXPECT_EQ(list_->Tax13(1, false), Currency::FromInt(130));
    EXPECT_EQ(list_->Tax13(2, false), Currency::FromInt(130));
    EXPECT_EQ(list_->Tax13(3, false), Currency::FromInt(-195));
    EXPECT_EQ(list_->TaxBase(3, true), Money("500"));
    EXPECT_EQ(list_->BasicRow(13, 2, true), Currency::FromInt(65));
}

// The running base is 4000 - 4000 = 0 in month 1, 4100 - 4000 = 100 in month 2, and 4100 - 4500 =
// -400 in month 3, which counts as 0. The tax thus goes 0, 35, 0, and the drop of 35 in month 3 is
// shown as 0.
TEST_F(TaxCardTest, the_thirty_five_percent_base_takes_prizes_less_their_deduction_and_never_goes_below_zero)
{
    Line(kPrize, 1, "4000");
    Line(kPrizeDeduction, 1, "4000");
    Line(kInterest, 2, "100");
    Line(kPrizeDeduction, 3, "500");
    EXPECT_EQ(list_->Tax35(1, true), Currency());
    EXPECT_EQ(list_->Tax35(2, false), Currency::FromInt(35));
    EXPECT_EQ(list_->Tax35(3, true), Currency());
    EXPECT_EQ(list_->Tax35(3, false), Currency()) << "a falling tax gives 0, not a negative month";
    EXPECT_EQ(list_->PrizeRow(2, 6), Money("100"));
    EXPECT_EQ(list_->PrizeRow(2, 7), Currency::FromInt(35));
}

TEST_F(TaxCardTest, withheld_owed_and_overwithheld_tax_of_the_year)
{
    Line(kIncome, 1, "10000");
    // A line under the basic tax key is the tax already withheld. The computed tax is 1300, so
    // 1300 - 1000 = 300 is still owed and nothing is withheld in excess.
    Line(Key(kKeyBasicTax), 1, "1000");
    EXPECT_EQ(list_->TaxFigure(2, 0), Currency::FromInt(1300));
    EXPECT_EQ(list_->TaxFigure(2, 1), Currency::FromInt(1000));
    EXPECT_EQ(list_->TaxFigure(2, 2), Currency::FromInt(300));
    EXPECT_EQ(list_->TaxFigure(2, 3), Currency());
    EXPECT_EQ(list_->BasicRow(1, 4, false), Currency::FromInt(300));
    EXPECT_EQ(list_->TaxSummary(6, 2), Currency::FromInt(300));
    EXPECT_EQ(list_->TaxSummary(1, 5), Currency::FromInt(1300));
}

TEST_F(TaxCardTest, set_duty_puts_the_balance_into_month_zero)
{
    list_->SourceMode = kSourceBoth;
    const int duty = Key(kKeyBeginDuty);
    Line(duty, 2, "100");
    Line(duty, 7, "200");
    // The balance is the sum of all the duty lines, so month zero takes what the other months
    // leave: 1000 - 100 - 200 = 700.
    list_->SetDuty(0, Money("1000"));
    EXPECT_EQ(list_->MonthSum(duty, 0), Money("700"));
    EXPECT_EQ(list_->Duty(0), Money("1000"));
}

TEST_F(TaxCardTest, setting_a_month_to_its_imported_amount_removes_the_correction)
{
    list_->SourceMode = kSourceBoth;
    Line(kIncome, 4, "100");
    // The import of 100 stays as it is, and a correction of 150 - 100 = 50 is added as a second
    // line.
    list_->SetSum(kIncome, 4, Money("150"));
    ASSERT_EQ(list_->Count(), 2);
    EXPECT_EQ(list_->Item(1).LstSum, Money("50"));
    // The needed correction is now zero, and a zero correction is removed, not kept as an empty
    // line.
    list_->SetSum(kIncome, 4, Money("100"));
    EXPECT_EQ(list_->Count(), 1);
    EXPECT_EQ(list_->MonthSum(kIncome, 4), Money("100"));
}

TEST_F(TaxCardTest, a_zero_against_an_import_is_stored_as_a_negative_correction_of_the_users_branch)
{
    // Runs once without a branch filter and once filtered to branch 7, with the imported line
    // placed in a branch that the filter lets through.
    for (int filter : {0, 7}) {
        list_->Clear();
        list_->SourceMode = kSourceBoth;
        list_->RegFilter = filter;
        Line(kIncome, 4, "100", 0, filter == 0 ? 1 : filter);
        // Zero cannot be reached by removing the import, so a line of -100 has to cancel it.
        list_->SetSum(kIncome, 4, Currency());
        ASSERT_EQ(list_->Count(), 2) << filter;
        const TIncLstItem& correction = list_->Item(1);
        EXPECT_EQ(correction.LstSum, Money("-100"));
        EXPECT_EQ(correction.SrcId, 1);
        EXPECT_EQ(correction.Reg, 5) << "the user's branch, whatever the filter";
        EXPECT_EQ(correction.Shifr, QStringLiteral("2000"));
    }
}

// The sum shown is 40 with corrections only and 140 with both sources. Setting it again must add
// nothing, and raising it by 10 must put just 10 into the user's own line, since the other
// branch's 40 is already counted.
TEST_F(TaxCardTest, the_amount_shown_with_another_branchs_correction_keeps_it_once)
{
    for (int source : {kSourceCorrections, kSourceBoth}) {
        list_->Clear();
        list_->SourceMode = source;
        Line(kIncome, 4, "100", 0, 5);
        Line(kIncome, 4, "40", 1, 7);
        const Currency shown = list_->MonthSum(kIncome, 4);
        list_->SetSum(kIncome, 4, shown);
        EXPECT_EQ(list_->MonthSum(kIncome, 4), shown) << source << ": saving what is shown changes nothing";
        list_->SetSum(kIncome, 4, shown + Money("10"));
        EXPECT_EQ(list_->MonthSum(kIncome, 4), shown + Money("10")) << source;
        EXPECT_EQ(list_->Item(1).LstSum, Money("40")) << source << ": the other branch's line stays its own";
    }
}

TEST_F(TaxCardTest, setters_change_nothing_with_imported_lines_only_and_take_the_value_with_corrections_only)
{
    // The list still has its starting source mode, which shows imported lines only, so the three
    // setters below must have no effect.
    Line(kIncome, 4, "100");
    list_->SetSum(kIncome, 4, Money("300"));
    list_->SetSumByShifr(QStringLiteral("2000"), 4, Money("300"));
    list_->SetDuty(1, Money("50"));
    EXPECT_EQ(list_->Count(), 1);
    list_->SourceMode = kSourceCorrections;
    list_->SetSum(kIncome, 4, Money("300"));
    EXPECT_EQ(list_->MonthSum(kIncome, 4), Money("300"));
    // With corrections only, the import is not subtracted: the stored line is the full 300, not
    // 300 - 100 = 200.
    EXPECT_EQ(list_->Item(1).LstSum, Money("300"));
}

TEST_F(TaxCardTest, a_line_of_no_branch_counts_alike_in_month_sums_and_in_the_tax_base)
{
    Line(kIncome, 2, "100", 0, 1);
    Line(kIncome, 2, "40", 0, 1);
    // Branch 0 means the line has no branch. Without a filter it counts, giving 200; with the
    // filter on branch 1 it drops out, leaving 140.
    Line(kIncome, 2, "60", 0, 0);
    EXPECT_EQ(list_->MonthSum(kIncome, 2), Money("200"));
    EXPECT_EQ(list_->TaxBase(2, false), Money("200"));
    list_->RegFilter = 1;
    EXPECT_EQ(list_->MonthSum(kIncome, 2), Money("140"));
}

TEST_F(TaxCardTest, unknown_keys_read_zero_and_are_never_stored)
{
    list_->SourceMode = kSourceBoth;
    EXPECT_EQ(list_->SumByShifr(QStringLiteral("NoSuchKey_"), 1), Currency());
    list_->SetSumByShifr(QStringLiteral("NoSuchKey_"), 1, Money("10"));
    // The fixture's catalogue does not contain this group, so there is no member to put the sum
    // on.
    list_->SetGroupSum(kGroupSales, 1, Money("10"));
    EXPECT_EQ(list_->Count(), 0);
}

TEST_F(TaxCardTest, a_group_sum_is_set_on_the_groups_first_member_and_not_beyond_the_limit)
{
    list_->SourceMode = kSourceCorrections;
    list_->MonthLimit = 3;
    list_->SetPrizeRow(2, 1, Money("70"));
    // Month 4 lies beyond the limit of 3 and is ignored, so only the month 2 sum is stored.
    list_->SetPrizeRow(4, 1, Money("70"));
    ASSERT_EQ(list_->Count(), 1);
    // A group sum has no line of its own; it is held by the first member of the prize group.
    EXPECT_EQ(list_->Item(0).IncCode, kPrize);
    EXPECT_EQ(list_->PrizeRow(2, 1), Money("70"));
}

TEST(CatalogueResolution, groups_come_first_then_incomes_deductions_figures_and_social_tax_kinds)
{
    TIncCatalogue catalogue;
    catalogue.Config.Add({QStringLiteral("SovIncSums"), 10, {}});
    catalogue.List(kIncKindIncome)->Add({QStringLiteral("SovIncSums"), 20, 0, QString()});
    catalogue.List(kIncKindDeduction)->Add({QStringLiteral("X"), 30, 0, QString()});
    // The deduction with this key was added earlier, so finding 40 shows that the kind decides,
    // not the order of adding. The lookup below also uses a small x.
    catalogue.List(kIncKindIncome)->Add({QStringLiteral("X"), 40, 0, QString()});
    catalogue.List(kIncKindEsnIncome)->Add({QStringLiteral("01"), 50, 0, QString()});
    EXPECT_EQ(catalogue.ResolveKey(QStringLiteral("SovIncSums")), 10);
    EXPECT_EQ(catalogue.ResolveKey(QStringLiteral("x")), 40);
    EXPECT_EQ(catalogue.ResolveKey(QStringLiteral("01")), 50);
    EXPECT_FALSE(catalogue.ResolveKey(QStringLiteral("nothing")).has_value());
}

TEST(EsnRows, rows_add_up_their_income_kinds_and_row_b3_never_goes_below_zero)
{
    TIncCatalogue catalogue;
    int key = 1;
    for (const char* code : {"01", "02", "04", "06", "08", "09", "15", "17"})
        catalogue.List(kIncKindEsnIncome)->Add({QString::fromLatin1(code), key++, 0, QString()});
    TEsnIncLst list(&catalogue);
    list.MonthLimit = 3;
    // Finds the key by the income code and adds an imported line of branch 1; a code missing from
    // the catalogue above must not be used.
    const auto line = [&](const char* code, int month, int sum) {
        list.AddLine(
            {QString(), *catalogue.ResolveKey(QString::fromLatin1(code)), 10, month, Currency::FromInt(sum), 0, 1});
    };
    line("01", 1, 1000);
    line("02", 1, 100);
    line("04", 1, 50);
    line("08", 1, 300);
    line("06", 2, 20);
    line("15", 2, 30);
    line("01", 2, 10);
    // In month 1 this row adds codes 02 and 04: 100 + 50 = 150.
    EXPECT_EQ(list.EsnRowA(3, 1), Currency::FromInt(150));
    // The cumulative row over months 1 and 2 adds codes 08, 06 and 15: 300 + 20 + 30 = 350.
    EXPECT_EQ(list.EsnRowA(5, 2, true), Currency::FromInt(350));
    // Code 01 less the deducted kinds: 1000 - 150 - 300 = 550.
    EXPECT_EQ(list.EsnRowB(3, 1), Currency::FromInt(550));
    EXPECT_EQ(list.EsnRowB(3, 2), Currency()) << "10 - 50 is taken as 0";
    list.SourceMode = kSourceCorrections;
    // Month 11 is beyond the limit of 3, yet the sum is stored; here the limit does not stop the
    // setter.
    list.SetSum(*catalogue.ResolveKey(QStringLiteral("09")), 11, Currency::FromInt(7));
    EXPECT_EQ(list.EsnRowA(10, 11), Currency::FromInt(7)) << "the social tax card sets every month";
}

} // namespace
