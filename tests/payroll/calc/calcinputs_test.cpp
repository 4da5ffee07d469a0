#include "payroll/calc/calcinputs.h"

#include "libmain/util/dates.h"

#include "tests/payroll/calc/calcdatafixture.h"
#include "tests/payroll/calc/formulatestdata.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

class CalcInputs : public CalcDataFixture {
protected:
    // n employees from key 1 with a task, a closed result, a characteristic
    // value, an absence and a transfer each, written set-based.
    void AddEmployees(int n)
    {
        admin.ExecBatch(
            QStringLiteral(
                "INSERT INTO ZpDefPrz(ID,Shifr,Fmt,Spr,Prz) VALUES(1,'Разряд',0,3,0) ON CONFLICT DO NOTHING;"
                "INSERT INTO ZpEmp(KeyEmp,MainSpr,MainCode,TabNum,Fio,Place,Bud,Clndr,BegDate)"
                " SELECT g,3,g,g::text,'Работник '||g,1,0,1,'2020-01-01' FROM generate_series(1,%1) g;"
                "INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,pSum) SELECT g,100,'2024-03-01','2024-03-01',1,g"
                " FROM generate_series(1,%1) g;"
                "INSERT INTO ZpZdn(EmpCode,NuCode,CalcMY,RepMY,ClcID,BegDate,EndDate) SELECT g,500,'2024-03-01',"
                "'2024-03-01',1,'2024-03-04','2024-03-06' FROM generate_series(1,%1) g;"
                "INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) SELECT 100,g,'2024-02-01','2024-02-01',1,g"
                " FROM generate_series(1,%1) g;"
                "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT g,'2024-02-01',1,5 FROM "
                "generate_series(1,%1) g;"
                "INSERT INTO ZpValPrz(DefCode,RecCode,Spr,BegDate,NumVal) SELECT 1,g,3,'2024-01-01',g"
                " FROM generate_series(1,%1) g;"
                "INSERT INTO ZpEmpMove(KeyEmp,DateMove,Bud) SELECT g,'2023-01-01',0 FROM generate_series(1,%1) g")
                .arg(n));
        reader.Params.UnworkedCodes = QStringLiteral("500");
    }

    // Statements sent to choose the employees and read all their inputs.
    quint64 StatementsToRead(int n, int blockSize)
    {
        std::vector<int> keys;
        for (int k = 1; k <= n; ++k)
            keys.push_back(k);
        reader.BlockSize = blockSize;
        TZdnTable table(reader);
        const quint64 before = SqlMonStatementCount();
        table.Load(*qa, keys);
        int seen = 0;
        while (table.NextEmployee(*qa)) {
            const TEmpInputs& in = table.Inputs();
            EXPECT_EQ(in.Closed.size(), 1u);
            EXPECT_EQ(in.Values.size(), 1u);
            EXPECT_EQ(in.Absences.size(), 1u);
            EXPECT_EQ(in.Moves.size(), 1u);
            ++seen;
        }
        EXPECT_EQ(seen, n);
        return SqlMonStatementCount() - before;
    }
};

} // namespace

TEST_F(CalcInputs, reading_the_inputs_takes_as_many_statements_for_200_employees_as_for_10)
{
    AddEmployees(200);
    const quint64 ten = StatementsToRead(10, 250);
    const quint64 twoHundred = StatementsToRead(200, 250);
    EXPECT_EQ(ten, twoHundred);
    // The choice of employees, and of one block its stamps, its inputs and
    // its history.
    EXPECT_EQ(twoHundred, 4u);
    // Smaller blocks: three more statements per block, never per employee.
    EXPECT_EQ(StatementsToRead(200, 50), 1u + 3u * 4u);
}

