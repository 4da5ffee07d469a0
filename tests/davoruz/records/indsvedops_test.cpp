/*
 * Checks the operations around the records: reporting periods, names, the funded part, period and
 * age rules, whole passes with the cards they select, and later checks, edits and protocols of
 * written records. The pure functions come first with literal values; after them two fixtures
 * built on PfrRecordsTest write rows, call the operation and read the tables again. IndSvedOpsTest
 * goes through selection, numbering and packs, while IndSvedEditTest puts finished records
 * straight into the tables. Tests with a second clerk run the operation while he holds the data,
 * since the result must rest on what he wrote.
 */
#include "davoruz/records/indsvedops.h"

#include "libmain/db/lwquery.h"
#include "tests/davoruz/records/pfrrecords.h"

namespace {

std::int64_t PfrMoney(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text)).Raw();
}

// ---- the reporting periods --------------------------------------------------

struct PeriodCase {
    int year;
    int kind;
    QDate first;
    QDate last;
};

// The year decides what kind means. 2009 is one period for whichever of the tested kinds, 2010 has
// halves, and 2011 and 2012 have quarters, with kind counting from 0. Kind 3 of 2012 thus begins
// on 1 October.
TEST(IndSvedPeriodTest, each_year_and_kind_gives_its_first_and_last_day)
{
    const PeriodCase cases[] = {
        {2009, 0, QDate(2009, 1, 1), QDate(2009, 12, 31)},  {2009, 3, QDate(2009, 1, 1), QDate(2009, 12, 31)},
        {2010, 0, QDate(2010, 1, 1), QDate(2010, 6, 30)},   {2010, 1, QDate(2010, 7, 1), QDate(2010, 12, 31)},
        {2011, 0, QDate(2011, 1, 1), QDate(2011, 3, 31)},   {2011, 1, QDate(2011, 4, 1), QDate(2011, 6, 30)},
        {2011, 2, QDate(2011, 7, 1), QDate(2011, 9, 30)},   {2012, 3, QDate(2012, 10, 1), QDate(2012, 12, 31)},
        {2011, 3, QDate(2011, 10, 1), QDate(2011, 12, 31)}, {2009, 1, QDate(2009, 1, 1), QDate(2009, 12, 31)},
    };
    for (const PeriodCase& c : cases) {
        const TIndSvedPeriod period = IndSvedPeriod(c.year, c.kind);
        EXPECT_EQ(period.First, c.first) << c.year << '/' << c.kind;
        EXPECT_EQ(period.Last, c.last) << c.year << '/' << c.kind;
    }
}

TEST(IndSvedNamesTest, pack_and_payment_kinds_have_their_names_and_others_none)
{
    EXPECT_EQ(PackTypeName(0), QStringLiteral("ИСХОДНАЯ"));
    EXPECT_EQ(PackTypeName(1), QStringLiteral("КОРРЕКТИРУЮЩАЯ"));
    EXPECT_EQ(PackTypeName(2), QStringLiteral("ДРУГАЯ"));
    EXPECT_EQ(PackTypeName(3), QString());
    EXPECT_EQ(PayTypeName(1), QStringLiteral("Страховая часть"));
    EXPECT_EQ(PayTypeName(3), QStringLiteral("Страховые взносы по доп.тарифу"));
    EXPECT_EQ(PayTypeName(4), QStringLiteral("ЕСН"));
    EXPECT_EQ(PayTypeName(0), QString());
    EXPECT_EQ(PayTypeName(-1), QString());
    EXPECT_EQ(PayTypeName(5), QString());
}

// ---- the funded part --------------------------------------------------------

struct NakCase {
    const char* str;
    int strPrc;
    int nakPrc;
    const char* expected;
};

