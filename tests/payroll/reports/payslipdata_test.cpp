/*
 * Runs the pay slip builder over the fixture's rows in PostgreSQL and compares its output with
 * hand-worked slips. A test first adjusts the options or the stored rows, then calls Build, which
 * fills a key table and hands it to a fresh builder. The titles and slip lines come back in two
 * queries that the test reads afterwards, the lines mostly as joined text. Options must be set
 * before Build, because the builder receives them when it is constructed. The last test takes the
 * Excel way instead, which leaves its result in session tables.
 */
#include "payroll/reports/payslipdata.h"

#include "libmain/db/runquery.h"
#include "payroll/reports/payslipprint.h"
#include "platform/exception.h"
#include "tests/payroll/reports/payslipfixture.h"

namespace {

class PaySlipBuild : public PaySlipDataTest {
protected:
    // Builds the print way for employees 1, 2 and 3.
    void Build(const QList<int>& keys = {1, 2, 3})
    {
        // Several tests call Build more than once in a session, so the key table of the previous
        // call has to go first; IF EXISTS covers the first call.
        work.SetSqlText(QStringLiteral("DROP TABLE IF EXISTS TmpEmpT"));
        work.ExecSQL();
        CreatePaySlipEmpTable(work, QStringLiteral("TmpEmpT"));
        for (int key : keys) {
            work.SetSqlText(QStringLiteral("INSERT INTO TmpEmpT(KeyEmp) VALUES (%1)").arg(key));
            work.ExecSQL();
        }
        TPaySlipBuilder builder(work, options);
        builder.BuildForPrint(QStringLiteral("TmpEmpT"), title, detail);
        // Reached only when the build succeeds; after an exception the count of the previous build
        // stays.
        statements = builder.StatementCount();
    }
    QStringList TitleKeys()
    {
        QStringList keys;
        for (title.First(); !title.Eof(); title.Next())
            keys << title.FieldByName(QStringLiteral("KeyEmp")).AsString();
        return keys;
    }

    // The tests read title and detail after Build has returned, when its local builder no longer
    // exists.
    TLwQuery work, title, detail;
    int statements = 0;
};

} // namespace

TEST_F(PaySlipBuild, lines_of_a_slip_follow_the_settings_in_their_order)
{
    Build();
    // Code 101 adds 1000 and 500 but keeps the 21 of their one task. The January 200 and -200 of
    // code 102 cancel out and leave no line. Code 150, listed in OnceCodes, merges 400 of February
    // and 600 of March into one line under the earlier month. For employee 2 below, code 101 gives
    // 800 + 200 = 1000 while the total stays 800: totals come from the stored result of code 900,
    // not from adding up the lines.
    EXPECT_EQ(Lines(detail, 1), (QStringList{
                                    "101|Оклад|03|21.00|1500.00||0",
                                    "102|Премия|02|16.00|300.00||0",
                                    "150|Больничный|02||1000.00||0",
                                    "201|НДФЛ|03|||260.00|0",
                                    "301|Перечисление в банк|03|||1000.00|0",
                                    "|Всего|03||2800.00|1260.00|1",
                                    "|К выдаче|03||1540.00||4",
                                    "500|Норма часов|03|168.00|||100",
                                }));
    // No result to pay: a line of 0 named after the to-pay code.
    EXPECT_EQ(Lines(detail, 2), (QStringList{
                                    "101|Оклад|03||1000.00||0",
                                    "|Всего|03||800.00|0.00|1",
                                    "|К выдаче|||0.00||4",
                                }));
}

TEST_F(PaySlipBuild, without_grouping_by_code_every_result_row_is_a_line)
{
    options.GroupByCode = false;
    Build();
    const QStringList lines = Lines(detail, 1);
    // Both rows point to the same task, so each line repeats its 21 instead of sharing it.
    EXPECT_EQ(lines.filter(QStringLiteral("101|")),
              (QStringList{"101|Оклад|03|21.00|1000.00||0", "101|Оклад|03|21.00|500.00||0"}));
}

TEST_F(PaySlipBuild, the_total_deducted_is_counted_once_when_a_slip_has_several_total_lines)
{
    // A total accrued for February besides March's: two "Всего" lines.
    Exec(QStringLiteral("INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, ZdCode) VALUES"
                        " (1, 900, DATE '2024-03-01', DATE '2024-02-01', 1, 5000, 0)"));
    for (bool group : {false, true}) {
        SCOPED_TRACE(group);
        options.GroupByCode = group;
        Build();
        // The deducted 1260 belongs on the March line only and February shows 0.00; adding the
        // column up would otherwise give 2520. Sorting afterwards leaves the order of the two
        // lines out of the check.
        QStringList totals = Lines(detail, 1).filter(QStringLiteral("|Всего|"));
        totals.sort();
        EXPECT_EQ(totals, (QStringList{"|Всего|02||5000.00|0.00|1", "|Всего|03||2800.00|1260.00|1"}));
    }
}

