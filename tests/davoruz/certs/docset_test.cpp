/*
 * Tests the settings that tie a payroll code to certificate codes, kept as rows of IncDocSet. A
 * page query lists the codes offered for one kind and marks those ticked for the given payroll
 * code, while SetDocSetItem writes or removes a single row. Group membership in the type catalogue
 * decides what a page offers.
 */
#include "davoruz/certs/docset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "tests/davoruz/certs/docsetfixture.h"

#include <gtest/gtest.h>

namespace {

using DocSetTest = DocSetDatabaseTest;

// Returns the page as one line of codes, with "+" after a ticked one. The columns are read by
// position, 1 for the code and 3 for the tick, so the query's column order matters here.
QString PageShifrs(int kind, int nuCode)
{
    TLwQuery query;
    query.SetSql(DocSetPageSql(kind, nuCode));
    RunQuery(&query, true);
    QStringList rows;
    for (; !query.Eof(); query.Next())
        rows << query.Field(1).AsString().trimmed()
                    + (query.Field(3).AsInteger() != 0 ? QStringLiteral("+") : QString());
    return rows.join(u' ');
}

TEST_F(DocSetTest, with_payroll_code_zero_a_tick_writes_nothing)
{
    // Zero means that no payroll code is chosen, so the call reports false instead of storing a
    // row that belongs to nothing.
    EXPECT_FALSE(SetDocSetItem(0, salary_, kDocSetIncome, true));
    EXPECT_EQ(Count(QStringLiteral("IncDocSet")), 0);
    EXPECT_FALSE(DocSetCodeUsed(0));
}

TEST_F(DocSetTest, a_tick_is_written_at_once_and_locks_the_code_and_two_clerks_leave_one_row)
{
    EXPECT_FALSE(DocSetCodeUsed(101));
    ASSERT_TRUE(SetDocSetItem(101, salary_, kDocSetIncome, true));
    EXPECT_TRUE(DocSetCodeUsed(101));
    EXPECT_EQ(PageShifrs(kDocSetIncome, 101), QStringLiteral("2000+ 2760"));
    EXPECT_EQ(PageShifrs(kDocSetIncome, 205), QStringLiteral("2000 2760")) << "ticks belong to their code";
    // Another clerk ticked the same item meanwhile: still one row.
    Setting(101, aid_, kDocSetIncome);
    // Setting has just inserted the row directly, past SetDocSetItem. The tick must still succeed
    // and leave the count at one.
    ASSERT_TRUE(SetDocSetItem(101, aid_, kDocSetIncome, true));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncDocSet WHERE IncCode=%1").arg(aid_)), 1);
    ASSERT_TRUE(SetDocSetItem(101, salary_, kDocSetIncome, false));
    // Clearing one tick leaves the other item of the same payroll code ticked.
    EXPECT_EQ(PageShifrs(kDocSetIncome, 101), QStringLiteral("2000 2760+"));
}

TEST_F(DocSetTest, each_page_offers_the_members_of_its_group_or_every_kind_without_the_group)
{
    // A type of the right kind that belongs to no group.
    const int other = AddType(0, QStringLiteral("4800"));
    Q_UNUSED(other);
    EXPECT_EQ(PageShifrs(kDocSetIncome, 101), QStringLiteral("2000 2760")) << "4800 is outside SovIncSums";
    EXPECT_EQ(PageShifrs(kDocSetStdDeduction, 101), QStringLiteral("126 311 312"));
    // "SovIncDdc_" has no members: no deduction kind is offered.
    EXPECT_EQ(PageShifrs(kDocSetIncomeDeduction, 101), QString());
    // The members go before the group's own row, because GroupKey has to find that row to give the
    // key.
    Exec(QStringLiteral("DELETE FROM IncTypeLst WHERE HdrCode=%1").arg(GroupKey(QStringLiteral("SovIncSums"))));
    Exec(QStringLiteral("DELETE FROM IncTypes WHERE Kind=18 AND Shifr='SovIncSums'"));
    // A missing group opens the page to every type of the kind, whereas a group that exists
    // without members, as above, offers none.
    EXPECT_EQ(PageShifrs(kDocSetIncome, 101), QStringLiteral("2000 2760 4800"));
}

TEST_F(DocSetTest, deleting_a_code_removes_every_kind_including_the_totals)
{
    Setting(101, salary_, kDocSetIncome);
    Setting(101, aidDed_, kDocSetIncomeDeduction);
    Setting(101, child_, kDocSetStdDeduction);
    Setting(101, kDocSetTax, kDocSetTotal);
    Setting(205, child_, kDocSetStdDeduction);
    EXPECT_EQ(DocSetItems(101, kDocSetTotal), QList<int>{kDocSetTax});
    // One row for each of the four kinds of code 101 is deleted, and the row of 205 stays.
    EXPECT_EQ(DeleteDocSetCode(101), 4);
    EXPECT_FALSE(DocSetCodeUsed(101));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode::text, ',') FROM IncDocSet")), QStringLiteral("205"));
}

} // namespace