TEST(ExpectedNakSumTest, is_the_insurance_part_in_proportion_rounded_half_to_even)
{
    // The result is the insurance part times nakPrc over strPrc, rounded to cents: 1000 * 6 / 16 =
    // 375 and 1400 * 6 / 14 = 600. A rate of 0 as the divisor gives 0 and not an error. Ties go to
    // the even cent, so 0.04 ends above its exact share and 0.12 below it.
    const NakCase cases[] = {
        {"1000.00", 16, 6, "375.0000"},   {"-1000.00", 16, 6, "-375.0000"},
        {"0.04", 16, 6, "0.0200"},   // 0.015 goes up to the even 2
        {"0.12", 16, 6, "0.0400"},   // 0.045 goes down to the even 4
        {"0.28", 16, 6, "0.1000"},   // 0.105 goes down to the even 10
        {"0.2801", 16, 6, "0.1100"}, // above the half
        {"-0.04", 16, 6, "-0.0200"},      {"123.45", 0, 6, "0.0000"},
        {"1000.00", 10, 10, "1000.0000"}, {"1400.00", 14, 6, "600.0000"},
    };
    for (const NakCase& c : cases)
        EXPECT_EQ(ExpectedNakSum(Currency::Parse(QString::fromLatin1(c.str)), c.strPrc, c.nakPrc).Raw(),
                  PfrMoney(c.expected))
            << c.str << ' ' << c.strPrc << '/' << c.nakPrc;
}

// ---- the insurance periods --------------------------------------------------

TEST(StagPeriodErrorTest, refuses_missing_and_reversed_dates_and_accepts_one_day)
{
    const QDate d(2026, 3, 15);
    EXPECT_EQ(StagPeriodError(QDate(), d), QStringLiteral("Не задана дата начала"));
    EXPECT_EQ(StagPeriodError(QDate(), QDate()), QStringLiteral("Не задана дата начала"));
    EXPECT_EQ(StagPeriodError(d, QDate()), QStringLiteral("Не задана дата окончания"));
    EXPECT_EQ(StagPeriodError(d, d.addDays(-1)), QStringLiteral("Дата начала должна быть меньше даты окончания"));
    // Equal dates are a period of one day and are accepted; the refusal starts when the end is a
    // day earlier.
    EXPECT_EQ(StagPeriodError(d, d), QString());
    EXPECT_EQ(StagPeriodError(d, d.addDays(1)), QString());
}

TEST(AgeOnTest, counts_full_years_up_to_the_birthday)
{
    EXPECT_EQ(AgeOn(QDate(1980, 6, 15), QDate(2026, 6, 14)), 45);
    EXPECT_EQ(AgeOn(QDate(1980, 6, 15), QDate(2026, 6, 15)), 46);
    EXPECT_EQ(AgeOn(QDate(1980, 12, 31), QDate(2026, 1, 1)), 45);
    // Somebody born on 29 February has no birthday on 28 February of an ordinary year. The year is
    // completed on 1 March: 25 the day before, 26 then.
    EXPECT_EQ(AgeOn(QDate(2000, 2, 29), QDate(2026, 2, 28)), 25);
    EXPECT_EQ(AgeOn(QDate(2000, 2, 29), QDate(2026, 3, 1)), 26);
}

class IndSvedOpsTest : public PfrRecordsTest {
protected:
    // count cards of 2026 "Фам001".."ФамNNN" with contributions in January.
    void ManyCards(int count)
    {
        // The families are padded to three digits so that sorting by name gives the same order as
        // the numbers: Фам002 comes before Фам010. With more than 999 cards lpad would cut the
        // number short and families would repeat.
        Exec(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, iFamily, iName, iPatronymic,"
                            " StNom, CntrCode, Ind, City) SELECT 2026, 1, g, g, 'Фам' || lpad(g::text, 3, '0'),"
                            " 'Иван', 'Иванович', '111-222-333 44', 643, '420000', 'Казань'"
                            " FROM generate_series(1, %1) g")
                 .arg(count));
        // The insert takes all rows of IncCards, so cards added before the call would get the 100
        // of January as well. These sums are what makes the cards worth a record.
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) SELECT %1, CardKey, 1, 100"
                            " FROM IncCards")
                 .arg(types_.value(QStringLiteral("18"))));
    }
    static TIndSvedSelection FirstQuarter(const QString& filter = QString(), const QString& reg = QString())
    {
        return {2026, QDate(2026, 1, 1), QDate(2026, 3, 31), filter, reg};
    }
    QString PackSizes()
    {
        return Scalar(QStringLiteral("SELECT string_agg(p, ',' ORDER BY n) FROM (SELECT PackNum n, PackNum || ':' ||"
                                     " COUNT(*) || ':' || MIN(Num) || '-' || MAX(Num) p FROM IncIndSved"
                                     " GROUP BY PackNum) x"));
    }
};

