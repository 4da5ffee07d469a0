/*
 * Checks the money text and the parameters that BuildRsvForm produces for the 2014 and 2010
 * editions of a contributions form. A test stores report lines, cards or enterprise parameters in
 * the test database. Build then loads the parameters of branch 0, fills a TRsvForm and hands back
 * its name and text pairs as a map. Storing has to come before Build, which reads the database at
 * the moment it is called. Numbers printed one digit per box are put together by Boxes, while the
 * disability rows are taken from the form object itself.
 */
#include "davoruz/reports/rsvform.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incsettings.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// Amounts are written as text with a decimal point and go through Currency::Parse, so a sum such
// as 10002.27 never passes through a floating-point variable here.
Currency RsvFormSum(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// The expected text is UTF-8 and uses ordinary spaces between thousands; the test turns the form's
// no-break spaces into these before comparing.
struct RsvMoneyCase {
    const char* amount;
    bool thousands;
    const char* text;
};

class RsvFormMoneyTest : public ::testing::TestWithParam<RsvMoneyCase> {};

TEST_P(RsvFormMoneyTest, prints_as_the_form_reads_it)
{
    const RsvMoneyCase& c = GetParam();
    // The thousands separator is U+00A0, which looks like a space in a failure message but does
    // not compare equal to one, hence the replacement.
    EXPECT_EQ(RsvFormMoney(RsvFormSum(c.amount), c.thousands).replace(QChar(0xA0), u' '), QString::fromUtf8(c.text))
        << c.amount;
}

// An amount that rounds to zero prints as a dash: 0.004 is 0.00 at two decimals. Whole amounts
// lose the fraction, so 1000 is "1000", but 1234.5 gets both digits, "1234,50". The separator also
// works behind a minus sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, RsvFormMoneyTest,
    ::testing::Values(RsvMoneyCase{"0", false, "-"}, RsvMoneyCase{"0", true, "-"}, RsvMoneyCase{"0.004", true, "-"},
                      RsvMoneyCase{"1234567.89", false, "1234567,89"}, RsvMoneyCase{"1234567.89", true, "1 234 567,89"},
                      RsvMoneyCase{"1000", true, "1 000"}, RsvMoneyCase{"1000", false, "1000"},
                      RsvMoneyCase{"1234.5", false, "1234,50"}, RsvMoneyCase{"-2200.5", true, "-2 200,50"}));