TEST_F(CalcInputs, a_block_gives_each_employee_its_own_inputs_and_those_of_its_other_cards)
{
    AddEmployee(1, QStringLiteral("Петров"), 0, 100, D(2020, 1, 1));
    AddEmployee(2, QStringLiteral("Петров"), 0, 100, D(2021, 1, 1)); // the same person's other card
    AddEmployee(3, QStringLiteral("Сидоров"));
    admin.ExecBatch(
        QStringLiteral("UPDATE ZpPlace SET CalcMY='2024-04-01' WHERE KeyPlc=1;"
                       "INSERT INTO ZpDefPrz(ID,Shifr,Fmt,Spr,Prz) VALUES(1,'Разряд',5,3,0);"
                       "INSERT INTO RefWithC(Code,UsrCode,Type) VALUES(40,4,'Ранги');"
                       "INSERT INTO ZpValPrz(DefCode,RecCode,Spr,BegDate,IntVal) VALUES(1,1,3,'2024-01-01',40);"
                       "INSERT INTO ZpEmpMove(KeyEmp,DateMove,Bud) VALUES(1,'2023-06-01',5),(1,'2022-01-01',4)"));
    AddTask({.emp = 1, .code = 100, .pSum = 1});
    AddTask({.emp = 3, .code = 100});
    AddTask({.emp = 2, .code = 700, .clc = 1, .pSum = 15}); // accumulator of the other card
    AddTask({.emp = 2, .code = 700, .clc = 1, .pSum = 99, .calcMonth = D(2024, 2, 1)});
    AddClosedResult(1, 100, D(2024, 2, 1), D(2024, 2, 1), 10);
    AddClosedResult(2, 100, D(2024, 2, 1), D(2024, 2, 1), 20);
    AddClosedResult(1, 100, D(2024, 4, 1), D(2024, 4, 1), 30); // after the calculation month
    admin.Exec(QStringLiteral("INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez) VALUES"
                              "(100,1,'2024-01-01','2024-01-01',3,40)")); // not closed
    reader.Params.AccumulatorCodes = {700};
    // The history read in one result and row by row alike.
    for (bool rowByRow : {true, false}) {
        SCOPED_TRACE(rowByRow);
        reader.HistoryRowByRow = rowByRow;
        std::vector<TEmpInputs> in;
        reader.ReadBlock(*qa, {1, 2, 3}, in);
        ASSERT_EQ(in.size(), 3u);
        EXPECT_EQ(in[0].Emp.Fio, QStringLiteral("Петров"));
        EXPECT_EQ(in[0].Tasks.size(), 1u);
        ASSERT_EQ(in[0].Closed.size(), 1u);
        EXPECT_EQ(in[0].Closed[0].Rez, 10);
        EXPECT_EQ(in[0].OtherCards, (std::vector<int>{2}));
        ASSERT_EQ(in[0].OtherClosed.size(), 1u);
        EXPECT_EQ(in[0].OtherClosed[0].Rez, 20);
        ASSERT_EQ(in[0].OtherSums.size(), 1u);
        EXPECT_EQ(in[0].OtherSums[0].Val, 15); // the place is ahead: the calculation month counts
        ASSERT_EQ(in[0].Values.size(), 1u);
        EXPECT_EQ(in[0].Values[0].RefVal, 4);
        ASSERT_EQ(in[0].Moves.size(), 2u);
        EXPECT_EQ(in[0].Moves[0].Bud, 4);
        EXPECT_EQ(in[1].OtherCards, (std::vector<int>{1}));
        EXPECT_TRUE(in[2].OtherCards.empty());
        EXPECT_TRUE(in[2].Closed.empty());
        EXPECT_TRUE(in[2].Values.empty());
    }
}

TEST_F(CalcInputs, every_date_of_a_block_is_read_as_it_was_written)
{
    // Eight years of months for three employees, each result for a month
    // some months before its own, so that a block meets a hundred dates in
    // no order: the amount tells which months it was written for.
    for (int emp = 1; emp <= 3; ++emp)
        AddEmployee(emp);
    admin.Exec(QStringLiteral(
        "INSERT INTO ZpRez(NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode)"
        " SELECT 100 + k, e, date '2016-01-01' + make_interval(months => m),"
        " date '2016-01-01' + make_interval(months => m - (m * 7 + k + e) % 30), 1, m * 100 + (m * 7 + k + e) % 30,"
        " 0, 0, 20, 30 FROM generate_series(1,3) e, generate_series(0,97) m, generate_series(0,2) k;"
        "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) SELECT e, date '2016-01-01' + make_interval(months => m),"
        " 1, 9 FROM generate_series(1,3) e, generate_series(0,97) m"));
    // The history read in one result and row by row alike.
    for (bool rowByRow : {true, false}) {
        SCOPED_TRACE(rowByRow);
        reader.HistoryRowByRow = rowByRow;
        std::vector<TEmpInputs> in;
        reader.ReadBlock(*qa, {1, 2, 3}, in);
        ASSERT_EQ(in.size(), 3u);
        size_t checked = 0;
        for (const TEmpInputs& emp : in)
            for (const TZpResult& r : emp.Closed) {
                const int month = int(r.Rez) / 100, back = int(r.Rez) % 100;
                ASSERT_EQ(r.CalcMY, IncMonthEx(month, D(2016, 1, 1))) << r.Rez;
                ASSERT_EQ(r.RepMY, IncMonthEx(month - back, D(2016, 1, 1))) << r.Rez;
                ++checked;
            }
        EXPECT_EQ(checked, 3u * 98 * 3);
    }
}

