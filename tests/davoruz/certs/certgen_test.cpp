#include "davoruz/certs/certdocs.h"
#include "davoruz/certs/certgen.h"
#include "davoruz/certs/newdocsparams.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/querywatch.h"
#include "tests/davoruz/certs/certfixture.h"
#include "tests/payroll/lockwait.h"
#include "tests/support/killsession.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CertificateTax, is_thirteen_percent_rounded_to_roubles_with_an_exact_half_going_up)
{
    const struct {
        const char* base;
        const char* tax;
    } cases[] = {{"1234.50", "160"},   {"1234.62", "161"}, {"1150", "150"},   {"0", "0"},
                 {"1234.5678", "160"}, {"1149.99", "149"}, {"50000", "6500"}, {"-1150", "-149"}};
    for (const auto& c : cases)
        EXPECT_EQ(CertificateTaxCalc(Currency::Parse(QString::fromLatin1(c.base))).ToShortString(),
                  QString::fromLatin1(c.tax))
            << c.base;
}

TEST(CertificateMonths, the_period_condition_names_only_the_months_given)
{
    TNewDocsParams params;
    EXPECT_EQ(MonthRangeCondition(QStringLiteral("Inc"), params), QString());
    params.BegMonth = 3;
    EXPECT_EQ(MonthRangeCondition(QStringLiteral("Inc"), params), QStringLiteral(" AND Inc.iMonth >=3"));
    params.EndMonth = 6;
    EXPECT_EQ(MonthRangeCondition(QString(), params), QStringLiteral(" AND iMonth >=3 AND iMonth <=6"));
}

class CertGenTest : public CertDatabaseTest {
protected:
    TNewDocsParams Params(int year = 2026)
    {
        TNewDocsParams params;
        params.DateReg = TDateTime::FromDate(2027, 2, 1);
        params.NumReg = 1;
        params.Year = year;
        params.SetInn = true;
        return params;
    }
    TCertRun Run(const QList<TCardRuz>& items, TNewDocsParams& params)
    {
        return CreateCertificatesForCards(items, params, pars_);
    }
};

TEST_F(CertGenTest, a_missing_kbk_stops_every_card_and_writes_nothing)
{
    AddLine(card_, salary_, 1, "1000");
    const int second = AddCard(QStringLiteral("Орлов"), QStringLiteral("Иван"), QStringLiteral("Ильич"));
    AddLine(second, salary_, 1, "2000");
    pars_.SetValue(kParKbk, QStringLiteral("   "));
    TNewDocsParams params = Params();
    const TCertRun run = Run({{card_, 0}, {second, 0}}, params);
    EXPECT_FALSE(run.Ok);
    EXPECT_EQ(run.Made, 0);
    EXPECT_EQ(run.Protocol, QStringList{QStringLiteral("Для предоставления информации на магнитных носителях\r\n"
                                                       "необходимо заполнить поле \"КБК\" в параметрах предприятия")});
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
    // One card alone is stopped the same way.
    QStringList protocol;
    EXPECT_FALSE(CreateCertificateFromCard(card_, params, protocol, 0, pars_));
    EXPECT_EQ(protocol.size(), 1);
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
}