TEST_F(IndSvedOpsTest, a_pass_over_450_cards_fills_packs_of_200_from_pack_2_and_ties_periods_to_their_records)
{
    // 450 cards at 200 to a pack make 200 + 200 + 50. Packs begin at 2, so the last one is 4, and
    // that is what the pass returns. Card 300 is the hundredth of pack 3.
    ManyCards(450);
    // Card 300 (pack 3, number 100) was on sick leave.
    emps_.insert(300, Int(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Place, Fio) VALUES (1, 300, 1,"
                                         " 'Фам300') RETURNING KeyEmp")));
    Task(300, 701, QStringLiteral("2026-02-01"), QStringLiteral("2026-02-02"), QStringLiteral("2026-02-05"));
    TIndSvedOutcome outcome;
    EXPECT_EQ(MakeIndSvedPass(TIndSvedForm::Sved, FirstQuarter(), 0, 0, false, &outcome), 4);
    EXPECT_EQ(outcome.Records, 450);
    EXPECT_EQ(PackSizes(), QStringLiteral("2:200:1-200,3:200:1-200,4:50:1-50"));
    EXPECT_EQ(Field(QStringLiteral("Фам300"), QStringLiteral("PackNum || '/' || Num")), QStringLiteral("3/100"));
    EXPECT_EQ(Periods(QStringLiteral("Фам300")), QStringLiteral("01.01-01.02, 02.02-05.02 ВРНЕТРУД, 06.02-31.03"));
    // A single HdrCode shows that the periods were tied to the one record with a sick leave; the
    // other 449 have no rows here.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(DISTINCT HdrCode) FROM IncISStag")), 1);
}

TEST_F(IndSvedOpsTest, a_pass_without_records_gives_minus_one_and_writes_nothing)
{
    // The card exists but has no contributions and no tasks, so the pass reads it and makes
    // nothing of it. A year without cards is answered with the same -1.
    Person(1, QStringLiteral("Безвзносов"));
    EXPECT_EQ(MakeIndSvedPass(TIndSvedForm::Sved, FirstQuarter(), 0, 0, false), -1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved")), 0);
    // No card at all in the year.
    EXPECT_EQ(MakeIndSvedPass(TIndSvedForm::Sved, {2030, QDate(2030, 1, 1), QDate(2030, 3, 31), {}, {}}, 0, 0, false),
              -1);
}

TEST_F(IndSvedOpsTest, a_filter_takes_the_people_with_matching_results_in_the_period_in_name_order)
{
    const int late = Person(1, QStringLiteral("Яковлев"));
    const int early = Person(2, QStringLiteral("Андреев"));
    const int other = Person(3, QStringLiteral("Борисов"));
    const int outside = Person(4, QStringLiteral("Вагин"));
    Result(1, QStringLiteral("2026-02-01"), 5);
    Result(2, QStringLiteral("2026-03-01"), 5);
    Result(3, QStringLiteral("2026-02-01"), 6);
    Result(4, QStringLiteral("2026-04-01"), 5); // after the quarter
    TLwQuery query;
    // With a filter the payroll results decide: Борисов has a 6 there and the result of Вагин lies
    // in April, so both drop out. The order is by name and not by entry.
    EXPECT_EQ(SelectIndSvedCards(query, FirstQuarter(QStringLiteral("COALESCE(zp.Podr,0)=5"))),
              (QList<int>{early, late}));
    // Without a filter the results play no part and all four cards of the year are taken, Вагин
    // included.
    EXPECT_EQ(SelectIndSvedCards(query, FirstQuarter()), (QList<int>{early, other, outside, late}));
    // The branch of the place the person is paid at.
    Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Type, Reg) VALUES (1, '01', 'Касса', 'ВАГЕБУК', 7)"
                        " ON CONFLICT (KeyPlc) DO UPDATE SET Reg=7"));
    // The branch condition narrows the filter further. The place now has Reg 7, so asking for 8
    // leaves nobody and asking for 7 leaves the same two people.
    EXPECT_EQ(
        SelectIndSvedCards(query, FirstQuarter(QStringLiteral("COALESCE(zp.Podr,0)=5"), QStringLiteral("Plc.Reg=8"))),
        QList<int>{});
    EXPECT_EQ(
        SelectIndSvedCards(query, FirstQuarter(QStringLiteral("COALESCE(zp.Podr,0)=5"), QStringLiteral("Plc.Reg=7"))),
        (QList<int>{early, late}));
}

