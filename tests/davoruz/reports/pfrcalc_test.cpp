/*
 * Runs CalcPfrMonth over tax cards written to a test database and compares the month's figures
 * with sums worked out by hand. The fixture adds the income codes and loads the catalogue; a test
 * then writes cards, month lines and certificates before Calc sets branch and period and starts
 * the computation. Results are read by key, by figure number, or as person rows, in which Inv
 * separates the months covered by a disability certificate from the others.
 */
#include "davoruz/reports/pfrcalc.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Amounts are parsed from text, so kopecks such as 1234.57 never pass through a floating-point
// literal.
Currency PfrCalcMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// Tax cards with month lines of the unified social tax incomes; the
// catalogue holds those incomes and the report's keys as a new database
// has them.
class PfrCalcTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // The codes must be in the database before LoadIncCatalogue reads it. Their keys are kept
        // for Line, and a code not in this list makes incomes_.at throw there.
        for (const char* shifr : {"01", "02", "04", "06", "08", "11", "12", "15", "18", "19"})
            incomes_[shifr] = AddType(10, QString::fromLatin1(shifr));
        ASSERT_TRUE(LoadIncCatalogue());
    }
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // Birth date and year are what the tests vary, since they decide the age group and the year in
    // which the card counts. birthDay must not be null here.
    int Card(const QString& tabNum, const QString& family, const char* birthDay, int year = 2011)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, StNom, BirthDay)"
                                  " VALUES (%1, %2, %3, 'Иван', 'Петрович', '112-233-445 95', %4) RETURNING CardKey")
                       .arg(SqlInt(year), SqlStr(tabNum), SqlStr(family), SqlStr(QString::fromLatin1(birthDay))));
    }
    void Line(int card, const char* shifr, int month, const char* sum, int reg = 0)
    {
        Exec(
            QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, Reg) VALUES (%1, %2, %3, %4, %5)")
                .arg(SqlInt(incomes_.at(shifr)), SqlInt(card), SqlInt(month), SqlCurr(PfrCalcMoney(sum)), SqlInt(reg)));
    }
    // Payments that are all base, month by month.
    void Paid(int card, int month, const char* sum, int reg = 0)
    {
        // Writing the same sum under both codes makes payments equal to base, so a test that needs
        // a difference adds it with separate lines.
        Line(card, "01", month, sum, reg);
        Line(card, "08", month, sum, reg);
    }
    void Certificate(int card, const char* from, const char* to = nullptr)
    {
        // A null end is written as NULL and stands for an open-ended certificate.
        Exec(QStringLiteral("INSERT INTO IncInvSprav (CardCode, Dat, Srok) VALUES (%1, %2, %3)")
                 .arg(SqlInt(card), SqlStr(QString::fromLatin1(from)),
                      to ? SqlStr(QString::fromLatin1(to)) : QStringLiteral("NULL")));
    }
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; a failed
    // computation is reported and the list still comes back. A null persons asks for the figures
    // alone.
    std::unique_ptr<TPfrRptLst> Calc(int month, QList<TPfrPerson>* persons = nullptr, int reg = 0, int year = 2011)
    {
        auto list = std::make_unique<TPfrRptLst>();
        list->Reg = reg;
        EXPECT_TRUE(list->SetPeriod(QDate(year, month, 1)));
        EXPECT_TRUE(CalcPfrMonth(*list, persons));
        return list;
    }
    static Currency V(const TPfrRptLst& list, const char* key) { return list.Value(QString::fromLatin1(key)); }

    std::map<std::string, int> incomes_;
};

// Which months of a person count as covered by a disability certificate in
// a June computation (payments 100 … 600 from January to June).
struct PfrCertificateCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> certificates; // from, to (nullptr: open)
    const char* rows;                                              // Inv:year-to-date payments
};

class PfrCertificateTest : public PfrCalcTest, public ::testing::WithParamInterface<PfrCertificateCase> {};

TEST_P(PfrCertificateTest, each_month_line_counts_once_with_or_without_a_certificate)
{
    const PfrCertificateCase& c = GetParam();
    const int card = Card(QStringLiteral("1"), QStringLiteral("Иванов"), "1970-01-01");
    // Six different sums, 2100 together, let the total of a row show which months went into it:
    // 300 can only be January with February or March alone.
    for (int month = 1; month <= 6; ++month)
        Paid(card, month, QByteArray::number(month * 100).constData());
    for (const auto& [from, to] : c.certificates)
        Certificate(card, from, to);

    QList<TPfrPerson> persons;
    const auto list = Calc(6, &persons);
    QStringList rows;
    for (const TPfrPerson& p : persons)
        rows << QStringLiteral("%1:%2").arg(p.Inv).arg(p.SumAllG.ToDouble());
    // The person rows carry sums since January, while the figures checked next are those of June
    // alone, which is why they add up to 600 and not 2100.
    EXPECT_EQ(rows.join(u' '), QString::fromLatin1(c.rows)) << c.name;
    // Nothing lost, nothing counted twice.
    EXPECT_EQ(list->Figure(200) + list->Figure(300), PfrCalcMoney("600")) << c.name;
}

