/*
 * Tests the checks that run over a list of card keys. Three of them return a protocol as lines of
 * text and one corrects spellings and returns how many cards it changed. The fixture collects the
 * keys in the order the cards are made, and its Head method rebuilds the heading expected for a
 * card, so whole protocols can be compared line by line. A derived fixture adds streets and houses
 * with post indexes for the address checks.
 */
#include "davoruz/cards/cardlistchecks.h"

#include "davoruz/core/inccatalogue.h"
#include "libmain/util/sqltext.h"
#include "tests/davoruz/incdatabase.h"

#include <gtest/gtest.h>

namespace {

// Closes an entry in the passport and negative sum protocols, followed there by an empty line; in
// the post index protocol it opens the entry.
const QString kSep = QStringLiteral("-----------------------------");

// Cards of 2026 numbered from 1, the passport kind (Shifr 21, format
// "NN NN NNNNNN") and another document kind without a format.
class CardChecksListTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // Kind 9003 gets a format as well, so its absence from the protocol is due to its kind and
        // not to a lack of something to compare with.
        Exec(QStringLiteral("UPDATE IncTypes SET Frmt='NN NN NNNNNN' WHERE Kind=20 AND Shifr='21';"
                            "INSERT INTO IncTypes (IncKey, Kind, Shifr, Name, Frmt) VALUES"
                            " (9003, 20, '03', 'Свидетельство о рождении', 'RR-NNNNNN')"));
        // Reset before it is read, so that a key remembered from an earlier test is not used with
        // this test's database.
        ResetPassportDocKey();
        passport_ = QString::number(PassportDocKey());
    }
    // The set text goes into the UPDATE as raw SQL, so callers quote their own values. The tab
    // number is the card number plus 10, and keys_ keeps the order of creation, which lets tests
    // pick cards by position.
    int AddCard(const QString& family, const QString& set = QString())
    {
        ++number_;
        const int key = Int(QStringLiteral("INSERT INTO IncCards (iYear, CardNum, TabNum, iFamily, iName, iPatronymic)"
                                           " VALUES (2026, %1, '%2', %3, 'Анна', 'Петровна') RETURNING CardKey")
                                .arg(number_)
                                .arg(number_ + 10)
                                .arg(SqlStr(family)));
        if (!set.isEmpty())
            Exec(QStringLiteral("UPDATE IncCards SET %1 WHERE CardKey=%2").arg(set).arg(key));
        keys_.append(key);
        return key;
    }
    // Must match what AddCard inserts, including the fixed name and patronymic; card 2 gives "№2
    // Таб.№12".
    QString Head(int number, const QString& family)
    {
        return QStringLiteral("Налоговая карточка: №%1 Таб.№%2 %3 Анна Петровна за 2026 год")
            .arg(number)
            .arg(number + 10)
            .arg(family);
    }

    int number_ = 0;
    QList<int> keys_;
    QString passport_;
};

TEST_F(CardChecksListTest, a_passport_number_that_does_not_fit_its_format_is_reported_and_other_kinds_never_are)
{
    AddCard(QStringLiteral("Верный"), QStringLiteral("RefCode=%1, DocNum='45 01 123456'").arg(passport_));
    AddCard(QStringLiteral("Пустой"), QStringLiteral("RefCode=%1, DocNum=NULL").arg(passport_));
    AddCard(QStringLiteral("Кривой"), QStringLiteral("RefCode=%1, DocNum='4501123456'").arg(passport_));
    AddCard(QStringLiteral("Ребенок"), QStringLiteral("RefCode=9003, DocNum='ничего общего'"));
    // With a passport key of 0 the cards above would point to no passport kind, and the comparison
    // would prove nothing.
    ASSERT_NE(passport_, QStringLiteral("0"));
    // The trailing space belongs to the message: the number follows it directly, and for an empty
    // number the line simply ends there.
    const QString wrong = QStringLiteral("Неверный формат Паспорта гражданина РФ \"(Номер, серия)\" ");
    EXPECT_EQ(PassportFormatProtocol(keys_),
              (QStringList{Head(2, QStringLiteral("Пустой")), wrong, kSep, QString(), Head(3, QStringLiteral("Кривой")),
                           wrong + QStringLiteral("4501123456"), kSep, QString()}));
    // A list with only the correct card gives no lines at all, not even a heading.
    EXPECT_TRUE(PassportFormatProtocol(keys_.mid(0, 1)).isEmpty());
}