TEST_F(PaySlipBuild, split_by_calculation_gives_each_calculation_its_block_and_totals)
{
    options.SplitByCalculation = true;
    Build();
    // Calculation 2 holds only the 200 of code 101. Having no stored total, its block still gets a
    // total line, with zero sums and no month.
    EXPECT_EQ(Lines(detail, 2), (QStringList{
                                    "101|Оклад|03||800.00||0",
                                    "|Всего|03||800.00|0.00|1",
                                    "|К выдаче|||0.00||4",
                                    "101|Оклад|03||200.00||0",
                                    "|Всего|||0.00|0.00|1",
                                    "|К выдаче|||0.00||4",
                                }));
}

TEST_F(PaySlipBuild, an_employee_without_lines_is_dropped_or_gets_one_empty_line)
{
    struct Case {
        bool printEmpty;
        QStringList keys;
        QStringList lines;
    };
    // The empty line is seven null fields joined by six bars, so even its order number is null.
    for (const Case& c : {Case{false, {"1", "2"}, {}}, Case{true, {"1", "2", "3"}, {"||||||"}}}) {
        SCOPED_TRACE(c.printEmpty);
        options.PrintEmpty = c.printEmpty;
        Build();
        EXPECT_EQ(TitleKeys(), c.keys);
        EXPECT_EQ(Lines(detail, 3), c.lines);
    }
}

TEST_F(PaySlipBuild, title_rows_carry_the_subdivision_dependants_and_sheet_numbers)
{
    Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (700, 5, 'Иждивенцы');"
                        "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez) VALUES"
                        " (1, 700, DATE '2024-03-01', DATE '2024-03-01', 1, 2)"));
    // The title takes its number of dependants from the result stored under this code, here 2.
    options.ChildCode = 700;
    struct Case {
        bool ved, pp;
        QString nums;
    };
    // Sheet number and payment order share one field, joined by a comma without a space. Prn
    // follows the sheet option alone: it is 0 when only payment orders are asked for.
    for (const Case& c :
         {Case{true, false, "15"}, Case{false, true, "77 от 05.04.24"}, Case{true, true, "15,77 от 05.04.24"}}) {
        options.PrNumVed = c.ved;
        options.PrNumPP = c.pp;
        Build();
        title.First();
        EXPECT_EQ(title.FieldByName(QStringLiteral("StaffPodr")).AsString(), QStringLiteral("A-12"));
        EXPECT_EQ(title.FieldByName(QStringLiteral("Child")).AsInteger(), 2);
        EXPECT_EQ(title.FieldByName(QStringLiteral("ClcNums")).AsString(), c.nums);
        EXPECT_EQ(title.FieldByName(QStringLiteral("Prn")).AsInteger(), c.ved ? 1 : 0);
    }
}

TEST_F(PaySlipBuild, a_long_list_of_sheets_is_kept_whole)
{
    QStringList expected;
    for (int i = 0; i < 60; ++i) {
        // A single arg call replaces every %1, so key, number and calculation all get the same
        // value, 100 to 159.
        Exec(QStringLiteral(
                 "INSERT INTO LSHPVed(VedKey, VedNum) VALUES (%1, 'В-%1');"
                 "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-03-01', %1, %1)")
                 .arg(100 + i));
        expected << QStringLiteral("В-%1").arg(100 + i);
    }
    options.PrNumVed = true;
    Build({1});
    title.First();
    const QString nums = title.FieldByName(QStringLiteral("ClcNums")).AsString();
    // The whole text is "15" plus 60 times a comma and five characters, 2 + 60 * 6 = 362, so a cut
    // at 250 would show here.
    EXPECT_GT(nums.size(), 250);
    EXPECT_TRUE(nums.startsWith(QStringLiteral("15,") + expected.first()));
    EXPECT_TRUE(nums.endsWith(expected.last()));
}

TEST_F(PaySlipBuild, employees_come_in_subdivision_then_chosen_order)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET TabNum='900' WHERE KeyEmp=1"));
    // Employee 3 has no results and would otherwise be missing from the titles.
    options.PrintEmpty = true;
    options.Order = 0;
    Build();
    // Order 0 goes by TabNum: 002, 003, then the changed 900.
    EXPECT_EQ(TitleKeys(), (QStringList{"2", "3", "1"}));
    options.Order = 1;
    Build();
    EXPECT_EQ(TitleKeys(), (QStringList{"1", "2", "3"}));
}

