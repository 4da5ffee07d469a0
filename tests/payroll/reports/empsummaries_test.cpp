/*
 * Checks two per-employee pay summaries against small hand-filled payroll tables: a sheet of
 * accruals, deductions and payouts with columns per code, registry and cash sheet, and a turnover
 * of one code from opening balance to rest. Each fixture fills its tables and sets the range in
 * SetUp; a test may then narrow conds, and Build opens its result in list. Rows flattens that open
 * list into strings, so an expected table reads as one line per employee plus a total line. Build
 * has to run before the builder's column lists or the rows are read.
 */
#include "payroll/reports/empsummaries.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/queryutils.h"
#include "tests/payroll/paydatabase.h"

namespace {

// The rows of an open list: FIO (or "ВСЕГО:" on the total row) and the
// named columns, NULL as "-".
QStringList Rows(TLwQuery& list, const QStringList& columns)
{
    QStringList rows;
    // Rewinding first makes the result independent of where the cursor stood; afterwards the list
    // is left at its end.
    for (list.First(); !list.Eof(); list.Next()) {
        QStringList parts{list.FieldByName(QStringLiteral("Nn")).AsInteger() == 2
                              ? QStringLiteral("ВСЕГО:")
                              : list.FieldByName(QStringLiteral("FIO")).AsString()};
        for (const QString& c : columns) {
            const TLwField f = list.FieldByName(c);
            // NULL and zero stay distinct: a missing sum prints "-", a balance paid down to
            // nothing prints "0". QString::number keeps six significant digits by default, enough
            // for the sums below, while 1234567 would come out as 1.23457e+06.
            parts << (f.IsNull() ? QStringLiteral("-") : QString::number(f.AsFloat()));
        }
        rows << parts.join(u'|');
    }
    return rows;
}

// March 2024. Иванов: 101 1000, 201 130, 301 50, 9003 870, paid in cash by
// sheet "2" (and 100 by registry "9" of place 1); Петров: 101 500, 301 −50,
// 9003 500, his sheet "10" paid by registry "10" (no place); Сидоров: only
// 201 10, his sheet "3" paid by registry "2" through the link table.
class SvVedByEmp : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The payouts take different routes. Петров's registry line names sheet key 2 (number
        // "10") directly; Сидоров's line has VedCode 0 and reaches sheet 3 only through
        // SvBExpLstVed; Иванов's line of 100 names no sheet, so his 870 stays cash. The 777 of
        // February would raise his 101 to 1777 if the period were ignored.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code, NuType, Name) VALUES (101, 1, 'Оклад'), (201, 2, 'НДФЛ'),"
            " (301, 3, 'Перечисление'), (9003, 5, 'К выдаче');"
            "INSERT INTO ZpEmp(KeyEmp, TabNum, Fio, Place) VALUES (1, '1', 'Иванов', 1), (2, '2', 'Петров', 1),"
            " (3, '3', 'Сидоров', 1);"
            "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, Place) VALUES"
            " (1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 1000, 1),"
            " (1, 201, DATE '2024-03-01', DATE '2024-03-01', 1, 130, 1),"
            " (1, 301, DATE '2024-03-01', DATE '2024-03-01', 1, 50, 1),"
            " (1, 9003, DATE '2024-03-01', DATE '2024-03-01', 1, 870, 1),"
            " (2, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 500, 1),"
            " (2, 301, DATE '2024-03-01', DATE '2024-03-01', 1, -50, 1),"
            " (2, 9003, DATE '2024-03-01', DATE '2024-03-01', 1, 500, 1),"
            " (3, 201, DATE '2024-03-01', DATE '2024-03-01', 1, 10, 1),"
            " (1, 101, DATE '2024-02-01', DATE '2024-02-01', 1, 777, 1);"
            "INSERT INTO LSHPVed(VedKey, VedNum, VedPer, ClcID) VALUES (1, '2', DATE '2024-03-01', 1),"
            " (2, '10', DATE '2024-03-01', 1), (3, '3', DATE '2024-03-01', 1);"
            "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-03-01', 1, 1),"
            " (2, DATE '2024-03-01', 1, 2), (3, DATE '2024-03-01', 1, 3);"
            "INSERT INTO LSLPVed(VedCode, EmpCode, SalSum) VALUES (1, 1, 870), (2, 2, 500), (3, 3, 5);"
            "INSERT INTO ZpBankExportHdr(Id, RegNum, VedPer, Place) VALUES (1, '10', DATE '2024-03-01', NULL),"
            " (2, '9', DATE '2024-03-01', 1), (3, '2', DATE '2024-03-01', NULL);"
            "INSERT INTO ZpBankExportLst(Id, HdrCode, EmpCode, BankSum, VedCode) VALUES (1, 1, 2, 500, 2),"
            " (2, 3, 3, 5, 0), (3, 2, 1, 100, 0);"
            "INSERT INTO SvBExpLstVed(LstCode, VedCode, BankSum) VALUES (2, 3, 5);"));
        // Both ends of the range take the first day of the month, as the dates in the tables do.
        conds.From = conds.To = TDateTime::FromDate(2024, 3, 1);
    }
    void TearDown() override
    {
        // Build leaves the list open, so it is closed before the base fixture's teardown runs.
        list.Close();
        PayrollDatabaseTest::TearDown();
    }
    TEmpSummaryConds conds;
    TLwQuery list;
    TSvVedByEmpBuilder builder;
};

} // namespace

