/*
 * Checks the figures and address verdicts shown in the list of cards. The fixture's List method
 * runs the whole path: BuildCardFigures fills a working table, CardListSelect supplies the query
 * that reads it, and the rows come back as short texts by card key. Both steps share one
 * transaction, because the working table lives no longer than that. The calculated tax is also
 * compared with what the single card computes. A derived fixture adds a small address classifier
 * for the verdicts.
 */
#include "davoruz/cards/cardlist.h"

#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// Cards of 2026 with an income "2000" (basic incomes), a standard deduction
// "103" and the withheld tax, and the classifier of one region.
class CardListTest : public IncDatabaseTest {
protected:
    // The types and their group membership must be in the database before LoadIncCatalogue runs,
    // because the catalogue is loaded from there. Without the membership the income and the
    // deduction would not count towards the tax.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        income_ = AddType(0, QStringLiteral("2000"));
        deduction_ = AddType(2, QStringLiteral("103"));
        AddMember(GroupKey(QStringLiteral("SovIncSums")), income_);
        AddMember(GroupKey(QStringLiteral("StDeduct__")), deduction_);
        tax_ = FixedKey(QStringLiteral("0BasTax___"));
        ASSERT_TRUE(LoadIncCatalogue());
    }
    // Numbers run from 1 within a test. The family is quoted by SqlStr and filled in last, so its
    // own characters cannot disturb the other places.
    int AddCard(const QString& family)
    {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, Place, CardNum, iFamily) VALUES (2026, 1, %1, %2)"
                                  " RETURNING CardKey")
                       .arg(++cards_)
                       .arg(SqlStr(family)));
    }
    // The sum is passed as text and lands in the SQL as written, so 25.25 never goes through
    // binary floating point.
    void AddLine(int card, int code, int month, const char* sum)
    {
        Exec(QStringLiteral(
                 "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (%1,%2,%3,%4,0,1)")
                 .arg(code)
                 .arg(card)
                 .arg(month)
                 .arg(QString::fromLatin1(sum)));
    }
    // "TaxCalc/Tax/Kla" of each card by key, "-" for NULL, as the list reads them.
    QMap<int, QString> List(const QString& cardWhere, bool verdicts, const QString& listWhere = QString())
    {
        QMap<int, QString> rows;
        // Spans both the build and the select: the working table vanishes with its transaction, so
        // a commit in between would leave the select without a table.
        PgTransaction transaction(database_.Connection());
        TLwQuery query;
        BuildCardFigures(query, cardWhere, verdicts);
        query.SetSql(CardListSelect(listWhere, QStringLiteral("Card.CardKey")));
        RunQuery(&query, true);
        // Keeps NULL apart from zero: a card with nothing to calculate gives "-", a calculated
        // zero gives "0.0000".
        const auto text = [&query](const char* name) {
            const TLwField& field = query.FieldByName(QString::fromLatin1(name));
            return field.IsNull() ? QStringLiteral("-") : field.AsString();
        };
        // The parts are split by slashes: 0 and 1 are the two tax figures, and from 2 on comes the
        // verdict pair. The tests cut them apart by these positions.
        for (; !query.Eof(); query.Next())
            rows.insert(query.FieldByName(QStringLiteral("CardKey")).AsInteger(),
                        text("TaxCalc") + u'/' + text("Tax") + u'/' + text("Kla") + u'/' + text("Kl"));
        // The query is closed while the table it reads still exists; the commit then removes that
        // table.
        query.Close();
        transaction.Commit();
        return rows;
    }

    int income_ = 0;
    int deduction_ = 0;
    int tax_ = 0;
    int cards_ = 0;
};