TEST_F(CertGenTest, a_certificate_copies_the_card_and_the_sender_and_sums_its_lines_and_taxes)
{
    AddLine(card_, salary_, 1, "30000");
    AddLine(card_, salary_, 2, "30000");
    AddLine(card_, aid_, 2, "5000");
    AddLine(card_, aidDed_, 2, "4000");
    AddLine(card_, child_, 1, "1400");
    AddLine(card_, child_, 2, "1400");
    AddPaid(card_, 1, "3718");
    AddPaid(card_, 2, "3718");
    TNewDocsParams params = Params();
    params.Packet = 4;
    const TCertRun run = Run({{card_, 0}}, params);
    EXPECT_TRUE(run.Ok) << run.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(run.Made, 1);
    EXPECT_EQ(params.NumReg, 2) << "the next certificate of the run takes the next number";
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', NumReg, DateReg, Packet, FlgDir, iYear, CardCode, Place)")),
              QStringLiteral("1|2027-02-01|4|0|2026|%1|7").arg(card_));
    EXPECT_EQ(
        Doc(QStringLiteral("concat_ws('|', SenderName, SenderInn, SenderKPPU, SenderFIO, SenderPost, SenderPhone)")),
        QStringLiteral("ГБОУ \"Школа № 5\"|7701234567|770101001|Сидорова Мария Ивановна|Главный бухгалтер|"
                       "+7 495 123-45-67"));
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', EmpInn, iFamily, iName, iPatronymic, EmpStatus, EmpDocCode, EmpDoc,"
                                 " EmpBirthDay, CountryCode, Ind, RegCode, City, Address)")),
              QStringLiteral("770512345678|Петрова|Анна|Сергеевна|1|%1|45 07 123456|1980-04-15|643|125009|77|Москва|"
                             "643,125009,77,,Москва,,Тверская,7,,15")
                  .arg(passport_));
    // 65000 income, 4000 of it deducted with the aid, 2800 standard.
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', BasicInc, BasicTaxBase, AllSumDedStd, AllSumDedProp, TaxCalc, Tax,"
                                 " DutyMen, DutyOrg, TaxExpend, TaxSend)")),
              QStringLiteral("65000.0000|58200.0000|2800.0000|0.0000|7566.0000|7436.0000|130.0000|0.0000|0.0000|"
                             "7436.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', Kind, iMonth, IncCode, LstSum, DedCode, DedSum),"
                                    " ' ' ORDER BY Kind, iMonth, IncCode) FROM IncDocLst")),
              QStringLiteral("0:1:%1:30000.0000:0:0.0000 0:2:%1:30000.0000:0:0.0000 0:2:%2:5000.0000:%3:4000.0000 "
                             "2:0:0.0000:%4:2800.0000")
                  .arg(salary_)
                  .arg(aid_)
                  .arg(aidDed_)
                  .arg(child_));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', OKATO, CBC, LstSum) FROM IncDocLst1")),
              QStringLiteral("45382000|18210102010011000110|7436.0000"));
}

// The certificates go to the server as the text of the table's rows:
// every character a name may hold comes back as it was.
TEST_F(CertGenTest, names_with_quotes_backslashes_commas_and_brackets_are_written_as_they_are)
{
    const QString family = QStringLiteral("О'Нил-\\\"Дом\", (старший)");
    const int other = AddCard(family, QStringLiteral("{Ян}"), QStringLiteral("Петрович)"));
    AddLine(card_, salary_, 1, "30000");
    AddLine(other, salary_, 1, "20000");
    TNewDocsParams params = Params();
    const TCertRun run = Run({{card_, 0}, {other, 0}}, params);
    ASSERT_TRUE(run.Ok) << run.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(run.Made, 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily || '|' || iName || '|' || iPatronymic FROM IncDocs"
                                    " WHERE CardCode=%1")
                         .arg(other)),
              family + QStringLiteral("|{Ян}|Петрович)"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(BasicInc::text, ' ' ORDER BY NumReg) FROM IncDocs")),
              QStringLiteral("30000.0000 20000.0000"));
}

// The lines and the tax withheld are sent to the server as written
// numbers: kopecks, fractions of a kopeck and a correction's minus must
// arrive as the card's lines sum them.
TEST_F(CertGenTest, kopecks_fractions_and_corrections_reach_the_lines_exactly)
{
    AddLine(card_, salary_, 1, "30000.5");
    AddLine(card_, salary_, 1, "-0.005");
    AddLine(card_, salary_, 2, "12345.6789");
    AddLine(card_, child_, 1, "1400.01");
    AddPaid(card_, 1, "3718.07");
    AddPaid(card_, 2, "-0.07");
    TNewDocsParams params = Params();
    ASSERT_TRUE(Run({{card_, 0}}, params).Ok);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', Kind, iMonth, IncCode, LstSum, DedCode, DedSum),"
                                    " ' ' ORDER BY Kind, iMonth, IncCode) FROM IncDocLst")),
              QStringLiteral("0:1:%1:30000.4950:0:0.0000 0:2:%1:12345.6789:0:0.0000 2:0:0.0000:%2:1400.0100")
                  .arg(salary_)
                  .arg(child_));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LstSum::text FROM IncDocLst1")), QStringLiteral("3718.0000"));
}