// From March to June the row without a certificate keeps 100 + 200 = 300, and the covered row gets
// 300 + 400 + 500 + 600 = 1800. In the last case the certificate that ended in April no longer
// counts, so the covered row has just May and June, 1100. Overlapping certificates must not double
// a month: the total stays 2100.
INSTANTIATE_TEST_SUITE_P(
    Cases, PfrCertificateTest,
    ::testing::Values(
        PfrCertificateCase{"without a certificate", {}, "0:2100"},
        PfrCertificateCase{"March to June", {{"2011-03-05", "2011-06-20"}}, "0:300 1:1800"},
        PfrCertificateCase{"open ended from March", {{"2011-03-05", nullptr}}, "0:300 1:1800"},
        // A certificate no longer valid in June leaves its owner among the
        // persons without one, as the calculation of 2014 counts him.
        PfrCertificateCase{"March to May", {{"2011-03-05", "2011-05-20"}}, "0:2100"},
        PfrCertificateCase{"ended before June", {{"2011-01-01", "2011-03-31"}}, "0:2100"},
        PfrCertificateCase{"ended last year", {{"2010-01-01", "2010-12-31"}}, "0:2100"},
        PfrCertificateCase{"issued after June", {{"2011-07-01", nullptr}}, "0:2100"},
        PfrCertificateCase{"overlapping", {{"2010-06-01", nullptr}, {"2011-02-01", "2011-12-31"}}, "1:2100"},
        PfrCertificateCase{
            "one after another", {{"2011-03-01", "2011-04-30"}, {"2011-05-01", nullptr}}, "0:1000 1:1100"}),
    [](const auto& info) { return QString::fromLatin1(info.param.name).replace(u' ', u'_').toStdString(); });

// A June of four people at branch 5 (and one at branch 7 that must stay
// out): an older and a younger person, a younger disabled person whose
// certificate covers June only, and a person without base.
TEST_F(PfrCalcTest, a_month_of_four_people_gives_the_reports_figures)
{
    // June payments are 20000 - 300 = 19700, and with the 10000 of May the year comes to 29700.
    // The base stays at the full 20000.
    const int older = Card(QStringLiteral("1"), QStringLiteral("Андреев"), "1950-05-01");
    Paid(older, 5, "10000", 5);
    Paid(older, 6, "20000", 5);
    Line(older, "02", 6, "1000", 5);
    Line(older, "15", 6, "300", 5);
    Line(older, "06", 6, "50", 5);
    Line(older, "18", 6, "4000", 5);
    Line(older, "11", 6, "620", 5);
    Line(older, "12", 6, "400", 5);

    // Born on the first day of 1967, so this person also checks the boundary: the sums have to
    // land in the "67" lines.
    const int younger = Card(QStringLiteral("2"), QStringLiteral("Борисова"), "1967-01-01");
    Paid(younger, 6, "30000", 5);
    Line(younger, "18", 6, "4800", 5);
    Line(younger, "19", 6, "1200", 5);
    Line(younger, "11", 6, "930", 5);

    // The certificate starts in June, so this person gives two rows: May without it (5000 for the
    // year, nothing in June) and June with it (7000).
    const int disabled = Card(QStringLiteral("3"), QStringLiteral("Васильев"), "1980-02-02");
    Paid(disabled, 5, "5000", 5);
    Paid(disabled, 6, "7000", 5);
    Line(disabled, "18", 6, "1120", 5);
    Certificate(disabled, "2011-06-01", "2012-05-31");

    // Payments of 900 are wholly non-taxed, so nothing is left of them in the totals or the head
    // count. The contribution of 7 remains and makes Strah66___ 4000 + 7 = 4007.
    const int noBase = Card(QStringLiteral("4"), QStringLiteral("Григорьев"), "1960-01-01");
    Line(noBase, "01", 6, "900", 5);
    Line(noBase, "02", 6, "900", 5);
    Line(noBase, "18", 6, "7", 5);

    // Large, odd sums, so that a slip in the branch or year filter would be plain in the totals.
    Paid(Card(QStringLiteral("5"), QStringLiteral("Чужой"), "1960-01-01"), 6, "99999", 7);
    Paid(Card(QStringLiteral("6"), QStringLiteral("Прошлогодний"), "1960-01-01", 2010), 6, "88888", 5);

    QList<TPfrPerson> persons;
    const auto list = Calc(6, &persons, 5);
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        // The "15" sum leaves the older person's payments and non-taxed sums.
        {"AllSum66__", "19700"},
        {"NoTax166__", "1000"},
        {"NoTax266__", "50"},
        {"Base66____", "20000"},
        {"Strah66___", "4007"}, // the person without base keeps his contributions
        {"AllSum67__", "30000"},
        {"Base67____", "30000"},
        {"Strah67___", "4800"},
        {"Nakop67___", "1200"},
        {"FFoms_____", "1550"},
        {"TFoms_____", "400"},
        {"AllCnt____", "3"}, // older, younger and the disabled
                             // person's May
        {"AllSum67I_", "7000"},
        {"Base67I___", "7000"},
        {"Strah67I__", "1120"},
        {"AllCntI___", "1"},
        {"AllSum66I_", "0"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(V(*list, e.key), PfrCalcMoney(e.value)) << e.key;
    // Figure 200 is 19700 + 30000 and leaves out the 7000 paid under the certificate, which stands
    // in 300. Figure 241 joins the contributions of both ages, 4007 + 4800.
    EXPECT_EQ(list->Figure(200), PfrCalcMoney("49700"));
    EXPECT_EQ(list->Figure(241), PfrCalcMoney("8807"));
    EXPECT_EQ(list->Figure(300), PfrCalcMoney("7000"));
    EXPECT_EQ(list->Figure(1), PfrCalcMoney("3"));

    QStringList rows;
    for (const TPfrPerson& p : persons)
        rows << QStringLiteral("%1/%2/%3/%4/%5")
                    .arg(p.iFamily)
                    .arg(p.Inv)
                    .arg(p.SumAll.ToDouble())
                    .arg(p.SumAllG.ToDouble())
                    .arg(p.SumStrah.ToDouble());
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Андреев/0/19700/29700/4000"),
                                 QStringLiteral("Борисова/0/30000/30000/4800"), QStringLiteral("Васильев/0/0/5000/0"),
                                 QStringLiteral("Васильев/1/7000/7000/1120"), QStringLiteral("Григорьев/0/0/0/7")}));
}