TEST_F(PaySlipBuild, missing_total_codes_are_named_and_nothing_is_left_behind)
{
    // The setting for code 900 stays, so the message must name only the other two totals.
    Exec(QStringLiteral("DELETE FROM zpRlSets WHERE Kind=1 AND NuCode IN (1, 4)"));
    try {
        Build();
        FAIL() << "built without total codes";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("В настройке печати Расчетного листка не заданы коды: Итого удержано, К выдаче."));
    }
    // The key table TmpEmpT is made by the test, not by the builder, and is not counted here.
    EXPECT_EQ(SessionTables(QStringLiteral("rlDet")), 0);
}

TEST_F(PaySlipBuild, a_failure_at_the_last_statement_drops_the_builds_own_tables)
{
    // The rank of the employees is read last; without its book the
    // statement fails.
    Exec(QStringLiteral("ALTER TABLE RefWithC RENAME TO RefWithC_Away"));
    EXPECT_THROW(Build(), std::exception);
    for (const char* prefix : {"rlDet", "rlSpr", "ClcEmp", "ZpValPrz"})
        EXPECT_EQ(SessionTables(QString::fromLatin1(prefix)), 0) << prefix;
    // The name is restored so that the same session can show a normal build after the failed one.
    Exec(QStringLiteral("ALTER TABLE RefWithC_Away RENAME TO RefWithC"));
    Build();
    EXPECT_EQ(TitleKeys(), (QStringList{"1", "2"}));
}

TEST_F(PaySlipBuild, builds_nest_in_one_session)
{
    Build({1});
    TLwQuery innerTitle, innerDetail;
    CreatePaySlipEmpTable(work, QStringLiteral("TmpEmpInner"));
    work.SetSqlText(QStringLiteral("INSERT INTO TmpEmpInner(KeyEmp) VALUES (2)"));
    work.ExecSQL();
    TPaySlipBuilder inner(work, options);
    inner.BuildForPrint(QStringLiteral("TmpEmpInner"), innerTitle, innerDetail);
    EXPECT_EQ(Lines(innerDetail, 2).size(), 3);
    // The outer result is read only now, after the inner build used the same work query, and must
    // still have all its lines.
    EXPECT_EQ(Lines(detail, 1).size(), 8);
}

TEST_F(PaySlipBuild, user_text_in_code_names_reaches_the_slip_unchanged)
{
    const QString name = QStringLiteral("К выдаче 'банк' \\ ; -- ё");
    TLwQuery q;
    // The name goes in as a parameter, so its quote and backslash need no escaping in the test's
    // own statement.
    q.SetSqlText(QStringLiteral("UPDATE ZpNu SET Name=:n WHERE Code=902"));
    q.SetParam(QStringLiteral("n"), name);
    q.ExecSQL();
    Build({2});
    // Employee 2 has no to-pay result, so this last line takes its name from the code itself.
    EXPECT_EQ(Lines(detail, 2).last(), QStringLiteral("|") + name + QStringLiteral("|||0.00||4"));
}

TEST_F(PaySlipBuild, the_number_of_statements_does_not_grow_with_the_employees)
{
    Build({1});
    // Copied because the next Build overwrites the member.
    const int one = statements;
    Build({1, 2, 3});
    EXPECT_EQ(statements, one);
    EXPECT_LT(statements, 40);
}

TEST_F(PaySlipDataTest, the_excel_way_leaves_its_tables_and_tells_when_there_are_no_lines)
{
    TLwQuery work;
    // Starts as the opposite of the expected answer, so the check proves that the call sets it.
    bool noLines = true;
    PreparePaySlipForExcel(work, {1}, options, noLines);
    EXPECT_FALSE(noLines);
    // The prefix would also match TmpEmpT, but this test never calls Build.
    EXPECT_EQ(SessionTables(QStringLiteral("TmpEmp")), 1);
    TLwQuery dtl;
    dtl.SetSqlText(QStringLiteral("SELECT * FROM Dtl ORDER BY ID"));
    dtl.Open();
    EXPECT_EQ(Lines(dtl, 1).size(), 8);
    // Lines has read the query to its end, so it must be rewound before fields are read.
    dtl.First();
    // The subdivision shifr is text, not a number.
    EXPECT_EQ(dtl.FieldByName(QStringLiteral("StaffPodr")).AsString(), QStringLiteral("A-12"));
    EXPECT_TRUE(dtl.FieldByName(QStringLiteral("ClcID")).IsNull());
    dtl.Close();

    PreparePaySlipForExcel(work, {3}, options, noLines);
    EXPECT_TRUE(noLines);
    EXPECT_EQ(NoPaySlipLinesMessage(), QStringLiteral("Нет начислений с такими условиями поиска."));
}