TEST_F(CertGenTest, an_income_is_counted_once_whatever_deductions_and_repeated_lines_join_it)
{
    // Two lines of the same income and month (an import and a correction),
    // two deductions allowed for it, one of them in two lines too.
    AddLine(card_, aid_, 3, "6000");
    AddLine(card_, aid_, 3, "1000");
    AddLine(card_, aidDed_, 3, "3000");
    AddLine(card_, aidDed_, 3, "1000");
    AddLine(card_, aidDed2_, 3, "500");
    TNewDocsParams params = Params();
    ASSERT_TRUE(Run({{card_, 0}}, params).Ok);
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', BasicInc, BasicTaxBase)")), QStringLiteral("7000.0000|2500.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(':', LstSum, DedCode, DedSum), ' ' ORDER BY DedCode)"
                                    " FROM IncDocLst")),
              QStringLiteral("7000.0000:%1:4000.0000 0.0000:%2:500.0000").arg(aidDed_).arg(aidDed2_));
}

TEST_F(CertGenTest, withheld_above_calculated_is_the_agents_excess_and_taxsend_starts_in_2011)
{
    const struct {
        int year;
        const char* paid;
        const char* duties; // DutyMen|DutyOrg|TaxSend
    } cases[] = {{2011, "1500", "0.0000|200.0000|1500.0000"},
                 {2010, "1000", "300.0000|0.0000|"},
                 {2011, "1300", "0.0000|0.0000|1300.0000"}};
    for (const auto& c : cases) {
        Exec(QStringLiteral("DELETE FROM IncDocs"));
        const int card = AddCard(QStringLiteral("Юдин"), QStringLiteral("Олег"), QStringLiteral("Петрович"), c.year);
        AddLine(card, salary_, 5, "10000");
        AddPaid(card, 5, c.paid);
        TNewDocsParams params = Params(c.year);
        ASSERT_TRUE(Run({{card, 0}}, params).Ok);
        EXPECT_EQ(Doc(QStringLiteral("TaxCalc")), QStringLiteral("1300.0000"));
        EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', DutyMen, DutyOrg, COALESCE(TaxSend::text, ''))")),
                  QString::fromLatin1(c.duties))
            << c.year << " " << c.paid;
    }
}

TEST_F(CertGenTest, split_by_branches_a_card_gives_one_certificate_per_branch_of_its_lines)
{
    AddLine(card_, salary_, 1, "1000", 3);
    AddLine(card_, salary_, 2, "2000", 5);
    AddLine(card_, aid_, 2, "700", 5);
    AddLine(card_, aidDed_, 2, "700", 3); // the deduction of another branch still joins the aid
    AddPaid(card_, 1, "130", 3);
    AddPaid(card_, 2, "260", 5);
    const int empty = AddCard(QStringLiteral("Белов"), QStringLiteral("Пётр"), QStringLiteral("Ильич"));
    TNewDocsParams params = Params();
    params.Places = QStringLiteral("7");
    params.DelByReg = true;
    params.CreateEmpty = true;
    const QList<TCardRuz> items = CardsForPlaces(params);
    EXPECT_EQ(items, (QList<TCardRuz>{{card_, 3}, {card_, 5}, {empty, 0}}));
    const TCertRun run = Run(items, params);
    ASSERT_TRUE(run.Ok) << run.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(Doc(QStringLiteral("concat_ws(':', COALESCE(Reg, 0), BasicInc, BasicTaxBase, Tax)")),
              QStringLiteral("3:1000.0000:1000.0000:130.0000 5:2700.0000:2000.0000:260.0000 0:0.0000:0.0000:0.0000"));
    EXPECT_EQ(Doc(QStringLiteral("NumReg")), QStringLiteral("1 2 3"));
    // Without splitting each card is taken once.
    params.DelByReg = false;
    EXPECT_EQ(CardsForPlaces(params), (QList<TCardRuz>{{card_, 0}, {empty, 0}}));
}

TEST_F(CertGenTest, the_employee_filter_and_the_branch_list_choose_the_cards)
{
    Exec(QStringLiteral(
        "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (7, '07', 'Школы', 2), (8, '08', 'Сады', 4);"
        "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, IsEmpty, Kat) VALUES"
        " (900, 3, 42, '0042', 'Петрова Анна Сергеевна', 7, 0, 20)"));
    const int other = AddCard(QStringLiteral("Орлов"), QStringLiteral("Иван"), QStringLiteral("Ильич"));
    Exec(QStringLiteral("UPDATE IncCards SET MainCode=43, Place=8 WHERE CardKey=%1").arg(other));
    TNewDocsParams params = Params();
    params.Places = QStringLiteral("7,8");
    EXPECT_EQ(CardsForPlaces(params).size(), 2);
    params.CouList = QStringLiteral("4");
    EXPECT_EQ(CardsForPlaces(params), (QList<TCardRuz>{{other, 0}}));
    params.CouList.clear();
    params.Filter = QStringLiteral("Emp.TabNum='0042'");
    EXPECT_EQ(CardsForPlaces(params), (QList<TCardRuz>{{card_, 0}}));
    params.Places = QStringLiteral("7);DELETE FROM IncCards;--");
    EXPECT_THROW(CardsForPlaces(params), Exception);
    EXPECT_EQ(Count(QStringLiteral("IncCards")), 2);
}

