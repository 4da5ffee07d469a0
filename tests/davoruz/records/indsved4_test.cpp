/*
 * Checks the quarterly records in IncIndSved4 and their month lines in IncIndSvedLst4 through
 * generation, recalculation, the protocol, the pack list, renumbering and reconciliation with the
 * cards. Apart from the percentage table, the tests run on a PostgreSQL database: they seed rows
 * with the fixture's helpers or plain SQL, call one of the functions, then read the tables back.
 * Results are often folded into one string, so a single comparison covers content, order and the
 * absence of extra rows. Kvart counts from 0 here: 1 goes with April to June and 2 with July to
 * September.
 */
#include "davoruz/records/indsved4.h"

#include "davoruz/records/indsvedops.h"
#include "davoruz/records/indsvedpacks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "platform/exception.h"
#include "tests/davoruz/records/pfrrecords.h"

namespace {

// Goes through Currency's own parser to the raw value, so that sums are compared exactly and not
// as floating-point numbers or formatted text.
std::int64_t Money4(const char* text)
{
    return Currency::Parse(QString::fromLatin1(text)).Raw();
}

// ---- the insurance part from the base ---------------------------------------

struct StrCase {
    const char* base;
    int prc;
    const char* expected;
};

// The result is rounded to two decimals although it is written with four. 14 % of 10000.05 is
// 1400.007 and becomes 1400.01. Even 100 % of 0.0357 is rounded, to 0.04. The negative case tells
// rounding away from zero from rounding up: -0.035 must give -0.04, not -0.03.
TEST(ExpectedStrSumTest, is_the_base_at_the_percentage_rounded_half_away_from_zero)
{
    const StrCase cases[] = {
        {"10000.05", 14, "1400.0100"}, // 1400.007
        {"0.25", 14, "0.0400"},        // 0.035 goes away from zero
        {"-0.25", 14, "-0.0400"},      {"0.0357", 100, "0.0400"},
        {"1000", 0, "0.0000"},         {"12345.67", 22, "2716.0500"}, // 2716.0474
    };
    for (const StrCase& c : cases)
        EXPECT_EQ(ExpectedStrSum(Currency::Parse(QString::fromLatin1(c.base)), c.prc).Raw(), Money4(c.expected))
            << c.base << '@' << c.prc;
}

// ---- generation of the later form ------------------------------------------

class IndSved4Test : public PfrRecordsTest {
protected:
    static TIndSvedSelection ThirdQuarter()
    {
        return {2026, QDate(2026, 7, 1), QDate(2026, 9, 30), QString(), QString()};
    }
    // "month:payments:base:above the limit" of a person's month lines, "-"
    // for an empty sum.
    QString Months(const QString& family)
    {
        // COALESCE is needed because in SQL joining text with NULL gives NULL, and string_agg
        // skips NULLs: a month with one empty sum would vanish from the result. Records are found
        // by family name alone, so a test should use a name once.
        return Scalar(QStringLiteral("SELECT string_agg(l.iMonth || ':' || COALESCE(l.AllSum::text, '-') || ':' ||"
                                     " COALESCE(l.BaseSum::text, '-') || ':' || COALESCE(l.PrevSum::text, '-'), ' '"
                                     " ORDER BY l.iMonth) FROM IncIndSvedLst4 l JOIN IncIndSved4 r ON r.ID=l.HdrCode"
                                     " WHERE r.iFamily='%1'")
                          .arg(family));
    }
    // Adds a record for July to September 2026 and returns its ID. The extra text holds further
    // columns and their values, parted by a bar, each half starting with its own comma because it
    // is appended to a finished list: ", AllSumGod, BaseSumGod|, 1, 2".
    int Record4(const QString& family, int pack, int num, const QString& extra = QString())
    {
        // Later expectations rest on these sums. StrSum 1400 differs from 14 % of BaseSum, which
        // is 1400.01, so a recalculation is visible. AllSum lies 0.05 below BaseSum, so a check
        // that compared the record's totals instead of its months would report every record.
        return Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily,"
                                  " iName, BegDate, EndDate, StrSum, NakSum, BaseSum, AllSum %4) VALUES (0, 2026, 2,"
                                  " %2, %3, 0, '%1', 'Иван', '2026-07-01', '2026-09-30', 1400, 500, 10000.05, 10000 %5)"
                                  " RETURNING ID")
                       .arg(family)
                       .arg(pack)
                       .arg(num)
                       .arg(extra.isEmpty() ? QString() : extra.section(u'|', 0, 0),
                            extra.isEmpty() ? QString() : extra.section(u'|', 1, 1)));
    }
    // The sums are passed as text and placed unquoted in the statement, so PostgreSQL reads them
    // as exact numerics. A sum left out is stored as 0, not as NULL.
    void Line4(int hdr, int month, const char* all, const char* base, const char* prev = "0")
    {
        Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum, PrevSum) VALUES"
                            " (%1, %2, %3, %4, %5)")
                 .arg(hdr)
                 .arg(month)
                 .arg(QString::fromLatin1(all), QString::fromLatin1(base), QString::fromLatin1(prev)));
    }
};