TEST_F(IndSvedOpsTest, a_second_clerk_generating_one_period_is_refused_at_once_then_gets_packs_of_his_own)
{
    ManyCards(3);
    int last = 0;
    RefusedWhileAnotherPassHoldsTheYear(
        [&] { last = MakeIndSvedPass(TIndSvedForm::Sved, FirstQuarter(), 0, 0, false); });
    EXPECT_EQ(last, 3);
    // Pack 2 with its one record belongs to the other clerk. The three cards start at number 1 of
    // a new pack and are not appended to his, although it is far from full.
    EXPECT_EQ(PackSizes(), QStringLiteral("2:1:1-1,3:3:1-3"));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM (SELECT PackNum, Num FROM IncIndSved GROUP BY 1, 2"
                                 " HAVING COUNT(*) > 1) d")),
              0);
}

// ---- pack types and the check of the funded parts ---------------------------

class IndSvedEditTest : public PfrRecordsTest {
protected:
    // All records get pack 2 and number 1, so the tests tell them apart by family or ID. The
    // family goes into the statement between quotes, the sums as bare numbers.
    int Record(const QString& family, const QString& str, const QString& nak, int packType = 0)
    {
        return Int(QStringLiteral("INSERT INTO IncIndSved (iYear, Kvart, PackNum, Num, PackType, iFamily, StrSum,"
                                  " NakSum) VALUES (2026, 0, 2, 1, %4, '%1', %2, %3) RETURNING ID")
                       .arg(family, str, nak)
                       .arg(packType));
    }
};

TEST_F(IndSvedEditTest, the_check_corrects_funded_parts_that_differ_and_leaves_zero_ones)
{
    const int wrong = Record(QStringLiteral("Неверный"), QStringLiteral("1000"), QStringLiteral("300"));
    Record(QStringLiteral("Нулевой"), QStringLiteral("1000"), QStringLiteral("0"));
    Record(QStringLiteral("Верный"), QStringLiteral("160"), QStringLiteral("60"));
    Record(QStringLiteral("Чужой"), QStringLiteral("1000"), QStringLiteral("1"));
    const QString where = QStringLiteral("i.iFamily<>'Чужой'");
    // The result counts the records changed. For 160 the share is 160 * 6 / 16 = 60, which is
    // there already; a part of 0 is left alone although 375 would be its share, and is not
    // counted.
    EXPECT_EQ(CheckIndSvedContributions(QString(), where, 16, 6), 1);
    EXPECT_EQ(Field(QStringLiteral("Неверный"), QStringLiteral("NakSum")), QStringLiteral("375.0000"));
    EXPECT_EQ(Field(QStringLiteral("Нулевой"), QStringLiteral("NakSum")), QStringLiteral("0.0000"));
    EXPECT_EQ(Field(QStringLiteral("Верный"), QStringLiteral("NakSum")), QStringLiteral("60.0000"));
    EXPECT_EQ(Field(QStringLiteral("Чужой"), QStringLiteral("NakSum")), QStringLiteral("1.0000"));
    // The list's period condition acts through the joined periods.
    Exec(QStringLiteral("INSERT INTO IncISStag (HdrCode, BegDate, EndDate, CodUsl) VALUES (%1, '2026-01-01',"
                        " '2026-01-31', 'ДЕТИ'), (%1, '2026-02-01', '2026-03-31', NULL)")
             .arg(wrong));
    Exec(QStringLiteral("UPDATE IncIndSved SET NakSum=1"));
    // Неверный alone has a period with this code, so one of the four parts that were set to 1 is
    // corrected. Its second period has no code and does not keep the record out.
    EXPECT_EQ(CheckIndSvedContributions(QString(), QStringLiteral("((s.CodUsl='ДЕТИ'))"), 16, 6), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || '=' || NakSum, ',' ORDER BY ID) FROM IncIndSved")),
              QStringLiteral("Неверный=375.0000,Нулевой=1.0000,Верный=1.0000,Чужой=1.0000"));
}