TEST_F(CardListTest, the_calculated_tax_of_the_list_is_the_one_the_card_shows)
{
    struct Case {
        const char* name;
        QList<std::tuple<bool, int, const char*>> lines; // deduction?, month, sum
        const char* withheld;
        QString expected;
    };
    // Tax is 13 per cent of the year's sum. Second case: 10000 + (5000 - 8000) = 7000, which gives
    // 910; February's minus is not cut off at zero. Third: 50.00 gives 6.5, rounded to 7, whereas
    // rounding 3.2825 and 3.2175 month by month would give 6. Fourth: -400 would give -52, which
    // is shown as 0.
    const Case cases[] = {
        {"a card without lines shows empty figures", {}, nullptr, QStringLiteral("-/-")},
        {"a month with deductions above its income lowers the year",
         {{false, 1, "10000"}, {false, 2, "5000"}, {true, 2, "8000"}},
         "1300",
         QStringLiteral("910.0000/1300.0000")},
        {"the year's sum is rounded once, halves away from zero",
         {{false, 1, "25.25"}, {false, 2, "24.75"}},
         nullptr,
         QStringLiteral("7.0000/-")},
        {"a year below zero owes nothing", {{false, 1, "100"}, {true, 1, "500"}}, nullptr, QStringLiteral("0.0000/-")},
        {"withheld tax alone leaves the calculated figure empty", {}, "50", QStringLiteral("-/50.0000")},
    };
    // Holds pointers into the cases array, which outlives the map.
    QMap<int, const Case*> byCard;
    for (const Case& c : cases) {
        const int card = AddCard(QString::fromUtf8(c.name).left(60));
        for (const auto& [isDeduction, month, sum] : c.lines)
            AddLine(card, isDeduction ? deduction_ : income_, month, sum);
        if (c.withheld)
            AddLine(card, tax_, 3, c.withheld);
        byCard.insert(card, &c);
    }
    const QMap<int, QString> rows = List(QString(), false);
    // An empty condition lists all the cards, including the one without lines, so a lost row is
    // noticed before the comparison starts.
    ASSERT_EQ(rows.size(), byCard.size());
    for (auto it = byCard.cbegin(); it != byCard.cend(); ++it) {
        const QString row = rows.value(it.key());
        EXPECT_EQ(row.section(u'/', 0, 1), it.value()->expected) << it.value()->name;
        EXPECT_EQ(row.section(u'/', 2), QStringLiteral("-/-")) << "no verdict without the address filter";
        // The same card is calculated again by the class behind the single card. The two amounts
        // are compared as Currency, so trailing zeros do not matter, and cards whose list figure
        // is empty are skipped since there is nothing to parse.
        TIncLst card;
        card.SourceMode = kSourceBoth;
        ASSERT_TRUE(card.SetCard(it.key()));
        if (row.section(u'/', 0, 0) != QStringLiteral("-")) {
            EXPECT_EQ(card.TaxFigure(2, 0), Currency::Parse(row.section(u'/', 0, 0))) << it.value()->name;
        }
    }
}

TEST_F(CardListTest, only_cards_of_the_condition_are_listed_and_the_list_condition_reads_empty_as_zero)
{
    // Income 1000 gives a tax of 130, so this card's difference is zero; the next has the same
    // income but nothing withheld, and its difference is 130.
    const int paid = AddCard(QStringLiteral("Уплатил"));
    AddLine(paid, income_, 1, "1000");
    AddLine(paid, tax_, 1, "130");
    const int owes = AddCard(QStringLiteral("Должен"));
    AddLine(owes, income_, 1, "1000");
    const int empty = AddCard(QStringLiteral("О'Брайен; -- \\ Пусто"));
    // The third card has NULL in both figures. Without COALESCE the difference would be NULL too,
    // and the card would drop out of the "equal" list as well as the "differs" one.
    const QString differs = QStringLiteral("COALESCE(Tmp.TaxCalc,0)-COALESCE(Tmp.Tax,0)<>0");
    EXPECT_EQ(List(QString(), false, differs).keys(), QList<int>{owes});
    EXPECT_EQ(List(QString(), false, QStringLiteral("COALESCE(Tmp.TaxCalc,0)-COALESCE(Tmp.Tax,0)=0")).keys(),
              (QList<int>{paid, empty}));
    // This condition goes to the building step, where the card table has the alias Card; the two
    // above went to the select and use Tmp.
    EXPECT_EQ(List(QStringLiteral("Card.iFamily=") + SqlStr(QStringLiteral("О'Брайен; -- \\ Пусто")), false).keys(),
              QList<int>{empty});
}