TEST_F(CertGenTest, a_card_with_gaps_is_listed_and_made_only_when_erroneous_ones_are_wanted)
{
    AddLine(card_, salary_, 1, "1000");
    Exec(QStringLiteral("UPDATE IncCards SET iPatronymic='  ', Ind=NULL WHERE CardKey=%1").arg(card_));
    TNewDocsParams params = Params();
    TCertRun run = Run({{card_, 0}}, params);
    EXPECT_FALSE(run.Ok);
    EXPECT_EQ(run.Protocol,
              (QStringList{QStringLiteral("Налоговая карточка: №12 Таб.№0042 Петрова Анна  за 2026 год Место:  RUZ: "),
                           QStringLiteral("Не заполнен \"Отчество\""), QStringLiteral("Не заполнен \"Индекс\""),
                           QStringLiteral("-----------------------------"), QString()}));
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
    params.CreateBad = true;
    run = Run({{card_, 0}}, params);
    EXPECT_TRUE(run.Ok);
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', Bad, BasicInc)")), QStringLiteral("1|1000.0000"));
}

TEST_F(CertGenTest, a_card_without_lines_needs_a_certificate_only_when_empty_ones_are_wanted)
{
    TNewDocsParams params = Params();
    TCertRun run = Run({{card_, 0}}, params);
    EXPECT_TRUE(run.Ok);
    EXPECT_EQ(run.Made, 0);
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
    params.CreateEmpty = true;
    run = Run({{card_, 0}}, params);
    EXPECT_EQ(run.Made, 1);
    EXPECT_EQ(Doc(QStringLiteral("concat_ws('|', BasicInc, TaxCalc, Tax)")), QStringLiteral("0.0000|0.0000|0.0000"));
}

TEST_F(CertGenTest, a_number_another_user_took_meanwhile_is_never_given_twice)
{
    AddLine(card_, salary_, 1, "1000");
    TNewDocsParams params = Params();
    params.NumReg = NextDocNumReg(kDocOutgoing, 2026);
    EXPECT_EQ(params.NumReg, 1) << "the first number of a year";
    // Another clerk writes certificate 1 after the proposal was made.
    Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg) VALUES (0, 2026, 1), (1, 2026, 7)"));
    ASSERT_TRUE(Run({{card_, 0}}, params).Ok);
    EXPECT_EQ(Doc(QStringLiteral("NumReg"), QStringLiteral("FlgDir=0")), QStringLiteral("1 2"));
    EXPECT_EQ(NextDocNumReg(kDocOutgoing, 2026), 3);
    EXPECT_EQ(NextDocNumReg(kDocIncoming, 2026), 8);
    EXPECT_EQ(NextDocNumReg(kDocOutgoing, 2025), 1);
}

// Numbers taken for several certificates at once are those taken one by
// one: the wanted one when free, else one above the largest, and on.
TEST_F(CertGenTest, numbers_for_several_certificates_are_those_given_one_by_one)
{
    const struct {
        const char* existing; // outgoing numbers of 2026 already there
        int wanted;
        int count;
        const char* numbers;
    } cases[] = {{"", 1, 3, "1 2 3"},      {"1", 1, 2, "2 3"}, {"1,3", 2, 3, "2 4 5"}, {"5", 2, 2, "2 3"},
                 {"2,9", 1, 3, "1 10 11"}, {"4", 0, 2, "5 6"}, {"7,8", 7, 1, "9"}};
    for (const auto& c : cases) {
        Exec(QStringLiteral("DELETE FROM IncDocs"));
        for (const QString& number : QString::fromLatin1(c.existing).split(u',', Qt::SkipEmptyParts))
            Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg) VALUES (0, 2026, %1), (1, 2026, %2),"
                                " (0, 2025, %2)")
                     .arg(number)
                     .arg(number.toInt() + 1));
        TLwQuery query;
        PgTransaction transaction(database_.Connection());
        QStringList numbers;
        for (int number : TakeDocNumRegs(query, kDocOutgoing, 2026, c.wanted, c.count))
            numbers << QString::number(number);
        EXPECT_EQ(numbers.join(u' '), QString::fromLatin1(c.numbers)) << c.existing << " " << c.wanted;
    }
}

