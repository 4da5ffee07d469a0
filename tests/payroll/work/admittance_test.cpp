/*
 * Tests the last step of a hiring, which writes an order, an employee card, a tax card, tasks and
 * characteristics together or not at all. The fixture fills the order and employee records as the
 * wizard would, and the tests then call Refusal for the verdict or Write for the result and read
 * the tables back. Some tests let a second session hold a lock while Write runs, to show that
 * numbers and checks are taken afresh after the wait. The closing tests cover the unique keys of
 * the database itself and the refusal of salary or grade values that could not be kept.
 */
#include "payroll/work/admittance.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/przeditrows.h"
#include "platform/exception.h"
#include "platform/pg/pgerror.h"
#include "tests/payroll/work/hiringdata.h"

namespace {

// A hiring of person 700 into subdivision 11 on 1 March 2024 with the
// template "Отдел" at hand, prepared as the wizard leaves it.
class AdmittanceTest : public HiringDataTest {
protected:
    void SetUp() override
    {
        HiringDataTest::SetUp();
        query = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
        order = std::make_unique<TZpDocsRec>(QStringLiteral("PayDb"));
        emp = std::make_unique<TZpEmpRec>(QStringLiteral("PayDb"));
        card = std::make_unique<TIncCardsRec>();
        // The hiring works on these very records: tests change their fields later, and Refusal and
        // Write see the change.
        hiring = std::make_unique<TAdmittance>(*order, *emp, *card);
        ClearTmpZdnTable(*query);
    }
    // The hiring goes first because it refers to the three records and holds a plain pointer to
    // the lines. The base fixture is torn down last, after all that was opened on its database.
    void TearDown() override
    {
        hiring.reset();
        lines.reset();
        card.reset();
        emp.reset();
        order.reset();
        query.reset();
        HiringDataTest::TearDown();
    }
    // Brings the hiring to the point where Write can be called, with nothing yet in ZpDocs. Tests
    // that need another case change the source, person or fields afterwards.
    void Prepare(int person = 700)
    {
        order->FieldByName(QStringLiteral("Kind"))->SetAsInteger(kDocAdmittance);
        order->FieldByName(QStringLiteral("RegNum"))->SetAsString(QStringLiteral("15-л"));
        order->FieldByName(QStringLiteral("RegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 2, 28));
        order->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 1));
        order->FieldByName(QStringLiteral("Place"))->SetAsInteger(1);
        order->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(9);
        hiring->CalcMonth = TDateTime::FromDate(2024, 3, 1);
        hiring->Place = 1;
        hiring->UserCode = 9;
        hiring->Roles = roles;
        hiring->Start(2, 13, QStringLiteral("643"));
        ASSERT_TRUE(hiring->ChoosePerson(*query, person));
        const auto set = [this](const char* name, int value) {
            emp->FieldByName(QString::fromLatin1(name))->SetAsInteger(value);
        };
        set("Podr", 11);
        set("Kat", 12);
        set("Bud", 15);
        set("VidOpl", 14);
        emp->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(TDateTime::FromDate(2024, 3, 1));
        // The template lines and tasks are built from the employee and order records, so both must
        // have their fields set by now.
        lines = std::make_unique<TPrzEditRows>(TPrzEditRows::kInsert);
        lines->LoadTemplateLines(3, *emp, *order);
        // Only a pointer is handed over; the fixture keeps ownership, so the lines must outlive
        // the hiring's use of them.
        hiring->Characteristics = lines.get();
        FillTemplateTasks(*query, 3, *emp, true, *order, hiring->CalcMonth, 1);
    }
    // Counts the whole table, seeded rows included. IncCards therefore stands at 3 when a test has
    // added nothing, while ZpDocs and ZpValPrz stand at 0.
    int Rows(const char* table)
    {
        return Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table))).toInt();
    }

    std::unique_ptr<TLwQuery> query;
    std::unique_ptr<TZpDocsRec> order;
    std::unique_ptr<TZpEmpRec> emp;
    std::unique_ptr<TIncCardsRec> card;
    std::unique_ptr<TPrzEditRows> lines;
    std::unique_ptr<TAdmittance> hiring;
};

} // namespace