// Region 77 with the district "Центральный" holding the settlement
// "Тихое" (no streets) and the city "Зеленоград" with "Лесная"; the city
// "Москва" right under the region with the street "Тверская".
class AddressVerdictTest : public CardListTest {
protected:
    void SetUp() override
    {
        CardListTest::SetUp();
        // Types 1 to 5 are region, district, city, settlement and street. A child names its
        // parents in separate columns, so "Лесная" carries region, district and city, while
        // "Тверская" has no district. Fixed ids are given only to rows that others refer to.
        Exec(QStringLiteral(
            "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name) VALUES ('10000000-0000-0000-0000-000000000001', 1, '77',"
            " 'Москва');"
            "INSERT INTO LwKlAdr (Id, Type, Name, Region) VALUES"
            " ('10000000-0000-0000-0000-000000000002', 3, 'Москва', '10000000-0000-0000-0000-000000000001'),"
            " ('10000000-0000-0000-0000-000000000003', 2, 'Центральный', '10000000-0000-0000-0000-000000000001');"
            "INSERT INTO LwKlAdr (Type, Name, Region, City) VALUES"
            " (5, 'Тверская', '10000000-0000-0000-0000-000000000001', '10000000-0000-0000-0000-000000000002');"
            "INSERT INTO LwKlAdr (Id, Type, Name, Region, Raion) VALUES"
            " ('10000000-0000-0000-0000-000000000004', 4, 'Тихое', '10000000-0000-0000-0000-000000000001',"
            "  '10000000-0000-0000-0000-000000000003'),"
            " ('10000000-0000-0000-0000-000000000005', 3, 'Зеленоград', '10000000-0000-0000-0000-000000000001',"
            "  '10000000-0000-0000-0000-000000000003');"
            "INSERT INTO LwKlAdr (Type, Name, Region, Raion, City) VALUES"
            " (5, 'Лесная', '10000000-0000-0000-0000-000000000001', '10000000-0000-0000-0000-000000000003',"
            "  '10000000-0000-0000-0000-000000000005')"));
    }
};

TEST_F(AddressVerdictTest, each_address_gets_the_verdict_of_the_first_level_the_classifier_lacks)
{
    struct Case {
        const char* regCode;
        const char* rajon;
        const char* city;
        const char* nasPunkt;
        const char* street;
        QString verdict; // Kla/Kl
    };
    // Levels are tried from the region down, and the first miss decides. "Нигдеград" inside a
    // known district gives НасПункт/4, and its street no longer matters; without a district it
    // gives Район/2. Region 99 stops at 1 although city and street exist elsewhere. Letter case is
    // ignored, and a complete match gives code 0 with an empty name.
    const Case cases[] = {
        {"77", "", "Москва", "", "Тверская", QStringLiteral("-/0")},
        {"77", "", "москва", "", "тверская", QStringLiteral("-/0")},
        {"77", "Центральный", "Зеленоград", "", "Лесная", QStringLiteral("-/0")},
        {"77", "", "Москва", "", "Арбат", QStringLiteral("Улица/5")},
        {"77", "Центральный", "Нигдеград", "", "Лесная", QStringLiteral("НасПункт/4")},
        {"77", "Западный", "", "", "", QStringLiteral("Район/2")},
        {"77", "", "Нигдеград", "", "", QStringLiteral("Район/2")},
        {"99", "", "Москва", "", "Тверская", QStringLiteral("Регион/1")},
        {"77", "Центральный", "", "Тихое", "", QStringLiteral("-/0")},
    };
    QList<int> keys;
    for (const Case& c : cases) {
        const int card = AddCard(QStringLiteral("Адрес"));
        Exec(
            QStringLiteral("UPDATE IncCards SET RegCode=%1, Rajon=%2, City=%3, NasPunkt=%4, Street=%5 WHERE CardKey=%6")
                .arg(SqlStr(QString::fromUtf8(c.regCode)), SqlStr(QString::fromUtf8(c.rajon)),
                     SqlStr(QString::fromUtf8(c.city)), SqlStr(QString::fromUtf8(c.nasPunkt)),
                     SqlStr(QString::fromUtf8(c.street)))
                .arg(card));
        keys.append(card);
    }
    const QMap<int, QString> rows = List(QString(), true);
    // The cards share one family name, so a row is matched to its case by the position of its key.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(rows.value(keys.at(i)).section(u'/', 2), cases[i].verdict)
            << cases[i].regCode << " " << cases[i].rajon << " " << cases[i].city << " " << cases[i].nasPunkt << " "
            << cases[i].street;
    // Read from the same cards, so the empty pair comes from the switched-off flag and not from
    // missing addresses.
    for (const QString& row : List(QString(), false))
        EXPECT_EQ(row.section(u'/', 2), QStringLiteral("-/-")) << "off, the verdict is not computed";
}

TEST_F(CardListTest, two_lists_of_one_connection_never_meet_over_the_working_table)
{
    AddCard(QStringLiteral("Первый"));
    // If the first call left its working table behind, the second build on the same connection
    // would run into it.
    EXPECT_EQ(List(QString(), false).size(), 1);
    EXPECT_EQ(List(QString(), true).size(), 1) << "the working table is gone with its transaction";
    // pg_tables covers temporary tables too. ILIKE is used because PostgreSQL folds unquoted names
    // to lower case.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE tablename ILIKE 'inccardslist'")),
              QStringLiteral("0"));
}

} // namespace
