#include "payroll/work/admittance.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/zptablerecs.h"
#include "payroll/work/orderdocs.h"
#include "payroll/work/przeditrows.h"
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
        hiring = std::make_unique<TAdmittance>(*order, *emp, *card);
        ClearTmpZdnTable(*query);
    }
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
        lines = std::make_unique<TPrzEditRows>(TPrzEditRows::kInsert);
        lines->LoadTemplateLines(3, *emp, *order);
        hiring->Characteristics = lines.get();
        FillTemplateTasks(*query, 3, *emp, true, *order, hiring->CalcMonth, 1);
    }
    int Rows(const char* table) { return Scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(table))).toInt(); }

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
    hiring->Salary = QStringLiteral("12500,5");
    hiring->Grade = QStringLiteral("не число");
    hiring->ServiceStart = TDateTime::FromDate(2014, 3, 1);
    hiring->ServiceAt = TDateTime::FromDate(2024, 3, 1);
    hiring->Write(*query);

    const QString ord = Scalar(QStringLiteral("SELECT ID FROM ZpDocs WHERE RegNum='15-л'"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', Kind, RegDate, BegDate, Place, ChgDate IS NOT NULL) FROM ZpDocs"
                                    " WHERE ID=") + ord),
              QStringLiteral("1|2024-02-28|2024-03-01|1|t"));
    const QString key = Scalar(QStringLiteral("SELECT KeyEmp FROM ZpEmp WHERE MainCode=700"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', MainSpr, TabNum, Fio, Place, Podr, Clndr, GrpCode, FlgMain,"
                                    " IsEmpty, BegDate) FROM ZpEmp WHERE KeyEmp=") + key),
              QStringLiteral("3|7001|Смирнов Павел Олегович|1|11|2|13|1|0|2024-03-01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT concat_ws('|', CardNum, iYear, iFamily, iName, iPatronymic, EmpCode, Place,"
                                    " Sex, Status, CountryCode, BegDate) FROM IncCards WHERE MainCode=700")),
              QStringLiteral("58|2024|Смирнов|Павел|Олегович|") + key + QStringLiteral("|1|1|1|643|2024-03-01"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(concat_ws(' ', NuCode, ClcID, RepMY, BegDate, EmpCode=%1, OrdCode=%2),"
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
    Exec(QStringLiteral("DELETE FROM IncCards WHERE iYear=2024"));
    Prepare();
    hiring->Write(*query);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CardNum FROM IncCards WHERE MainCode=700 AND iYear=2024")),
              QStringLiteral("1"));
}

TEST_F(AdmittanceTest, a_person_from_the_payroll_cards_keeps_his_tax_card_and_gets_no_new_one)
{
    Prepare();
    hiring->Source = kAdmEmployees;
    ASSERT_TRUE(hiring->ChoosePerson(*query, 6));
    hiring->Write(*query);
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
    EXPECT_ANY_THROW(hiring->Write(*query));
    EXPECT_EQ(Rows("ZpDocs"), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpEmp WHERE MainCode=700")), QStringLiteral("0"));
    EXPECT_EQ(Rows("IncCards"), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn WHERE KeyZdn>100")), QStringLiteral("0"));
    EXPECT_EQ(Rows("ZpValPrz"), 0);
    EXPECT_EQ(order->FieldByName(QStringLiteral("ID"))->GetAsInteger(), 0);
    EXPECT_EQ(emp->FieldByName(QStringLiteral("KeyEmp"))->GetAsInteger(), 0);
    EXPECT_EQ(card->FieldByName(QStringLiteral("CardNum"))->GetAsInteger(), 0);

    // Mended, the same hiring goes through.
    Exec(QStringLiteral("ALTER TABLE ZpZdn DROP CONSTRAINT NoBonus"));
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
    otherCommit.join();
    EXPECT_EQ(otherNumber, 58);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CardNum FROM IncCards WHERE MainCode=700")), QStringLiteral("59"));
}

TEST_F(AdmittanceTest, a_person_with_a_payroll_card_is_not_offered_from_the_staff_book)
{
    Prepare();
    EXPECT_FALSE(hiring->ChoosePerson(*query, 100));
    EXPECT_TRUE(hiring->ChoosePerson(*query, 701));
    EXPECT_EQ(emp->FieldByName(QStringLiteral("Fio"))->GetAsString(), QStringLiteral("Белова Ольга Ивановна"));
    EXPECT_EQ(card->FieldByName(QStringLiteral("iFamily"))->GetAsString(), QStringLiteral("Белова"));
}
