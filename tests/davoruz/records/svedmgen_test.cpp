/*
 * Each test puts people into the payroll accounts and the yearly cards, has MakeSvedMPack build a
 * pack of the monthly list, and then reads back both the returned outcome and the IncSvedM rows.
 * The fixture's Man gives a person both halves of his data, and the tests vary one property at a
 * time: dates, names, missing numbers, contributions, place. Later tests cover what surrounds the
 * selection: numbering within the year, the empty result, a year held by another session, and a
 * rollback after an error.
 */
#include "davoruz/records/svedmgen.h"

#include "davoruz/records/indsvedpacks.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/sqltext.h"
#include "platform/exception.h"
#include "tests/davoruz/records/pfrrecords.h"

namespace {

// People of the monthly list of May 2026: a payroll account with its
// employment dates at a place (of a branch), and a card of 2026.
class SvedMGenerationTest : public PfrRecordsTest {
protected:
    // The base set-up has to run first, because it prepares the database that the insert below
    // uses. Places 71 and 72 lie in different branches, 20 and 30, which is what lets a condition
    // on Plc.Reg tell their people apart.
    void SetUp() override
    {
        PfrRecordsTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Name, Reg) VALUES (71, 'Первое место', 20),"
                            " (72, 'Второе место', 30)"));
    }
    // The defaults describe a person who belongs in May 2026 with nothing missing: hired in 2020,
    // no end date, both numbers present, place 71. A test therefore changes just the field it is
    // about. A text cleared here reaches the database as NULL through Lit.
    struct TMan {
        QString Family;
        QString Name = QStringLiteral("Иван");
        QString Patronymic = QStringLiteral("Иванович");
        QString Beg = QStringLiteral("2020-01-10");
        QString End;
        QString StNom = QStringLiteral("111-222-333 44");
        QString Inn = QStringLiteral("165000000001");
        int Place = 71;
    };
    // Writes the two rows that describe one person, a ZpEmp account and an IncCards card, tied by
    // the same MainCode and given the same dates and place. In the card's statement %1 stands
    // twice, so the card number equals that code too. The returned CardKey is what the outcome's
    // NoNumbers and Unpaid lists hold.
    int Man(const TMan& m)
    {
        // Incremented before use, so the first person of a test gets code 1; the fixture is built
        // anew for each test and the count starts over.
        const int code = ++code_;
        Exec(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Place, Fio, BegDate, EndDate) VALUES (1, %1, %2,"
                            " %3, %4, %5)")
                 .arg(code)
                 .arg(m.Place)
                 .arg(SqlQuoteStr(m.Family), Lit(m.Beg), Lit(m.End)));
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, iFamily, iName,"
                                  " iPatronymic, StNom, INN, BegDate, EndDate, Place) VALUES (2026, 1, %1, %1, %2, %3,"
                                  " %4, %5, %6, %7, %8, %9) RETURNING CardKey")
                       .arg(code)
                       .arg(SqlQuoteStr(m.Family), SqlQuoteStr(m.Name), SqlQuoteStr(m.Patronymic), Lit(m.StNom),
                            Lit(m.Inn), Lit(m.Beg), Lit(m.End))
                       .arg(m.Place));
    }
    static TMan Named(const QString& family)
    {
        TMan man;
        man.Family = family;
        return man;
    }
    // An empty text has to become NULL and not '', since PostgreSQL rejects an empty string as a
    // date and an open employment has no end date.
    static QString Lit(const QString& text) { return text.isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(text); }
    // The selection is filled by position: year, month, filter, branch condition. Both conditions
    // are pieces of SQL, and left empty they restrict nothing.
    static TSvedMSelection May(const QString& filter = QString(), const QString& regCond = QString())
    {
        return {2026, 5, filter, regCond};
    }
    // The base fixture's "PackNum/Num family" text, taken from the monthly table instead of its
    // default one.
    QString MonthNumbers() { return Numbers(QStringLiteral("IncSvedM")); }
    int code_ = 0;
};

