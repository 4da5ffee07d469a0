#include "payroll/calc/zptablist.h"
#include "tests/payroll/calc/calcdatafixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Table "НДФЛ" in two versions, 1 January and 1 July 2024: January's bands
// are 0–1000 at 10 % + 0 and 1000–5000 at 20 % + 100, July's one band
// 0–1000 at 5 %. "ПЛОСК" has January's bands with "not below the
// minimum" set, "ПУСТО" has no bands, "ДРОБЬ" one band at 12.5 %.
class GradeTables : public CalcDataFixture {
protected:
    void SetUp() override
    {
        CalcDataFixture::SetUp();
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO ZPHTab(ID,Shifr,Name,InpDate,NotMin) VALUES(1,'НДФЛ','Налог','2024-01-01',0),"
            " (2,'НДФЛ','Налог','2024-07-01',0),(3,'ПЛОСК','Плоско','2024-01-01',1),(4,'ПУСТО','Пусто','2024-01-01',0),"
            " (5,'ДРОБЬ','Дробь','2024-01-01',0);"
            "INSERT INTO ZPLTab(HdrCode,MinSum,MaxSum,Prc,FixSum) VALUES(1,0,1000,10,0),(1,1000,5000,20,100),"
            " (2,0,1000,5,0),(3,0,1000,10,0),(3,1000,5000,20,100),(5,0,100000,12.5,0);"));
        // The list reads the database current when it is made.
        tables = std::make_unique<TZpTabList>();
        ASSERT_TRUE(tables->Load());
    }
    QString Value(const char* shifr, TDateTime& date, const char* base)
    {
        return tables->GetValue(QString::fromUtf8(shifr), date, Currency::Parse(QLatin1String(base))).ToString();
    }

    std::unique_ptr<TZpTabList> tables;
};

} // namespace

TEST_F(GradeTables, a_band_takes_its_percent_of_the_base_above_the_band_below_plus_its_fixed_part)
{
    struct Case {
        const char* shifr;
        const char* base;
        const char* value;
    };
    const Case cases[] = {
        {"НДФЛ", "1000", "100"},  // the upper bound belongs to the band
        {"НДФЛ", "3000", "500"},  // (3000 − 1000) × 20 % + 100
        {"НДФЛ", "8000", "1500"}, // the top band is open
        {"НДФЛ", "0", "0"},
        {"ПЛОСК", "3000", "700"}, // not below the minimum: 3000 × 20 % + 100
        {"ПУСТО", "3000", "0"},
        {"НЕТТАКОЙ", "3000", "0"},
        {"ДРОБЬ", "0.0003", "0"},                  // 0.0000375 rounds down
        {"ДРОБЬ", "0.0005", "0.0001"},             // 0.0000625 rounds up
        {"ДРОБЬ", "0.0004", "0"},                  // 0.00005 half to even: 0
        {"ДРОБЬ", "0.0012", "0.0002"},             // 0.00015 half to even: 0.0002
        {"ДРОБЬ", "90000000.01", "11250000.0012"}, // 11250000.00125 exactly, half to even
    };
    for (const Case& c : cases) {
        TDateTime date = D(2024, 3, 15);
        EXPECT_EQ(Value(c.shifr, date, c.base), Currency::Parse(QLatin1String(c.value)).ToString())
            << c.shifr << " " << c.base;
    }
}

TEST_F(GradeTables, the_version_in_force_is_the_newest_entered_on_or_before_the_date)
{
    struct Case {
        TDateTime asked;
        const char* value;
        TDateTime used;
    };
    const Case cases[] = {
        {D(2024, 3, 15), "500", D(2024, 1, 1)},
        {D(2024, 7, 1), "150", D(2024, 7, 1)}, // one band continues above its top: 5 % of 3000
        {D(2024, 8, 20), "150", D(2024, 7, 1)},
        {D(2023, 12, 31), "500", D(2024, 1, 1)}, // before every version: the oldest, its date returned
    };
    for (const Case& c : cases) {
        TDateTime date = c.asked;
        EXPECT_EQ(Value("НДФЛ", date, "3000"), Currency::Parse(QLatin1String(c.value)).ToString()) << c.asked.Value();
        EXPECT_EQ(date.Value(), c.used.Value()) << c.asked.Value();
    }
}

TEST_F(GradeTables, the_code_is_found_in_any_letter_case_and_an_unknown_code_leaves_the_date)
{
    TDateTime date = D(2024, 8, 1);
    EXPECT_EQ(Value("ндфл", date, "3000"), Currency::Parse(QStringLiteral("150")).ToString());
    EXPECT_EQ(date.Value(), D(2024, 7, 1).Value());
    TDateTime unknown = D(2023, 1, 1);
    EXPECT_EQ(Value("НЕТ", unknown, "3000"), Currency().ToString());
    EXPECT_EQ(unknown.Value(), D(2023, 1, 1).Value());
}
