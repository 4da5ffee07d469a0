/*
 * Checks how a year-to-date list and three month lists become the numbered cells of the printed
 * form, and which disability certificates go with it. SetEsnPrintData takes the period, the branch
 * and the year's figures from the first list and the quarter's figures from the month lists, which
 * may be null. EsnDisabilitySql builds the query of the certificates, run here against cards the
 * tests insert. The period and amount checks need no database.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/esnprint.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// The reporting period of the form by the month of the year-to-date list.
struct EsnPeriodCase {
    int month;
    bool cumulative;
    int quarter;
    // Counts the months of the period: 3, 6 and 9 for the first three quarters, 0 for the fourth,
    // and 1 when the list is not cumulative.
    int reportMonths;
    const char* mes;
};

class EsnPrintPeriodTest : public ::testing::TestWithParam<EsnPeriodCase> {};

TEST_P(EsnPrintPeriodTest, the_month_gives_the_quarter_the_months_and_the_period_code)
{
    const EsnPeriodCase& c = GetParam();
    // Giving the list an empty catalogue of its own spares this test the database. It is declared
    // before the list, which gets its address, so that it is destroyed after it.
    TIncCatalogue catalogue;
    TEsnRptLst list(&catalogue);
    list.AutoReload = false;
    list.Cumulative = c.cumulative;
    list.SetPeriod(QDate(2009, c.month, 1));
    TEsnPrintData data;
    SetEsnPrintData(data, list, nullptr, nullptr, nullptr);
    EXPECT_EQ(data.Quarter, c.quarter);
    EXPECT_EQ(data.ReportMonths, c.reportMonths);
    EXPECT_EQ(data.Mes(), QString::fromLatin1(c.mes));
    EXPECT_EQ(data.Year, 2009);
}

// A cumulative list takes its code from the quarter, so November and December both give 04 with 0
// months. July in a list that is not cumulative still falls in quarter 3, but its code is the
// month, 07.
INSTANTIATE_TEST_SUITE_P(Months, EsnPrintPeriodTest,
                         ::testing::Values(EsnPeriodCase{3, true, 1, 3, "01"}, EsnPeriodCase{6, true, 2, 6, "02"},
                                           EsnPeriodCase{9, true, 3, 9, "03"}, EsnPeriodCase{12, true, 4, 0, "04"},
                                           EsnPeriodCase{11, true, 4, 0, "04"}, EsnPeriodCase{7, false, 3, 1, "07"}));

TEST(EsnPrintAmounts, exactly_zero_prints_a_dash_and_anything_else_the_amount)
{
    EXPECT_EQ(TEsnPrintData::AmountText(0.0), QStringLiteral("-"));
    EXPECT_EQ(TEsnPrintData::AmountText(0.01), QStringLiteral("0,01"));
    EXPECT_EQ(TEsnPrintData::AmountText(-5.5), QStringLiteral("-5,50"));
    // Thousands are parted by a no-break space, U+00A0, so an ordinary space in the expected text
    // would not match.
    EXPECT_EQ(TEsnPrintData::AmountText(1234567.89), QStringLiteral("1\u00A0234\u00A0567,89"));
}

// The report keys in the session's catalogue, and the disability
// certificates of the cards.
class EsnPrintTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        relief_ = SeededType(10, "06");
        ASSERT_TRUE(LoadIncCatalogue());
    }
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    TEsnRptLst* Month(int month, const char* base)
    {
        // Three slots serve any three months in a row: 4, 5 and 6 take slots 1, 2 and 0. A month
        // three away reuses a slot and changes the list behind the pointer returned earlier.
        auto& list = months_[month % 3];
        list.AutoReload = false;
        list.SetPeriod(QDate(2009, month, 1));
        list.SetValue(QStringLiteral("000BaseFB_"), Currency::Parse(QString::fromLatin1(base)));
        // The tax equals the month number, so the quarter's 4 + 5 + 6 = 15 can be told from any
        // single month.
        list.SetValue(QStringLiteral("TaxFB_____"), Currency::FromInt(month));
        return &list;
    }

    int relief_ = 0;
    TEsnRptLst months_[3];
};

TEST_F(EsnPrintTest, the_entries_of_a_small_fixture_land_at_their_indexes)
{
    TEsnRptLst year;
    year.AutoReload = false;
    year.Cumulative = true;
    year.SetPeriod(QDate(2009, 6, 1));
    // As 9000 is not the sum of the months, a quarter cell filled from the year's list would show
    // at once.
    year.SetValue(QStringLiteral("000BaseFB_"), Currency::FromInt(9000));
    year.SetValue(QStringLiteral("000BaseFSS"), Currency::FromInt(8000));
    year.SetValue(QStringLiteral("000CountFB"), Currency::FromInt(3));
    year.SetValue(QStringLiteral("TaxFB_____"), Currency::FromInt(2340));
    year.SetValue(QStringLiteral("Insurance_"), Currency::FromInt(700));
    year.SetValue(QStringLiteral("FromProfit"), Currency::FromInt(11));
    year.SetValue(QStringLiteral("NoTax_2453"), Currency::FromInt(13));
    TEsnPrintData data;
    SetEsnPrintData(data, year, Month(4, "100"), Month(5, "200"), Month(6, "300.5"));
    const struct {
        int index;
        double value;
    } sums[] = {
        {0, 9000},   // line 100, budget, year to date
        {1, 8000},   // line 100, social insurance fund
        {8, 100},    // line 100, budget, April
        {12, 200},   // May
        {16, 300.5}, // June
        {4, 600.5},  // the quarter: the sum of the three months
        {20, 2340},  // line 200, budget
        {24, 15},    // line 200, the quarter's tax 4 + 5 + 6
        {40, 700},   // line 300, budget
        {100, 1640}, // line 600: 2340 − 700
        {180, 11},   // line 1000, budget
        {192, 13},   // line 1300, budget
        {196, 0},    {200, 0},
    };
    for (const auto& s : sums)
        EXPECT_DOUBLE_EQ(data.FSum[s.index], s.value) << "FSum[" << s.index << "]";
    EXPECT_DOUBLE_EQ(data.FReg[0], 9000) << "line 10, budget base";
    EXPECT_DOUBLE_EQ(data.FReg[1], 8000) << "line 10, fund base";
    EXPECT_DOUBLE_EQ(data.FReg[2], 3) << "line 10, head count";
    EXPECT_DOUBLE_EQ(data.FReg[28], 9000) << "line 40, budget base";
    // AmountText gives a dash only for exact zero, so the comparison shows that these cells hold
    // zero.
    for (int i = 32; i <= 43; ++i)
        EXPECT_EQ(TEsnPrintData::AmountText(data.FReg[i]), QStringLiteral("-")) << i;
}

TEST_F(EsnPrintTest, a_card_with_two_certificates_gives_two_rows_with_its_relief)
{
    const int card = Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic)"
                                        " VALUES (2009, '1', 'Иванов', 'Иван', 'Петрович') RETURNING CardKey"));
    // Both certificates name the same card through the repeated %1. GrInv is one less than the
    // printed group: 1 prints as II and 2 as III.
    Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, GrInv) VALUES (%1, 'А-1', '2008-01-10', 1),"
                        " (%1, 'Б-2', '2009-02-01', 2)")
             .arg(SqlInt(card)));
    // Four months of 100 give 400 since January, and April to June alone 300. Both rows repeat
    // these sums whole, as the relief is not shared out between the certificates.
    for (int month : {1, 4, 5, 6})
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, 100)")
                 .arg(SqlInt(relief_), SqlInt(card), SqlInt(month)));
    TLwQuery query;
    query.SetSql(EsnDisabilitySql(2009, 6, 2, relief_, 0));
    ASSERT_TRUE(TryRunQuery(&query, true));
    QStringList rows;
    for (query.First(); !query.Eof(); query.Next())
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6")
                    .arg(query.FieldByName(QStringLiteral("ID1")).AsString(),
                         query.FieldByName(QStringLiteral("Num")).AsString(),
                         query.FieldByName(QStringLiteral("Gr")).AsString())
                    .arg(query.FieldByName(QStringLiteral("AllSum")).AsCurrency().ToDouble())
                    .arg(query.FieldByName(QStringLiteral("QuarterSum")).AsCurrency().ToDouble())
                    .arg(query.FieldByName(QStringLiteral("Mes2")).AsCurrency().ToDouble());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1|А-1|II группа|400|300|100"),
                                 QStringLiteral("2|Б-2|III группа|400|300|100")}));
}

// Certificates of a card of a school (branch 5) and of a kindergarten
// (branch 7): a branch's print lists the certificates of its own cards, the
// print of every branch all of them.
TEST_F(EsnPrintTest, a_branch_lists_the_certificates_of_its_own_places_only)
{
    Exec(QStringLiteral("INSERT INTO LwReg (Id, Name) VALUES (5, 'Школы'), (7, 'Сады') ON CONFLICT DO NOTHING"));
    const auto card = [this](const char* family, int reg) {
        const int place =
            Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES (%1, %2, %3) RETURNING KeyPlc")
                    .arg(SqlStr(QString::number(reg)), SqlStr(QString::fromUtf8(family)), SqlInt(reg)));
        const int key = Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, Place)"
                                           " VALUES (2009, '1', %1, 'Иван', 'Петрович', %2) RETURNING CardKey")
                                .arg(SqlStr(QString::fromUtf8(family)), SqlInt(place)));
        // The first letter of the family becomes the certificate number, so the lists below show
        // whose card was taken. It is cut after decoding, as one byte of UTF-8 would be half a
        // letter.
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, GrInv) VALUES (%1, %2, '2009-01-10', 1)")
                 .arg(SqlInt(key), SqlStr(QString::fromUtf8(family).left(1))));
    };
    card("Иванов", 5);
    card("Петров", 7);
    const auto listed = [this](int reg) {
        TLwQuery query;
        query.SetSql(EsnDisabilitySql(2009, 6, 2, relief_, reg));
        // ASSERT_TRUE returns without a value and would not compile in a lambda that returns a
        // list.
        EXPECT_TRUE(TryRunQuery(&query, true));
        QStringList numbers;
        for (query.First(); !query.Eof(); query.Next())
            numbers << query.FieldByName(QStringLiteral("Num")).AsString();
        return numbers;
    };
    EXPECT_EQ(listed(5), QStringList{QStringLiteral("И")});
    EXPECT_EQ(listed(7), QStringList{QStringLiteral("П")});
    EXPECT_EQ(listed(0), (QStringList{QStringLiteral("И"), QStringLiteral("П")}));

    TEsnRptLst year;
    year.AutoReload = false;
    year.Cumulative = true;
    year.Reg = 7;
    year.SetPeriod(QDate(2009, 6, 1));
    TEsnPrintData data;
    SetEsnPrintData(data, year, nullptr, nullptr, nullptr);
    EXPECT_EQ(data.Reg, 7) << "the print lists the branch of its report";
}

} // namespace
