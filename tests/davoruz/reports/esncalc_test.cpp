/*
 * Checks how the sums of persons become the coded figures of the unified social tax report. The
 * first tests build TEsnPerson lists by hand and pass them straight to EsnCodes, so they need no
 * database. The EsnCalcTest ones insert cards and lines, let FillEsnEmpTable gather the persons of
 * the list's branch and period, and read the figures back after CalcEsnReport, or run it all
 * through CalcEsnMonth. Results are compared as one text of code=value pairs.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/contribcalc.h"
#include "davoruz/reports/esncalc.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

Currency EsnMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// A person of the month by year base, month base and federal tax (the
// social insurance fund's bases the same); an empty year base is none.
TEsnPerson EsnPersonOf(const char* yearBase, const char* monthBase, const char* tax = "0")
{
    TEsnPerson p;
    // Null and "0" are different year bases: null clears both flags, so the person is in no band,
    // while "0" would set them with a zero sum. Only yearBase is checked for null.
    p.HasBaseG = p.HasBaseGFSS = yearBase != nullptr;
    p.SumBaseG = p.SumBaseGFSS = yearBase ? EsnMoney(yearBase) : Currency();
    p.SumBase = p.SumBaseFSS = EsnMoney(monthBase);
    p.SumFB = EsnMoney(tax);
    return p;
}

// An amount as a person reads it: "50100", "10.5".
QString EsnAmount(Currency value)
{
    // Fifteen significant digits keep the kopecks of large sums, where the default of six would
    // turn 1234567.89 into 1.23457e+06.
    return QString::number(value.ToDouble(), 'g', 15);
}

// Follows the order of wanted, whatever the order of codes; codes that were built but not asked
// for are passed over.
QString EsnCodesText(const QList<TEsnCode>& codes, const QStringList& wanted)
{
    QStringList out;
    for (const QString& shifr : wanted) {
        // The dash stays unless a code matches, which tells a code not built from one built with
        // the value 0.
        QString text = shifr + QStringLiteral("=-");
        for (const TEsnCode& code : codes)
            if (code.Shifr == shifr)
                text = shifr + u'=' + EsnAmount(code.Val);
        out << text;
    }
    return out.join(u' ');
}

// One rule of the bands: the persons, the limits of the year, the two
// settings, and the codes expected ("-": the run builds no such code).
struct EsnRuleCase {
    const char* name;
    QList<TEsnPerson> persons;
    bool before2010;
    bool regressive;
    bool roubles;
    QStringList codes;
    const char* expected;
};

class EsnRuleTest : public ::testing::TestWithParam<EsnRuleCase> {};

TEST_P(EsnRuleTest, the_codes_of_the_persons_follow_the_rule)
{
    const EsnRuleCase& c = GetParam();
    // With the regressive scale on, zero limits leave the bands above the first unbuilt, shown as
    // a dash, whereas real limits give them a value, if only 0.
    const Currency l1 = c.before2010 ? Currency::FromInt(280000) : Currency();
    const Currency l2 = c.before2010 ? Currency::FromInt(600000) : Currency();
    // The braces fill the settings by position, the regressive scale first and the rounding
    // second, so swapping them would compile and test the wrong rule. The null passes no catalogue
    // check.
    const QList<TEsnCode> codes = EsnCodes(c.persons, l1, l2, {c.regressive, c.roubles}, nullptr);
    EXPECT_EQ(EsnCodesText(codes, c.codes), QString::fromUtf8(c.expected)) << c.name;
}

const QStringList kFirstAndSecond{QStringLiteral("000BaseFB_"), QStringLiteral("000CountFB"),
                                  QStringLiteral("100BaseFB_"), QStringLiteral("300BaseFB_"),
                                  QStringLiteral("300TxFB___"), QStringLiteral("300CountFB")};

// The band follows from the year base, which includes the month, and the month base is split where
// the limit falls. With 300000 for the year and 50000 for the month, 250000 came before, so 30000
// fill up to 280000 and 20000 lie above, while the tax of 10 goes whole to 300TxFB___. With 650000
// and 100000, 550000 came before, so 50000 fall on each side of 600000 and the person is counted
// in the 600 band. A base of exactly 280000 has not crossed.
INSTANTIATE_TEST_SUITE_P(
    Bands, EsnRuleTest,
    ::testing::Values(
        EsnRuleCase{"regressive scale off puts everybody in the first band and zeroes the others",
                    {EsnPersonOf("300000", "50000", "10"), EsnPersonOf("100", "100", "1")},
                    true,
                    false,
                    false,
                    kFirstAndSecond,
                    "000BaseFB_=50100 000CountFB=2 100BaseFB_=0 300BaseFB_=0 300TxFB___=0 300CountFB=0"},
        EsnRuleCase{"crossing the first limit this month splits the month base at it",
                    {EsnPersonOf("300000", "50000", "10")},
                    true,
                    true,
                    false,
                    kFirstAndSecond,
                    "000BaseFB_=0 000CountFB=0 100BaseFB_=30000 300BaseFB_=20000 300TxFB___=10 300CountFB=1"},
        EsnRuleCase{"already above the first limit the whole month is above",
                    {EsnPersonOf("400000", "50000")},
                    true,
                    true,
                    false,
                    kFirstAndSecond,
                    "000BaseFB_=0 000CountFB=0 100BaseFB_=0 300BaseFB_=50000 300TxFB___=0 300CountFB=1"},
        EsnRuleCase{"exactly at the first limit is still the first band",
                    {EsnPersonOf("280000", "80000")},
                    true,
                    true,
                    false,
                    kFirstAndSecond,
                    "000BaseFB_=80000 000CountFB=1 100BaseFB_=0 300BaseFB_=0 300TxFB___=0 300CountFB=0"},
        EsnRuleCase{"crossing the second limit splits at it in the third band",
                    {EsnPersonOf("650000", "100000")},
                    true,
                    true,
                    false,
                    {QStringLiteral("300CountFB"), QStringLiteral("601BaseFB_"), QStringLiteral("600BaseFB_"),
                     QStringLiteral("600CountFB")},
                    "300CountFB=0 601BaseFB_=50000 600BaseFB_=50000 600CountFB=1"},
        EsnRuleCase{"limits of 0 with the regressive scale on keep everybody in the first band",
                    {EsnPersonOf("900000", "100000", "26000")},
                    false,
                    true,
                    false,
                    {QStringLiteral("000BaseFB_"), QStringLiteral("TaxFB_____"), QStringLiteral("000CountFB"),
                     QStringLiteral("100BaseFB_"), QStringLiteral("300CountFB"), QStringLiteral("600BaseFB_")},
                    "000BaseFB_=100000 TaxFB_____=26000 000CountFB=1 100BaseFB_=- 300CountFB=- 600BaseFB_=-"},
        EsnRuleCase{"a person without a year base is in no band but in the special sums",
                    {[] {
                        // The null year base keeps the person out of 000CountFB, yet the 150 still
                        // reaches SpendFSS__, as that sum does not depend on a band.
                        TEsnPerson p = EsnPersonOf(nullptr, "0");
                        p.SumSpendFSS = EsnMoney("150");
                        return p;
                    }()},
                    true,
                    false,
                    false,
                    {QStringLiteral("000CountFB"), QStringLiteral("SpendFSS__")},
                    "000CountFB=0 SpendFSS__=150"},
        EsnRuleCase{"rounding to roubles takes halves away from zero",
                    {EsnPersonOf("1000.5", "1000.5", "-10.5"), EsnPersonOf("10.49", "10.49")},
                    false,
                    false,
                    true,
                    {QStringLiteral("000BaseFB_"), QStringLiteral("TaxFB_____"), QStringLiteral("000CountFB")},
                    "000BaseFB_=1011 TaxFB_____=-11 000CountFB=2"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a test name. Just spaces,
        // apostrophes and hyphens are replaced here, so a case name with a comma needs the loop
        // extended.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ' || ch == '\'' || ch == '-')
                ch = '_';
        return name;
    });

// The article-238 sums lose those of clause 2 of article 245 unless that
// makes them negative.
struct EsnNoTaxCase {
    const char* article238;
    const char* clause2;
    const char* expected;
};

class EsnNoTaxTest : public ::testing::TestWithParam<EsnNoTaxCase> {};

// Taking 30 from 100 leaves 70 and 30 from 30 leaves 0, but 20 less 30 would be -10, so the 20
// stays whole. NoTax_2452 reports its 30 in each case.
TEST_P(EsnNoTaxTest, the_article_238_sum_is_reduced_only_when_it_stays_not_negative)
{
    TEsnPerson p = EsnPersonOf("100", "100");
    p.SumNoTax__238 = EsnMoney(GetParam().article238);
    p.SumNoTax_2452 = EsnMoney(GetParam().clause2);
    const QList<TEsnCode> codes = EsnCodes({p}, Currency(), Currency(), {}, nullptr);
    EXPECT_EQ(EsnCodesText(codes, {QStringLiteral("NoTax__238"), QStringLiteral("NoTax_2452")}),
              QString::fromLatin1(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Sums, EsnNoTaxTest,
                         ::testing::Values(EsnNoTaxCase{"100", "30", "NoTax__238=70 NoTax_2452=30"},
                                           EsnNoTaxCase{"30", "30", "NoTax__238=0 NoTax_2452=30"},
                                           EsnNoTaxCase{"20", "30", "NoTax__238=20 NoTax_2452=30"}));

// The predicate refuses NoTax_2452, so that code is missing from the result and its 30 is not
// taken off: NoTax__238 stays at 100, where the same sums without a predicate give 70.
TEST(EsnCodeCatalogue, a_code_the_catalogue_lacks_is_not_built_and_the_238_sum_is_then_not_reduced)
{
    TEsnPerson p = EsnPersonOf("100", "100");
    p.SumNoTax__238 = EsnMoney("100");
    p.SumNoTax_2452 = EsnMoney("30");
    const QList<TEsnCode> codes = EsnCodes({p}, Currency(), Currency(), {},
                                           [](const QString& code) { return code != QLatin1String("NoTax_2452"); });
    EXPECT_EQ(EsnCodesText(codes, {QStringLiteral("NoTax__238"), QStringLiteral("NoTax_2452")}),
              QStringLiteral("NoTax__238=100 NoTax_2452=-"));
}

// Tax cards of 2009 with their unified social tax lines, the report keys of
// the tax in the catalogue, and a branch of places.
class EsnCalcTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // Keeps the database key of each card line under its two-digit code. Line() looks codes up
        // here, so a test that uses another line must have it added to this list.
        for (const char* shifr : {"02", "04", "06", "08", "09", "10", "11", "12", "13", "14", "15", "17", "18", "19"})
            lines_.insert(QString::fromLatin1(shifr), SeededType(10, shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        // The two places differ in Reg, which a report's branch is matched against: placeA_
        // belongs to branch 5, placeB_ to branch 7.
        placeA_ = Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('1', 'Цех', 5) RETURNING KeyPlc"));
        placeB_ =
            Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('2', 'Склад', 7) RETURNING KeyPlc"));
    }
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    int Card(const QString& tabNum, const QString& family, int place, int year = 2009)
    {
        // Two calls with the same tabNum and family stand for one person with two cards, because
        // the other personal fields are the same for all cards. Passing the four values to one arg
        // call replaces the markers in a single pass, so a "%1" inside a name would not be
        // replaced.
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, StNom, Place)"
                                  " VALUES (%1, %2, %3, 'Иван', 'Петрович', '112-233-445 95', %4) RETURNING CardKey")
                       .arg(SqlInt(year), SqlStr(tabNum), SqlStr(family), SqlInt(place)));
    }
    void Line(int card, const char* shifr, int month, const char* sum)
    {
        // lines_.value gives 0 for a code SetUp did not load, not an error, so a mistyped shifr
        // shows only through the insert or the figures.
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId) VALUES (%1, %2, %3, %4, 0)")
                 .arg(SqlInt(lines_.value(QString::fromLatin1(shifr))), SqlInt(card), SqlInt(month),
                      SqlCurr(EsnMoney(sum))));
    }
    // Base and taxes of a month (the fund's base the same as the budget's).
    void Month(int card, int month, const char* base, const char* fb)
    {
        Line(card, "08", month, base);
        Line(card, "09", month, base);
        Line(card, "10", month, fb);
    }
    void Setting(const char* name, const char* value)
    {
        Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('Отч_РасчПоАвПлат', %1, %2)")
                 .arg(SqlStr(QString::fromUtf8(name)), SqlStr(QString::fromLatin1(value))));
    }
    QString Values(const TEsnRptLst& list, const QStringList& keys)
    {
        QStringList out;
        for (const QString& key : keys)
            out << key + u'=' + EsnAmount(list.Value(key));
        return out.join(u' ');
    }

    QMap<QString, int> lines_;
    int placeA_ = 0;
    int placeB_ = 0;
};

// Works through March 2009 for branch 5. Иванов has 150000 + 100000 + 50000 = 300000 for the year,
// of which 250000 precede March, so his 50000 split into 30000 and 20000 at the limit of 280000.
// Петров's 20000 stay in the first band with their tax of 5200.
TEST_F(EsnCalcTest, a_small_branch_of_cards_gives_the_golden_figures_of_its_month)
{
    // Without the regressive scale both persons would fall in the first band and the 100 and 300
    // codes would be 0.
    Setting("Отч_РегрШкала", "1");
    // Иванов: two cards of one person (a transfer), crossing 280 000 in March.
    const int ivanovA = Card(QStringLiteral("7"), QStringLiteral("Иванов"), placeA_);
    Month(ivanovA, 1, "150000", "30000");
    const int ivanovB = Card(QStringLiteral("7"), QStringLiteral("Иванов"), placeA_);
    Month(ivanovB, 2, "100000", "20000");
    Month(ivanovB, 3, "50000", "3000");
    Line(ivanovB, "18", 3, "1400");
    Line(ivanovB, "19", 3, "600");
    // Петров: below the limit; his article-238 sums hold clause 2 ones.
    const int petrov = Card(QStringLiteral("8"), QStringLiteral("Петров"), placeA_);
    Month(petrov, 3, "20000", "5200");
    Line(petrov, "02", 3, "700");
    Line(petrov, "04", 3, "300");
    Line(petrov, "15", 3, "400");
    // Another branch's card and another year's never count.
    Month(Card(QStringLiteral("9"), QStringLiteral("Чужой"), placeB_), 3, "99999", "999");
    // Same number and name as the first person, so only the year 2008 keeps this card out.
    Month(Card(QStringLiteral("7"), QStringLiteral("Иванов"), placeA_, 2008), 3, "99999", "999");

    TEsnRptLst list;
    list.AutoReload = false;
    list.Reg = 5;
    ASSERT_TRUE(list.SetPeriod(QDate(2009, 3, 1)));
    QList<TEsnPerson> persons;
    ASSERT_TRUE(FillEsnEmpTable(list, persons));
    ASSERT_EQ(persons.size(), 2);
    EXPECT_EQ(persons.at(0).iFamily, QStringLiteral("Иванов"));
    EXPECT_EQ(persons.at(0).SumBaseG, EsnMoney("300000")) << "both cards of the person";
    EXPECT_EQ(persons.at(0).SumInsurance, EsnMoney("2000"));
    CalcEsnReport(list, persons);
    EXPECT_EQ(Values(list, {QStringLiteral("000BaseFB_"), QStringLiteral("TaxFB_____"), QStringLiteral("000CountFB"),
                            QStringLiteral("100BaseFB_"), QStringLiteral("300BaseFB_"), QStringLiteral("300TxFB___"),
                            QStringLiteral("300CountFB"), QStringLiteral("Insurance_"), QStringLiteral("NoTax__238"),
                            QStringLiteral("NoTax_2452")}),
              QStringLiteral("000BaseFB_=20000 TaxFB_____=5200 000CountFB=1 100BaseFB_=30000 300BaseFB_=20000 "
                             "300TxFB___=3000 300CountFB=1 Insurance_=2000 NoTax__238=600 NoTax_2452=400"));
    // The report line of the tax base adds the bands up.
    EXPECT_EQ(list.ReportLine(100, 2), EsnMoney("70000"));
}

TEST_F(EsnCalcTest, branch_0_takes_every_card_of_the_year_and_a_run_replaces_only_its_own_codes)
{
    Month(Card(QStringLiteral("1"), QStringLiteral("Иванов"), placeA_), 2, "1000", "260");
    // Place 0 is neither of the two branches; the list below sets no Reg, so the card still
    // counts: 1000 + 500 = 1500 and two heads.
    Month(Card(QStringLiteral("2"), QStringLiteral("Петров"), 0), 2, "500", "130");
    TEsnRptLst list;
    list.AutoReload = false;
    ASSERT_TRUE(list.SetPeriod(QDate(2009, 2, 1)));
    // These two values tell the run's own codes from others: RepayFSS__ is not calculated and
    // keeps its 77, while the 5 in 600BaseFB_ gives way to 0.
    list.SetValue(QStringLiteral("RepayFSS__"), EsnMoney("77"));
    list.SetValue(QStringLiteral("600BaseFB_"), EsnMoney("5"));
    ASSERT_TRUE(CalcEsnMonth(list));
    EXPECT_EQ(Values(list, {QStringLiteral("000BaseFB_"), QStringLiteral("000CountFB"), QStringLiteral("RepayFSS__"),
                            QStringLiteral("600BaseFB_")}),
              QStringLiteral("000BaseFB_=1500 000CountFB=2 RepayFSS__=77 600BaseFB_=0"));

    // The working set went with the run: the connection can run it again.
    ASSERT_TRUE(CalcEsnMonth(list));
    EXPECT_EQ(list.Value(QStringLiteral("000CountFB")), EsnMoney("2"));
}

TEST_F(EsnCalcTest, a_name_with_quotes_and_semicolons_reaches_the_persons_as_typed)
{
    // The double backslash is one character in the name. An apostrophe ends an SQL string and a
    // double dash starts a comment, so the name survives only if it is quoted wherever it enters a
    // statement.
    const QString name = QStringLiteral("О'Нил\\; --Ёж");
    Month(Card(QStringLiteral("1"), name, 0), 1, "10", "2.6");
    TEsnRptLst list;
    list.AutoReload = false;
    ASSERT_TRUE(list.SetPeriod(QDate(2009, 1, 1)));
    QList<TEsnPerson> persons;
    ASSERT_TRUE(FillEsnEmpTable(list, persons));
    ASSERT_EQ(persons.size(), 1);
    EXPECT_EQ(persons.at(0).iFamily, name);
}

TEST_F(EsnCalcTest, a_new_database_holds_every_card_line_and_report_key_the_calculations_use)
{
    // Accepts any code, so the calculation lists what it would build without regard to the
    // catalogue; with the real check a missing code would drop out unnoticed.
    const auto all = [](const QString&) { return true; };
    TEsnCalcSettings regressive;
    regressive.Regressive = true;
    const Currency limit1 = EsnMoney("280000");
    const Currency limit2 = EsnMoney("600000");
    QStringList esn{QStringLiteral("RepayFSS__"), QStringLiteral("NoTax_2453")};
    for (const TEsnCode& code : EsnCodes({EsnPersonOf("300000", "30000")}, limit1, limit2, regressive, all))
        esn << code.Shifr;
    TStrahPerson older;
    older.BirthDay = QDate(1950, 1, 1);
    QStringList strah{QStringLiteral("PayStrah__"), QStringLiteral("PayNakop__")};
    for (const TEsnCode& code : StrahCodes({older}, limit1, limit2, regressive, all))
        strah << code.Shifr;
    // Guards the checks below, which find nothing missing in an empty list and would pass on it.
    ASSERT_GT(esn.size(), 30);
    ASSERT_GT(strah.size(), 20);
    // Returns the codes the catalogue does not know, so an empty list is the good result and a
    // failure names the missing ones.
    const auto known = [](int kind, const QStringList& shifrs) {
        QStringList missing;
        const auto catalogue = EsnKnownCode(kind);
        for (const QString& shifr : shifrs)
            if (!catalogue(shifr))
                missing << shifr;
        return missing;
    };
    EXPECT_EQ(known(kIncKindEsnLine, esn), QStringList());
    EXPECT_EQ(known(kIncKindStrahLine, strah), QStringList());
    QStringList cardLines;
    for (const char* shifr :
         {"01", "02", "04", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15", "17", "18", "19"})
        cardLines << QString::fromLatin1(shifr);
    EXPECT_EQ(known(10, cardLines), QStringList());
    // The largest group comes first, so a count of 1 there means no line of these kinds is stored
    // twice.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncTypes WHERE Kind IN (10, 11, 12)"
                                 " GROUP BY Kind, Shifr ORDER BY COUNT(*) DESC LIMIT 1")),
              1)
        << "each line once";
}

} // namespace
