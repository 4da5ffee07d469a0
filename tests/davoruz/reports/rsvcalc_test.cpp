/*
 * Checks how one month of the quarterly calculation is computed from people's individual records.
 * Each test inserts cards, records, month lines and, where needed, disability certificates, then
 * runs CalcRsvMonth on a list set to a month of 2015. The results are read from the list's keys
 * and, on request, from one entry per person and disability state. The calculation works on the
 * list in memory, and the tests read it there without saving.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/rptlst.h"
#include "davoruz/reports/rsvcalc.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// Text keeps amounts such as 271.6054 exact on the way into Currency.
Currency RsvMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// People with tax cards of 2015 and their individual records with month
// lines; the catalogue holds the calculation's keys as a new database has
// them.
class RsvCalcTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // The catalogue is read after the base fixture has prepared the database; without it the
        // list's keys would not be known.
        ASSERT_TRUE(LoadIncCatalogue());
    }
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    int Card(const QString& tabNum, const QString& family)
    {
        // Cards differ only in personnel number and family name. The returned key ties records and
        // certificates to the person.
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, StNom)"
                                  " VALUES (2015, %1, %2, 'Иван', 'Петрович', '112-233-445 95') RETURNING CardKey")
                       .arg(SqlStr(tabNum), SqlStr(family)));
    }
    // A record of the card; its key.
    int Record(int card, int packType = 0, int reg = 0)
    {
        // Pack type 0 is an ordinary record and 1 an additional one. One card may have both, and
        // the calculation treats them differently.
        return Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackType, PackNum, Num, Reg)"
                                  " VALUES (%1, 2015, 0, %2, 1, 1, %3) RETURNING ID")
                       .arg(SqlInt(card), SqlInt(packType), SqlInt(reg)));
    }
    // Adds a month line to a record: all payments, the base, and the part above the limit. What is
    // left of the payments after the other two shows up as the untaxed sum.
    void Month(int record, int month, const char* all, const char* base, const char* prev = "0")
    {
        Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum)"
                            " VALUES (%1, %2, %3, %4, %5)")
                 .arg(SqlInt(record), SqlInt(month), SqlCurr(RsvMoney(all)), SqlCurr(RsvMoney(base)),
                      SqlCurr(RsvMoney(prev))));
    }
    // Without an end date the term is stored as NULL, which stands for an open-ended certificate.
    void Certificate(int card, const char* from, const char* to = nullptr)
    {
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Dat, Srok) VALUES (%1, %2, %3)")
                 .arg(SqlInt(card), SqlStr(QString::fromLatin1(from)),
                      to ? SqlStr(QString::fromLatin1(to)) : QStringLiteral("NULL")));
    }
    // Runs the calculation for a month and returns the list with its results. The branch is set
    // before SetPeriod. EXPECT is used because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns one.
    std::unique_ptr<TRsvRptLst> Calc(int month, QList<TRsvPerson>* persons = nullptr, int reg = 0)
    {
        auto list = std::make_unique<TRsvRptLst>();
        list->Reg = reg;
        EXPECT_TRUE(list->SetPeriod(QDate(2015, month, 1)));
        EXPECT_TRUE(CalcRsvMonth(*list, persons));
        return list;
    }
    Currency V(const TRsvRptLst& list, const char* key) { return list.Value(QString::fromLatin1(key)); }
};

TEST_F(RsvCalcTest, the_month_gets_its_contributions_at_the_three_rates_and_counts_of_the_year)
{
    const int ivanov = Record(Card(QStringLiteral("1"), QStringLiteral("Иванов")), 0, 5);
    Month(ivanov, 1, "500", "500");
    // February is the report month. Untaxed: 1000 − 900 − 50 = 50. Contributions: 900 × 22 % =
    // 198, 50 × 10 % = 5 and 900 × 5.1 % = 45.9.
    Month(ivanov, 2, "1000", "900", "50");
    const int petrov = Record(Card(QStringLiteral("2"), QStringLiteral("Петров")), 0, 5);
    Month(petrov, 1, "300", "300");
    // A record of branch 7 with a sum so large that it would spoil every total if the branch were
    // not respected.
    Month(Record(Card(QStringLiteral("3"), QStringLiteral("Чужой")), 0, 7), 2, "99999", "99999");

    const auto list = Calc(2, nullptr, 5); // the branch's records only
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"AllSum____", "1000"}, {"Base______", "900"}, {"SumPred___", "50"},
        {"NoTax1____", "50"},   {"All_______", "198"}, {"AllPred___", "5"},
        {"Med_______", "45.9"}, {"AllCnt____", "2"}, // Petrov had payments earlier in the year
        {"AllCntPrev", "1"},    {"AllSumI___", "0"},   {"AllCntI___", "0"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(V(*list, e.key), RsvMoney(e.value)) << e.key;
    EXPECT_EQ(list->Figure(204), RsvMoney("900"));
}

// A person has an ordinary record and an additional one. Payments and the usual contributions come
// from the ordinary record alone, while the base, the sum above the limit and the untaxed sum take
// in both.
TEST_F(RsvCalcTest, additional_records_enter_only_the_additional_assessment_the_base_and_the_other_columns)
{
    const int card = Card(QStringLiteral("1"), QStringLiteral("Иванов"));
    Month(Record(card), 3, "1000", "1000");
    const int extra = Record(card, 1);
    Month(extra, 2, "500", "400", "60");
    Month(extra, 3, "200", "100", "50");

    QList<TRsvPerson> persons;
    const auto list = Calc(3, &persons);
    ASSERT_EQ(persons.size(), 1);
    const TRsvPerson& p = persons.at(0);
    EXPECT_EQ(p.SumAll, RsvMoney("1000"));
    EXPECT_EQ(p.SumAllG, RsvMoney("1000"));
    EXPECT_EQ(p.SumStrah, RsvMoney("220"));
    EXPECT_EQ(p.SumFFOMSG, RsvMoney("51"));
    // March alone: 1000 + 100 = 1100. The year to date below adds February's additional 400 and
    // gives 1500.
    EXPECT_EQ(p.SumBase, RsvMoney("1100"));
    EXPECT_EQ(p.SumBaseG, RsvMoney("1500"));
    EXPECT_EQ(p.SumPrevG, RsvMoney("110"));
    // Comes from the additional record only: 200 − 100 − 50 = 50. The ordinary line has nothing
    // left over.
    EXPECT_EQ(p.SumNoTax1, RsvMoney("50"));
    // 100 × 22 % = 22. With February's 400 included it would be 110.
    EXPECT_EQ(p.SumStrahGDop, RsvMoney("22")) << "the month's additional records alone";
    EXPECT_EQ(p.SumFFOMSGDop, RsvMoney("5.1"));
    EXPECT_EQ(V(*list, "DopAll____"), RsvMoney("22"));
    EXPECT_EQ(V(*list, "All_______"), RsvMoney("220"));
}

// Which months of a person count as covered by a disability certificate.
struct RsvCertificateCase {
    const char* name;
    // Month lines exist up to June, so those after this month must stay out of the sums.
    int reportMonth;
    const char* from;
    const char* to; // nullptr: open-ended
    // The expected row of a state as "Inv:SumAllG"; an empty text means that the person has no
    // such row.
    const char* without;
    const char* with;
};

class RsvCertificateTest : public RsvCalcTest, public ::testing::WithParamInterface<RsvCertificateCase> {};

TEST_P(RsvCertificateTest, months_of_a_certificate_count_apart)
{
    const RsvCertificateCase c = GetParam();
    const int card = Card(QStringLiteral("1"), QStringLiteral("Иванов"));
    const int record = Record(card);
    // Month n is paid n × 100, so a sum shows which months went into it: January and February give
    // 300, March to May give 1200.
    for (int month = 1; month <= 6; ++month)
        Month(record, month, QByteArray::number(month * 100).constData(), "0");
    Certificate(card, c.from, c.to);

    QList<TRsvPerson> persons;
    const auto list = Calc(c.reportMonth, &persons);
    QStringList rows;
    for (const TRsvPerson& p : persons)
        rows << QStringLiteral("%1:%2").arg(p.Inv).arg(p.SumAllG.ToDouble());
    // If one side is empty, the join leaves a space at the edge, and trimmed() removes it.
    const QString expected =
        QStringList{QString::fromLatin1(c.without), QString::fromLatin1(c.with)}.join(u' ').trimmed();
    EXPECT_EQ(rows.join(u' '), expected) << c.name;
}

// A certificate counts for whole months, even if it starts or ends within one. It has to be valid
// in the report month: the one that ended in March leaves all of January to May, 1500, in the row
// without disability.
INSTANTIATE_TEST_SUITE_P(Cases, RsvCertificateTest,
                         ::testing::Values(
                             // The earlier months without, the months from the start on with.
                             RsvCertificateCase{"starts in the month", 3, "2015-03-10", "2015-12-31", "0:300", "1:300"},
                             RsvCertificateCase{"open ended", 5, "2015-03-10", nullptr, "0:300", "1:1200"},
                             RsvCertificateCase{"ended before the month", 5, "2015-01-01", "2015-03-31", "0:1500", ""},
                             RsvCertificateCase{"ends in the month", 2, "2014-06-01", "2015-02-15", "", "1:300"}),
                         [](const auto& info) {
                             // Test names may not contain spaces, so they are replaced by
                             // underscores.
                             return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString();
                         });

// February is covered by both certificates, yet its 1000 is taken once: 1000 × 22 % = 220 and one
// person. Nothing remains in the sum without disability.
TEST_F(RsvCalcTest, overlapping_certificates_count_each_month_once)
{
    const int card = Card(QStringLiteral("1"), QStringLiteral("Иванов"));
    const int record = Record(card);
    Month(record, 1, "1000", "1000");
    Month(record, 2, "1000", "1000");
    Certificate(card, "2015-01-01", nullptr);
    Certificate(card, "2015-02-01", "2015-12-31");

    const auto list = Calc(2);
    EXPECT_EQ(V(*list, "AllSumI___"), RsvMoney("1000"));
    EXPECT_EQ(V(*list, "AllI______"), RsvMoney("220"));
    EXPECT_EQ(V(*list, "AllCntI___"), RsvMoney("1"));
    EXPECT_EQ(V(*list, "AllSum____"), Currency());
}

TEST_F(RsvCalcTest, with_rounding_to_roubles_a_line_of_271_6054_is_stored_as_272)
{
    Month(Record(Card(QStringLiteral("1"), QStringLiteral("Иванов"))), 1, "1234.57", "1234.57");
    // Without the setting the four decimals stay: 1234.57 × 22 % = 271.6054. The setting is
    // inserted after this run, so the next one has to pick it up.
    EXPECT_EQ(V(*Calc(1), "All_______"), RsvMoney("271.6054"));
    Exec(QStringLiteral(
        "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('Отч_РасчПоАвПлат', 'Отч_ОкрДоРуб', '1')"));
    const auto list = Calc(1);
    EXPECT_EQ(V(*list, "All_______"), RsvMoney("272"));
    EXPECT_EQ(V(*list, "Med_______"), RsvMoney("63")); // 62.96307 → 62.9631 → 63
}

// Lines left from an earlier calculation must not survive a month without records, but a payment
// entered by hand is not the calculation's to remove.
TEST_F(RsvCalcTest, a_month_without_records_removes_every_computed_line_and_keeps_the_entered_ones)
{
    TRsvRptLst list;
    ASSERT_TRUE(list.SetPeriod(QDate(2015, 4, 1)));
    list.SetValue(QStringLiteral("AllSum____"), RsvMoney("5"));
    list.SetValue(QStringLiteral("AllCnt____"), RsvMoney("1"));
    list.SetValue(QStringLiteral("PayAll____"), RsvMoney("7"));
    QList<TRsvPerson> persons;
    ASSERT_TRUE(CalcRsvMonth(list, &persons));
    EXPECT_TRUE(persons.isEmpty());
    // Computed lines are gone from the list altogether, not kept with a zero.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).Shifr, QStringLiteral("PayAll____"));

    // The working sets went with the run: a second run on the connection
    // makes them again.
    EXPECT_TRUE(CalcRsvMonth(list));
}

} // namespace