TEST_F(CardChecksListTest, only_income_lines_a_whole_rouble_below_zero_are_reported_per_card)
{
    const int income = AddType(0, QStringLiteral("2000"));
    const int deduction = AddType(2, QStringLiteral("103"));
    const int small = AddCard(QStringLiteral("Копейки"));
    const int big = AddCard(QStringLiteral("Минус"));
    const auto line = [&](int card, int code, int month, const char* sum) {
        Exec(QStringLiteral(
                 "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (%1,%2,%3,%4,0,1)")
                 .arg(code)
                 .arg(card)
                 .arg(month)
                 .arg(QString::fromLatin1(sum)));
    };
    // -0.40 is above the limit, while exactly -1.00 is already reported. The deduction of -500 is
    // left out because only income lines count, and the first card, having nothing else, gets no
    // heading.
    line(small, income, 1, "-0.40");
    line(big, income, 2, "-1.00");
    line(big, income, 3, "-1234.56");
    line(big, deduction, 3, "-500");
    const QStringList lines = NegativeIncomeProtocol(keys_);
    // One heading, two sums, the separator and an empty line. It is an ASSERT because the lines
    // are read by index afterwards.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines.at(0), Head(2, QStringLiteral("Минус")));
    EXPECT_EQ(lines.at(1), QStringLiteral("Отрицательные суммы : -1,00"));
    // Thousands are separated by a no-break space, which is turned into a plain one so that the
    // expected text stays readable.
    EXPECT_EQ(QString(lines.at(2)).replace(QChar(0xA0), u' '), QStringLiteral("Отрицательные суммы : -1 234,56"));
    EXPECT_EQ(lines.mid(3), (QStringList{kSep, QString()}));
}

// Region 77 with the street "Тверская" (index 125009) and the street
// "Лесная" without an index whose houses Н(1-15),Ч(2-20) have 127000.
class PostIndexTest : public CardChecksListTest {
protected:
    void SetUp() override
    {
        CardChecksListTest::SetUp();
        // "Лесная" has no index of its own, so the answer must come from its houses: 7 and 8 lie
        // within the ranges, 22 lies beyond both.
        Exec(QStringLiteral(
            "INSERT INTO LwKlAdr (Id, Type, GNINMB, Name) VALUES ('20000000-0000-0000-0000-000000000001', 1, '77',"
            " 'Москва');"
            "INSERT INTO LwKlAdr (Id, Type, Name, Region, PostIndex) VALUES"
            " ('20000000-0000-0000-0000-000000000002', 5, 'Тверская', '20000000-0000-0000-0000-000000000001',"
            "  '125009'),"
            " ('20000000-0000-0000-0000-000000000003', 5, 'Лесная', '20000000-0000-0000-0000-000000000001', NULL);"
            "INSERT INTO LwKlAdrHome (Number, PostIndex, StrCode) VALUES"
            " ('Н(1-15),Ч(2-20)', '127000', '20000000-0000-0000-0000-000000000003')"));
    }
};

TEST_F(PostIndexTest, a_card_is_reported_unless_its_street_or_its_house_carries_its_index)
{
    struct Case {
        const char* street;
        const char* house;
        const char* index;
        QString found; // empty: not reported
    };
    // The street's own index decides where there is one, so "Тверская" with 101000 is told 125009.
    // For "Лесная" the house decides: 8 leads to 127000, while 22 is in no range and is reported
    // although the card's index is the one the other houses have.
    const Case cases[] = {
        {"Тверская", "1", "125009", QString()},
        {"Лесная", "7", "127000", QString()},
        {"Тверская", "1", "101000", QStringLiteral("125009")},
        {"Лесная", "22", "127000", QStringLiteral("Дом не найден")},
        {"Лесная", "8", "101000", QStringLiteral("127000")},
    };
    // All the cases end up in one protocol, so the expected lines are gathered in card order. Head
    // is called after AddCard because number_ then holds the number of that very card.
    QStringList expected;
    for (const Case& c : cases) {
        const QString family = QStringLiteral("Житель");
        AddCard(family, QStringLiteral("RegCode='77', Street=%1, BldNum=%2, Ind=%3")
                            .arg(SqlStr(QString::fromUtf8(c.street)), SqlStr(QString::fromLatin1(c.house)),
                                 SqlStr(QString::fromLatin1(c.index))));
        if (!c.found.isEmpty())
            expected << kSep << Head(number_, family) << QStringLiteral("Установлен: ") + QString::fromLatin1(c.index)
                     << QStringLiteral("В КЛАДРе: ") + c.found;
    }
    EXPECT_EQ(PostIndexProtocol(keys_), expected);
    // The first two cards are the matching ones, one by its street and one by its house.
    EXPECT_TRUE(PostIndexProtocol(keys_.mid(0, 2)).isEmpty());
}