// A card listed twice in one run gets no second certificate of the same
// branch, though the items are written together: as one by one, the second
// item finds the first one's (of any branch when it asks for all of them).
TEST_F(CertGenTest, a_card_listed_twice_in_a_run_gets_no_second_certificate_of_the_same_branch)
{
    AddLine(card_, salary_, 1, "1000", 3);
    TNewDocsParams params = Params();
    const TCertRun run = Run({{card_, 0}, {card_, 3}, {card_, 0}, {card_, 3}}, params);
    EXPECT_TRUE(run.Ok) << run.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(run.Made, 2);
    EXPECT_EQ(run.Skipped, 2);
    EXPECT_EQ(Doc(QStringLiteral("concat_ws(':', NumReg, Reg, BasicInc)")),
              QStringLiteral("1:0:1000.0000 2:3:1000.0000"));
}

TEST_F(CertGenTest, a_failing_last_statement_leaves_no_certificate_and_no_lines_behind)
{
    AddLine(card_, salary_, 1, "1000");
    AddLine(card_, child_, 1, "1400");
    Exec(QStringLiteral("ALTER TABLE IncDocLst1 ADD CONSTRAINT no_broken CHECK (CBC <> 'СЛОМАНО')"));
    pars_.SetValue(kParKbk, QStringLiteral("СЛОМАНО"));
    const int second = AddCard(QStringLiteral("Орлов"), QStringLiteral("Иван"), QStringLiteral("Ильич"));
    AddLine(second, salary_, 1, "1000");
    TNewDocsParams params = Params();
    const TCertRun run = Run({{card_, 0}, {second, 0}}, params);
    EXPECT_FALSE(run.Ok);
    EXPECT_EQ(run.Made, 0);
    EXPECT_EQ(params.NumReg, 1);
    ASSERT_EQ(run.Protocol.size(), 6);
    EXPECT_TRUE(run.Protocol.at(0).startsWith(QStringLiteral("Налоговая карточка %1: ").arg(card_)));
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 0);
    EXPECT_EQ(Count(QStringLiteral("IncDocLst")), 0);
    EXPECT_EQ(Count(QStringLiteral("IncDocLst1")), 0);
}

TEST_F(CertGenTest, quotes_backslashes_and_comment_marks_reach_the_certificate_as_typed)
{
    const QString tricky = QStringLiteral("О'Нил \\ ; -- Ёлкин");
    AddLine(card_, salary_, 1, "1000");
    Exec(QStringLiteral("UPDATE IncCards SET iFamily=%1 WHERE CardKey=%2").arg(SqlQuoteStr(tricky)).arg(card_));
    pars_.SetValue(kParFullName, tricky);
    pars_.SetValue(kParOktmo, QStringLiteral("4538'2000"));
    TNewDocsParams params = Params();
    ASSERT_TRUE(Run({{card_, 0}}, params).Ok);
    EXPECT_EQ(Doc(QStringLiteral("iFamily")), tricky);
    EXPECT_EQ(Doc(QStringLiteral("SenderName")), tricky);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT OKATO FROM IncDocLst1")), QStringLiteral("4538'2000"));
}

TEST_F(CertGenTest, the_places_proposal_is_one_above_the_years_outgoing_numbers_and_packets)
{
    Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, Packet) VALUES"
                        " (0, 2026, 14, 3), (1, 2026, 40, 9), (0, 2025, 99, 99)"));
    TNewDocsParams params;
    ProposePlacesParams(params, 2026);
    EXPECT_EQ(params.NumReg, 15);
    EXPECT_EQ(params.Packet, 4);
    EXPECT_EQ(params.Year, 2026);
}

