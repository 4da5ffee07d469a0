/*
 * Checks how an order finds its template and how the template's lines become tasks of an employee.
 * The templates looked up and the employees come from HiringDataTest, so the expected numbers hold
 * only with its rows. FillTemplateTasks writes to TmpZdnTable, and Gathered or
 * CheckClosedTemplateTasks reads the rows back through the same query, so a test has to fill the
 * table first.
 */
#include "payroll/work/ordertemplates.h"

#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/refs/checkuniq.h"
#include "payroll/refs/zptablerecs.h"
#include "tests/payroll/work/hiringdata.h"

namespace {

class OrderTemplatesTest : public HiringDataTest {
protected:
    void SetUp() override
    {
        HiringDataTest::SetUp();
        query_ = std::make_unique<TLwQuery>(QStringLiteral("PayDb"));
        PrepareTmpZdnTable(*query_);
    }
    // An employee record with the accounting attributes of taskdata.h.
    std::unique_ptr<TZpEmpRec> Emp(int key)
    {
        auto emp = std::make_unique<TZpEmpRec>(QStringLiteral("PayDb"));
        // EXPECT_TRUE does not stop the test: with a missing key the failure is recorded and the
        // record is still returned.
        EXPECT_TRUE(emp->ReadByKey(key));
        return emp;
    }
    // The record is not saved here. Its ID, BegDate and UsrCode 9 come back in the lines of
    // Gathered, the ID as OrdCode.
    std::unique_ptr<TZpDocsRec> Order(int id, TDateTime begin)
    {
        auto order = std::make_unique<TZpDocsRec>(QStringLiteral("PayDb"));
        order->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        order->FieldByName(QStringLiteral("BegDate"))->SetAsDateTime(begin);
        order->FieldByName(QStringLiteral("UsrCode"))->SetAsInteger(9);
        return order;
    }
    // The session's tasks as "RepMY CalcMY BegDate NuCode ClcID OrdCode" lines.
    QStringList Gathered()
    {
        // concat_ws drops a NULL together with its separator, so an empty BegDate becomes '-' to
        // keep the later columns in place.
        query_->SetSql(
            {QStringLiteral("SELECT concat_ws(' ', RepMY, CalcMY, COALESCE(BegDate::text,'-'), NuCode, ClcID,"
                            " OrdCode, EmpCode, Podr, Bud, Place, UsrCode)"),
             QStringLiteral("FROM TmpZdnTable ORDER BY RepMY, NuCode")});
        QStringList rows;
        query_->Open();
        for (query_->First(); !query_->Eof(); query_->Next())
            rows << query_->ValueAt(0).toString();
        query_->Close();
        return rows;
    }

    std::unique_ptr<TLwQuery> query_;
    const TDateTime march = TDateTime::FromDate(2024, 3, 1);
};

} // namespace

