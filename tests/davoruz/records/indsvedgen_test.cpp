/*
 * Runs the generation of personal records against a test database and reads the written tables
 * back. A test puts in people, monthly sums and tasks through the fixture's helpers, fills
 * TIndSvedParams by way of Quarter, calls GenerateIndSved and compares both the returned outcome
 * and the rows. The forms write to tables of their own, and a pass numbers its packs after those
 * the year already has. Tests that change a setting load the settings again before they generate.
 * A pass that throws must leave no rows behind.
 */
#include "davoruz/records/indsvedgen.h"

#include "davoruz/core/incsettings.h"
#include "libmain/db/lwquery.h"
#include "payroll/core/zpcurrent.h"
#include "tests/davoruz/records/pfrrecords.h"
#include "tests/payroll/lockwait.h"

#include <thread>

namespace {

// The argument quarter counts from 1, while Kvart in the parameters and in the tables counts from
// 0. Quarter 2 therefore gives Kvart 1 and the days 2026-04-01 to 2026-06-30.
TIndSvedParams Quarter(const QList<int>& cards, int quarter = 1, TIndSvedForm form = TIndSvedForm::Sved)
{
    TIndSvedParams params;
    params.Form = form;
    params.Year = 2026;
    params.Kvart = quarter - 1;
    params.Reg = 1;
    params.FirstDay = QDate(2026, quarter * 3 - 2, 1);
    // Stepping to the next month and back one day finds the last day without a table of month
    // lengths. For quarter 4 it goes from 1 December through 1 January 2027 to 31 December 2026.
    params.LastDay = QDate(2026, quarter * 3, 1).addMonths(1).addDays(-1);
    params.CardKeys = cards;
    return params;
}

using IndSvedGenerationTest = PfrRecordsTest;

TEST_F(IndSvedGenerationTest, writes_a_record_only_for_a_card_with_contributions_or_special_periods)
{
    // Person returns the card key, which Sum and the parameters take, whereas Task takes the
    // person's number, here 3 for Васильев. Mixing the two up would give the task to another
    // person or to none.
    const int paid = Person(1, QStringLiteral("Алексеев"));
    const int idle = Person(2, QStringLiteral("Борисов"));
    const int sick = Person(3, QStringLiteral("Васильев"), QStringLiteral("2025-03-01"));
    Sum(paid, "18", 1, QStringLiteral("1000.50"));
    Sum(paid, "19", 2, QStringLiteral("200"));
    Sum(paid, "18", 4, QStringLiteral("999"));  // after the quarter
    Sum(idle, "01", 1, QStringLiteral("5000")); // payments, but no contributions
    // Two sick leaves day after day, the first entered twice, and leave
    // without pay right after them.
    Task(3, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-10"));
    Task(3, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-10"));
    Task(3, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-11"), QStringLiteral("2026-02-20"));
    Task(3, 702, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-21"), QStringLiteral("2026-02-25"));

    // The key 999999 belongs to no card. It is passed over without an error, a number or a line in
    // Protocol, as the checks below show.
    const TIndSvedOutcome outcome = GenerateIndSved(Quarter({paid, idle, sick, 999999}));

    // Алексеев is kept for his contributions and Васильев for his tasks alone. Борисов has just
    // payments under 01, which give no reason for a record.
    EXPECT_EQ(outcome.Records, 2);
    EXPECT_EQ(outcome.FirstPack, 2); // pack 1 is the payments statement's
    EXPECT_TRUE(outcome.Protocol.isEmpty());
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев, 2/2 Васильев"));
    EXPECT_EQ(Field(QStringLiteral("Алексеев"), QStringLiteral("StrSum || '/' || NakSum || '/' || PackType")),
              QStringLiteral("1000.5000/200.0000/0"));
    EXPECT_EQ(
        Field(QStringLiteral("Алексеев"), QStringLiteral("BegDate || '/' || EndDate || '/' || Kvart || '/' || Reg")),
        QStringLiteral("2026-01-01/2026-03-31/0/1"));
    EXPECT_EQ(Field(QStringLiteral("Алексеев"), QStringLiteral("Address")), QStringLiteral(",420000,,,Казань,,,,,"));
    EXPECT_EQ(Periods(QStringLiteral("Алексеев")), QString());
    // Sick days are 10 from 1 to 10 February, counted once despite the double entry, and 10 more
    // up to the 20th. The leave from the 21st to the 25th adds 5 days to the other pair.
    EXPECT_EQ(Field(QStringLiteral("Васильев"),
                    QStringLiteral("BolMonths || '/' || BolDays || '/' || BezMonths || '/' || BezDays")),
              QStringLiteral("0/20/0/5"));
    EXPECT_EQ(Periods(QStringLiteral("Васильев")),
              QStringLiteral("01.01-31.01, 01.02-20.02 ВРНЕТРУД, 21.02-25.02 АДМИНИСТР, 26.02-31.03"));
}

TEST_F(IndSvedGenerationTest, takes_only_tasks_of_the_period_closed_into_a_payment_sheet)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    // Each of these three tasks misses one condition. The first is not closed, the second is
    // booked to April although its days lie in March, and the third has a code that belongs to
    // none of the kinds. The booking month decides, not the days themselves.
    Task(1, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-05"), false);
    Task(1, 701, QStringLiteral("2026-04-01"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05"));
    Task(1, 999, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-10"), QStringLiteral("2026-03-12"));
    EXPECT_EQ(GenerateIndSved(Quarter({card})).Records, 0);
    EXPECT_EQ(Numbers(), QString());
    // Child care without dates stands for the whole record.
    Task(1, 704, QStringLiteral("2026-03-01"), QString(), QString());
    EXPECT_EQ(GenerateIndSved(Quarter({card})).Records, 1);
    EXPECT_EQ(Periods(QStringLiteral("Алексеев")), QStringLiteral("01.01-31.03 ДЕТИ"));
}

// Three people: one skipped although contributions were found, one with a
// sick leave that ended the day before the quarter, one ordinary.
class ThreePeopleTest : public PfrRecordsTest {
protected:
    void SetUp() override
    {
        PfrRecordsTest::SetUp();
        left_ = Person(1, QStringLiteral("Уволенный"), QStringLiteral("2025-01-01"), QStringLiteral("2025-12-31"));
        before_ = Person(2, QStringLiteral("Болевший"));
        plain_ = Person(3, QStringLiteral("Обычный"));
        for (int card : {left_, before_, plain_}) {
            Sum(card, "18", 4, QStringLiteral("100"));
            Sum(card, "01", 4, QStringLiteral("700"));
        }
        Sum(left_, "18", 5, QStringLiteral("1234467.89"));
        Sum(before_, "08", 4, QStringLiteral("700"));
        Sum(plain_, "08", 4, QStringLiteral("700"));
        // Booked to April, so it is selected with the second quarter, but its days end on 31
        // March. Cutting it to the quarter leaves nothing.
        Task(2, 701, QStringLiteral("2026-04-01"), QStringLiteral("2026-03-21"), QStringLiteral("2026-03-31"));
        Task(2, 701, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-10"), QStringLiteral("2026-05-14"));
    }
    int left_ = 0;
    int before_ = 0;
    int plain_ = 0;
};

TEST_F(ThreePeopleTest, a_skipped_card_uses_no_number_and_is_listed)
{
    // 424242 is an unknown key and leaves no trace, while contributions were found for Уволенный
    // and so he gets a line in Protocol. Numbering follows the written records, so Болевший is 1
    // although he stands third in the list.
    const TIndSvedOutcome outcome = GenerateIndSved(Quarter({left_, 424242, before_, plain_}, 2, TIndSvedForm::Sved4));
    EXPECT_EQ(outcome.Records, 2);
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved4")), QStringLiteral("2/1 Болевший, 2/2 Обычный"));
    ASSERT_EQ(outcome.Protocol.size(), 1);
    EXPECT_TRUE(outcome.Protocol[0].contains(QStringLiteral("Уволенный"))) << outcome.Protocol[0].toStdString();
    // Thousands apart as the system's number format keeps them (a blank that
    // does not break the line).
    const QString line = QString(outcome.Protocol[0]).replace(QChar(0x00A0), u' ');
    EXPECT_TRUE(line.contains(QStringLiteral("страховая часть 1 234 567,89"))) << line.toStdString();
    EXPECT_EQ(Field(QStringLiteral("Обычный"), QStringLiteral("BaseSum || '/' || AllSum || '/' || PackType"),
                    QStringLiteral("IncIndSved4")),
              QStringLiteral("700.0000/700.0000/0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(l.iMonth || ':' || l.BaseSum || ':' || l.AllSum, ' ' ORDER BY"
                                    " l.iMonth) FROM IncIndSvedLst4 l JOIN IncIndSved4 r ON r.ID=l.HdrCode"
                                    " WHERE r.iFamily='Обычный'")),
              QStringLiteral("4:700.0000:700.0000"));
}

TEST_F(ThreePeopleTest, a_task_ending_before_the_period_gives_no_days_and_keeps_the_first_ordinary_period)
{
    // Both forms go through the same checks. They write to different tables, so packs start at 2
    // in each and the first run uses up no numbers of the second.
    for (TIndSvedForm form : {TIndSvedForm::Sved, TIndSvedForm::Sved4}) {
        const QString table = IndSvedTable(form);
        const QString stag = form == TIndSvedForm::Sved ? QStringLiteral("IncISStag") : QStringLiteral("IncISStag4");
        GenerateIndSved(Quarter({before_, plain_}, 2, form));
        EXPECT_EQ(Field(QStringLiteral("Болевший"), QStringLiteral("BolMonths || '/' || BolDays"), table),
                  QStringLiteral("0/5"))
            << table.toStdString();
        EXPECT_EQ(Periods(QStringLiteral("Болевший"), table, stag),
                  QStringLiteral("01.04-09.05, 10.05-14.05 ВРНЕТРУД, 15.05-30.06"))
            << table.toStdString();
        EXPECT_EQ(Periods(QStringLiteral("Обычный"), table, stag), QString());
        EXPECT_EQ(Numbers(table), QStringLiteral("2/1 Болевший, 2/2 Обычный"));
    }
}

TEST_F(IndSvedGenerationTest, the_later_form_reports_a_person_who_left_before_the_year_only_with_a_base)
{
    // Both people left on 30 June 2025, before the year begins, and differ in the base under 08.
    // The one without it has payments alone and no contributions, so leaving him out needs no line
    // in Protocol.
    const int noBase =
        Person(1, QStringLiteral("Безбазовый"), QStringLiteral("2025-01-01"), QStringLiteral("2025-06-30"));
    const int withBase =
        Person(2, QStringLiteral("Сбазой"), QStringLiteral("2025-01-01"), QStringLiteral("2025-06-30"));
    Sum(noBase, "01", 4, QStringLiteral("50"));
    Sum(withBase, "01", 4, QStringLiteral("50"));
    Sum(withBase, "08", 4, QStringLiteral("50"));
    Sum(withBase, "18", 4, QStringLiteral("11"));
    const TIndSvedOutcome outcome = GenerateIndSved(Quarter({noBase, withBase}, 2, TIndSvedForm::Sved4));
    EXPECT_EQ(outcome.Records, 1);
    EXPECT_TRUE(outcome.Protocol.isEmpty()); // no contributions were left out
    // Both dates are empty for a person gone before the period, and COALESCE makes the nulls
    // visible as a dash; without it the whole joined text would be null. The pack type is 1 even
    // though no sum is negative.
    EXPECT_EQ(
        Field(QStringLiteral("Сбазой"),
              QStringLiteral("PackType || '/' || COALESCE(BegDate::text, '-') || '/' || COALESCE(EndDate::text, '-')"),
              QStringLiteral("IncIndSved4")),
        QStringLiteral("1/-/-"));
}

// The later form's record states the contributions the card's lines 18 and
// 19 hold; a person with a base and none would be filed with 0,00 beside a
// calculation that charges 22 % of it.
TEST_F(IndSvedGenerationTest, the_later_form_refuses_a_base_without_contributions_and_names_whom_it_concerns)
{
    const int paid = Person(1, QStringLiteral("Платящий"));
    const int funded = Person(2, QStringLiteral("Накопительный"));
    const int unpaid = Person(3, QStringLiteral("Неплатящий"));
    const int noBase = Person(4, QStringLiteral("Безбазовый"));
    for (int card : {paid, funded, unpaid})
        Sum(card, "08", 4, QStringLiteral("30000"));
    for (int card : {paid, funded, unpaid, noBase})
        Sum(card, "01", 4, QStringLiteral("30000"));
    Sum(paid, "18", 4, QStringLiteral("6600"));
    Sum(funded, "19", 4, QStringLiteral("1800"));
    // Contributions outside the quarter do not stand for the quarter's.
    Sum(unpaid, "18", 7, QStringLiteral("6600"));
    // The exception is caught by hand rather than with a macro because its text matters: it has to
    // give the name, the card number and the base. ADD_FAILURE covers the case that nothing is
    // thrown.
    try {
        GenerateIndSved(Quarter({paid, funded, unpaid, noBase}, 2, TIndSvedForm::Sved4));
        ADD_FAILURE() << "a base without contributions was written";
    } catch (const Exception& e) {
        const QString message = QString(e.Message()).replace(QChar(0x00A0), u' ');
        EXPECT_TRUE(message.contains(QStringLiteral("Неплатящий Иван Иванович (карточка № 3): база 30 000,00")))
            << message.toStdString();
        // The search respects case, so Неплатящий in the message does not count as Платящий:
        // inside the longer name that letter is a small one.
        for (const char* other : {"Платящий", "Накопительный", "Безбазовый"})
            EXPECT_FALSE(message.contains(QString::fromUtf8(other))) << other;
        EXPECT_TRUE(message.contains(QStringLiteral("\"Единый соц.налог\""))) << message.toStdString();
    }
    // One person without contributions stops the whole pass, so even the records of those who are
    // in order are absent, from the header table and from the month lines.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved4")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSvedLst4")), 0);

    // Once the import has brought the contributions the pack is made.
    Sum(unpaid, "18", 4, QStringLiteral("6600"));
    // Безбазовый gets a record with zero sums here, unlike the one of the test before, since he
    // did not leave before the year.
    EXPECT_EQ(GenerateIndSved(Quarter({paid, funded, unpaid, noBase}, 2, TIndSvedForm::Sved4)).Records, 4);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || ':' || StrSum::numeric(19,2) || '/' ||"
                                    " NakSum::numeric(19,2), ',' ORDER BY Num) FROM IncIndSved4")),
              QStringLiteral("Платящий:6600.00/0.00,Накопительный:0.00/1800.00,Неплатящий:6600.00/0.00,"
                             "Безбазовый:0.00/0.00"));
}

TEST_F(IndSvedGenerationTest, packs_hold_at_most_the_pack_size_and_the_next_pass_continues_the_year)
{
    Setting(PfrKeys::kMaxPackSize, QStringLiteral("2"));
    ASSERT_TRUE(LoadPfrSettings());
    QList<int> cards;
    for (int i = 1; i <= 3; ++i) {
        cards.append(Person(i, QStringLiteral("Человек%1").arg(i)));
        Sum(cards.last(), "18", 1, QStringLiteral("10"));
    }
    const TIndSvedOutcome first = GenerateIndSved(Quarter(cards));
    EXPECT_EQ(first.FirstPack, 2);
    EXPECT_EQ(first.LastPack, 3);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Человек1, 2/2 Человек2, 3/1 Человек3"));
    // Pack numbers run through the year and not through the quarter, so the second quarter goes on
    // with 4. The card has a sum in January alone, hence the test looks at the starting number and
    // not at the records.
    const TIndSvedOutcome second = GenerateIndSved(Quarter({cards[0]}, 2));
    EXPECT_EQ(second.FirstPack, 4);
}

TEST_F(IndSvedGenerationTest, the_address_takes_the_region_from_the_classifier_or_the_enterprise)
{
    Exec(QStringLiteral(
        "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (901, '1', 'Первое', 3,"
        " '2026-03-01');"
        "INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
        " ('Параметры предприятия', 'Наименование региона', 'Свой край', 3);"
        "INSERT INTO LwKlAdr (Type, GNINMB, Name) VALUES (1, '16', 'Татарстан'), (1, '16', 'Яблочный')"));
    // The place is chosen before the settings are loaded. The region name above is stored with
    // IntVal 3, the same number as Reg of place 901, which ties it to that place's branch.
    ASSERT_TRUE(SetCurrentPlace(901));
    ASSERT_TRUE(LoadIncSettings());
    const int coded = Person(1, QStringLiteral("Кодовый"));
    const int plain = Person(2, QStringLiteral("Бескодовый"));
    Exec(QStringLiteral("UPDATE IncCards SET RegCode='16', CntrCode=112, Street='Мира' WHERE CardKey=%1").arg(coded));
    Sum(coded, "18", 1, QStringLiteral("1"));
    Sum(plain, "18", 1, QStringLiteral("1"));
    GenerateIndSved(Quarter({coded, plain}));
    EXPECT_EQ(Field(QStringLiteral("Кодовый"), QStringLiteral("Address")),
              QStringLiteral("112,420000,Татарстан,,Казань,,Мира,,,"));
    // A card without RegCode takes the enterprise's own region name, and its country does not
    // show, so the text begins with a comma.
    EXPECT_EQ(Field(QStringLiteral("Бескодовый"), QStringLiteral("Address")),
              QStringLiteral(",420000,Свой край,,Казань,,,,,"));
}

TEST_F(IndSvedGenerationTest, texts_with_quotes_and_code_lists_with_words_reach_the_tables_as_text_only)
{
    // Holds a quote, a backslash, a semicolon and the SQL comment sign; the doubled backslash in
    // the source is a single one in the text. The name and the street have to come back character
    // for character.
    const QString tricky = QStringLiteral("О'Брайен \\ ; -- Щука");
    const int card = Person(1, QStringLiteral("Временный"));
    Exec(QStringLiteral("UPDATE IncCards SET iFamily=%1, Street=%1 WHERE CardKey=%2")
             .arg(u'\'' + QString(tricky).replace(u'\'', QStringLiteral("''")) + u'\'')
             .arg(card));
    // The list starts with a usable code and goes on with words. The code 701 must still select
    // the sick leave, giving one record, and the rest must not be run as a statement.
    Setting(PfrKeys::kBolCodes, QStringLiteral("701,1); DROP TABLE IncLst; --"));
    ASSERT_TRUE(LoadPfrSettings());
    Task(1, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-03"));
    ASSERT_EQ(GenerateIndSved(Quarter({card})).Records, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily FROM IncIndSved")), tricky);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Address FROM IncIndSved")),
              QStringLiteral(",420000,,,Казань,,") + tricky + QStringLiteral(",,,"));
    // to_regclass gives null for a table that does not exist, so the letter t means that IncLst is
    // still there. The name is in small letters, as the server folds unquoted names.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT to_regclass('inclst') IS NOT NULL")), QStringLiteral("t"));
}

TEST_F(IndSvedGenerationTest, a_failure_in_the_last_statement_leaves_nothing_behind)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "18", 1, QStringLiteral("10"));
    Task(1, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-03"));
    // The trigger refuses rows of IncISStag, which point to the record they belong to. The task
    // above is needed for that: without a special period no such row would be written and nothing
    // would fail.
    Exec(QStringLiteral(
        "CREATE FUNCTION RefuseStag() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'отказ записи периода'; END $$;"
        "CREATE TRIGGER RefuseStag BEFORE INSERT ON IncISStag FOR EACH ROW EXECUTE FUNCTION RefuseStag()"));
    EXPECT_ANY_THROW(GenerateIndSved(Quarter({card})));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved")), 0);
    Exec(QStringLiteral("DROP TRIGGER RefuseStag ON IncISStag"));
    EXPECT_EQ(GenerateIndSved(Quarter({card})).Records, 1);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Алексеев"));
}

TEST_F(IndSvedGenerationTest, a_second_clerk_is_refused_with_the_holders_name_and_then_gets_a_pack_of_his_own)
{
    const int card = Person(1, QStringLiteral("Наш"));
    Sum(card, "18", 1, QStringLiteral("10"));
    TIndSvedOutcome outcome;
    RefusedWhileAnotherPassHoldsTheYear([&] { outcome = GenerateIndSved(Quarter({card})); });
    // Pack 2 went to the other clerk's record, so this card opens pack 3 and does not join his.
    EXPECT_EQ(outcome.FirstPack, 3);
    EXPECT_EQ(Numbers(), QStringLiteral("2/1 Чужой, 3/1 Наш"));
}

} // namespace

namespace {

TEST_F(IndSvedGenerationTest, the_yearly_statement_reports_the_base_of_people_with_contributions)
{
    const int paid = Person(1, QStringLiteral("Платящий"), QStringLiteral("2025-05-01"));
    const int unpaid = Person(2, QStringLiteral("Неплатящий"));
    Sum(paid, "18", 2, QStringLiteral("120"));
    Sum(paid, "08", 2, QStringLiteral("1000"));
    Sum(paid, "01", 2, QStringLiteral("1500"));
    Sum(paid, "15", 2, QStringLiteral("200"));
    Sum(unpaid, "01", 2, QStringLiteral("1500"));
    TIndSvedParams params = Quarter({paid, unpaid}, 1, TIndSvedForm::Sved3);
    params.LastDay = QDate(2026, 12, 31);
    const TIndSvedOutcome outcome = GenerateIndSved(params);
    EXPECT_EQ(outcome.Records, 1);
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved3")), QStringLiteral("2/1 Платящий"));
    // StrSum is here the base of 1000 under 08 and not the contributions of 120. AllSum is the
    // payments less those under 15: 1500 - 200 = 1300. Платящий began in 2025, so his record
    // starts with the year.
    EXPECT_EQ(Field(QStringLiteral("Платящий"),
                    QStringLiteral("StrSum || '/' || AllSum || '/' || BegDate || '/' || EndDate || '/' || PackType"),
                    QStringLiteral("IncIndSved3")),
              QStringLiteral("1000.0000/1300.0000/2026-01-01/2026-12-31/0"));
    // Only the month with payments or a base has a line, its payments
    // without those of certified workplaces, as the totals.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || StrSum || ':' || AllSum || ':' || AttSum, ',')"
                                    " FROM IncIndSvedLst3")),
              QStringLiteral("2:1000.0000:1300.0000:200.0000"));
    // With certified workplaces included every card is reported.
    params.IncludeCertified = true;
    params.CardKeys = {unpaid};
    EXPECT_EQ(GenerateIndSved(params).Records, 1);
    // Pack 3 follows the pack of the first run. The 1500 under 01 appear in full, as this card has
    // nothing under 15.
    EXPECT_EQ(Field(QStringLiteral("Неплатящий"), QStringLiteral("PackNum || '/' || StrSum || '/' || AllSum"),
                    QStringLiteral("IncIndSved3")),
              QStringLiteral("3/0.0000/1500.0000"));
    // ... with a line for every month of the year, paid or not; a month
    // without payments has empty payments, and without a base an empty base.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || ':' || SUM(l.AllSum) || ':' || COUNT(l.AllSum) || ':' ||"
                                    " COUNT(l.StrSum) FROM IncIndSvedLst3 l JOIN IncIndSved3 h ON h.ID=l.HdrCode"
                                    " WHERE h.iFamily='Неплатящий'")),
              QStringLiteral("12:1500.0000:1:0"));
}