// Ends the generation's session at its n-th statement, from a connection
// of its own, as when the program is killed or the network drops: the
// statement then meets a dead session.
class SessionKiller {
public:
    SessionKiller(const PgParams& params, int pid) : pid_(pid)
    {
        killer_.Open(params);
        current_ = this;
        saved_ = SetQueryWatcher(TQueryWatcher{nullptr, &Before, nullptr, nullptr});
    }
    ~SessionKiller()
    {
        SetQueryWatcher(saved_);
        current_ = nullptr;
    }
    void KillAt(int statement)
    {
        seen_ = 0;
        at_ = statement;
    }
    int Kills() const { return kills_; }

private:
    static void Before(const TLwQuery&, const TQueryRec&)
    {
        SessionKiller* self = current_;
        if (!self || ++self->seen_ != self->at_)
            return;
        // Gone before the statement is sent, so that it surely meets a
        // dead session; only a kill that landed counts.
        if (KillSession(self->killer_, self->pid_))
            ++self->kills_;
    }

    static inline SessionKiller* current_ = nullptr;
    PgConnection killer_;
    TQueryWatcher saved_;
    int pid_ = 0;
    int seen_ = 0;
    int at_ = 0;
    int kills_ = 0;
};

class CertRerunTest : public CertGenTest {
protected:
    // Cards with one income line each, the first card included.
    QList<TCardRuz> Cards(int count)
    {
        QList<TCardRuz> items{{card_, 0}};
        AddLine(card_, salary_, 1, "1000");
        while (items.size() < count) {
            const int card = AddCard(QStringLiteral("Карточкина"), QStringLiteral("Анна"), QStringLiteral("Ивановна"));
            AddLine(card, salary_, 1, "1000");
            items.append({card, 0});
        }
        return items;
    }
    // Cards with other than one outgoing certificate of the year, and the
    // certificate numbers given twice.
    QString Faults()
    {
        return Scalar(QStringLiteral(
            "SELECT concat_ws(' ', (SELECT string_agg(c.CardKey || ':' || (SELECT COUNT(*) FROM IncDocs d"
            " WHERE d.CardCode=c.CardKey AND d.FlgDir=0 AND d.iYear=2026), ' ') FROM IncCards c"
            " WHERE (SELECT COUNT(*) FROM IncDocs d WHERE d.CardCode=c.CardKey AND d.FlgDir=0"
            " AND d.iYear=2026)<>1),"
            " (SELECT string_agg('№' || NumReg, ' ') FROM (SELECT NumReg FROM IncDocs GROUP BY NumReg"
            " HAVING COUNT(*)>1) n))"));
    }
    // Certificates that are not whole: without their tax line, or whose
    // income is not the sum of their income lines (each card has one line
    // of 1000).
    QString Broken()
    {
        return Scalar(
            QStringLiteral("SELECT string_agg('№' || d.NumReg, ' ' ORDER BY d.NumReg) FROM IncDocs d"
                           " WHERE NOT EXISTS (SELECT 1 FROM IncDocLst1 t WHERE t.DocCode=d.DocKey AND t.LstSum=d.Tax)"
                           " OR d.BasicInc<>1000 OR (SELECT SUM(l.LstSum) FROM IncDocLst l WHERE l.DocCode=d.DocKey"
                           " AND l.Kind=0)<>1000 OR (SELECT COUNT(*) FROM IncDocLst l WHERE l.DocCode=d.DocKey)<>1"));
    }
    int Certificates() { return Count(QStringLiteral("IncDocs")); }
};