TEST_F(IndSved4Test, a_pass_of_450_fills_three_packs_after_the_years_last_and_ties_lines_to_its_own_records)
{
    // An earlier run's record of the same card and number, pack 5.
    Exec(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, iFamily, iName, iPatronymic, StNom)"
                        " SELECT 2026, 1, g, g, 'Фам' || lpad(g::text, 3, '0'), 'Иван', 'Иванович', '111-222-333 44'"
                        " FROM generate_series(1, 450) g"));
    // The earlier record must belong to a card that the pass also takes. Otherwise month lines
    // tied by card and number alone could not land on it, and the test would prove nothing.
    const int firstCard = Int(QStringLiteral("SELECT MIN(CardKey) FROM IncCards"));
    // This record has another Kvart, yet its pack 5 still pushes the new packs to 6 and on: pack
    // numbers run through the year, not the quarter.
    const int old = Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackNum, Num, iFamily) VALUES"
                                       " (%1, 2026, 1, 5, 1, 'Прежний') RETURNING ID")
                            .arg(firstCard));
    // The cross join gives every card August lines under each of the three codes. They must still
    // collapse into one month line per record.
    Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) SELECT t.IncKey, c.CardKey, 8, 100"
                        " FROM IncCards c, IncTypes t WHERE t.Kind=10 AND t.Shifr IN ('01','08','18')"));
    TIndSvedOutcome outcome;
    // The pass returns the number of the last pack it filled. At 200 records a pack, 450 records
    // take 200, 200 and 50.
    EXPECT_EQ(MakeIndSvedPass(TIndSvedForm::Sved4, ThirdQuarter(), 2, 0, false, &outcome), 8);
    EXPECT_EQ(outcome.Records, 450);
    // Each pack reads as number:count:first-last. Num starts again at 1 in each pack, and a count
    // equal to the last number leaves no room for gaps unless a number repeats.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(p, ',' ORDER BY n) FROM (SELECT PackNum n, PackNum || ':' ||"
                                    " COUNT(*) || ':' || MIN(Num) || '-' || MAX(Num) p FROM IncIndSved4"
                                    " WHERE ID<>%1 GROUP BY PackNum) x")
                         .arg(old)),
              QStringLiteral("6:200:1-200,7:200:1-200,8:50:1-50"));
    // One line (August) per new record, none for the earlier run's record.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSvedLst4 WHERE HdrCode=%1").arg(old)), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSvedLst4 l JOIN IncIndSved4 r ON r.ID=l.HdrCode"
                                 " WHERE r.PackNum BETWEEN 6 AND 8 AND l.iMonth=8")),
              450);
    // Together with the previous count this shows that no line exists for another month or outside
    // the new packs.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSvedLst4")), 450);
}