TEST_F(IndSvedGenerationTest, the_monthly_list_takes_every_card_and_names_people_without_contributions)
{
    const int paid = Person(1, QStringLiteral("Платящий"));
    const int unpaid = Person(2, QStringLiteral("Неплатящий"), QStringLiteral("2026-01-10"));
    const int left = Person(3, QStringLiteral("Уволенный"), QStringLiteral("2025-01-10"), QStringLiteral("2026-01-31"));
    Exec(QStringLiteral("UPDATE IncCards SET Inn='123456789012' WHERE CardKey=%1").arg(unpaid));
    Sum(paid, "18", 3, QStringLiteral("10"));
    Sum(paid, "19", 3, QStringLiteral("5"));
    Sum(paid, "18", 2, QStringLiteral("1000")); // another month
    TIndSvedParams params = Quarter({paid, 555555, unpaid, left}, 1, TIndSvedForm::SvedM);
    // The last day stays 31 March, so moving the first one turns the quarter into its third month.
    params.FirstDay = QDate(2026, 3, 1);
    const TIndSvedOutcome outcome = GenerateIndSved(params);
    EXPECT_EQ(outcome.Records, 3);
    EXPECT_EQ(outcome.FirstPack, 1);
    EXPECT_EQ(Numbers(QStringLiteral("IncSvedM")), QStringLiteral("1/1 Платящий, 1/2 Неплатящий, 1/3 Уволенный"));
    EXPECT_EQ(Field(QStringLiteral("Платящий"), QStringLiteral("LstSum || '/' || iMonth || '/' || PackType"),
                    QStringLiteral("IncSvedM")),
              QStringLiteral("15.0000/3/0"));
    EXPECT_EQ(Field(QStringLiteral("Неплатящий"), QStringLiteral("INN || '/' || BegDate"), QStringLiteral("IncSvedM")),
              QStringLiteral("123456789012/2026-01-10"));
    // Of the two without contributions in March one is named. Уволенный left on 31 January, before
    // the month began, so none were due from him; his record is written all the same.
    ASSERT_EQ(outcome.Unpaid.size(), 1);
    EXPECT_TRUE(outcome.Unpaid[0].startsWith(QStringLiteral("Неплатящий Иван Иванович")))
        << outcome.Unpaid[0].toStdString();
    EXPECT_TRUE(outcome.Unpaid[0].contains(QStringLiteral("10.01.2026")));
}