TEST_F(IndSvedEditTest, a_check_beside_another_clerks_change_waits_for_it_and_corrects_what_he_wrote)
{
    // 1000 and 375 agree at 16 and 6, so a check that used the sums from before the other clerk's
    // change would find nothing to correct. With his 1600 the part becomes 1600 * 6 / 16 = 600.
    const int id = Record(QStringLiteral("Общий"), QStringLiteral("1000"), QStringLiteral("375"));
    // The other clerk is changing the insurance part of the same record.
    int corrected = 0;
    WhileAnotherClerkHolds({QStringLiteral("UPDATE IncIndSved SET StrSum=1600 WHERE ID=%1").arg(id)},
                           [&] { corrected = CheckIndSvedContributions(QString(), QString(), 16, 6); });
    EXPECT_EQ(corrected, 1);
    EXPECT_EQ(Field(QStringLiteral("Общий"), QStringLiteral("StrSum || '/' || NakSum")),
              QStringLiteral("1600.0000/600.0000"));
}

TEST_F(IndSvedEditTest, a_failing_correction_leaves_every_funded_part_as_it_was)
{
    Record(QStringLiteral("Первый"), QStringLiteral("1000"), QStringLiteral("1"));
    Record(QStringLiteral("Второй"), QStringLiteral("2000"), QStringLiteral("1"));
    // The trigger lets Первый through and refuses Второй. If the first has been corrected to 375
    // by then, that change must be undone along with the rest.
    Exec(QStringLiteral("CREATE FUNCTION RefuseNak() RETURNS trigger AS $$ BEGIN IF NEW.iFamily='Второй' THEN"
                        " RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql;"
                        "CREATE TRIGGER RefuseNak BEFORE UPDATE ON IncIndSved FOR EACH ROW EXECUTE FUNCTION"
                        " RefuseNak()"));
    EXPECT_ANY_THROW(CheckIndSvedContributions(QString(), QString(), 16, 6));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NakSum::text, ',' ORDER BY ID) FROM IncIndSved")),
              QStringLiteral("1.0000,1.0000"));
}