TEST_F(SvVedByEmp, columns_for_codes_with_totals_registries_by_place_then_number_and_cash_sheets)
{
    builder.Build(list, conds);
    // Codes are padded to four characters, hence the space before 101 and none before 9003.
    EXPECT_EQ(builder.Accruals, QStringList{QStringLiteral(" 101 Оклад")});
    // Code 301 has type 3 and gets no column here, yet it counts in Sum1: 130 + 50 = 180 for
    // Иванов.
    EXPECT_EQ(builder.Deductions, QStringList{QStringLiteral(" 201 НДФЛ")});
    EXPECT_EQ(builder.PayCodes, QStringList{QStringLiteral("9003 К выдаче")});
    // Registries without a place come before those of place 1, and numbers compare by value: 2
    // before 10, where text order would put 10 first. The Ree_ columns follow this order, so Ree_2
    // is registry 9.
    EXPECT_EQ(builder.Registries, (QStringList{"2", "10", "9"}));
    // Sheets 10 and 3 are absent because registries paid their whole sums, 500 and 5.
    EXPECT_EQ(builder.CashSheets, QStringList{QStringLiteral("2")});
    // Sum2 is the stored 9003 result, not accruals less deductions: Иванов has 870 although 1000 −
    // 180 = 820. Totals add signed values, so Sum1 gives 180 − 50 + 10 = 140.
    EXPECT_EQ(Rows(list, {"Sum0_0", "Sum0", "Sum1_0", "Sum1", "Sum2", "Ree_0", "Ree_1", "Ree_2", "Ved_0"}),
              (QStringList{"Иванов|1000|1000|130|180|870|-|-|100|870", "Петров|500|500|-|-50|500|-|500|-|-",
                           "Сидоров|-|-|10|10|-|5|-|-|-", "ВСЕГО:|1500|1500|140|140|1370|5|500|100|870"}));
    // Both work table names must be free again after Build, even with the list still open.
    EXPECT_FALSE(TableExists(QStringLiteral("SvEmpRep")));
    EXPECT_FALSE(TableExists(QStringLiteral("SvEmpVed")));
}

TEST_F(SvVedByEmp, the_grid_groups_its_headers_and_names_the_columns)
{
    builder.Build(list, conds);
    const QStringList defs = builder.ColumnDefs();
    EXPECT_EQ(defs.first(), QStringLiteral("Работник;FIO;20"));
    // The caption drops the padding space that Accruals keeps.
    EXPECT_TRUE(defs.contains(QStringLiteral("101 Оклад;Sum0_0;12")));
    EXPECT_TRUE(defs.contains(QStringLiteral("К выдаче;Sum2;12")));
    EXPECT_FALSE(defs.join(u'\n').contains(QStringLiteral("Sum2_0")));
    // The group follows from the column name alone: Sum0_3 has one although this data gives a
    // single accrual column. A name outside the groups, such as FIO, yields an empty string.
    EXPECT_EQ(TSvVedByEmpBuilder::HeaderGroup(QStringLiteral("Sum0_3")), QStringLiteral("Начислено"));
    EXPECT_EQ(TSvVedByEmpBuilder::HeaderGroup(QStringLiteral("Sum1")), QStringLiteral("Удержано"));
    EXPECT_EQ(TSvVedByEmpBuilder::HeaderGroup(QStringLiteral("Ree_0")), QStringLiteral("Перечислено в банк"));
    EXPECT_EQ(TSvVedByEmpBuilder::HeaderGroup(QStringLiteral("Ved_1")), QStringLiteral("Выдано из кассы"));
    EXPECT_TRUE(TSvVedByEmpBuilder::HeaderGroup(QStringLiteral("FIO")).isEmpty());
}

TEST_F(SvVedByEmp, a_long_code_name_is_kept_whole_and_the_name_filter_applies)
{
    const QString longName = QString(90, u'Ж');
    Exec(QStringLiteral("UPDATE ZpNu SET Name=repeat('Ж', 90) WHERE Code=101"));
    // Fio takes a ready SQL condition on the alias Emp, not a bare name. The total obeys it too:
    // 500 instead of 1500.
    conds.Fio = QStringLiteral("Emp.FIO='Петров'");
    conds.KatEmp.clear();
    builder.Build(list, conds);
    ASSERT_EQ(builder.Accruals.size(), 1);
    EXPECT_EQ(builder.Accruals[0], QStringLiteral(" 101 ") + longName);
    EXPECT_EQ(Rows(list, {"Sum0"}), (QStringList{"Петров|500", "ВСЕГО:|500"}));
}