// Stored lines of both reports at branch 0 and the enterprise parameters of
// branch 0; cards of 2015 with payments (income "01").
class RsvFormTest : public IncDatabaseTest {
protected:
    // The income type is added before the catalogue is loaded, so that the load can find it in the
    // database.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        payments_ = AddType(10, QStringLiteral("01"));
        ASSERT_TRUE(LoadIncCatalogue());
    }
    // Runs in the reverse order of SetUp: the catalogue goes first, the database fixture under it
    // last.
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // Loads the branch's parameters, changes one value and saves the whole set again, so the other
    // values stay. Build sees the change because it loads the parameters anew.
    void Parameter(const QString& name, const QString& value, int reg = 0)
    {
        TIncSqlTStrings pars;
        ASSERT_TRUE(pars.LoadForBranch(reg));
        pars.SetValue(name, value);
        ASSERT_TRUE(pars.Save());
    }
    // The type's key is looked up by kind and code inside the INSERT. A misspelt code therefore
    // inserts no row and raises no SQL error; the amount is simply absent from the form. The date
    // is the first of the month with the month unpadded, for example 2015-4-01.
    void Store(const char* table, int kind, const char* key, int month, const char* sum, int year = 2015)
    {
        Exec(QStringLiteral("INSERT INTO %1 (IncCode, LstMY, LstSum) SELECT IncKey, %2, %3 FROM IncTypes"
                            " WHERE Kind=%4 AND Shifr=%5")
                 .arg(QString::fromLatin1(table), SqlStr(QStringLiteral("%1-%2-01").arg(year).arg(month)),
                      SqlCurr(RsvFormSum(sum)), SqlInt(kind), SqlStr(QString::fromLatin1(key))));
    }
    // The two reports have separate tables and line kinds, and a code such as PayStrah__ exists in
    // both, so the table and the kind must be changed together.
    void Rsv(const char* key, int month, const char* sum) { Store("IncRsvRptLst", kIncKindRsvLine, key, month, sum); }
    void Pfr(const char* key, int month, const char* sum) { Store("IncPfrRptLst", kIncKindPfrLine, key, month, sum); }
    // Returns the parameters by name, with no-break spaces made ordinary. Pass built to get the
    // whole form as well, which is the way to the rows that are not parameters.
    QMap<QString, QString> Build(TRsvFormEdition edition, int quarter, bool thousands = false,
                                 TRsvForm* built = nullptr)
    {
        TIncSqlTStrings pars;
        EXPECT_TRUE(pars.LoadForBranch(0));
        TRsvForm form;
        EXPECT_TRUE(BuildRsvForm(edition, quarter, 2015, 0, pars, thousands, form));
        QMap<QString, QString> params;
        for (const auto& [name, value] : form.Params) {
            // QMap::insert overwrites an existing key, so a name delivered twice would go
            // unnoticed without this check.
            EXPECT_FALSE(params.contains(name)) << name.toStdString() << " twice";
            params.insert(name, QString(value).replace(QChar(0xA0), u' '));
        }
        if (built)
            *built = form;
        return params;
    }
    // Joins name0, name1 and so on with bars. A missing box shows as "?" and an empty one as
    // nothing, so six blank boxes read "|||||".
    static QString Boxes(const QMap<QString, QString>& params, const char* name, int cells)
    {
        QStringList boxes;
        for (int i = 0; i < cells; ++i)
            boxes << params.value(QString::fromLatin1(name) + QString::number(i), QStringLiteral("?"));
        return boxes.join(u'|');
    }
    // The given name is stored with a leading space, yet the expected rows have one space between
    // the names. The returned key links payments and certificates to the card.
    int Card(const QString& family, int year = 2015)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic)"
                                  " VALUES (%1, '1', %2, ' Анна', 'Петровна') RETURNING CardKey")
                       .arg(SqlInt(year), SqlStr(family)));
    }
    // The row holds a month but no year; the year is that of the card.
    void Paid(int card, int month, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                 .arg(SqlInt(payments_), SqlInt(card), SqlInt(month), SqlCurr(RsvFormSum(sum))));
    }
    void Certificate(int card, const char* number, const char* from, const char* to)
    {
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Num, Dat, Srok) VALUES (%1, %2, %3, %4)")
                 .arg(SqlInt(card), SqlStr(QString::fromUtf8(number)), SqlStr(QString::fromLatin1(from)),
                      SqlStr(QString::fromLatin1(to))));
    }

    // Key of income type "01", set in SetUp and used by Paid as the income code.
    int payments_ = 0;
};

struct RsvRegNumberCase {
    const char* number;
    const char* boxes;
};

// Takes its parameter through WithParamInterface because RsvFormTest already brings the gtest base
// class; TestWithParam would bring a second one.
class RsvFormRegNumberTest : public RsvFormTest, public ::testing::WithParamInterface<RsvRegNumberCase> {};

TEST_P(RsvFormRegNumberTest, the_registration_number_ends_in_the_last_box_of_both_editions)
{
    const RsvRegNumberCase& c = GetParam();
    Parameter(QStringLiteral("Номер плательщика страховых взносов в ПР РФ(Рег номер ПФР)"),
              QString::fromLatin1(c.number));
    // The box names differ in case between the editions, "pfr" and "Pfr", and the map's keys are
    // case-sensitive.
    EXPECT_EQ(Boxes(Build(TRsvFormEdition::Rsv2014, 1), "pfr", 14), QString::fromLatin1(c.boxes));
    EXPECT_EQ(Boxes(Build(TRsvFormEdition::Pfr2010, 1), "Pfr", 14), QString::fromLatin1(c.boxes));
}