TEST_F(IndSvedEditTest, changing_the_pack_type_touches_the_chosen_records_only)
{
    const int a = Record(QStringLiteral("А"), QStringLiteral("1"), QStringLiteral("1"));
    const int b = Record(QStringLiteral("Б"), QStringLiteral("1"), QStringLiteral("1"));
    Record(QStringLiteral("В"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_EQ(ChangePackType(QStringLiteral("IncIndSved"), {a, b}, 2), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || PackType, ',' ORDER BY ID) FROM IncIndSved")),
              QStringLiteral("А2,Б2,В0"));
    // An empty choice changes nothing and returns 0; it must neither fail as an empty list in the
    // statement nor touch the whole table.
    EXPECT_EQ(ChangePackType(QStringLiteral("IncIndSved"), {}, 1), 0);
}

TEST_F(IndSvedEditTest, a_new_period_begins_the_day_after_the_latest_beginning_one)
{
    const int rec = Record(QStringLiteral("А"), QStringLiteral("1"), QStringLiteral("1"));
    EXPECT_FALSE(NextStagBegin(rec).isValid());
    // The later period is inserted first, so the order of entry cannot give the answer. The latest
    // beginning is 1 March, its end 15 March, and the next period starts on the 16th.
    Exec(QStringLiteral("INSERT INTO IncISStag (HdrCode, BegDate, EndDate) VALUES (%1, '2026-03-01', '2026-03-15'),"
                        " (%1, '2026-01-01', '2026-02-28')")
             .arg(rec));
    EXPECT_EQ(NextStagBegin(rec), QDate(2026, 3, 16));
}

// ---- the pack protocol ------------------------------------------------------

TEST_F(IndSvedEditTest, the_protocol_sums_the_pack_and_names_what_is_missing)
{
    // Apart from the family, the arguments are SQL fragments that bring their own quotes, which
    // lets a test pass NULL for a missing value.
    const auto card = [&](const QString& family, const QString& birth, const QString& doc, const QString& city) {
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, iFamily, BirthDay, RefCode, DocNum, City) VALUES"
                                  " (2026, '%1', %2, 21, %3, %4) RETURNING CardKey")
                       .arg(family, birth, doc, city));
    };
    // The sums are the same for each record, so the totals tell how many were taken: three give 3
    // * 1000.50 = 3001.50. Kvart is 1 here, which the protocol is asked for as quarter 2.
    const auto record = [&](int cardKey, const QString& family, const QString& stNom, int packType, const QString& reg,
                            int pack = 5) {
        Exec(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, Reg, PackNum, Num, PackType, iFamily,"
                            " StNom, StrSum, NakSum) VALUES (%1, 2026, 1, %5, %6, 1, %4, '%2', %3, 1000.50, 375.25)")
                 .arg(cardKey)
                 .arg(family, stNom)
                 .arg(packType)
                 .arg(reg)
                 .arg(pack));
    };
    // A missing Reg and a Reg of 0 both belong to branch 0: two of the three records taken have
    // NULL, the other one 0.
    record(card(QStringLiteral("Старый"), QStringLiteral("'1950-06-20'"), QStringLiteral("'123'"),
                QStringLiteral("'Казань'")),
           QStringLiteral("Старый"), QStringLiteral("'111'"), 0, QStringLiteral("NULL"));
    record(
        card(QStringLiteral("Молодой"), QStringLiteral("'2001-06-21'"), QStringLiteral("NULL"), QStringLiteral("NULL")),
        QStringLiteral("Молодой"), QStringLiteral("NULL"), 1, QStringLiteral("0"));
    record(card(QStringLiteral("Безымянный"), QStringLiteral("NULL"), QStringLiteral("'1'"), QStringLiteral("'Уфа'")),
           QStringLiteral("Безымянный"), QStringLiteral("''"), 0, QStringLiteral("NULL"));
    // Another branch and another pack stay out.
    record(
        card(QStringLiteral("Чужой"), QStringLiteral("'1900-01-01'"), QStringLiteral("NULL"), QStringLiteral("NULL")),
        QStringLiteral("Чужой"), QStringLiteral("NULL"), 1, QStringLiteral("3"));
    record(0, QStringLiteral("Другая пачка"), QStringLiteral("NULL"), 1, QStringLiteral("0"), 6);

    const TIndSvedProtocol p = ReadIndSvedProtocol(2026, 2, 0, 5, QDate(2026, 6, 20));
    EXPECT_EQ(p.StrSum.Raw(), PfrMoney("3001.50"));
    EXPECT_EQ(p.NakSum.Raw(), PfrMoney("1125.75"));
    ASSERT_TRUE(p.HasAges);
    // The one born on 20 June 1950 turns 76 on the very day of the protocol. The one born on 21
    // June 2001 has his birthday a day later and is still 24. Безымянный has no birth date and
    // enters neither age.
    EXPECT_EQ(p.MaxAge, 76);
    EXPECT_EQ(p.OldestFamily, QStringLiteral("Старый"));
    EXPECT_EQ(p.MinAge, 24);
    EXPECT_EQ(p.YoungestBirth, QDate(2001, 6, 21));
    EXPECT_EQ(p.NoBirthDay, QStringList{QStringLiteral("Безымянный")});
    EXPECT_EQ(p.NoStNom, (QStringList{QStringLiteral("Молодой"), QStringLiteral("Безымянный")}));
    EXPECT_EQ(p.NoDocument, QStringList{QStringLiteral("Молодой")});
    EXPECT_EQ(p.NoAddress, QStringList{QStringLiteral("Молодой")});
    EXPECT_EQ(p.Corrective, 1);
    EXPECT_EQ(ReadIndSvedProtocol(2026, 2, 3, 5, QDate(2026, 6, 20)).Corrective, 1);
    EXPECT_EQ(ReadIndSvedProtocol(2026, 1, 0, 5, QDate(2026, 6, 20)).Corrective, 0);
}

// ---- the yearly statement's month lines --------------------------------------