TEST_F(PostIndexTest, names_take_the_classifiers_spelling_and_only_changed_cards_get_a_new_address)
{
    const QString odd = QStringLiteral("О'Хара; -- \\ Тупик");
    // Both city and street are in lower case, so both get the classifier's spelling and the
    // address is put together anew.
    const int spelled = AddCard(QStringLiteral("Строчные"),
                                QStringLiteral("Ind='125009', RegCode='77', City='москва', Street='тверская',"
                                               " BldNum='1', KorpNum=NULL, AprNum='5', PostAddress=NULL"));
    const int unknown =
        AddCard(QStringLiteral("Неизвестный"), QStringLiteral("City=%1, PostAddress='как было'").arg(SqlStr(odd)));
    const int right = AddCard(QStringLiteral("Верный"), QStringLiteral("City='Москва', PostAddress='как было'"));
    // One card changed: the second has a city the classifier does not know, the third is already
    // spelled right.
    EXPECT_EQ(SpellAddressesAsClassifier(keys_), 1);
    // The address is joined by commas, and empty parts keep their place: index, region name,
    // district, city, settlement, street, house, building, flat. The NULL KorpNum therefore leaves
    // an empty part between 1 and 5.
    EXPECT_EQ(
        Scalar(
            QStringLiteral("SELECT City||'/'||Street||'/'||PostAddress FROM IncCards WHERE CardKey=%1").arg(spelled)),
        QStringLiteral("Москва/Тверская/,125009,Москва,,Москва,,Тверская,1,,5"));
    // The old text would be overwritten if the address were rebuilt for cards whose names did not
    // change.
    for (int untouched : {unknown, right})
        EXPECT_EQ(Scalar(QStringLiteral("SELECT PostAddress FROM IncCards WHERE CardKey=%1").arg(untouched)),
                  QStringLiteral("как было"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT City FROM IncCards WHERE CardKey=%1").arg(unknown)), odd);
}

TEST_F(PostIndexTest, the_spelling_works_on_what_another_clerk_saved_after_the_list_was_read)
{
    const int card = AddCard(QStringLiteral("Соседка"),
                             QStringLiteral("Ind='125009', RegCode='77', City='москва', Street='Тверская',"
                                            " BldNum='1', KorpNum=NULL, AprNum='5', PostAddress=NULL"));
    const int fixed = AddCard(QStringLiteral("Исправленная"), QStringLiteral("City='москва', PostAddress='как было'"));
    // The other clerk, after this clerk's list was read: a new flat on one
    // card, the city of the other already spelled right.
    Exec(QStringLiteral("UPDATE IncCards SET AprNum='6' WHERE CardKey=%1;"
                        "UPDATE IncCards SET City='Москва' WHERE CardKey=%2")
             .arg(card)
             .arg(fixed));
    // Only keys are passed, so the rows have to be read afresh. Working from older values would
    // bring back flat 5 on the first card and rebuild the address of the second, which no longer
    // needs it; the count of 1 shows the latter was left alone.
    EXPECT_EQ(SpellAddressesAsClassifier({card, fixed}), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT City||'/'||PostAddress FROM IncCards WHERE CardKey=%1").arg(card)),
              QStringLiteral("Москва/,125009,Москва,,Москва,,Тверская,1,,6"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PostAddress FROM IncCards WHERE CardKey=%1").arg(fixed)),
              QStringLiteral("как было"));
}

TEST_F(PostIndexTest, a_spelling_failing_at_its_last_card_changes_no_card)
{
    AddCard(QStringLiteral("Первый"), QStringLiteral("City='москва'"));
    const int last = AddCard(QStringLiteral("Последний"), QStringLiteral("City='москва'"));
    // The trigger lets the first card through and raises an error at the last one. RETURN NEW
    // matters, since a BEFORE trigger that returns NULL would silently skip the update.
    Exec(QStringLiteral("CREATE FUNCTION inc_refuse_card() RETURNS trigger LANGUAGE plpgsql AS $$"
                        " BEGIN IF NEW.CardKey = %1 THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$;"
                        "CREATE TRIGGER inc_refuse_card BEFORE UPDATE ON IncCards FOR EACH ROW"
                        " EXECUTE FUNCTION inc_refuse_card()")
             .arg(last));
    EXPECT_ANY_THROW(SpellAddressesAsClassifier(keys_));
    // The first card had already been accepted, so its old spelling shows that the changes are
    // undone as a whole. The order of the joined values does not matter as they are equal.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(City, ',') FROM IncCards")), QStringLiteral("москва,москва"));
}

} // namespace
