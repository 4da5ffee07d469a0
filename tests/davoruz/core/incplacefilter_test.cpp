/*
 * Checks the place filter by running the WHERE text it produces against real cards, not by
 * comparing SQL strings. AddIncPlaceFilter puts a field into filter_, starting from the place in
 * IncMainParams, and Cards() returns the keys that the filter lets through. Two limits combine:
 * the chosen place, which counts while the field is on, and the places granted to the user, which
 * count in both states. The current place and the user's places are shared state, so they are
 * reset around each test.
 */
#include "davoruz/core/incarm.h"
#include "davoruz/core/incplacefilter.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/refs/zpplace.h"
#include "tests/davoruz/incdatabase.h"

namespace {

// Cards of three places; the session's user is given places 1 and 2, the
// current income place is 2.
class IncPlaceFilterTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the inserts below need its database and the user's
        // code.
        IncDatabaseTest::SetUp();
        ResetUserPlaces();
        // UsrSet gets rows for places 1 and 2 and none for 3, which is what keeps card 13 out of
        // the results. One arg() call fills both %1 marks.
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type) VALUES (1, '01', 'Главная касса',"
                            " 'ВАГЕБУК'), (2, '02', 'Доходы школ', 'DAVORUZ'), (3, '03', 'Чужое место', 'ВАГЕБУК');"
                            "INSERT INTO IncCards (CardKey, iYear, Place, TabNum) VALUES (11, 2025, 1, '1'),"
                            " (12, 2025, 2, '2'), (13, 2025, 3, '3');"
                            "INSERT INTO UsrSet (SprCode, AtrCode, UsrName, UsrCode) VALUES (229, 1, 'nobody', %1),"
                            " (229, 2, 'nobody', %1)")
                 .arg(database_.UserCode()));
        // Has to be set before a test adds the field, because the field takes its starting place
        // from here.
        IncMainParams().Place = 2;
        IncMainParams().Shifr = QStringLiteral("02");
        IncMainParams().Name = QStringLiteral("Доходы школ");
    }
    void TearDown() override
    {
        IncMainParams() = TIncMainPars();
        ResetUserPlaces();
        IncDatabaseTest::TearDown();
    }
    // The cards the filter's WHERE text selects.
    QList<int> Cards()
    {
        // With no condition the WHERE word is left out too, since a bare WHERE would be a syntax
        // error. The fixed order lets the tests compare whole lists.
        const QString where = filter_.GetSql();
        TLwQuery query;
        RunQueryLines(&query, true,
                      {QStringLiteral("SELECT CardKey FROM IncCards Card"),
                       where.trimmed().isEmpty() ? QString() : QStringLiteral("WHERE ") + where,
                       QStringLiteral("ORDER BY CardKey")});
        QList<int> keys;
        for (query.First(); !query.Eof(); query.Next())
            keys << query.Field(0).AsInteger();
        query.Close();
        return keys;
    }

    TDBFlt filter_;
};

TEST_F(IncPlaceFilterTest, a_new_place_field_starts_on_at_the_current_place)
{
    TFltZpPlaces* place = AddIncPlaceFilter(filter_, nullptr, QStringLiteral("Card.Place"));
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->Name(), QStringLiteral("FltPlace"));
    EXPECT_TRUE(place->Title().startsWith(QStringLiteral("Расчетное место")));
    EXPECT_EQ(place->SprNum(), kCommonPlaceRefNumber);
    EXPECT_TRUE(place->IsOn());
    EXPECT_EQ(place->SelectedCode().toInt(), 2);
    EXPECT_EQ(place->SelectedName(), QStringLiteral("(02) Доходы школ"));
    EXPECT_EQ(Cards(), QList<int>{12});
}

TEST_F(IncPlaceFilterTest, switched_off_the_field_still_keeps_to_the_users_places)
{
    TFltZpPlaces* place = AddIncPlaceFilter(filter_, nullptr, QStringLiteral("Card.Place"));
    place->SetIsOn(false);
    EXPECT_EQ(Cards(), (QList<int>{11, 12})) << "the place not granted stays out";
}

TEST_F(IncPlaceFilterTest, without_a_current_place_the_field_starts_off)
{
    // Zero stands for no current place and has to be set before the field is created.
    IncMainParams().Place = 0;
    TFltZpPlaces* place = AddIncPlaceFilter(filter_, nullptr, QStringLiteral("Card.Place"));
    EXPECT_FALSE(place->IsOn());
    EXPECT_EQ(Cards(), (QList<int>{11, 12}));
}

TEST_F(IncPlaceFilterTest, a_place_put_into_the_field_is_named_as_the_places_book_names_it)
{
    TFltZpPlaces* place = AddIncPlaceFilter(filter_, nullptr, QStringLiteral("Card.Place"));
    // Setting a place also looks up its caption in ZpPlace, built as "(Shifr) Name".
    SetIncPlace(*place, 1);
    EXPECT_TRUE(place->IsOn());
    EXPECT_EQ(place->SelectedName(), QStringLiteral("(01) Главная касса"));
    EXPECT_EQ(Cards(), QList<int>{11});

    // Even put there by the program, a place not granted shows nothing.
    SetIncPlace(*place, 3);
    EXPECT_EQ(place->SelectedName(), QStringLiteral("(03) Чужое место"));
    // The field asks for card 13 while the grants allow 11 and 12, so nothing is left.
    EXPECT_TRUE(Cards().isEmpty());

    SetIncPlace(*place, 2);
    EXPECT_EQ(place->SelectedName(), QStringLiteral("(02) Доходы школ"));
    EXPECT_EQ(Cards(), QList<int>{12});

    // Zero switches the field off, and the result widens to the granted places instead of becoming
    // empty.
    SetIncPlace(*place, 0);
    EXPECT_FALSE(place->IsOn());
    EXPECT_EQ(Cards(), (QList<int>{11, 12}));
}

} // namespace