TEST_F(OrderTemplatesTest, the_most_specific_template_wins_and_the_nearest_subdivision_group_before_a_higher_code)
{
    // The expected value is a template ID, or 0 for no match. The arguments 12 and 14 never
    // change, so only kind, podr and grp decide: podr 11 with grp 13 gives 4, with grp 14 it gives
    // 3.
    struct Case {
        const char* what;
        int kind, podr, grp;
        int expected;
    };
    const Case cases[] = {
        {"a specific group beats any group in the same subdivision group", 1, 11, 13, 4},
        {"the nearer group 110 beats the outer group 120 of higher code", 1, 11, 14, 3},
        {"the group itself matches its own template", 1, 110, 14, 3},
        {"only the outer group lies above a direct member", 1, 120, 14, 2},
        {"outside every group the template without selectors matches", 1, 12, 13, 1},
        {"a transfer finds the transfer template", 5, 11, 13, 5},
        {"a kind without templates finds none", 4, 11, 13, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindOrderTemplate(*query_, c.kind, c.podr, 12, 14, c.grp), c.expected) << c.what;
}

TEST_F(OrderTemplatesTest, templates_differing_only_in_the_payment_system_are_one_set)
{
    TZpDocsTemplHdrRec hdr(QStringLiteral("PayDb"));
    hdr.FieldByName(QStringLiteral("Kind"))->SetAsInteger(1);
    hdr.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Отдел, оплата 14"));
    hdr.FieldByName(QStringLiteral("Podr"))->SetAsInteger(110);
    hdr.FieldByName(QStringLiteral("Kat"))->SetAsInteger(0);
    hdr.FieldByName(QStringLiteral("GrpCode"))->SetAsInteger(0);
    hdr.FieldByName(QStringLiteral("VidOpl"))->SetAsInteger(14);
    // False means that a stored template already holds Kind 1, Kat 0, Podr 110, GrpCode 0. VidOpl
    // is not among the compared fields, so its 14 does not set the two apart, while GrpCode 14
    // does.
    EXPECT_FALSE(CheckUnique(hdr, QStringLiteral("ID"), QStringLiteral("Kind;Kat;Podr;GrpCode")));
    hdr.FieldByName(QStringLiteral("GrpCode"))->SetAsInteger(14);
    EXPECT_TRUE(CheckUnique(hdr, QStringLiteral("ID"), QStringLiteral("Kind;Kat;Podr;GrpCode")));
}

TEST_F(OrderTemplatesTest, an_order_two_months_back_gives_three_sets_all_calculated_in_the_current_month)
{
    // A task left by an earlier order goes.
    query_->SetSql(
        {QStringLiteral("INSERT INTO TmpZdnTable (EmpCode, NuCode, CalcMY) VALUES (0, 900, DATE '2024-03-01')")});
    query_->ExecSQL();
    auto emp = Emp(6);
    // January to March makes three sets of codes 101 and 102, six lines. RepMY moves through the
    // months, while CalcMY stays at March and BegDate at the order's own 15 January.
    FillTemplateTasks(*query_, 3, *emp, true, *Order(77, TDateTime::FromDate(2024, 1, 15)), march, 1);
    EXPECT_EQ(Gathered(), (QStringList{
                              QStringLiteral("2024-01-01 2024-03-01 2024-01-15 101 1 77 6 11 15 1 9"),
                              QStringLiteral("2024-01-01 2024-03-01 2024-01-15 102 0 77 6 11 15 1 9"),
                              QStringLiteral("2024-02-01 2024-03-01 2024-01-15 101 1 77 6 11 15 1 9"),
                              QStringLiteral("2024-02-01 2024-03-01 2024-01-15 102 0 77 6 11 15 1 9"),
                              QStringLiteral("2024-03-01 2024-03-01 2024-01-15 101 1 77 6 11 15 1 9"),
                              QStringLiteral("2024-03-01 2024-03-01 2024-01-15 102 0 77 6 11 15 1 9"),
                          }));

    // In or after the month, and without the date flag: one set, no date.
    FillTemplateTasks(*query_, 3, *emp, false, *Order(78, TDateTime::FromDate(2024, 4, 2)), march, 1);
    // The order begins after March, so only March gets a set. The six lines of order 77 are gone:
    // a fill replaces the earlier tasks instead of adding to them.
    EXPECT_EQ(Gathered(), (QStringList{QStringLiteral("2024-03-01 2024-03-01 - 101 1 78 6 11 15 1 9"),
                                       QStringLiteral("2024-03-01 2024-03-01 - 102 0 78 6 11 15 1 9")}));
    // No template: the table keeps what it held.
    FillTemplateTasks(*query_, 0, *emp, false, *Order(79, march), march, 1);
    EXPECT_EQ(Gathered().size(), 2);
}

TEST_F(OrderTemplatesTest, the_months_of_the_sets_cross_the_year)
{
    // Both ends count as whole months: 30 November is cut to the first of its month, and the
    // closing month is included.
    const QList<TDateTime> months =
        TemplateTaskMonths(TDateTime::FromDate(2023, 11, 30), TDateTime::FromDate(2024, 1, 1));
    EXPECT_EQ(months, (QList<TDateTime>{TDateTime::FromDate(2023, 11, 1), TDateTime::FromDate(2023, 12, 1),
                                        TDateTime::FromDate(2024, 1, 1)}));
}

TEST_F(OrderTemplatesTest, a_task_of_a_calculation_closed_for_the_employee_is_refused_with_the_message)
{
    auto emp = Emp(1);
    FillTemplateTasks(*query_, 3, *emp, false, *Order(77, march), march, 1);
    EXPECT_TRUE(CheckClosedTemplateTasks(*query_, 1, march));
    EXPECT_TRUE(dialogs_.MessageTexts().isEmpty());

    FillTemplateTasks(*query_, 4, *emp, false, *Order(77, march), march, 1);
    // The refusal comes from the tasks of template 4, which replaced those of template 3. The
    // table is not refilled for the last check, which succeeds on the same tasks because employee
    // 6 is passed.
    EXPECT_FALSE(CheckClosedTemplateTasks(*query_, 1, march));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Имеются задания по закрытым расчетам!")});
    // Employee 6 has nothing closed.
    EXPECT_TRUE(CheckClosedTemplateTasks(*query_, 6, march));
}

TEST_F(OrderTemplatesTest, a_new_admittance_template_gets_every_employee_characteristic_but_the_roles_a_transfer_all)
{
    struct Case {
        int kind;
        const char* lines;
    };
    // Characteristics 1 to 4 are missing for kind 1 only. Characteristics 2 and 7 start with a
    // date, the others with NULL.
    const Case cases[] = {
        {1, "5 - ,6 - ,7 1899-12-30"},
        {5, "1 - ,2 1899-12-30,3 - ,4 - ,5 - ,6 - ,7 1899-12-30"},
        {6, "1 - ,2 1899-12-30,3 - ,4 - ,5 - ,6 - ,7 1899-12-30"},
    };
    for (const Case& c : cases) {
        // Both ID and Kind take the raised number, so kind 1 is stored as header 51 with Kind 51.
        // The plain kind reaches AddTemplateCharacteristics as an argument.
        Exec(
            QStringLiteral("INSERT INTO ZpDocsTemplateHdr (ID, Kind, Name) VALUES (%1, %1, 'Новый')").arg(c.kind + 50));
        AddTemplateCharacteristics(*query_, c.kind + 50, c.kind, roles.Set());
        // A NULL date is written as '- ' with a trailing blank, hence the space before the commas
        // in the expected texts.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(PrzCode || ' ' || COALESCE(DateVal::text, '- '), ','"
                                        " ORDER BY PrzCode) FROM ZpDocsTemplateLst WHERE HdrCode=%1 AND Kind=0")
                             .arg(c.kind + 50)),
                  QString::fromUtf8(c.lines))
            << c.kind;
    }
}
