/*
 * Checks how pension contributions are split into report codes by age group and income band. The
 * first half feeds StrahCodes and StrahProtocol with persons built in memory, so each rule can be
 * tried without a database. The second half stores cards and monthly sums of 2009 and runs
 * CalcStrahMonth, which has to gather the persons itself before the same rules apply. People
 * without a birth date are followed through both halves, since they must drop out of the codes but
 * show up in the protocol.
 */
#include "davoruz/core/inccatalogue.h"
#include "davoruz/reports/contribcalc.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// Money is given as text and parsed, so the amounts do not pass through a binary floating-point
// value on the way in.
Currency StrahMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text));
}

// The year's base and the month's base are separate arguments because the bands depend on both:
// the first tells how far the person has come, the second how much of it belongs to this month. A
// null birth leaves BirthDay unset, which is the case of an undated person.
TStrahPerson StrahPersonOf(const char* birth, const char* yearBase, const char* monthBase, const char* strah = "0",
                           const char* nakop = "0")
{
    TStrahPerson p;
    p.TabNum = QStringLiteral("1");
    p.iFamily = QStringLiteral("Иванов");
    if (birth)
        p.BirthDay = QDate::fromString(QString::fromLatin1(birth), Qt::ISODate);
    p.HasBaseG = true;
    p.SumBaseG = StrahMoney(yearBase);
    p.SumBase = StrahMoney(monthBase);
    p.SumStrah = StrahMoney(strah);
    p.SumNakop = StrahMoney(nakop);
    return p;
}

// Prints the wanted codes in the order of the list, whatever order they were calculated in. A code
// that is absent shows as "-", which keeps it distinct from one present with the value 0; the
// expected texts rely on that difference.
QString StrahCodesText(const QList<TEsnCode>& codes, const char* const* wanted, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString shifr = QString::fromLatin1(wanted[i]);
        QString text = shifr + QStringLiteral("=-");
        for (const TEsnCode& code : codes)
            if (code.Shifr == shifr)
                text = shifr + u'=' + QString::number(code.Val.ToDouble(), 'g', 15);
        out << text;
    }
    return out.join(u' ');
}

// One rule of the age groups and bands.
struct StrahRuleCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // and underscores, as GoogleTest requires.
    const char* name;
    QList<TStrahPerson> persons;
    // Chooses the limits: 280000 and 600000 when true, both 0 when false.
    bool before2010;
    bool regressive;
    const char* expected;
};

// The keys are padded with underscores to ten characters and are compared whole, so the padding
// has to stay exact.
const char* const kStrahShown[] = {"Base66____", "Base67____", "Strah66___", "Nakop67___", "Count66___",
                                   "Count67___", "280Base67_", "300Base67_", "300Count67"};

class StrahRuleTest : public ::testing::TestWithParam<StrahRuleCase> {};

// The expected texts show that the codes starting with 280 and 300 appear in the cases with limits
// and are absent, "-", in the cases whose limits are 0, even with the regressive scale switched
// on.
TEST_P(StrahRuleTest, the_codes_follow_the_group_and_the_band)
{
    const StrahRuleCase& c = GetParam();
    const Currency l1 = c.before2010 ? Currency::FromInt(280000) : Currency();
    const Currency l2 = c.before2010 ? Currency::FromInt(600000) : Currency();
    const QList<TEsnCode> codes = StrahCodes(c.persons, l1, l2, {c.regressive, false}, nullptr);
    EXPECT_EQ(StrahCodesText(codes, kStrahShown, int(std::size(kStrahShown))), QString::fromLatin1(c.expected))
        << c.name;
}