TEST_F(CalcInputs, reading_history_from_the_reach_of_the_sums_keeps_their_values)
{
    AddEmployee(1);
    AddTask({.emp = 1, .code = 100});
    // Five years of closed history, and a correction made in January for
    // the December before.
    for (int y = 2019; y <= 2024; ++y)
        for (int m = 1; m <= 12 && !(y == 2024 && m > 2); ++m)
            AddClosedResult(1, 100, D(y, m, 1), D(y, m, 1), y * 100 + m);
    AddClosedResult(1, 100, D(2024, 1, 1), D(2023, 12, 1), 7);
    // Paid in December 2022 for this March: long before the bound, and read.
    AddClosedResult(1, 100, D(2022, 12, 1), D(2024, 3, 1), 5);
    auto sums = [&](TDateTime from) {
        reader.Params.HistoryFrom = from;
        std::vector<TEmpInputs> in;
        reader.ReadBlock(*qa, {1}, in);
        TZpAllRes store;
        store.SetEmployee(1, 1);
        store.AddResults(in[0].Closed);
        store.SetMonth(March);
        std::vector<double> values;
        for (bool monthOnly : {true, false}) {
            store.SetMonthOnly(monthOnly);
            values.push_back(store.PrevMonthsSum(12, {100}));
            values.push_back(store.PrevMonthsSum(3, {100}));
        }
        values.push_back(store.PrevMonthsCalculatedSum(12, {100}));
        values.push_back(store.PrevMonthsMaxSum(12, {100}));
        values.push_back(store.GroupMaxSum(12, 3, {100}));
        values.push_back(store.YearToDateSum({100}, 2023));
        values.push_back(double(std::count_if(in[0].Closed.begin(), in[0].Closed.end(), [&](const TZpResult& r) {
            return r.CalcMY == D(2022, 12, 1) && r.RepMY == March && r.Rez == 5;
        })));
        return std::make_pair(values, in[0].Closed.size());
    };
    const auto all = sums(TDateTime());
    // Twelve months back, and the year before for year sums.
    const auto bounded = sums(D(2023, 1, 1));
    EXPECT_EQ(bounded.first, all.first);
    EXPECT_EQ(bounded.first.back(), 1) << "the result paid ahead is read";
    EXPECT_LT(bounded.second, all.second);
}

TEST_F(CalcInputs, the_history_read_reaches_back_from_the_earliest_task_month_by_what_the_formulas_ask)
{
    AddEmployee(1);
    AddEmployee(2);
    AddTask({.emp = 1, .code = 100});
    AddTask({.emp = 2, .code = 100, .rep = D(2023, 11, 1)}); // a correction of November
    TestParseData data;
    TZpParser parser;
    parser.SetParseData(&data);
    THistoryReach reach;
    reach.AddProgram(*parser.Compile(QStringLiteral("НАЧАЛО РЕЗ = СумПр(3, НАЧИСЛЕНИЯ); КОНЕЦ")));
    reader.Reach = &reach;
    reader.SelectEmployees(*qa, {1, 2});
    EXPECT_EQ(reader.EarliestTaskMonth, D(2023, 11, 1));
    EXPECT_EQ(reader.Params.HistoryFrom, D(2022, 1, 1)); // the year before November's year
    reach.AddProgram(*parser.Compile(QStringLiteral("НАЧАЛО РЕЗ = СумПр(36, НАЧИСЛЕНИЯ); КОНЕЦ")));
    reader.SelectEmployees(*qa, {1, 2});
    EXPECT_EQ(reader.Params.HistoryFrom, D(2020, 11, 1));
}