TEST_F(AdmittanceTest, hiring_writes_the_order_the_employee_with_his_place_the_tax_card_tasks_and_characteristics)
{
    Prepare();
    hiring->Rank = 40;
    // A decimal comma is accepted: the value is expected in NumVal of characteristic 3 as 12500.5.
    hiring->Salary = QStringLiteral("12500,5");
    hiring->Grade = QStringLiteral("не число");
    // The two service dates end up in one characteristic row, code 2: the start as DateVal
    // 2014-03-01 and the reference date as YMDDate 2024-03-01.
    hiring->ServiceStart = TDateTime::FromDate(2014, 3, 1);
    hiring->ServiceAt = TDateTime::FromDate(2024, 3, 1);
    hiring->Write(*query);

    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs WHERE RegNum='15-л'"));
    // Prepare sets no ChgDate, so the closing t shows that Write stamps it. concat_ws prints a
    // boolean as t or f and skips a NULL column altogether, which makes some of the expected
    // strings below shorter than their column lists.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT concat_ws('|', Kind, RegDate, BegDate, Place, ChgDate IS NOT NULL) FROM ZpDocs"
                              " WHERE ID=")
               + ord),
        QStringLiteral("1|2024-02-28|2024-03-01|1|t"));
    const QString key = Scalar(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE MainCode=700"));
    // The number 7001 and the name come with the chosen person. Calendar 2 and group 13 match the
    // first two arguments Prepare gives to Start, and the third, 643, shows up as the country of
    // the tax card.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', MainSpr, TabNum, Fio, Place, Podr, Clndr, GrpCode, FlgMain,"
                                    " IsEmpty, BegDate) FROM ZpEmp WHERE KeyEmp=")
                     + key),
              QStringLiteral("3|7001|Смирнов Павел Олегович|1|11|2|13|1|0|2024-03-01"));
    // The full name is split into its three parts here, and EmpCode must equal the key of the
    // employee row just written, which ties the two cards together.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', CardNum, iYear, iFamily, iName, iPatronymic, EmpCode, Place,"
                                    " Sex, Status, CountryCode, BegDate) FROM IncCards WHERE MainCode=700")),
              QStringLiteral("58|2024|Смирнов|Павел|Олегович|") + key + QStringLiteral("|1|1|1|643|2024-03-01"));
    // Keys above 100 pick out the rows written by the test, as the seeded ones lie below. The
    // comparisons with the employee and order keys are made in SQL, so each task must show t t.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', NuCode, ClcID, RepMY, BegDate, EmpCode=%1, OrdCode=%2),"
                              " ',' ORDER BY NuCode) FROM ZpZdn WHERE KeyZdn>100")
                   .arg(key, ord)),
        QStringLiteral("101 1 2024-03-01 2024-03-01 t t,102 0 2024-03-01 2024-03-01 t t"));
    // The template's lines with a value, the rank, the service and the
    // salary; the grade that is no number is left out, as is the empty
    // length of service of the template.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', DefCode, Fmt, IntVal, NumVal, DateVal, YMDDate,"
                                    " BegDate, RecCode=%1, OrdCode=%2), ',' ORDER BY DefCode) FROM ZpValPrz")
                         .arg(key, ord)),
              QStringLiteral("1 5 40 0 2024-03-01 t t,2 4 0 0 2014-03-01 2024-03-01 2024-03-01 t t,"
                             "3 0 0 12500.5 2024-03-01 t t,5 0 0 15 2024-03-01 t t,"
                             "6 1 0 0 2023-11-20 2024-03-01 t t"));
}

