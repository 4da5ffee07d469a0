#include "davoruz/core/cardaddress.h"
#include "libmain/db/lwquery.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/kladrrefs.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// A card's postal address as every writer composes it: the card editor's
// ten parts, the region by its classifier name.
class CardAddressTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO LwKlAdr (Type, GNINMB, Name) VALUES (1, '77', 'Москва')"));
        ResetKlAdrTableExists();
    }
    int AddCard(const QString& set)
    {
        const int key = Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum, iFamily) VALUES (2026, %1, 'Житель')"
                                           " RETURNING CardKey")
                                .arg(++number_));
        Exec(QStringLiteral("UPDATE IncCards SET %1 WHERE CardKey=%2").arg(set).arg(key));
        return key;
    }
    QString Address(int key)
    {
        return Scalar(QStringLiteral("SELECT COALESCE(PostAddress, 'NULL') FROM IncCards WHERE CardKey=%1").arg(key));
    }
    int number_ = 0;
};

TEST_F(CardAddressTest, every_card_gets_the_editors_ten_parts_with_the_regions_name)
{
    const struct {
        const char* set;
        const char* address;
    } cases[] = {
        {"CntrCode=643, Ind='125009', RegCode='77', City='Москва', Street='Тверская', BldNum='7', AprNum='15'",
         "643,125009,Москва,,Москва,,Тверская,7,,15"},
        // A region the classifier lacks stays a code; empty parts stay in their places.
        {"RegCode='99', Rajon='Энский', NasPunkt='Ключи'", ",,99,Энский,,Ключи,,,,"},
        // A part with a comma or a quote is quoted, so the address splits back.
        {"Ind='101000', Street='Мира, дублер', BldNum='1\"А'", ",101000,,,,,\"Мира, дублер\",\"1\"\"А\",,"},
        {"PostAddress='старый'", ",,,,,,,,,"},
    };
    QList<int> keys;
    for (const auto& c : cases)
        keys << AddCard(QString::fromUtf8(c.set));
    TLwQuery query;
    RecomposeCardPostAddresses(query, keys);
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Address(keys.at(i)), QString::fromUtf8(cases[i].address)) << cases[i].set;
    EXPECT_EQ(SplitKlAddress(Address(keys.at(2))).at(6), QStringLiteral("Мира, дублер"));
}

TEST_F(CardAddressTest, an_address_longer_than_its_column_is_cut_to_it_and_other_cards_stay)
{
    const QString name(60, u'ж');
    const int card = AddCard(
        QStringLiteral("Ind='101000', Rajon=%1, City=%1, NasPunkt=%1, Street=%1, BldNum='7'").arg(SqlStr(name)));
    const int other = AddCard(QStringLiteral("PostAddress='чужой'"));
    TLwQuery query;
    RecomposeCardPostAddresses(query, {card});
    // 12 + 4 × 61 characters and more: the first 255 of them.
    EXPECT_EQ(Address(card),
              (QStringLiteral(",101000,,") + QStringList(4, name).join(u',') + QStringLiteral(",7,,")).left(255));
    EXPECT_EQ(Address(other), QStringLiteral("чужой"));
}

} // namespace