namespace {

// Code 204 over March 2024. Иванов: February 300 paid by sheet 4 closed
// 10.03.2024, March 200 unpaid. Петров: January −200 unpaid, March 100 paid by
// sheet 5 closed 15.03.2024. Сидоров: January 50 without a calculation mark
// (no sheet at all).
class OborByEmp : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // A payment is dated by the closing of its sheet, not by the sheet's period: sheet 4
        // belongs to February but closes on 10 March, so it is paid in March. The 9999 of code 101
        // would show up in Nach if the code condition were lost.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code, NuType, Name) VALUES (204, 1, 'Жилье'), (101, 1, 'Оклад');"
            "INSERT INTO ZpEmp(KeyEmp, TabNum, Fio, Place) VALUES (1, '1', 'Иванов', 1), (2, '2', 'Петров', 1),"
            " (3, '3', 'Сидоров', 1);"
            "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, Place) VALUES"
            " (1, 204, DATE '2024-02-01', DATE '2024-02-01', 1, 300, 1),"
            " (1, 204, DATE '2024-03-01', DATE '2024-03-01', 1, 200, 1),"
            " (1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 9999, 1),"
            " (2, 204, DATE '2024-01-01', DATE '2024-01-01', 1, -200, 1),"
            " (2, 204, DATE '2024-03-01', DATE '2024-03-01', 1, 100, 1),"
            " (3, 204, DATE '2024-01-01', DATE '2024-01-01', 1, 50, 1);"
            "INSERT INTO LSHPVed(VedKey, VedNum, VedPer, ClcID, ClsDate) VALUES"
            " (4, '4', DATE '2024-02-01', 1, DATE '2024-03-10'), (5, '5', DATE '2024-03-01', 1, DATE '2024-03-15');"
            "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-02-01', 1, 4),"
            " (1, DATE '2024-03-01', 1, 0), (2, DATE '2024-03-01', 1, 5);"));
        conds.From = conds.To = TDateTime::FromDate(2024, 3, 1);
        // Another ready SQL condition, this time on the alias Res.
        conds.NuCodes = QStringLiteral("Res.NuCode=204");
    }
    void TearDown() override
    {
        list.Close();
        PayrollDatabaseTest::TearDown();
    }
    TEmpSummaryConds conds;
    TLwQuery list;
    TOborByEmpBuilder builder;
};

} // namespace

TEST_F(OborByEmp, opening_balance_accrued_paid_by_closed_sheets_and_the_rest)
{
    builder.Build(list, conds);
    // BegYear is the balance before the range, not at the new year, so February's 300 is in it.
    // Ost is BegYear + Nach − Vypl with NULL as nothing: 300 + 200 − 300 = 200 for Иванов, −200 +
    // 100 − 100 = −200 for Петров.
    EXPECT_EQ(Rows(list, {"BegYear", "Nach", "Vypl", "Ost"}),
              (QStringList{"Иванов|300|200|300|200", "Петров|-200|100|100|-200", "Сидоров|50|-|-|50",
                           "ВСЕГО:|150|300|400|50"}));
    EXPECT_FALSE(TableExists(QStringLiteral("OborRep")));
    EXPECT_FALSE(TableExists(QStringLiteral("OborTmp")));
}

TEST_F(OborByEmp, a_result_before_the_range_paid_within_it_leaves_no_rest)
{
    conds.Fio = QStringLiteral("Emp.FIO='Иванов'");
    // Without the March accrual Nach is NULL, while Ost is still computed: 300 − 300 = 0, printed
    // as "0" and not "-".
    Exec(QStringLiteral("DELETE FROM ZpRez WHERE EmpCode=1 AND CalcMY=DATE '2024-03-01'"));
    builder.Build(list, conds);
    EXPECT_EQ(Rows(list, {"BegYear", "Nach", "Vypl", "Ost"}),
              (QStringList{"Иванов|300|-|300|0", "ВСЕГО:|300|-|300|0"}));
}

TEST_F(OborByEmp, a_later_range_sees_what_earlier_sheets_paid)
{
    // Both sheets closed before April, so their payments now lower the opening balance: 300 + 200
    // − 300 = 200 for Иванов. Nothing falls into April itself, which leaves Nach and Vypl NULL.
    conds.From = conds.To = TDateTime::FromDate(2024, 4, 1);
    builder.Build(list, conds);
    EXPECT_EQ(Rows(list, {"BegYear", "Nach", "Vypl", "Ost"}),
              (QStringList{"Иванов|200|-|-|200", "Петров|-200|-|-|-200", "Сидоров|50|-|-|50", "ВСЕГО:|50|-|-|50"}));
}