TEST_F(CalcInputs, the_period_data_of_an_employee_is_prepared_from_its_block)
{
    AddEmployee(1, QString(), 0, 0, D(2020, 1, 1));
    AddTask({.emp = 1, .code = 100});
    AddTask({.emp = 1, .code = 500, .beg = D(2024, 3, 4), .end = D(2024, 3, 6)});
    AddClosedResult(1, 100, D(2024, 2, 1), D(2024, 2, 1), 10);
    reader.Params.UnworkedCodes = QStringLiteral("500");
    std::vector<TEmpInputs> in;
    reader.ReadBlock(*qa, {1}, in);
    TEmpPeriodData data;
    data.SetCodeLists(QStringLiteral("500"), QString(), QStringLiteral("500"), QString());
    data.Results.AddResult(
        TZpResult{.NuCode = 100, .CalcMY = March, .RepMY = March, .Rez = 99}); // a previous employee's
    data.Prepare(in[0], 1, nullptr);
    data.Results.SetMonth(March);
    EXPECT_EQ(data.Results.PrevMonthsSum(1, {100}), 10);
    EXPECT_EQ(data.Results.CalculatedSum({100}, false), 0);
    EXPECT_EQ(data.FixedDays.FindDay(D(2024, 3, 5))->Kind, 2);
    EXPECT_TRUE(data.FixedDays.Fixed());
    // The fixed list is never read again by a count.
    const quint64 before = SqlMonStatementCount();
    EXPECT_EQ(data.FixedDays.CountDays(qa.get(), 1, 0, D(2024, 3, 1), D(2024, 3, 31), true, true), 3);
    EXPECT_EQ(SqlMonStatementCount(), before);
}

TEST_F(CalcInputs, every_field_of_a_closed_result_is_read_alike_from_its_copy_line_and_from_a_result)
{
    // Results of the forms a line's own reader reads (keys, amounts of four
    // decimals, days, NULLs) and of those it leaves to the split row (an
    // amount beyond money, a day before Christ), each read by the copy and
    // by the one result of the same select, which reads every field its
    // own way; a few figures are checked by hand besides.
    AddEmployee(1, QStringLiteral("Петров"), 0, 100);
    AddEmployee(2, QStringLiteral("Петров"), 0, 100);
    admin.Exec(QStringLiteral(
        "INSERT INTO ZpRez(KeyRez,NuCode,EmpCode,CalcMY,RepMY,ClcID,Rez,Calced,ZdCode,Kat,GrpCode,Podr,VidOpl,Bud)"
        " VALUES (101,100,1,'2024-02-01','2024-01-01',1,-1234.5678,1,17,20,30,-7,4,2),"
        " (102,101,1,'2024-02-01',NULL,1,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),"
        " (103,102,1,'2024-02-01','2024-02-29',1,123456789012345.5,0,0,20,30,0,0,0),"
        " (104,103,1,'2024-02-01','0044-03-15 BC',1,99999999999999.9999,0,0,20,30,0,0,0),"
        " (105,104,2,'2024-01-01','2024-01-01',1,0.0001,0,5,21,31,1,2,3),"
        " (106,105,2,'0999-01-01','2024-01-01',1,5,0,0,20,30,0,0,0);"
        "INSERT INTO ZpClcEmp(EmpCode,CalcMY,ClcID,VedCode) VALUES (1,'2024-02-01',1,9),(2,'2024-01-01',1,9),"
        " (2,'0999-01-01',1,9)"));
    using Fields = std::tuple<int, int, int, int, int, int, int, int, int, bool, double, double, double>;
    auto fields = [](const std::vector<TZpResult>& results) {
        std::vector<Fields> out;
        for (const TZpResult& r : results)
            out.emplace_back(r.NuCode, r.Podr, r.Kat, r.GrpCode, r.VidOpl, r.ZdCode, r.ClcID, r.TaskCode, r.Bud,
                             r.Calced, r.CalcMY.Value(), r.RepMY.Value(), r.Rez);
        return out;
    };
    std::vector<TEmpInputs> byCopy, byResult;
    reader.HistoryRowByRow = true;
    reader.ReadBlock(*qa, {1, 2}, byCopy);
    reader.HistoryRowByRow = false;
    reader.ReadBlock(*qa, {1, 2}, byResult);
    ASSERT_EQ(byCopy.size(), 2u);
    ASSERT_EQ(byCopy[0].Closed.size(), 4u);
    ASSERT_EQ(byCopy[1].Closed.size(), 2u);
    for (size_t e = 0; e < 2; ++e) {
        EXPECT_EQ(fields(byCopy[e].Closed), fields(byResult[e].Closed)) << e;
        EXPECT_EQ(fields(byCopy[e].OtherClosed), fields(byResult[e].OtherClosed)) << e;
    }
    const std::vector<TZpResult>& first = byCopy[0].Closed; // by key within the month
    EXPECT_EQ(fields({first[0]}), (std::vector<Fields>{{100, -7, 20, 30, 4, 17, 1, 100, 2, true, D(2024, 2, 1).Value(),
                                                        D(2024, 1, 1).Value(), -1234.5678}}));
    EXPECT_EQ(fields({first[1]}),
              (std::vector<Fields>{{101, 0, 0, 0, 0, 0, 1, 101, 0, false, D(2024, 2, 1).Value(), 0, 0}}));
    EXPECT_EQ(first[2].Rez, 123456789012345.5);
    EXPECT_EQ(first[2].RepMY, D(2024, 2, 29));
    EXPECT_EQ(first[3].Rez, 99999999999999.9999);
    EXPECT_EQ(byCopy[1].Closed[0].Rez, 0.0001);
    EXPECT_EQ(byCopy[1].Closed[1].CalcMY, D(999, 1, 1));
    EXPECT_EQ(byCopy[0].OtherClosed.size(), 2u);
}