// The number is aligned to the right in 14 boxes. Five digits get nine leading zeros, and of
// sixteen digits the first two, 99, are dropped. An empty number leaves the boxes blank instead of
// filling them with zeros.
INSTANTIATE_TEST_SUITE_P(Cases, RsvFormRegNumberTest,
                         ::testing::Values(RsvRegNumberCase{"01601234567890", "0|1|6|0|1|2|3|4|5|6|7|8|9|0"},
                                           RsvRegNumberCase{"12345", "0|0|0|0|0|0|0|0|0|1|2|3|4|5"},
                                           RsvRegNumberCase{"9901601234567890", "0|1|6|0|1|2|3|4|5|6|7|8|9|0"},
                                           RsvRegNumberCase{"", "|||||||||||||"}));

TEST_F(RsvFormTest, the_reporting_period_is_one_box_in_2014_and_two_in_2010)
{
    const char* const boxes2014[] = {"3", "6", "9", "0"};
    const char* const boxes2010[] = {"0|3", "0|6", "0|9", "1|2"};
    for (int quarter = 1; quarter <= 4; ++quarter) {
        const auto form2014 = Build(TRsvFormEdition::Rsv2014, quarter);
        EXPECT_EQ(Boxes(form2014, "OtPer", 1), QString::fromLatin1(boxes2014[quarter - 1])) << quarter;
        // The second box must be absent, not just empty, in the 2014 edition.
        EXPECT_FALSE(form2014.contains(QStringLiteral("OtPer1")));
        EXPECT_EQ(Boxes(Build(TRsvFormEdition::Pfr2010, quarter), "OtPer", 2),
                  QString::fromLatin1(boxes2010[quarter - 1]))
            << quarter;
    }
    EXPECT_EQ(Boxes(Build(TRsvFormEdition::Rsv2014, 2), "YearChar", 4), QStringLiteral("2|0|1|5"));
}

TEST_F(RsvFormTest, a_quarter_without_lines_prints_a_dash_in_every_amount)
{
    Rsv("PayStrah__", 9, "500"); // the third quarter's, not the first's
    Pfr("PayStrah__", 9, "500");
    for (const TRsvFormEdition edition : {TRsvFormEdition::Rsv2014, TRsvFormEdition::Pfr2010}) {
        const auto params = Build(edition, 1, true);
        int amounts = 0;
        // Amounts are recognised by names such as s110_3, a leading "s" and an underscore; other
        // parameters are passed over.
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            if (it.key().startsWith(u's') && it.key().contains(u'_')) {
                ++amounts;
                EXPECT_EQ(it.value(), QStringLiteral("-")) << it.key().toStdString();
            }
        // The loop alone would also pass if amounts were missing, so their number is fixed too: 36
        // + 10 + 3 + 60 = 109 for 2014 and 56 + 128 = 184 for 2010.
        EXPECT_EQ(amounts, edition == TRsvFormEdition::Rsv2014 ? 9 * 4 + 2 * 5 + 3 + 15 * 4 : 14 * 4 + 32 * 4);
        EXPECT_EQ(Boxes(params, "CntChar", 6), QStringLiteral("|||||")) << "no persons, no count";
    }
}