// Code 15 is the certified part of the payments under 01. Without it July gives 1000 - 300 = 700,
// and August gives 200 - 200 = 0 and gets no line. With it the total is 1000 + 200 = 1200, and
// September gets an empty line. The 110 under code 18 appears in neither result.
TEST_F(IndSved4Test, month_lines_leave_out_certified_workplaces_unless_they_are_included_with_every_month)
{
    struct Case {
        bool include;
        const char* months;
        const char* total;
    };
    const Case cases[] = {
        // July: payments 1000 of which 300 certified, 50 above the limit;
        // August: only certified payments; September: nothing. A code
        // without lines in a month leaves its sum empty, not 0.
        {false, "7:700.0000:500.0000:50.0000", "700.0000"},
        {true, "7:1000.0000:500.0000:50.0000 8:200.0000:-:- 9:-:-:-", "1200.0000"},
    };
    for (const Case& c : cases) {
        // Both cases run in one database. A record left from the first would already hold pack 2,
        // and the second pass would number its pack 3.
        Exec(QStringLiteral("DELETE FROM IncIndSved4; DELETE FROM IncLst; DELETE FROM IncCards"));
        const int card = Person(c.include ? 2 : 1, QStringLiteral("Аттестованный"));
        Sum(card, "01", 7, QStringLiteral("1000"));
        Sum(card, "15", 7, QStringLiteral("300"));
        Sum(card, "08", 7, QStringLiteral("500"));
        Sum(card, "18", 7, QStringLiteral("110"));
        Sum(card, "16", 7, QStringLiteral("50"));
        Sum(card, "01", 8, QStringLiteral("200"));
        Sum(card, "15", 8, QStringLiteral("200"));
        // In a year without records the first pack is 2, not 1.
        ASSERT_EQ(MakeIndSvedPass(TIndSvedForm::Sved4, ThirdQuarter(), 2, 0, c.include), 2) << c.include;
        EXPECT_EQ(Months(QStringLiteral("Аттестованный")), QString::fromLatin1(c.months)) << c.include;
        EXPECT_EQ(Field(QStringLiteral("Аттестованный"), QStringLiteral("AllSum"), QStringLiteral("IncIndSved4")),
                  QString::fromLatin1(c.total))
            << c.include;
    }
}

TEST_F(IndSved4Test, a_second_clerk_is_refused_at_once_then_gets_a_pack_of_his_own)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    Sum(card, "01", 7, QStringLiteral("100"));
    // A pass that throws leaves this at 0, so the 3 expected below shows that a call did run to
    // its end, after the other clerk's record had taken pack 2.
    int last = 0;
    RefusedWhileAnotherPassHoldsTheYear(
        [&] { last = MakeIndSvedPass(TIndSvedForm::Sved4, ThirdQuarter(), 2, 0, false); },
        QStringLiteral("IncIndSved4"), 2);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved4")), QStringLiteral("2/1 Чужой, 3/1 Алексеев"));
}

TEST_F(IndSved4Test, a_pass_failing_at_its_last_statement_leaves_no_record_behind)
{
    const int card = Person(1, QStringLiteral("Алексеев"));
    // This payment is what makes the pass write a month line. Without it the row trigger below
    // would have nothing to fire on and the pass would succeed.
    Sum(card, "01", 7, QStringLiteral("100"));
    Task(1, 701, QStringLiteral("2026-08-01"), QStringLiteral("2026-08-03"), QStringLiteral("2026-08-05"));
    Exec(QStringLiteral("CREATE FUNCTION RefuseMonthRow() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'отказ'; END $$"
                        " LANGUAGE plpgsql; CREATE TRIGGER RefuseMonthRow BEFORE INSERT ON IncIndSvedLst4 FOR EACH"
                        " ROW EXECUTE FUNCTION RefuseMonthRow()"));
    // The month lines are written after the records, so the failure comes when rows already exist.
    // Both counts must be 0, which needs the whole pass to be one transaction.
    EXPECT_ANY_THROW(MakeIndSvedPass(TIndSvedForm::Sved4, ThirdQuarter(), 2, 0, false));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncIndSved4")), 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncISStag4")), 0);
}

// ---- the contributions of the list ------------------------------------------

TEST_F(IndSved4Test, the_insurance_part_follows_the_base_and_the_funded_check_its_proportion)
{
    Record4(QStringLiteral("Первый"), 2, 1);
    Record4(QStringLiteral("Второй"), 2, 2);
    Exec(QStringLiteral("UPDATE IncIndSved4 SET BaseSum=100, StrSum=1 WHERE iFamily='Второй'"));
    Record4(QStringLiteral("Чужой"), 3, 1);
    const TIndSvedPackTables tables = LatePackTables();
    // The filter is SQL that names the records table by the alias i. The result is the number of
    // records handled. The sums come from each record's own base: 100 at 14 % gives 14, while pack
    // 3 keeps its 1400.
    EXPECT_EQ(RecalcIndSvedStrSums(QString(), QStringLiteral("i.PackNum=2"), 14, tables), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || '=' || StrSum, ',' ORDER BY ID) FROM IncIndSved4")),
              QStringLiteral("Первый=1400.0100,Второй=14.0000,Чужой=1400.0000"));
    // With equal insurance parts over different bases, the next check shows what the funded part
    // follows: 1400 * 6 / 14 = 600 for both records, although one has a base of 100.
    Exec(QStringLiteral("UPDATE IncIndSved4 SET StrSum=1400"));
    EXPECT_EQ(CheckIndSvedContributions(QString(), QStringLiteral("i.PackNum=2"), 14, 6, tables), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || '=' || NakSum, ',' ORDER BY ID) FROM IncIndSved4")),
              QStringLiteral("Первый=600.0000,Второй=600.0000,Чужой=500.0000"));
}