// Employment counts when it overlaps the month, with both ends included. Leaving on 1 May or
// starting on 31 May is one day of work in May and is enough; leaving on 30 April or starting on 1
// June misses it by a day.
TEST_F(SvedMGenerationTest, takes_everyone_employed_on_some_day_of_the_month)
{
    struct Case {
        const char* family;
        const char* beg;
        const char* end;
        bool taken;
    };
    const Case cases[] = {
        {"Уволен3мая", "2019-02-01", "2026-05-03", true},
        {"Принят1июня", "2026-06-01", "", false},
        {"Уволен30апреля", "2019-02-01", "2026-04-30", false},
        {"Принят31мая", "2026-05-31", "", true},
        {"Работает", "2015-01-01", "", true},
        {"Уволен1мая", "2015-01-01", "2026-05-01", true},
    };
    // Filled from the taken flags, so a new row in the table above needs no other change. As it
    // stands four of the six people are expected.
    QStringList expected;
    for (const Case& c : cases) {
        TMan man;
        man.Family = QString::fromUtf8(c.family);
        man.Beg = QString::fromLatin1(c.beg);
        man.End = QString::fromLatin1(c.end);
        Man(man);
        if (c.taken)
            expected << man.Family;
    }
    const TSvedMOutcome outcome = MakeSvedMPack(May(), 20);
    EXPECT_EQ(outcome.Records, expected.size());
    // QString sorts by code unit, so the query asks for the "C" collation to get the same order; a
    // language-aware collation of the database could place these names differently.
    expected.sort();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily, ',' ORDER BY iFamily COLLATE \"C\") FROM IncSvedM")),
              expected.join(u','));
    // DISTINCT folds equal rows together, so a single value proves that the records agree in year,
    // month, branch and kind. The 20 is the second argument of MakeSvedMPack, stored as Reg; the
    // selection itself had no branch condition here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT iYear || '/' || iMonth || '/' || Reg || '/' ||"
                                    " PackType, ',') FROM IncSvedM")),
              QStringLiteral("2026/5/20/0"));
}

TEST_F(SvedMGenerationTest, numbers_one_pack_by_surname_name_and_patronymic_and_the_years_first_pack_is_one)
{
    // The people are entered out of order and the surnames repeat, so each later sort key has to
    // decide something: the name separates the two Андреев, and the patronymic separates the two
    // Борисов, who are both Иван.
    for (const auto& [family, name, patronymic] :
         {std::tuple{"Борисов", "Иван", "Петрович"}, std::tuple{"Андреев", "Пётр", "Ильич"},
          std::tuple{"Борисов", "Иван", "Андреевич"}, std::tuple{"Андреев", "Антон", "Ильич"}}) {
        TMan man;
        man.Family = QString::fromUtf8(family);
        man.Name = QString::fromUtf8(name);
        man.Patronymic = QString::fromUtf8(patronymic);
        Man(man);
    }
    const TSvedMOutcome first = MakeSvedMPack(May(), 0);
    EXPECT_EQ(first.PackNum, 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(PackNum || '/' || Num || ' ' || iName || ' ' || iPatronymic,"
                                    " ', ' ORDER BY Num) FROM IncSvedM")),
              QStringLiteral("1/1 Антон Ильич, 1/2 Пётр Ильич, 1/3 Иван Андреевич, 1/4 Иван Петрович"));
    // Another month of the year takes the next number: packs are unique in
    // the year over all its months.
    const TSvedMOutcome june = MakeSvedMPack({2026, 6, QString(), QString()}, 0);
    EXPECT_EQ(june.PackNum, 2);
    // Nobody has an end date, so the same four people are employed in June as well and appear
    // again in the second pack.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncSvedM WHERE PackNum=2 AND iMonth=6")), 4);
}