TEST_F(CalcInputs, each_history_comes_latest_month_first_and_in_the_order_written_within_a_month)
{
    // For each order of writing, two cards of one person and a third
    // employee, several results a month. Shuffled months keep the server's
    // order neither by month nor by key; months closed one after another
    // (the usual history) come earliest first; months written latest first
    // come as they are wanted.
    struct Case {
        const char* name;
        std::vector<int> months;
        bool monthByMonth; // every result of a month written before the next month's
    };
    const Case cases[] = {
        {"shuffled", {5, 1, 9, 3, 12, 7, 2, 11, 4, 8, 6, 10}, false},
        {"closed month by month", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, true},
        {"latest first", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, true},
        {"one month out of turn", {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11}, true},
    };
    // The order by an independent reading: the server's sort of the same rows.
    auto expected = [&](int emp) {
        const PgResult r =
            admin.Exec(QStringLiteral("SELECT Rez FROM ZpRez WHERE EmpCode=%1 ORDER BY CalcMY DESC, KeyRez").arg(emp));
        std::vector<double> amounts;
        for (int row = 0; row < r.RowCount(); ++row)
            amounts.push_back(r.TextAt(row, 0).toDouble());
        return amounts;
    };
    auto amounts = [](const std::vector<TZpResult>& results) {
        std::vector<double> out;
        for (const TZpResult& r : results)
            out.push_back(r.Rez);
        return out;
    };
    int first = 1, amount = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int a = first, b = first + 1, other = first + 2;
        first += 3;
        AddEmployee(a, QStringLiteral("Петров"), 0, 100 + a);
        AddEmployee(b, QStringLiteral("Петров"), 0, 100 + a);
        AddEmployee(other);
        const auto write = [&](int round, int m) {
            for (int emp = a; emp <= other; ++emp)
                AddClosedResult(emp, 100 + round, D(2023, m, 1), D(2023, (m + round) % 12 + 1, 1), ++amount);
        };
        if (c.monthByMonth)
            for (int m : c.months)
                for (int round = 0; round < 3; ++round)
                    write(round, m);
        else
            for (int round = 0; round < 3; ++round)
                for (int m : c.months)
                    write(round, m);
        admin.Exec(QStringLiteral("UPDATE ZpRez SET RepMY=CalcMY WHERE EmpCode=%1 AND Rez::int % 5 = 0").arg(other));
        std::vector<TEmpInputs> in;
        reader.ReadBlock(*qa, {a, b, other}, in);
        ASSERT_EQ(in.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(amounts(in[size_t(i)].Closed), expected(a + i)) << i;
            ASSERT_EQ(in[size_t(i)].Closed.size(), 36u);
        }
        EXPECT_EQ(amounts(in[0].OtherClosed), expected(b));
        EXPECT_EQ(amounts(in[1].OtherClosed), expected(a));
        EXPECT_TRUE(in[2].OtherClosed.empty());
    }
}