TEST_F(AdmittanceTest, the_first_tax_card_of_a_year_is_numbered_1)
{
    // With no card left for the year there is no highest number to add one to, and the numbering
    // must still begin at 1 instead of failing on a NULL.
    Exec(QStringLiteral("DELETE FROM IncCards WHERE iYear=2024"));
    Prepare();
    hiring->Write(*query);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CardNum FROM IncCards WHERE MainCode=700 AND iYear=2024")),
              QStringLiteral("1"));
}

TEST_F(AdmittanceTest, a_person_from_the_payroll_cards_keeps_his_tax_card_and_gets_no_new_one)
{
    Prepare();
    // With this source ChoosePerson takes the key of a payroll card, here 7, and not the number of
    // a person in the staff book.
    hiring->Source = kAdmEmployees;
    // Her card at place 2: the number 42 is free at place 1.
    ASSERT_TRUE(hiring->ChoosePerson(*query, 7));
    hiring->Write(*query);
    // The new card is the third of person 400, while the tax cards stay at the seeded 3.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE MainCode=400")), QStringLiteral("3"));
    EXPECT_EQ(Rows("IncCards"), 3);
    // A card without a place is no source.
    hiring->Source = kAdmEmployees;
    EXPECT_FALSE(hiring->ChoosePerson(*query, 4 + 1000));
}

TEST_F(AdmittanceTest, a_failure_in_the_last_statement_leaves_nothing_written_and_the_records_without_keys_and_numbers)
{
    Prepare();
    // The tasks are copied after order, card and tax card are written.
    Exec(QStringLiteral("ALTER TABLE ZpZdn ADD CONSTRAINT NoBonus CHECK (NuCode<>102) NOT VALID"));
    // NOT VALID spares the rows already stored but still checks new ones, so the constraint can be
    // added at once and the insert of task 102 fails.
    EXPECT_ANY_THROW(hiring->Write(*query));
    EXPECT_EQ(Rows("ZpDocs"), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE MainCode=700")), QStringLiteral("0"));
    EXPECT_EQ(Rows("IncCards"), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn>100")), QStringLiteral("0"));
    EXPECT_EQ(Rows("ZpValPrz"), 0);
    // A rollback restores the tables but not the records in memory. Write has to clear the keys
    // and the card number itself, or the records would claim rows that do not exist.
    EXPECT_EQ(order->FieldByName(QStringLiteral("ID"))->GetAsInteger(), 0);
    EXPECT_EQ(emp->FieldByName(QStringLiteral("KeyEmp"))->GetAsInteger(), 0);
    EXPECT_EQ(card->FieldByName(QStringLiteral("CardNum"))->GetAsInteger(), 0);

    // Mended, the same hiring goes through.
    Exec(QStringLiteral("ALTER TABLE ZpZdn DROP CONSTRAINT NoBonus"));
    // The same objects are used again without a new Prepare, so a failed Write must leave the
    // hiring ready for another try. One order afterwards shows that the first attempt left none
    // behind.
    hiring->Write(*query);
    EXPECT_EQ(Rows("ZpDocs"), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn>100")), QStringLiteral("2"));
}

TEST_F(AdmittanceTest, two_clerks_hiring_at_once_get_tax_cards_58_and_59)
{
    Prepare();
    // The other clerk has taken his number and not yet committed when this
    // clerk finishes: this one waits instead of reading the same MAX.
    const int otherNumber = OtherClerkHoldsTheNextCard();
    hiring->Write(*query);
    // Joined only after Write, since the two must overlap for the wait to be tested. It must be
    // joined before the fixture goes, because destroying a running std::thread ends the program.
    otherCommit.join();
    EXPECT_EQ(otherNumber, 58);
    // Had Write read the highest number before the other commit, it would have come to 58 as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CardNum FROM IncCards WHERE MainCode=700")), QStringLiteral("59"));
}

TEST_F(AdmittanceTest, a_person_with_a_payroll_card_is_not_offered_from_the_staff_book)
{
    Prepare();
    EXPECT_FALSE(hiring->ChoosePerson(*query, 100));
    // The second choice replaces person 700 from Prepare, and both the employee record and the tax
    // card record must follow it.
    EXPECT_TRUE(hiring->ChoosePerson(*query, 701));
    EXPECT_EQ(emp->FieldByName(QStringLiteral("Fio"))->GetAsString(), QStringLiteral("Белова Ольга Ивановна"));
    EXPECT_EQ(card->FieldByName(QStringLiteral("iFamily"))->GetAsString(), QStringLiteral("Белова"));
}

namespace {

// What another clerk writes on his own session while this clerk is on the
// last step: the next-code lock taken, as his hiring takes it, and a card
// written; he commits 300 ms after the call.
struct TOtherCard {
    // Serves as the printed value and as the suffix of the test name, so it must be unique and
    // made of letters, digits and underscores.
    const char* what;
    int person;
    const char* tabNum;
    // The complete expected message in UTF-8, compared for equality and not just by its beginning.
    const char* refusal;
};
// GoogleTest finds this by argument type, so it has to stay in the namespace of the struct;
// without it a failure would print raw bytes.
void PrintTo(const TOtherCard& card, std::ostream* os)
{
    *os << card.what;
}

class AdmittanceRaceTest : public AdmittanceTest, public ::testing::WithParamInterface<TOtherCard> {
protected:
    // Returns with the other transaction still open and a thread running that will commit it. The
    // caller must join otherCommit.
    void OtherClerkWrites(const TOtherCard& card)
    {
        OpenOtherClerk();
        otherOpen.emplace(otherClerk->Connection());
        TLwQuery other(QStringLiteral("PayDb2"));
        // The lock is taken before the card is inserted and held until the commit, so a Write that
        // starts meanwhile has to wait for it.
        BeginNextCode(&other, QStringLiteral("IncCards"));
        // The name is taken from the staff book, so the refusal that names the holder can be
        // compared with a fixed text. The card is a main one at place 1, where the hiring is going
        // too.
        RunQueryLines(&other, false,
                      {QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Fio, Place, FlgMain) VALUES"
                                      " (3, %1, '%2', (SELECT concat_ws(' ', family, Name, Patronymic) FROM Employee"
                                      " WHERE keyemp=%1), 1, 1)")
                           .arg(card.person)
                           .arg(QString::fromLatin1(card.tabNum))});
        // The delay lets Write reach the lock first. The thread touches only otherOpen, as the
        // local query is gone by the time it wakes.
        otherCommit = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            otherOpen->Commit();
        });
    }
};

} // namespace