// The program dies twenty times in the middle of a generation, each time at
// another statement, in a transaction or between two; each run after it
// resumes where the last stopped, every certificate in the tables is whole
// after each death, and at the end every card has exactly one certificate,
// every number given once.
TEST_F(CertRerunTest, reruns_after_kills_give_exactly_one_whole_certificate_per_card)
{
    const QList<TCardRuz> items = Cards(60);
    // Nine transactions a run; each, even one of cards done before, reads
    // the lines and the cards, takes the numbering lock and looks for
    // certificates made meanwhile: every run has more than 35 statements.
    constexpr int kPerTransaction = 7;
    int made = 0;
    for (int kill = 0; kill < 20; ++kill) {
        SessionKiller killer(db_.Params(), database_.Connection().BackendPid());
        // Spread over the statements of one transaction and over the run.
        killer.KillAt(1 + kill * 17 % 35);
        dialogs_.AnswerMessage(mrNo); // "Соединимся снова?": the program is gone
        TNewDocsParams params = Params();
        const int before = Certificates();
        const TCertRun run = CreateCertificatesForCards(items, params, pars_, kPerTransaction);
        EXPECT_EQ(killer.Kills(), 1) << "kill " << kill << " did not land";
        EXPECT_TRUE(run.Stopped) << kill;
        EXPECT_FALSE(run.Ok) << kill;
        EXPECT_EQ(run.Protocol.filter(QStringLiteral("Формирование прервано")).size(), 1) << kill;
        EXPECT_EQ(Certificates(), before + run.Made) << kill;
        EXPECT_EQ(Certificates() % kPerTransaction == 0 || Certificates() == 60, true)
            << kill << ": a transaction's certificates are written together or not at all";
        EXPECT_EQ(Broken(), QString()) << kill;
        made += run.Made;
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Соединимся снова?")}) << kill;
        dialogs_.Clear();
        database_.Close();
        database_.Open();
    }
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 60) << "every kill came after the last card";
    // The last run goes to its end and makes the rest.
    TNewDocsParams params = Params();
    const TCertRun last = CreateCertificatesForCards(items, params, pars_, kPerTransaction);
    EXPECT_TRUE(last.Ok) << last.Protocol.join(u'\n').toStdString();
    EXPECT_FALSE(last.Stopped);
    EXPECT_EQ(made + last.Made, 60);
    EXPECT_EQ(last.Skipped, made);
    EXPECT_EQ(Faults(), QString());
    EXPECT_EQ(Broken(), QString());
    EXPECT_EQ(Certificates(), 60);
}

// A run of the generation's own size: killed in its second transaction, it
// leaves the first transaction's certificates whole and none of the second;
// run again, it makes the rest.
TEST_F(CertRerunTest, a_kill_in_a_full_transaction_leaves_its_certificates_absent)
{
    const int count = 2 * kCertificatesPerTransaction + 20;
    Exec(
        QStringLiteral("INSERT INTO IncCards (iYear, CardNum, TabNum, Place, MainSpr, MainCode, iFamily, iName,"
                       " iPatronymic, Inn, Status, Sex, BirthDay, RefCode, DocNum, CountryCode, CntrCode, Ind, RegCode)"
                       " SELECT 2026, g, '0042', 7, 3, 1000 + g, 'Карточкина', 'Анна', 'Ивановна', '770512345678',"
                       " 1, 2, DATE '1980-04-15', %1, '45 07 123456', '643', 643, '125009', '77'"
                       " FROM generate_series(2, %2) g;"
                       "INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg)"
                       " SELECT %3, CardKey, 1, 1000, 0, 0 FROM IncCards")
            .arg(passport_)
            .arg(count)
            .arg(salary_));
    QList<TCardRuz> items;
    for (const QString& key : Scalar(QStringLiteral("SELECT string_agg(CardKey::text, ',' ORDER BY CardKey)"
                                                    " FROM IncCards"))
                                  .split(u','))
        items.append({key.toInt(), 0});
    ASSERT_EQ(items.size(), count);
    SessionKiller killer(db_.Params(), database_.Connection().BackendPid());
    // The second transaction's reads, lock, look and numbers, then its
    // certificates' insert.
    killer.KillAt(8 + 6);
    dialogs_.AnswerMessage(mrNo);
    TNewDocsParams params = Params();
    const TCertRun run = Run(items, params);
    ASSERT_EQ(killer.Kills(), 1);
    EXPECT_TRUE(run.Stopped);
    EXPECT_EQ(run.Made, kCertificatesPerTransaction);
    EXPECT_EQ(Certificates(), kCertificatesPerTransaction);
    EXPECT_EQ(Broken(), QString());
    dialogs_.Clear();
    database_.Close();
    database_.Open();
    TNewDocsParams again = Params();
    const TCertRun rest = Run(items, again);
    EXPECT_TRUE(rest.Ok) << rest.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(rest.Made, count - kCertificatesPerTransaction);
    EXPECT_EQ(Faults(), QString());
    EXPECT_EQ(Broken(), QString());
}