// The birth dates sit on both sides of the border: 1 January 1967 is the younger group, the day
// before is the older one, whose funded 6 is dropped. In the crossing case the year stands at
// 300000 after a month of 50000, so it was 250000 before; 30000 still fit under 280000 and go to
// 280Base67_, the other 20000 go to 300Base67_, and the person is counted in 300Count67 instead of
// Count67___. With limits of 0 even 900000 stays in the first band.
INSTANTIATE_TEST_SUITE_P(
    Groups, StrahRuleTest,
    ::testing::Values(StrahRuleCase{"born_on_1_January_1967_is_younger",
                                    {StrahPersonOf("1967-01-01", "100", "100", "8", "6")},
                                    false,
                                    false,
                                    "Base66____=0 Base67____=100 Strah66___=0 Nakop67___=6 Count66___=0 Count67___=1 "
                                    "280Base67_=- 300Base67_=- 300Count67=-"},
                      StrahRuleCase{"born_on_31_December_1966_is_older_and_has_no_funded_part",
                                    {StrahPersonOf("1966-12-31", "100", "100", "14", "6")},
                                    false,
                                    false,
                                    "Base66____=100 Base67____=0 Strah66___=14 Nakop67___=0 Count66___=1 Count67___=0 "
                                    "280Base67_=- 300Base67_=- 300Count67=-"},
                      StrahRuleCase{"without_a_birth_date_a_person_gives_no_code",
                                    {StrahPersonOf(nullptr, "100", "100", "14", "6")},
                                    true,
                                    true,
                                    "Base66____=0 Base67____=0 Strah66___=0 Nakop67___=0 Count66___=0 Count67___=0 "
                                    "280Base67_=0 300Base67_=0 300Count67=0"},
                      StrahRuleCase{"crossing_the_first_limit_splits_the_younger_base",
                                    {StrahPersonOf("1980-05-05", "300000", "50000")},
                                    true,
                                    true,
                                    "Base66____=0 Base67____=0 Strah66___=0 Nakop67___=0 Count66___=0 Count67___=0 "
                                    "280Base67_=30000 300Base67_=20000 300Count67=1"},
                      StrahRuleCase{
                          "limits_of_0_with_the_regressive_scale_keep_everybody_in_the_first_band",
                          {StrahPersonOf("1980-05-05", "900000", "100000", "14000", "6000")},
                          false,
                          true,
                          "Base66____=0 Base67____=100000 Strah66___=0 Nakop67___=6000 Count66___=0 Count67___=1 "
                          "280Base67_=- 300Base67_=- 300Count67=-"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dated person gives no line. The three spaces after the surname come from the empty name and
// patronymic, each still followed by its separator; the database test below shows the same line
// with both filled in.
TEST(StrahProtocolLines, name_every_person_without_a_birth_date)
{
    const QStringList lines = StrahProtocol({StrahPersonOf("1970-01-01", "1", "1"), StrahPersonOf(nullptr, "1", "1")});
    EXPECT_EQ(lines, QStringList{QStringLiteral("Иванов   (таб.№ 1): не указана дата рождения, в расчет не включен")});
}

// Cards of 2009 with birth dates, on places of the book and on a place it
// lacks.
class StrahCalcTest : public IncDatabaseTest {
protected:
    // The lines of kind 10 are looked up among the seeded ones and their keys kept by code for
    // Line. The place belongs to branch 5, and its generated key is kept so that cards can refer
    // to it or deliberately miss it.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        for (const char* shifr : {"06", "08", "18", "19"})
            lines_.insert(QString::fromLatin1(shifr), SeededType(10, shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        place_ = Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('1', 'Цех', 5) RETURNING KeyPlc"));
    }
    // Undone in the reverse order of SetUp: the catalogue is released before the base class takes
    // down the database.
    void TearDown() override
    {
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // A null birth is stored as NULL. Each card gets the same personnel number, name and
    // patronymic, so the surname is what identifies a person in the protocol.
    int Card(const char* family, const char* birth, int place)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic, BirthDay, Place)"
                                  " VALUES (2009, '1', %1, 'Иван', 'Петрович', %2, %3) RETURNING CardKey")
                       .arg(SqlStr(QString::fromUtf8(family)),
                            birth ? SqlStr(QString::fromLatin1(birth)) : QStringLiteral("NULL"), SqlInt(place)));
    }
    void Line(int card, const char* shifr, int month, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, %3, %4)")
                 .arg(SqlInt(lines_.value(QString::fromLatin1(shifr))), SqlInt(card), SqlInt(month),
                      SqlCurr(StrahMoney(sum))));
    }

    QMap<QString, int> lines_;
    int place_ = 0;
};

TEST_F(StrahCalcTest, a_month_of_the_cards_gives_the_codes_of_both_groups_and_names_the_undated)
{
    const int older = Card("Старов", "1950-03-03", place_);
    Line(older, "08", 2, "1000");
    Line(older, "06", 2, "200");
    Line(older, "18", 2, "168");
    const int younger = Card("Молодцов", "1967-01-01", place_);
    Line(younger, "08", 2, "2000");
    Line(younger, "18", 2, "160");
    Line(younger, "19", 2, "120");
    Line(Card("Безгодов", nullptr, place_), "08", 2, "5000");
    // A place the book lacks: the card counts for no branch, not even 0.
    Line(Card("Бездомов", "1980-01-01", place_ + 100), "08", 2, "7000");

    TStrahRptLst list;
    list.AutoReload = false;
    // The period has to be February 2009, the year of the cards and the month of every line
    // entered above.
    ASSERT_TRUE(list.SetPeriod(QDate(2009, 2, 1)));
    QStringList protocol;
    ASSERT_TRUE(CalcStrahMonth(list, &protocol));
    QStringList values;
    for (const char* key :
         {"Base66____", "Strah66___", "Count66___", "Base67____", "Strah67___", "Nakop67___", "Count67___"})
        values << QString::fromLatin1(key) + u'=' + QString::number(list.Value(QString::fromLatin1(key)).ToDouble());
    EXPECT_EQ(values.join(u' '), QStringLiteral("Base66____=1200 Strah66___=168 Count66___=1 Base67____=2000 "
                                                "Strah67___=160 Nakop67___=120 Count67___=1"));
    // The card with the unknown place has a birth date, so it is left out without a line; the
    // protocol speaks of the undated person alone.
    EXPECT_EQ(protocol, QStringList{QStringLiteral(
                            "Безгодов Иван Петрович (таб.№ 1): не указана дата рождения, в расчет не включен")});
}

} // namespace