TEST_P(AdmittanceRaceTest, the_finish_checks_again_what_another_clerk_wrote_meanwhile_and_writes_nothing)
{
    const TOtherCard& other = GetParam();
    Prepare();
    // The hiring is acceptable at this point, so the refusal caught below can only come from the
    // check Write makes itself.
    ASSERT_EQ(hiring->Refusal(*query), QString());
    OtherClerkWrites(other);
    QString refusal;
    // If nothing is thrown the text stays empty and the comparison below fails, so a Write that
    // goes through is noticed.
    try {
        hiring->Write(*query);
    } catch (const Exception& e) {
        refusal = e.Message();
    }
    otherCommit.join();
    EXPECT_EQ(refusal, QString::fromUtf8(other.refusal));
    EXPECT_EQ(Rows("ZpDocs"), 0);
    // The one new card is the other clerk's own; this hiring has added none.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE KeyEmp>100")), QStringLiteral("1"));
    EXPECT_EQ(Rows("IncCards"), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn>100")), QStringLiteral("0"));
    EXPECT_EQ(Rows("ZpValPrz"), 0);
    EXPECT_EQ(order->FieldByName(QStringLiteral("ID"))->GetAsInteger(), 0);
}

// In the first case both person and number collide, and the message shows that the person is
// reported first. The second case changes the person to 701, so only the number 7001 is left to
// clash.
INSTANTIATE_TEST_SUITE_P(Cases, AdmittanceRaceTest,
                         ::testing::Values(TOtherCard{"the_same_person", 700, "7001",
                                                      "Смирнов Павел Олегович уже принят на работу: таб.№ 7001"},
                                           TOtherCard{"the_same_number", 701, "7001",
                                                      "Таб.№ 7001 уже занят: Белова Ольга Ивановна"}),
                         [](const ::testing::TestParamInfo<TOtherCard>& info) { return std::string(info.param.what); });

TEST_F(AdmittanceTest, a_number_another_card_of_the_place_holds_is_refused_naming_the_holder)
{
    Prepare();
    // The blanks are there on purpose: the number must be trimmed before it is compared, and the
    // message shows it as 41.
    emp->FieldByName(QStringLiteral("TabNum"))->SetAsString(QStringLiteral(" 41 "));
    EXPECT_EQ(hiring->Refusal(*query), QStringLiteral("Таб.№ 41 уже занят: Кузнецова Мария Ильинична"));
    // Write repeats the check and throws, so a caller that skips Refusal still cannot store the
    // duplicate.
    EXPECT_THROW(hiring->Write(*query), Exception);
    EXPECT_EQ(Rows("ZpDocs"), 0);
    // Number 42 is hers at place 2 only.
    emp->FieldByName(QStringLiteral("TabNum"))->SetAsString(QStringLiteral("42"));
    EXPECT_EQ(hiring->Refusal(*query), QString());
    hiring->Write(*query);
    // The number typed into the employee record must reach the tax card as well.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', e.TabNum, c.TabNum) FROM ZpEmp e"
                                    " JOIN IncCards c ON c.EmpCode=e.KeyEmp WHERE e.MainCode=700")),
              QStringLiteral("42|42"));
}