// Four people, each lacking something different. A gap does not keep a person out of the pack, it
// just puts his card on a warning list: NoNumbers for a missing insurance number or INN, Unpaid
// for a month without contributions.
TEST_F(SvedMGenerationTest, cards_missing_numbers_or_contributions_are_generated_and_named_for_the_warnings)
{
    TMan noStNom = Named(QStringLiteral("БезНомера"));
    noStNom.StNom.clear();
    const int noStNomCard = Man(noStNom);
    TMan noInn = Named(QStringLiteral("БезИнн"));
    noInn.Inn.clear();
    const int noInnCard = Man(noInn);
    const int paid = Man(Named(QStringLiteral("Платящий")));
    Sum(paid, "18", 5, QStringLiteral("700.25"));
    Sum(paid, "19", 5, QStringLiteral("100"));
    Sum(paid, "18", 4, QStringLiteral("999")); // another month
    // He has no contributions in May either, yet his card is not expected among the unpaid below;
    // what sets him apart from БезНомера there is the end date inside the month.
    TMan leaving = Named(QStringLiteral("Уходящий"));
    leaving.End = QStringLiteral("2026-05-20");
    Man(leaving);
    Sum(noInnCard, "18", 5, QStringLiteral("10"));

    const TSvedMOutcome outcome = MakeSvedMPack(May(), 0);
    EXPECT_EQ(outcome.Records, 4);
    // The order is by surname and not by entry: БезИнн comes before БезНомера although his card
    // was made second.
    EXPECT_EQ(outcome.NoNumbers, (QList<int>{noInnCard, noStNomCard}));
    EXPECT_EQ(outcome.Unpaid, (QList<int>{noStNomCard}));
    // Codes 18 and 19 of May are added up, 700.25 + 100 = 800.25, while the 999 of April stays
    // out. The four decimals are how the column's value prints as text.
    EXPECT_EQ(Field(QStringLiteral("Платящий"), QStringLiteral("LstSum"), QStringLiteral("IncSvedM")),
              QStringLiteral("800.2500"));
    // In SQL a NULL operand makes the whole || expression NULL, so this text also proves that the
    // missing number is stored as an empty string and the missing contributions as 0.
    EXPECT_EQ(Field(QStringLiteral("БезНомера"), QStringLiteral("LstSum || '/' || StNom || '/' || INN"),
                    QStringLiteral("IncSvedM")),
              QStringLiteral("0.0000//165000000001"));
    EXPECT_EQ(
        Field(QStringLiteral("Уходящий"), QStringLiteral("BegDate || '/' || EndDate"), QStringLiteral("IncSvedM")),
        QStringLiteral("2020-01-10/2026-05-20"));

    TLwQuery query;
    // The card keys of the outcome feed the report's SQL. The query stands on its first row after
    // running, so the field checks below read БезИнн, the first by surname.
    query.SetSql(SvedMCardsReportSql(outcome.NoNumbers, false));
    RunQuery(&query, true);
    ASSERT_EQ(query.RowCount(), 2);
    EXPECT_EQ(query.FieldByName(QStringLiteral("Фамилия")).AsString(), QStringLiteral("БезИнн"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Страховой")).AsString(), QStringLiteral("111-222-333 44"));
    query.Close();
    query.SetSql(SvedMCardsReportSql(outcome.Unpaid, true));
    RunQuery(&query, true);
    ASSERT_EQ(query.RowCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("ИНН")).AsString(), QStringLiteral("165000000001"));
    // The flag true gives the report of unpaid cards, where EndDate is read; a person still
    // employed must show NULL there and not some substitute date.
    EXPECT_TRUE(query.FieldByName(QStringLiteral("EndDate")).IsNull());
    query.Close();
}

// The conditions are written against the aliases Plc and Emp, so the generation's SQL has to keep
// those names for places and payroll accounts. Each pass is narrowed to one person; the second
// becomes pack 2, and Num starts again from 1 inside it.
TEST_F(SvedMGenerationTest, the_filter_and_the_branch_choose_among_the_employees)
{
    Man(Named(QStringLiteral("Первый")));
    TMan second = Named(QStringLiteral("Второй"));
    second.Place = 72;
    Man(second);
    // The surname carries a quote, a semicolon, two dashes and a backslash, characters that would
    // alter a statement if they were not quoted. It has to come back from the table unchanged.
    TMan quoted = Named(QStringLiteral("О'Брайен; --\\"));
    quoted.Name = QStringLiteral("Шон");
    Man(quoted);
    MakeSvedMPack(May(QString(), QStringLiteral("Plc.Reg=30")), 30);
    EXPECT_EQ(MonthNumbers(), QStringLiteral("1/1 Второй"));
    // What a clerk types into the filter reaches the server as a literal.
    MakeSvedMPack(May(QStringLiteral("Emp.Fio=") + SqlQuoteStr(quoted.Family)), 20);
    EXPECT_EQ(MonthNumbers(), QStringLiteral("1/1 Второй, 2/1 О'Брайен; --\\"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iName || '/' || Reg FROM IncSvedM WHERE PackNum=2")),
              QStringLiteral("Шон/20"));
}

// The one person starts in July, after the month asked for. An empty selection is reported by
// PackNum -1 with 0 records instead of an exception, so a caller has to test for it before using
// the number.
TEST_F(SvedMGenerationTest, finding_nobody_makes_no_pack)
{
    TMan later = Named(QStringLiteral("Будущий"));
    later.Beg = QStringLiteral("2026-07-01");
    Man(later);
    const TSvedMOutcome outcome = MakeSvedMPack(May(), 0);
    EXPECT_EQ(outcome.PackNum, -1);
    EXPECT_EQ(outcome.Records, 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncSvedM")), 0);
}

TEST_F(SvedMGenerationTest, a_second_clerk_is_refused_with_the_holders_name_and_then_gets_the_next_pack)
{
    Man(Named(QStringLiteral("Наш")));
    const QString holder = Scalar(QStringLiteral("SELECT session_user"));
    // The test's own session plays the other clerk: it opens a transaction, takes the year's lock
    // under the name the generation uses, and leaves a pack 1 uncommitted. MakeSvedMPack has to
    // give up at once here, because the COMMIT that frees the lock comes later in this same thread
    // and waiting would hang the test.
    Exec(QStringLiteral("BEGIN"));
    Exec(QStringLiteral("SELECT LwWorkLock('IncSvedMPacks', 2026)"));
    Exec(QStringLiteral("INSERT INTO IncSvedM (iYear, iMonth, PackNum, Num, iFamily) VALUES (2026, 5, 1, 1, 'Чужой')"));
    try {
        MakeSvedMPack(May(), 0);
        ADD_FAILURE() << "the second generation ran";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), IndSvedPacksBusy(2026, holder));
    }
    Exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(MonthNumbers(), QStringLiteral("1/1 Чужой"));
    // After the commit the foreign pack 1 is visible, so the next free number is 2. Numbering
    // without the lock could have handed out 1 twice.
    EXPECT_EQ(MakeSvedMPack(May(), 0).PackNum, 2);
    EXPECT_EQ(MonthNumbers(), QStringLiteral("1/1 Чужой, 2/1 Наш"));
}

// The trigger lets Ашин through and raises an error for Бобров, who sorts after him. The zero
// count shows that the whole pass is undone, including rows accepted before the error. The
// repeated pass gets number 1, so the failed one used up no number.
TEST_F(SvedMGenerationTest, a_failure_in_the_last_statement_leaves_nothing_behind)
{
    Man(Named(QStringLiteral("Ашин")));
    Man(Named(QStringLiteral("Бобров")));
    Exec(QStringLiteral("CREATE FUNCTION lw_test_refuse_svedm() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN IF NEW.iFamily='Бобров' THEN RAISE EXCEPTION 'отказ'; END IF; RETURN NEW; END$$"));
    Exec(QStringLiteral("CREATE TRIGGER refuse_svedm BEFORE INSERT ON IncSvedM FOR EACH ROW EXECUTE FUNCTION"
                        " lw_test_refuse_svedm()"));
    EXPECT_ANY_THROW(MakeSvedMPack(May(), 0));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncSvedM")), 0);
    Exec(QStringLiteral("DROP TRIGGER refuse_svedm ON IncSvedM"));
    // The year's numbering was let go with the transaction.
    EXPECT_EQ(MakeSvedMPack(May(), 0).PackNum, 1);
    EXPECT_EQ(MonthNumbers(), QStringLiteral("1/1 Ашин, 1/2 Бобров"));
}

} // namespace