// The insurance percentage is the divisor of the proportion, so 0 leaves the funded part
// undefined. The seeded NakSum of 500 must survive the refusal.
TEST_F(IndSved4Test, a_funded_check_at_an_insurance_percentage_of_zero_is_refused_before_anything_is_written)
{
    Record4(QStringLiteral("Первый"), 2, 1);
    try {
        CheckIndSvedContributions(QString(), QString(), 0, 6, LatePackTables());
        ADD_FAILURE() << "not refused";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Введите проценты страховой части."));
    }
    EXPECT_EQ(Field(QStringLiteral("Первый"), QStringLiteral("NakSum"), QStringLiteral("IncIndSved4")),
              QStringLiteral("500.0000"));
}

// ---- the month lines ------------------------------------------------------------

TEST_F(IndSved4Test, a_record_has_one_line_a_month_also_when_two_clerks_add_it_at_once)
{
    const int hdr = Record4(QStringLiteral("Первый"), 2, 1);
    const QList<Currency> sums{Currency::Parse(QStringLiteral("10")), Currency::Parse(QStringLiteral("8")),
                               Currency::Parse(QStringLiteral("1.5"))};
    // An id of 0 stands for a new line. Saving puts the new line's ID into it, which the checks
    // below rely on.
    int id = 0;
    EXPECT_EQ(SaveIndSvedMonth(LateLines(), id, hdr, 7, sums), TLst3Save::Saved);
    int again = 0;
    EXPECT_TRUE(IndSvedMonthTaken(LateLines(), hdr, 7, 0));
    // The last argument leaves one line out of the search, so a line being edited does not clash
    // with its own month.
    EXPECT_FALSE(IndSvedMonthTaken(LateLines(), hdr, 7, id));
    EXPECT_EQ(SaveIndSvedMonth(LateLines(), again, hdr, 7, sums), TLst3Save::MonthTaken);
    // Starts at a value the test does not expect, so a save that never ran cannot pass for a
    // refused one.
    TLst3Save saved = TLst3Save::Gone;
    // The other clerk locks the record's row and adds August himself. Our save of August must then
    // end as MonthTaken, not as a second line or a database error, and his line must stay as he
    // wrote it, with AllSum 1 and no base.
    WhileAnotherClerkHolds(
        {QStringLiteral("SELECT ID FROM IncIndSved4 WHERE ID=%1 FOR UPDATE").arg(hdr),
         QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum) VALUES (%1, 8, 1)").arg(hdr)},
        [&] {
            int mine = 0;
            saved = SaveIndSvedMonth(LateLines(), mine, hdr, 8, sums);
        });
    EXPECT_EQ(saved, TLst3Save::MonthTaken);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iMonth || ':' || AllSum || ':' || COALESCE(BaseSum::text, '-'),"
                                    " ',' ORDER BY iMonth) FROM IncIndSvedLst4")),
              QStringLiteral("7:10.0000:8.0000,8:1.0000:-"));
}

// ---- the protocol's month figures ---------------------------------------------