TEST_F(RsvFormTest, the_2014_form_adds_the_quarter_from_the_years_lines_and_its_months)
{
    Rsv("OstStrah__", 1, "1000");   // balance at the start of the year
    Rsv("All_______", 1, "2200");   // January's charges (line 205)
    Rsv("All_______", 4, "2200.5"); // April, the second quarter's first month
    Rsv("AllPred___", 6, "100");    // June, over the limit (206)
    Rsv("Med_______", 5, "510");
    Rsv("PayAll____", 5, "1500");
    Rsv("PayMed____", 6, "300");
    Rsv("AllSum____", 4, "10002.27");
    // Both counts belong to June and are added together: 2 + 1 gives the 3 in s207_6 and in the
    // last CntChar box.
    Rsv("AllCnt____", 6, "2");
    Rsv("AllCntI___", 6, "1");
    const auto p = Build(TRsvFormEdition::Rsv2014, 2, true);
    EXPECT_EQ(p.value("s100_4"), QStringLiteral("1 000"));
    // The year to date is 2200 + 2200.50 + 100, the amount over the limit included.
    EXPECT_EQ(p.value("s110_3"), QStringLiteral("4 500,50")) << "January to June";
    EXPECT_EQ(p.value("s111_3"), QStringLiteral("2 200,50"));
    EXPECT_EQ(p.value("s112_3"), QStringLiteral("-"));
    EXPECT_EQ(p.value("s113_3"), QStringLiteral("100"));
    EXPECT_EQ(p.value("s114_3"), QStringLiteral("2 300,50"));
    EXPECT_EQ(p.value("s112_8"), QStringLiteral("510"));
    EXPECT_EQ(p.value("s130_3"), QStringLiteral("4 500,50"));
    EXPECT_EQ(p.value("s130_4"), QStringLiteral("1 000")) << "the insurance part: balance and additions only";
    EXPECT_EQ(p.value("s142_3"), QStringLiteral("1 500"));
    EXPECT_EQ(p.value("s144_3"), QStringLiteral("1 500"));
    // Charged less paid: 4500.50 - 1500. In column 8 it is 510 - 300 = 210.
    EXPECT_EQ(p.value("s150_3"), QStringLiteral("3 000,50"));
    EXPECT_EQ(p.value("s150_8"), QStringLiteral("210"));
    // value() gives an empty string for an unknown name, so the dash also proves that the 2014
    // form has this line; the 2010 form must not contain it.
    EXPECT_EQ(p.value("s121_3"), QStringLiteral("-"));
    EXPECT_EQ(p.value("s200_4"), QStringLiteral("10 002,27"));
    EXPECT_EQ(p.value("s200_5"), QStringLiteral("-"));
    EXPECT_EQ(p.value("s205_3"), QStringLiteral("4 400,50"));
    EXPECT_EQ(p.value("s207_6"), QStringLiteral("3"));
    EXPECT_EQ(Boxes(p, "CntChar", 6), QStringLiteral("0|0|0|0|0|3"));

    // Without the thousands setting the same amounts are plain digits.
    const auto plain = Build(TRsvFormEdition::Rsv2014, 2, false);
    EXPECT_EQ(plain.value("s110_3"), QStringLiteral("4500,50"));
    EXPECT_EQ(plain.value("s200_4"), QStringLiteral("10002,27"));
}

TEST_F(RsvFormTest, the_quarters_head_counts_are_the_last_months_not_the_sum_of_the_months)
{
    for (int month = 1; month <= 3; ++month) {
        Rsv("AllCnt____", month, "3");
        Rsv("AllCntPrev", month, "2");
        Rsv("AllSum____", month, "1000");
    }
    // Summing the months would give 9 and 6 persons. The counts stay 3 and 2, while the money in
    // s200_3 is added up: 3 x 1000.
    const auto p = Build(TRsvFormEdition::Rsv2014, 1);
    EXPECT_EQ(p.value("s207_3"), QStringLiteral("3")) << "the same three persons in each month";
    EXPECT_EQ(p.value("s208_3"), QStringLiteral("2"));
    EXPECT_EQ(p.value("s207_6"), QStringLiteral("3"));
    EXPECT_EQ(p.value("s200_3"), QStringLiteral("3000"));
}