TEST_F(PfrCalcTest, cards_of_each_year_from_2010_to_2013_are_counted_in_their_own_year_only)
{
    // Each card is paid its own year as a sum, so a figure taken from a wrong year, or from two
    // years at once, is recognised at once.
    for (int year = 2010; year <= 2013; ++year)
        Paid(Card(QString::number(year), QStringLiteral("Год %1").arg(year), "1970-01-01", year), 3,
             QByteArray::number(year).constData());
    for (int year = 2010; year <= 2013; ++year) {
        const auto list = Calc(3, nullptr, 0, year);
        EXPECT_EQ(V(*list, "AllSum67__"), Currency::FromInt(year)) << year;
        EXPECT_EQ(V(*list, "AllCnt____"), Currency::FromInt(1)) << year;
    }
}

TEST_F(PfrCalcTest, with_rounding_to_roubles_the_lines_are_whole_and_typed_lines_stay)
{
    const int card = Card(QStringLiteral("1"), QStringLiteral("Иванов"), "1970-01-01");
    Paid(card, 1, "1234.57");
    Line(card, "18", 1, "271.5");
    // The setting has to be stored before the computation, which then rounds 1234.57 to 1235 and
    // 271.5 to 272.
    Exec(QStringLiteral(
        "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('Отч_РасчПоАвПлат', 'Отч_ОкрДоРуб', '1')"));
    // The list is built by hand instead of by Calc, because it must already hold values when the
    // computation starts. The typed PayStrah__ has to survive, while AllSum66__ is a computed line
    // and the only person, born in 1970, belongs to the other age group.
    TPfrRptLst list;
    ASSERT_TRUE(list.SetPeriod(QDate(2011, 1, 1)));
    list.SetValue(QStringLiteral("PayStrah__"), PfrCalcMoney("7"));
    list.SetValue(QStringLiteral("AllSum66__"), PfrCalcMoney("5"));
    ASSERT_TRUE(CalcPfrMonth(list));
    EXPECT_EQ(V(list, "AllSum67__"), PfrCalcMoney("1235"));
    EXPECT_EQ(V(list, "Strah67___"), PfrCalcMoney("272"));
    EXPECT_EQ(V(list, "AllSum66__"), Currency()) << "a line without persons is removed";
    EXPECT_EQ(V(list, "PayStrah__"), PfrCalcMoney("7"));
    // The working sets went with the run: a second run on the connection
    // makes them again.
    EXPECT_TRUE(CalcPfrMonth(list));
}

} // namespace