TEST_F(IndSved4Test, the_protocol_puts_each_months_sums_under_its_month_and_counts_the_insured_of_each)
{
    // July to mid-August; the whole quarter; from September; no lines at all.
    const int first = Record4(QStringLiteral("Бывший"), 2, 1);
    // Ends in mid-August, yet still counts as insured in August: a month counts when the record's
    // dates touch it at all.
    Exec(QStringLiteral("UPDATE IncIndSved4 SET EndDate='2026-08-15' WHERE ID=%1").arg(first));
    const int whole = Record4(QStringLiteral("Весь"), 2, 2);
    const int late = Record4(QStringLiteral("Новый"), 2, 3);
    Exec(QStringLiteral("UPDATE IncIndSved4 SET BegDate='2026-09-01' WHERE ID=%1").arg(late));
    Record4(QStringLiteral("Пустой"), 2, 4);
    Record4(QStringLiteral("Чужой"), 3, 1);
    Line4(first, 7, "100", "100");
    // A negative payment in July and, in the next line, 200 paid against a base of 300 in
    // September put this person on both lists, once on each.
    Line4(whole, 7, "-50", "0");
    Line4(whole, 9, "200", "300", "20.5");
    Line4(late, 9, "1234567.89", "1000");

    const TIndSved4Protocol p = ReadIndSved4Protocol(2026, 3, 0, 2);
    // The totals come from the four records of pack 2, not from their month lines: 4 * 10000 and 4
    // * 10000.05.
    EXPECT_EQ(p.AllSum.Raw(), Money4("40000"));
    EXPECT_EQ(p.BaseSum.Raw(), Money4("40000.20"));
    EXPECT_EQ(p.Insured, (std::array<int, 3>{3, 3, 3}));
    // Index 0 is the first month of the quarter. August has insured people but no month lines, so
    // the two arrays differ there.
    EXPECT_EQ(p.HasSums, (std::array<bool, 3>{true, false, true}));
    // July is 100 - 50 = 50, and September is 200 + 1234567.89.
    EXPECT_EQ(p.MonthAll[0].Raw(), Money4("50"));
    EXPECT_EQ(p.MonthBase[0].Raw(), Money4("100"));
    EXPECT_EQ(p.MonthAll[2].Raw(), Money4("1234767.89"));
    EXPECT_EQ(p.MonthPrev[2].Raw(), Money4("20.5"));
    EXPECT_EQ(p.Negative, QStringList{QStringLiteral("Весь")});
    EXPECT_EQ(p.BelowBase, QStringList{QStringLiteral("Весь")});
    // Who was insured in each month follows the records' dates.
    Exec(QStringLiteral("UPDATE IncIndSved4 SET BegDate='2026-08-16' WHERE iFamily='Пустой'"));
    // Moving this start to 16 August takes one person out of July and leaves August at 3.
    EXPECT_EQ(ReadIndSved4Protocol(2026, 3, 0, 2).Insured, (std::array<int, 3>{2, 3, 3}));
    // A pack without records: nothing under any month.
    const TIndSved4Protocol none = ReadIndSved4Protocol(2026, 3, 0, 9);
    EXPECT_EQ(none.HasSums, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(none.Insured, (std::array<int, 3>{0, 0, 0}));
}

// ---- the packs ------------------------------------------------------------------

TEST_F(IndSved4Test, the_pack_list_counts_periods_and_month_lines_and_sums_the_quarter_and_the_year)
{
    const int a = Record4(QStringLiteral("А"), 2, 1, QStringLiteral(", AllSumGod, BaseSumGod|, 30000, 30000.10"));
    Record4(QStringLiteral("Б"), 2, 2, QStringLiteral(", AllSumGod, BaseSumGod|, 1, 2"));
    Line4(a, 7, "1", "1");
    Line4(a, 8, "1", "1");
    Exec(QStringLiteral("INSERT INTO IncISStag4 (HdrCode, BegDate, EndDate) VALUES (%1, '2026-07-01', '2026-09-30')")
             .arg(a));
    TLwQuery query;
    query.SetSql(IndSvedPacksSql(LatePackTables(), IndSvedPackWhere(2026, 2, 0, 0, true)));
    RunQuery(&query, true);
    // Both records share pack 2 and must give one row. One of them has two month lines, so joining
    // the lines straight to the records would count it twice and make AllSum 30000 instead of
    // 20000.
    ASSERT_EQ(query.RowCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Amount")).AsInteger(), 2);
    EXPECT_EQ(query.FieldByName(QStringLiteral("DetStag")).AsInteger(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("DetMes")).AsInteger(), 2);
    EXPECT_EQ(query.FieldByName(QStringLiteral("AllSum")).AsCurrency().Raw(), Money4("20000"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("BaseSum")).AsCurrency().Raw(), Money4("20000.10"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("AllSumGod")).AsCurrency().Raw(), Money4("30001"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("BaseSumGod")).AsCurrency().Raw(), Money4("30002.10"));
    query.Close();
    // Renumbering the later form: the record with a period gets a pack of
    // its own.
    EXPECT_EQ(RenumberIndSvedPacks(LatePackTables(), 2026, 2, 10, 10, 200), 2);
    // А comes first by name and by old number but lands in the second pack, because it is the one
    // with a period row. Starting at 10 in steps of 10, the packs become 10 and 20.
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved4")), QStringLiteral("10/1 Б, 20/1 А"));
}

TEST_F(IndSved4Test, renumbering_the_year_while_another_clerk_generates_it_is_refused_with_his_name)
{
    Record4(QStringLiteral("Ашин"), 5, 1);
    // The test itself plays the other clerk, so the name expected in the refusal is its own
    // database user.
    const QString holder = Scalar(QStringLiteral("SELECT session_user"));
    Exec(QStringLiteral("BEGIN"));
    // The lock is named by the kind of packs and the year. It is taken in a transaction that stays
    // open during the renumbering call.
    Exec(QStringLiteral("SELECT LwWorkLock('IncIndSved4Packs', 2026)"));
    try {
        RenumberIndSvedPacks(LatePackTables(), 2026, 2, 2, 1, 200);
        ADD_FAILURE() << "the renumbering ran";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), IndSvedPacksBusy(2026, holder));
    }
    // Placed after the catch, so the transaction ends whether the call was refused or went
    // through.
    Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(Numbers(QStringLiteral("IncIndSved4")), QStringLiteral("5/1 Ашин"));
}