// The connection drops once in the middle of a run and the clerk reopens
// it: asked once, the run goes on, the transaction in hand is made again on
// the new session and every card gets its certificate.
TEST_F(CertRerunTest, a_lost_connection_is_asked_once_and_the_run_goes_on)
{
    const QList<TCardRuz> items = Cards(8);
    // Three transactions of eight statements: the reads, the lock, the
    // look, the numbers, the certificates, their lines and tax lines. The
    // kills: the first one's lock, the second one's certificates, the
    // third one's lines.
    for (const int at : {3, 14, 23}) {
        Exec(QStringLiteral("DELETE FROM IncDocLst1; DELETE FROM IncDocLst; DELETE FROM IncDocs"));
        SessionKiller killer(db_.Params(), database_.Connection().BackendPid());
        killer.KillAt(at);
        dialogs_.AnswerMessage(mrYes); // "Соединимся снова?"
        TNewDocsParams params = Params();
        const TCertRun run = CreateCertificatesForCards(items, params, pars_, 3);
        EXPECT_EQ(killer.Kills(), 1) << at;
        EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Соединимся снова?")}) << at;
        dialogs_.Clear();
        EXPECT_TRUE(run.Ok) << at << run.Protocol.join(u'\n').toStdString();
        EXPECT_FALSE(run.Stopped) << at;
        EXPECT_EQ(run.Made, 8) << at;
        EXPECT_EQ(Faults(), QString()) << at;
        EXPECT_EQ(Broken(), QString()) << at;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NumReg::text, ' ' ORDER BY NumReg) FROM IncDocs")),
                  QStringLiteral("1 2 3 4 5 6 7 8"))
            << at;
    }
}

// Another clerk writes a certificate of one of the cards while this run
// waits for the numbering: the run sees it and makes none of its own.
TEST_F(CertRerunTest, a_certificate_another_clerk_commits_meanwhile_is_not_made_twice)
{
    const QList<TCardRuz> items = Cards(3);
    PgConnection& other = db_.Connection();
    other.Begin();
    other.Exec(QStringLiteral("SELECT LwNextCodeBegin('IncDocs')"));
    other.Exec(QStringLiteral("INSERT INTO IncDocs (iYear, CardCode, FlgDir, NumReg) VALUES (2026, %1, 0, 50)")
                   .arg(items.at(1).Card));
    const int pid = database_.Connection().BackendPid();
    std::thread clerk([&] {
        PgConnection watcher;
        watcher.Open(db_.Params());
        WaitUntilBlocked(watcher, pid);
        other.Commit();
    });
    TNewDocsParams params = Params();
    const TCertRun run = Run(items, params);
    clerk.join();
    EXPECT_TRUE(run.Ok) << run.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(run.Made, 2);
    EXPECT_EQ(run.Skipped, 1);
    EXPECT_EQ(Faults(), QString());
}

// Counts the statements of the main thread that take the numbering lock.
class NumberingLocks {
public:
    NumberingLocks()
    {
        current_ = this;
        saved_ = SetQueryWatcher(TQueryWatcher{nullptr, &Before, nullptr, nullptr});
    }
    ~NumberingLocks()
    {
        SetQueryWatcher(saved_);
        current_ = nullptr;
    }
    int Taken() const { return taken_; }

private:
    static void Before(const TLwQuery& query, const TQueryRec&)
    {
        if (current_ && query.SqlText().contains(QStringLiteral("LwNextCodeBegin(")))
            ++current_->taken_;
    }

    static inline NumberingLocks* current_ = nullptr;
    TQueryWatcher saved_;
    int taken_ = 0;
};

// Each transaction of a run asks for the numbering lock once: the look for
// certificates made meanwhile and the numbers are taken under the same one.
TEST_F(CertRerunTest, each_transaction_of_a_run_takes_the_numbering_lock_once)
{
    const QList<TCardRuz> items = Cards(7);
    NumberingLocks locks;
    TNewDocsParams params = Params();
    const TCertRun run = CreateCertificatesForCards(items, params, pars_, 3);
    EXPECT_TRUE(run.Ok) << run.Protocol.join(u'\n').toStdString();
    EXPECT_EQ(run.Made, 7);
    EXPECT_EQ(locks.Taken(), 3);
    EXPECT_EQ(Faults(), QString());
    EXPECT_EQ(Broken(), QString());
}

// Without the skip a card gets another certificate, as the clerk chose.
TEST_F(CertRerunTest, the_clerk_may_still_ask_for_another_certificate)
{
    const QList<TCardRuz> items = Cards(2);
    TNewDocsParams params = Params();
    ASSERT_EQ(Run(items, params).Made, 2);
    EXPECT_EQ(ItemsWithCertificate(items, 2026), 2);
    EXPECT_EQ(ItemsWithCertificate(items, 2025), 0);
    params.SkipCardsWithCertificate = false;
    EXPECT_EQ(Run(items, params).Made, 2);
    EXPECT_EQ(Count(QStringLiteral("IncDocs")), 4);
}

} // namespace
