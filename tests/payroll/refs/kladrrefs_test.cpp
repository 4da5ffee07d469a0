/*
 * Checks the address classifier helpers: the SQL that lists one level under the parts chosen above
 * it, the remembered answer whether the table exists, and the text form of a whole address. The
 * fixture seeds one branch from region to street, and Names runs a generated query and returns the
 * names found. The remembered answer outlives a single test, so the fixture resets it on both
 * sides.
 */
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "payroll/refs/kladrrefs.h"
#include "tests/payroll/paydatabase.h"

namespace {

// A region, a district in it, a city in the district and a street there.
class KlAdrData : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        ResetKlAdrTableExists();
        // Each row names its ancestors by Id in Region, Raion and City, so the street points to
        // all three levels above it. The last column, Point, is empty throughout.
        Exec(QStringLiteral(
            "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name, PostIndex, Code, Region, Raion, City, Point) VALUES"
            " ('00000000-0000-0000-0000-000000000001', 1, '50', 'Московская обл', NULL, '5000000000000', NULL, NULL, "
            "NULL, NULL),"
            " ('00000000-0000-0000-0000-000000000002', 2, NULL, 'Одинцовский р-н', NULL, NULL,"
            "  '00000000-0000-0000-0000-000000000001', NULL, NULL, NULL),"
            " ('00000000-0000-0000-0000-000000000003', 3, NULL, 'Одинцово г', '143000', NULL,"
            "  '00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000002', NULL, NULL),"
            " ('00000000-0000-0000-0000-000000000004', 5, NULL, 'Ленина ул', '143001', '50000010000001',"
            "  '00000000-0000-0000-0000-000000000001', '00000000-0000-0000-0000-000000000002',"
            "  '00000000-0000-0000-0000-000000000003', NULL)"));
    }
    void TearDown() override
    {
        // A test may have dropped the table and cached that answer; clearing it makes the next
        // test ask the database again.
        ResetKlAdrTableExists();
        PayrollDatabaseTest::TearDown();
    }
    // Runs the query lines as one statement and gathers the Name column in result order, trimmed
    // so that padding does not matter in comparisons.
    QStringList Names(const QStringList& sql)
    {
        TLwQuery query(QStringLiteral("PayDb"));
        RunQueryLines(&query, true, sql);
        QStringList out;
        for (query.First(); !query.Eof(); query.Next())
            out << query.FieldByName(QStringLiteral("Name")).AsString().trimmed();
        return out;
    }
};

} // namespace

TEST_F(KlAdrData, each_level_list_is_limited_by_the_parts_entered_above_it)
{
    // The typed text is the tail of a condition, such as = '50', and the upper parts run from
    // region through district to city. The region is given by its number, the others by name.
    // Region 77 and the city Москва г are not seeded, and the lists come out empty instead of
    // unfiltered. A city given without region or district is enough to find its street.
    struct Case {
        int level;
        const char* typed;
        TKlAddressParts upper;
        QStringList names;
    } cases[] = {
        {1, " = '50'", {}, {QStringLiteral("Московская обл")}},
        {2, "", {QStringLiteral("50")}, {QStringLiteral("Одинцовский р-н")}},
        {2, "", {QStringLiteral("77")}, {}},
        {3,
         " = 'Одинцово г'",
         {QStringLiteral("50"), QStringLiteral("Одинцовский р-н")},
         {QStringLiteral("Одинцово г")}},
        {5, "", {QString(), QString(), QStringLiteral("Одинцово г")}, {QStringLiteral("Ленина ул")}},
        {5, "", {QString(), QString(), QStringLiteral("Москва г")}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(KlAddressListSql(c.level, QString::fromUtf8(c.typed), c.upper)), c.names) << c.level;
}

TEST_F(KlAdrData, the_classifier_table_is_noticed_and_its_absence_too)
{
    EXPECT_TRUE(KlAdrTableExists());
    Exec(QStringLiteral("DROP TABLE LwKlAdr"));
    EXPECT_TRUE(KlAdrTableExists()); // asked once
    // Only after the reset does the drop become visible.
    ResetKlAdrTableExists();
    EXPECT_FALSE(KlAdrTableExists());
}

TEST(KlAddressText, the_composed_address_keeps_empty_parts_and_survives_a_comma_inside_a_part)
{
    // Ten parts always give nine commas, so a part keeps its place when its neighbours are empty:
    // here the city is at index 4 and the street at index 6.
    const QStringList cityAndStreet{QString(),
                                    QString(),
                                    QString(),
                                    QString(),
                                    QStringLiteral("Одинцово г"),
                                    QString(),
                                    QStringLiteral("Ленина ул"),
                                    QString(),
                                    QString(),
                                    QString()};
    EXPECT_EQ(ComposeKlAddress(cityAndStreet), QStringLiteral(",,,,Одинцово г,,Ленина ул,,,"));
    EXPECT_EQ(SplitKlAddress(QStringLiteral(",,,,Одинцово г,,Ленина ул,,,")), cityAndStreet);

    // A part with a comma or a quote is wrapped in quotes and its inner quotes are doubled, as in
    // CSV. Otherwise the split would cut the street in two and shift the parts after it.
    const QStringList tricky{QStringLiteral("643"),
                             QStringLiteral("143001"),
                             QString(),
                             QString(),
                             QStringLiteral("Одинцово г"),
                             QString(),
                             QStringLiteral("Ленина ул, дом \"Б\""),
                             QStringLiteral("5"),
                             QString(),
                             QStringLiteral("12")};
    const QString composed = ComposeKlAddress(tricky);
    EXPECT_EQ(composed, QStringLiteral("643,143001,,,Одинцово г,,\"Ленина ул, дом \"\"Б\"\"\",5,,12"));
    EXPECT_EQ(SplitKlAddress(composed), tricky);
}

TEST_F(KlAdrData, the_streets_of_a_city_are_read_by_the_citys_key_not_by_a_walk_through_the_classifier)
{
    // 200 cities of 100 streets each under the region.
    Exec(QStringLiteral(
        "INSERT INTO LwKlAdr (Id, Type, Name, Region) SELECT ('00000000-0000-0000-0001-' || lpad(c::text, 12, "
        "'0'))::uuid,"
        " 3, 'Город ' || c, '00000000-0000-0000-0000-000000000001' FROM generate_series(1, 200) c;"
        "INSERT INTO LwKlAdr (Type, Name, Region, City) SELECT 5, 'Улица ' || s, "
        "'00000000-0000-0000-0000-000000000001',"
        " ('00000000-0000-0000-0001-' || lpad((1 + s % 200)::text, 12, '0'))::uuid FROM generate_series(1, 20000) s;"
        "ANALYZE LwKlAdr"));
    // All the streets share the region, so only the city narrows the search.
    const QStringList sql =
        KlAddressListSql(5, QString(), {QStringLiteral("50"), QString(), QStringLiteral("Город 7")});
    EXPECT_EQ(Names(sql).size(), 100);
    TLwQuery plan(QStringLiteral("PayDb"));
    // Putting EXPLAIN before the same lines yields the plan of the very query run above, one text
    // line per row. The index name must occur in it.
    RunQueryLines(&plan, true, QStringList{QStringLiteral("EXPLAIN")} + sql);
    QString text;
    for (plan.First(); !plan.Eof(); plan.Next())
        text += plan.Field(0).AsString() + u'\n';
    EXPECT_TRUE(text.contains(QStringLiteral("lwkladr_city"), Qt::CaseInsensitive)) << text.toStdString();
}