TEST_F(RsvFormTest, the_2010_form_reads_the_pension_fund_lines_by_its_four_funds)
{
    Pfr("Strah67___", 1, "2000");
    Pfr("Strah67I__", 2, "300");
    Pfr("TFoms_____", 3, "40");
    Pfr("PayStrah__", 3, "1500");
    Pfr("OstTFoms__", 1, "7");
    Pfr("AllSum67__", 2, "10000");
    Pfr("AllSum67I_", 2, "5000");
    Pfr("AllCnt____", 3, "4");
    Pfr("AllCntI___", 3, "1");
    const auto p = Build(TRsvFormEdition::Pfr2010, 1);
    // Column 3 joins both Strah67 lines, 2000 in January and 300 in February. The 1500 paid in
    // March leaves 800 in s150_3.
    EXPECT_EQ(p.value("s110_3"), QStringLiteral("2300"));
    EXPECT_EQ(p.value("s111_3"), QStringLiteral("2000"));
    EXPECT_EQ(p.value("s112_3"), QStringLiteral("300"));
    EXPECT_EQ(p.value("s114_3"), QStringLiteral("2300"));
    EXPECT_EQ(p.value("s143_3"), QStringLiteral("1500"));
    EXPECT_EQ(p.value("s150_3"), QStringLiteral("800"));
    // The opening balance of 7 and the charge of 40 make 47; nothing is paid for this fund, so
    // s150_6 is the same.
    EXPECT_EQ(p.value("s130_6"), QStringLiteral("47"));
    EXPECT_EQ(p.value("s150_6"), QStringLiteral("47"));
    EXPECT_EQ(p.value("s202_5"), QStringLiteral("10000"));
    EXPECT_EQ(p.value("s302_3"), QStringLiteral("5000"));
    EXPECT_FALSE(p.contains(QStringLiteral("s121_3")));
    EXPECT_EQ(Boxes(p, "CntChar", 6), QStringLiteral("0|0|0|0|0|5"));
    EXPECT_TRUE(p.contains(QStringLiteral("Region")));
    EXPECT_TRUE(p.contains(QStringLiteral("OGRNChar14")));
}

TEST_F(RsvFormTest, each_disability_certificate_is_one_row_however_many_its_card_has)
{
    const int card = Card(QStringLiteral("Иванова"));
    for (int month = 1; month <= 6; ++month)
        Paid(card, month, "1000");
    Certificate(card, "МСЭ-1", "2015-01-10", "2015-03-31");
    // Both certificates hang on one card with six payments. Each row must carry the card's full
    // sums, 6000 for the half-year and 3000 for the quarter, neither doubled nor divided.
    Certificate(card, "МСЭ-2", "2015-04-01", "2016-03-31");
    const int single = Card(QStringLiteral("Петрова"));
    Paid(single, 5, "250.5");
    Certificate(single, "МСЭ-3", "2014-05-01", "2015-12-31");
    // A card of 2014 must add no row to the 2015 form.
    Certificate(Card(QStringLiteral("Прошлогодняя"), 2014), "МСЭ-4", "2014-01-01", "2014-12-31");

    TRsvForm form;
    Build(TRsvFormEdition::Rsv2014, 2, false, &form);
    EXPECT_EQ(form.InvFields,
              (QStringList{QStringLiteral("ID1"), QStringLiteral("FIO"), QStringLiteral("Num"), QStringLiteral("Dat"),
                           QStringLiteral("Srok"), QStringLiteral("AllSum"), QStringLiteral("Kv"),
                           QStringLiteral("Mes1"), QStringLiteral("Mes2"), QStringLiteral("Mes3")}));
    QStringList rows;
    for (const QVariantList& row : form.InvRows) {
        QStringList cells;
        // Currency cells are written out as short decimals such as 250.5. The dates are expected
        // to be ready text like 10.01.15, as a QDate in a QVariant would turn into the ISO form.
        for (const QVariant& cell : row)
            cells << (cell.metaType() == QMetaType::fromType<Currency>() ? cell.value<Currency>().ToShortString()
                                                                         : cell.toString());
        rows << cells.join(u'|');
    }
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("1|Иванова Анна Петровна|МСЭ-1|10.01.15|31.03.15|6000|3000|1000|1000|1000"),
                           QStringLiteral("2|Иванова Анна Петровна|МСЭ-2|01.04.15|31.03.16|6000|3000|1000|1000|1000"),
                           QStringLiteral("3|Петрова Анна Петровна|МСЭ-3|01.05.14|31.12.15|250.5|250.5|0|250.5|0")}));
}

} // namespace