TEST_F(IndSvedGenerationTest, the_pack_size_setting_falls_back_to_two_hundred)
{
    const QStringList texts{QString(), QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("150")};
    for (const QString& text : texts) {
        // The row is removed before each round so that the null text stands for a missing setting
        // and no value of the previous round remains.
        Exec(QStringLiteral("DELETE FROM ZpIniFile WHERE Name='МаксимальныйРазмерПачки'"));
        if (!text.isNull())
            Setting(PfrKeys::kMaxPackSize, text);
        ASSERT_TRUE(LoadPfrSettings());
        EXPECT_EQ(MaxPackSize(), text == QStringLiteral("150") ? 150 : 200) << text.toStdString();
    }
}

TEST_F(IndSvedGenerationTest, a_cleared_code_list_switches_its_kind_off)
{
    const int card = Person(1, QStringLiteral("Отпускник"));
    Task(1, 702, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"), QStringLiteral("2026-02-03"));
    // A cleared list means no codes at all for the kind. It does not fall back as the pack size
    // does, and 702, which counts as leave without pay in the first test, selects nothing.
    Setting(PfrKeys::kProgCodes, QString());
    ASSERT_TRUE(LoadPfrSettings());
    EXPECT_EQ(GenerateIndSved(Quarter({card})).Records, 0);
    Setting(PfrKeys::kProgCodes, QStringLiteral("702"));
    ASSERT_TRUE(LoadPfrSettings());
    EXPECT_EQ(GenerateIndSved(Quarter({card})).Records, 1);
    EXPECT_EQ(Periods(QStringLiteral("Отпускник")), QStringLiteral("01.01-31.01, 01.02-03.02 АДМИНИСТР, 04.02-31.03"));
}

} // namespace