TEST_F(CalcInputs, a_block_read_over_the_block_before_holds_only_its_own_employees)
{
    AddEmployee(1, QStringLiteral("Петров"), 0, 100);
    AddEmployee(2, QStringLiteral("Петров"), 0, 100);
    AddEmployee(3, QStringLiteral("Сидоров"));
    AddTask({.emp = 1, .code = 100, .pSum = 1});
    AddTask({.emp = 3, .code = 100, .pSum = 3});
    for (int m = 1; m <= 6; ++m) {
        AddClosedResult(1, 100, D(2023, m, 1), D(2023, m, 1), 10 + m);
        AddClosedResult(2, 100, D(2023, m, 1), D(2023, m, 1), 20 + m);
    }
    AddClosedResult(3, 100, D(2023, 1, 1), D(2023, 1, 1), 31);
    auto fresh = [&](std::vector<int> keys) {
        std::vector<TEmpInputs> in;
        reader.ReadBlock(*qa, keys, in);
        return in;
    };
    auto same = [](const TEmpInputs& a, const TEmpInputs& b) {
        auto amounts = [](const std::vector<TZpResult>& results) {
            std::vector<std::pair<double, double>> out;
            for (const TZpResult& r : results)
                out.emplace_back(r.CalcMY.Value(), r.Rez);
            return out;
        };
        EXPECT_EQ(a.Emp.KeyEmp, b.Emp.KeyEmp);
        EXPECT_EQ(a.Emp.Fio, b.Emp.Fio);
        EXPECT_EQ(a.Found, b.Found);
        EXPECT_EQ(a.Tasks.size(), b.Tasks.size());
        EXPECT_EQ(amounts(a.Closed), amounts(b.Closed));
        EXPECT_EQ(a.OtherCards, b.OtherCards);
        EXPECT_EQ(amounts(a.OtherClosed), amounts(b.OtherClosed));
    };
    std::vector<TEmpInputs> in;
    reader.ReadBlock(*qa, {1, 2, 3}, in);
    ASSERT_EQ(in[0].Closed.size(), 6u);
    // The third employee lands where the first was: nothing of the first stays.
    reader.ReadBlock(*qa, {3}, in);
    ASSERT_EQ(in.size(), 1u);
    same(in[0], fresh({3})[0]);
    EXPECT_EQ(in[0].Closed.size(), 1u);
    EXPECT_TRUE(in[0].OtherClosed.empty());
    // A card that does not exist is no one's.
    reader.ReadBlock(*qa, {2, 4}, in);
    ASSERT_EQ(in.size(), 2u);
    same(in[0], fresh({2})[0]);
    EXPECT_FALSE(in[1].Found);
    EXPECT_TRUE(in[1].Closed.empty());
    EXPECT_TRUE(in[1].Tasks.empty());
    reader.ReadBlock(*qa, {1, 2, 3}, in);
    const std::vector<TEmpInputs> again = fresh({1, 2, 3});
    for (size_t i = 0; i < 3; ++i)
        same(in[i], again[i]);
}

TEST_F(CalcInputs, each_employee_of_a_block_gets_its_own_history_whether_its_keys_lie_close_or_far_apart)
{
    // The history's rows come a month of every employee at a time; each
    // must land at its own employee's entry, whatever gaps lie between the
    // block's keys (a card between them that is not in the block, a key
    // far beyond the rest, the largest key a card can have).
    const std::vector<std::vector<int>> blocks{{2, 3, 5, 9}, {2, 5, 400}, {3, 9, 2147483647}, {5}};
    for (int key : {2, 3, 4, 5, 9, 400, 2147483647}) {
        AddEmployee(key, QStringLiteral("Работник %1").arg(key));
        // Three months, each amount telling its card and month.
        for (int m = 1; m <= 3; ++m)
            AddClosedResult(key, 100, D(2023, m, 1), D(2023, m, 1), double(key % 1000) * 10 + m);
    }
    for (const std::vector<int>& keys : blocks) {
        SCOPED_TRACE(::testing::PrintToString(keys));
        std::vector<TEmpInputs> in;
        reader.ReadBlock(*qa, keys, in);
        ASSERT_EQ(in.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_TRUE(in[i].Found);
            std::vector<double> amounts;
            for (const TZpResult& r : in[i].Closed)
                amounts.push_back(r.Rez);
            const double base = double(keys[i] % 1000) * 10;
            EXPECT_EQ(amounts, (std::vector<double>{base + 3, base + 2, base + 1})) << keys[i];
        }
    }
}