// The card's net payment is code 01 less code 15, 1000 - 100 = 900 for April. A record holding
// 1000 is reported and one holding 900 is not. In May the card has 70 without a base and counts as
// 0, which agrees with the record's 0. March differs on both cards but lies outside the quarter.
TEST_F(IndSved4Test, the_reconciliation_compares_the_quarters_months_with_the_cards_net_payments)
{
    const int card = Person(1, QStringLiteral("Расходящийся"));
    const int same = Person(2, QStringLiteral("Сходящийся"));
    for (int c : {card, same}) {
        Sum(c, "01", 4, QStringLiteral("1000"));
        Sum(c, "15", 4, QStringLiteral("100"));
        Sum(c, "08", 4, QStringLiteral("900"));
        Sum(c, "01", 3, QStringLiteral("555")); // before the quarter
        Sum(c, "01", 5, QStringLiteral("70"));  // no base: taken as 0
    }
    const auto record = [&](int cardKey, const QString& family, const char* april) {
        const int id = Int(QStringLiteral("INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackNum, Num, iFamily)"
                                          " VALUES (%1, 2026, 1, 2, 1, '%2') RETURNING ID")
                               .arg(cardKey)
                               .arg(family));
        Line4(id, 4, april, "900");
        Line4(id, 5, "0", "0");
        Line4(id, 3, "1", "1"); // outside the quarter
    };
    record(card, QStringLiteral("Расходящийся"), "1000");
    record(same, QStringLiteral("Сходящийся"), "900");
    TLwQuery query;
    query.SetSql(IndSved4ReconcileSql(2026, 1, QString()));
    RunQuery(&query, true);
    QStringList rows;
    for (; !query.Eof(); query.Next())
        rows << query.Field(0).AsString() + u' ' + query.Field(1).AsString() + u' '
                    + query.Field(2).AsCurrency().ToString() + u' ' + query.Field(3).AsCurrency().ToString();
    query.Close();
    // The columns are family, month, the card's sum and the record's sum. The expected sums also
    // go through ToString, so the test does not depend on how money is formatted.
    EXPECT_EQ(rows, QStringList{QStringLiteral("Расходящийся 4 ") + Currency::Parse(QStringLiteral("900")).ToString()
                                + u' ' + Currency::Parse(QStringLiteral("1000")).ToString()});
    // The cards' lines of another branch are not the branch's.
    query.SetSql(IndSved4ReconcileSql(2026, 1, QStringLiteral("COALESCE(Lst.Reg,0)=7")));
    RunQuery(&query, true);
    // The records keep their month lines here, so an empty result shows that a month with no card
    // line left by the filter is not reported as a difference.
    EXPECT_EQ(query.RowCount(), 0);
    query.Close();
}

} // namespace