TEST_F(AdmittanceTest, a_second_main_card_of_a_person_in_the_place_is_refused)
{
    Prepare();
    // Makes her card number 41 at place 1 the main one. The card chosen below is the one at place
    // 2, but the hiring is into place 1, so the two meet there.
    Exec(QStringLiteral("UPDATE ZpEmp SET FlgMain=1 WHERE KeyEmp=6"));
    hiring->Source = kAdmEmployees;
    ASSERT_TRUE(hiring->ChoosePerson(*query, 7));
    emp->FieldByName(QStringLiteral("FlgMain"))->SetAsInteger(1);
    EXPECT_EQ(hiring->Refusal(*query), QStringLiteral("Кузнецова Мария Ильинична уже принят на работу: таб.№ 41"));
    // Not the main one, the card is a further one of hers.
    emp->FieldByName(QStringLiteral("FlgMain"))->SetAsInteger(0);
    EXPECT_EQ(hiring->Refusal(*query), QString());
}

namespace {

// One statement and whether a unique key must stop it; the statement runs as written against the
// seeded rows.
struct TKeyCase {
    const char* what;
    const char* sql;
    bool refused;
};
void PrintTo(const TKeyCase& c, std::ostream* os)
{
    *os << c.what;
}

class HiringKeysTest : public HiringDataTest, public ::testing::WithParamInterface<TKeyCase> {};

} // namespace

// Whatever road writes the cards, the database holds one main card of a
// person in a place and one tax card of a person a year.
TEST_P(HiringKeysTest, the_database_refuses_a_second_main_card_or_tax_card)
{
    // Gives person 500 a main card at place 1, without which the main card cases would have
    // nothing to collide with.
    Exec(QStringLiteral("UPDATE ZpEmp SET FlgMain=1 WHERE KeyEmp=8"));
    bool refused = false;
    try {
        Exec(QString::fromUtf8(GetParam().sql));
    } catch (const EPgError& e) {
        // 23505 is PostgreSQL's code for a unique violation. Another error leaves the flag false,
        // so a mistyped statement cannot pass for the expected refusal.
        refused = e.SqlState() == QStringLiteral("23505");
    }
    EXPECT_EQ(refused, GetParam().refused);
}