TEST_F(IndSvedEditTest, a_statement_has_one_line_a_month_and_its_totals_follow_its_lines)
{
    // The totals begin at 999, which the lines do not add up to, so the check of the row at the
    // end proves that they were written anew.
    const int hdr = Int(QStringLiteral("INSERT INTO IncIndSved3 (iYear, PackNum, Num, iFamily, AllSum, StrSum) VALUES"
                                       " (2026, 2, 1, 'А', 999, 999) RETURNING ID"));
    const int jan = Int(QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth, AllSum, StrSum) VALUES"
                                       " (%1, 1, 100.10, 90) RETURNING ID")
                            .arg(hdr));
    Exec(
        QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth, AllSum, StrSum) VALUES (%1, 2, 50, 40)").arg(hdr));
    // The third argument is the line being edited and is left out of the search; 0 stands for a
    // new line. January is thus free for its own line and taken for a new one.
    EXPECT_TRUE(IndLst3MonthTaken(hdr, 2, jan));
    EXPECT_TRUE(IndLst3MonthTaken(hdr, 1, 0));
    EXPECT_FALSE(IndLst3MonthTaken(hdr, 1, jan));
    EXPECT_FALSE(IndLst3MonthTaken(hdr, 3, 0));
    // The first sum is AllSum, 100.10 + 50 = 150.10, and the second is StrSum, 90 + 40 = 130. The
    // same totals go into the statement's row.
    const auto sums = RecalcIndSved3Sums(hdr);
    EXPECT_EQ(sums.first.Raw(), PfrMoney("150.10"));
    EXPECT_EQ(sums.second.Raw(), PfrMoney("130"));
    EXPECT_EQ(Field(QStringLiteral("А"), QStringLiteral("AllSum || '/' || StrSum"), QStringLiteral("IncIndSved3")),
              QStringLiteral("150.1000/130.0000"));
    // The server refuses a second line of a month that two clerks add at once.
    EXPECT_ANY_THROW(Exec(QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth) VALUES (%1, 2)").arg(hdr)));
}

TEST_F(IndSvedEditTest, a_month_another_clerk_is_adding_at_the_same_time_is_refused_once_his_line_is_in)
{
    const int hdr = Int(QStringLiteral("INSERT INTO IncIndSved3 (iYear, PackNum, Num, iFamily) VALUES (2026, 2, 1, 'А')"
                                       " RETURNING ID"));
    int id = 0;
    // An id of 0 asks for a new line, and the call puts the new key into it. Later calls with that
    // id change the same line.
    EXPECT_EQ(SaveIndLst3Month(id, hdr, 1, Currency::Parse(QStringLiteral("10")), Currency()), TLst3Save::Saved);
    EXPECT_NE(id, 0);
    int again = 0;
    EXPECT_EQ(SaveIndLst3Month(again, hdr, 1, Currency::Parse(QStringLiteral("5")), Currency()), TLst3Save::MonthTaken);
    // Moving the line to another month is its own change, not a clash.
    EXPECT_EQ(SaveIndLst3Month(id, hdr, 2, Currency::Parse(QStringLiteral("10")), Currency()), TLst3Save::Saved);
    // No statement has this key, as when it was deleted in the meantime; the answer is Gone,
    // different from a month that is taken.
    EXPECT_EQ(SaveIndLst3Month(again, 999999, 3, Currency(), Currency()), TLst3Save::Gone);

    // The other clerk holds the statement while he writes May.
    TLst3Save saved = TLst3Save::Gone;
    // The other clerk locks the statement before he writes his line. The save has to wait for him
    // and look for a taken month afterwards; looked for earlier, May would seem free.
    WhileAnotherClerkHolds(
        {QStringLiteral("SELECT ID FROM IncIndSved3 WHERE ID=%1 FOR UPDATE").arg(hdr),
         QStringLiteral("INSERT INTO IncIndSvedLst3 (HdrCode, iMonth, AllSum) VALUES (%1, 5, 1)").arg(hdr)},
        [&] {
            int mine = 0;
            saved = SaveIndLst3Month(mine, hdr, 5, Currency::Parse(QStringLiteral("2")), Currency());
        });
    EXPECT_EQ(saved, TLst3Save::MonthTaken);
    // January's line has moved to February with its 10, and May holds the other clerk's 1 and not
    // the 2 of the refused save.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || AllSum, ',' ORDER BY iMonth) FROM IncIndSvedLst3")),
        QStringLiteral("2:10.0000,5:1.0000"));
}

} // namespace