// The refused inserts have near twins that must pass. For person 500, place 1 with flag 1 is
// refused, while place 2 with flag 1 and place 1 with flag 0 are accepted; for person 400 the year
// 2024 is refused and 2025 accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, HiringKeysTest,
    ::testing::Values(
        TKeyCase{"main_card_in_the_same_place",
                 "INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Place, FlgMain) VALUES (3, 500, '53', 1, 1)", true},
        TKeyCase{"main_flag_given_to_a_second_card", "UPDATE ZpEmp SET FlgMain=1 WHERE KeyEmp=9", true},
        TKeyCase{"main_card_in_another_place",
                 "INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Place, FlgMain) VALUES (3, 500, '53', 2, 1)", false},
        TKeyCase{"further_card_in_the_same_place",
                 "INSERT INTO ZpEmp (MainSpr, MainCode, TabNum, Place, FlgMain) VALUES (3, 500, '53', 1, 0)", false},
        TKeyCase{"tax_card_of_the_same_year",
                 "INSERT INTO IncCards (iYear, CardNum, MainSpr, MainCode) VALUES (2024, 60, 3, 400)", true},
        TKeyCase{"tax_card_of_another_year",
                 "INSERT INTO IncCards (iYear, CardNum, MainSpr, MainCode) VALUES (2025, 1, 3, 400)", false}),
    [](const ::testing::TestParamInfo<TKeyCase>& info) { return std::string(info.param.what); });

// "Оклад" and "Разряд" are kept only when they read as numbers and their
// characteristic's role is set: otherwise the wizard is told why before it
// goes on, instead of the value vanishing at the end.
TEST_F(AdmittanceTest, a_salary_or_grade_that_would_not_be_kept_is_refused_with_what_to_set)
{
    struct Case {
        const char* salary;
        const char* grade;
        bool salaryRole;
        bool gradeRole;
        const char* refusal; // the start of it; empty: kept
        // Name of the input the refusal points to, or empty when there is none.
        const char* editor;
    };
    // Grouping blanks and a decimal comma still read as a number. A salary of 0 or an empty text
    // needs no role, because there is nothing to lose. The two texts that are no numbers have both
    // roles set, so a missing role cannot be the cause.
    const Case cases[] = {
        {"30000", "", true, false, "", ""},
        {"30 000,50", "", true, false, "", ""},
        {"", "7", false, true, "", ""},
        {"0", "", false, false, "", ""},
        {"", "", false, false, "", ""},
        {"30000", "", false, true,
         "Оклад не будет сохранен: не задана характеристика работника с ролью \"Оклад\".\r\n"
         "Задайте ее в меню \"Настройка\" > \"Расчеты\" > \"Соответствия кодов дополнительных признаков\"",
         "eOklad"},
        {"", "7", true, false, "Разряд не будет сохранен", "eRazr"},
        {"тридцать", "", true, true, "Оклад: \"тридцать\" - не число", "eOklad"},
        {"30000", "7а", true, true, "Разряд: \"7а\" - не число", "eRazr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.salary) + " / " + c.grade);
        // One hiring serves all cases, so each round sets both texts and both roles and nothing
        // carries over from the round before. Prepare is not needed, as the verdict here depends
        // on no person or order.
        hiring->Salary = QString::fromUtf8(c.salary);
        hiring->Grade = QString::fromUtf8(c.grade);
        // Zero means that the role is not assigned; 3 and 4 stand for assigned characteristics.
        hiring->Roles.OKL = c.salaryRole ? 3 : 0;
        hiring->Roles.Razr = c.gradeRole ? 4 : 0;
        const auto [refusal, editor] = hiring->ValueRefusal();
        // An empty expectation needs its own branch: every string starts with the empty one, so
        // startsWith would accept any refusal.
        if (*c.refusal == 0)
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(c.refusal))) << refusal.toStdString();
        EXPECT_EQ(editor, QString::fromLatin1(c.editor));
    }
}
