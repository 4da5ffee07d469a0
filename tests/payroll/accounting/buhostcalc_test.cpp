/*
 * Runs the balance calculator TBuhOstCalc on small sets of stored balances and postings and
 * compares its result table with text written by hand. For the parameterised cases and several
 * other tests Calculate does the work: it creates a temporary table through the calculator's own
 * query, enters the requested accounts, runs Calc and folds the rows into one string. The
 * remaining tests drive the calculator directly, to check quoting, progress messages and a stop
 * halfway. SetUp loads the chart, and a test must add its balances and postings before Calc.
 */
#include "payroll/accounting/buhostcalc.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/util/progress.h"

#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/buhfixture.h"
#include <QRegularExpression>

namespace {

// The chart of every case. 000 stands outside the chart: the other side of
// the postings whose one side a case looks at. The chart "ДРУГОЙ" has an
// account of the same number, which no case may count.
const char* const kChart =
    "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo) VALUES"
    " ('ПЛАН','101','101','Основные средства',1,0,0), ('ПЛАН','101.1','1','Здания',0,0,0),"
    " ('ПЛАН','101.2','2','Машины',0,0,0), ('ПЛАН','302','302','Расчеты',1,1,0),"
    " ('ПЛАН','302.1','1','По оплате труда',0,1,0), ('ПЛАН','401.20','20','Расходы',1,1,0),"
    " ('ПЛАН','401.20.1','1','Оплата труда',0,1,0), ('ПЛАН','401.201','201','Другой счет',0,1,0),"
    " ('ПЛАН','205','205','Доходы',0,2,0), ('ПЛАН','206','206','Развернутый',1,2,1),"
    " ('ПЛАН','206.1','1','Дебетовый',0,2,0), ('ПЛАН','206.2','2','Кредитовый',0,2,0),"
    " ('ПЛАН','207','207','Свернутый',1,2,0), ('ПЛАН','207.1','1','Дебетовый',0,2,0),"
    " ('ПЛАН','207.2','2','Кредитовый',0,2,0), ('ПЛАН','208','208','Развернутый без субсчетов',0,2,1),"
    " ('ДРУГОЙ','101.1','1','Здания',0,0,0)";

// One row of the table of cases. The period includes both its ends, the last day up to its end: a
// posting of 2024-03-31 15:00 counts in a period that ends on 2024-03-31. The texts are literals
// that live as long as the program, so a test may copy a case and change the copy.
struct CalcCase {
    // Becomes part of the test's name, so it has to be unique and consist of ASCII letters, digits
    // and underscores.
    const char* name;
    // Stored balances and postings.
    const char* data;
    // "path" or "path/budget", comma-separated.
    const char* requests;
    const char* dateFrom;
    const char* dateTo;
    // Goes to the calculator's Parts. The cases with 7 expect opening balances, turnovers and
    // closing balances; the one with 2 expects a null opening and a closing made of the bare
    // turnovers, 30 10 for a debit of 30 and a credit of 10.
    int parts;
    // Adds rows per КБК beside the account's total. Together with byReg there are RUZ subtotals
    // and a row for each pair that occurs: 101 with КБК A and B in RUZ 1 and 2 gives one total,
    // two subtotals and three pairs.
    bool byCbc;
    bool byReg;
    // One row each "path[ кCBC][ рRUZ][/budget]=DbBeg CrBeg DbObor CrObor DbEnd CrEnd", "-" for null.
    const char* expected;
};

// GoogleTest finds this function through the namespace of CalcCase. Without it a failing case
// would be printed as the raw bytes of the struct.
void PrintTo(const CalcCase& c, std::ostream* os)
{
    *os << c.name;
}

// Tests further down take the elements 7 and 8 by index, so a new case belongs after those. A
// stored balance stands for the postings before its date: in the second case the opening on 1
// March is 100+7+2=109, without the 50 of January. Netting depends on TypeBalance and TypeSaldo:
// with 40 debit and 15 credit on their sub-accounts 206 shows both sides and 207 shows 25, while
// 101.1 with 10 debit and 30 credit shows -20 on the debit side.
const CalcCase kCases[] = {
    {"a_period_starting_on_a_closing_date_takes_the_stored_balance_alone",
     "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
     " ('ПЛАН','101.1','2024-02-01',1,100,0);"
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-01-15','101.1','000',50,1), ('ПЛАН','2024-02-01','101.1','000',7,1)",
     "101.1", "2024-02-01", "2024-02-29", 7, false, false, "101.1=100 0 7 - 107 0"},
    {"a_later_period_adds_the_postings_from_the_closing_date_on",
     "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
     " ('ПЛАН','101.1','2024-02-01',1,100,0);"
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-01-15','101.1','000',50,1), ('ПЛАН','2024-02-01','101.1','000',7,1),"
     " ('ПЛАН','2024-02-29','101.1','000',2,1), ('ПЛАН','2024-03-31 15:00','101.1','000',4,1)",
     "101.1", "2024-03-01", "2024-03-31", 7, false, false, "101.1=109 0 4 - 113 0"},
    {"without_stored_balances_every_earlier_posting_counts",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2023-05-01','101.1','000',20,1), ('ПЛАН','2024-01-31','101.1','000',5,1),"
     " ('ПЛАН','2024-02-01','101.1','000',1,1), ('ПЛАН','2024-03-01','101.1','000',1000,1)",
     "101.1", "2024-02-01", "2024-02-29", 7, false, false, "101.1=25 0 1 - 26 0"},
    {"budget_0_and_no_budget_are_never_counted_and_a_budget_takes_its_own",
     "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
     " ('ПЛАН','101.1','2024-01-01',0,1000,0), ('ПЛАН','101.1','2024-01-01',1,50,0);"
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-02-10','101.1','000',100,1), ('ПЛАН','2024-02-10','101.1','000',7,0),"
     " ('ПЛАН','2024-02-10','101.1','000',9,NULL), ('ПЛАН','2024-02-10','101.1','000',3,2),"
     " ('ДРУГОЙ','2024-02-10','101.1','000',500,1)",
     "101.1,101.1/2", "2024-02-01", "2024-02-29", 7, false, false, "101.1=50 0 103 - 153 0; 101.1/2=0 0 3 - 3 0"},
    {"an_account_below_401_20_is_not_one_that_only_starts_alike",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-02-10','000','401.20.1',10,1), ('ПЛАН','2024-02-10','000','401.201',1000,1)",
     "401.20,401.201", "2024-02-01", "2024-02-29", 7, false, false, "401.20=0 0 - 10 0 10; 401.201=0 0 - 1000 0 1000"},
    {"turnovers_alone_leave_the_opening_null_and_close_on_the_turnovers_unnetted",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-01-10','101.1','000',99,1), ('ПЛАН','2024-02-10','101.1','000',30,1),"
     " ('ПЛАН','2024-02-11','000','101.1',10,1)",
     "101,101.1", "2024-02-01", "2024-02-29", 2, false, false, "101=- - 30 10 30 10; 101.1=- - 30 10 30 10"},
    {"balances_are_netted_by_the_accounts_type_and_expanded_balance",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-01-15','000','101.1',30,1), ('ПЛАН','2024-01-15','101.1','000',10,1),"
     " ('ПЛАН','2024-01-15','302.1','000',50,1), ('ПЛАН','2024-01-15','000','302.1',20,1),"
     " ('ПЛАН','2024-01-15','205','000',10,1), ('ПЛАН','2024-01-15','000','205',30,1),"
     " ('ПЛАН','2024-01-15','206.1','000',40,1), ('ПЛАН','2024-01-15','000','206.2',15,1),"
     " ('ПЛАН','2024-01-15','207.1','000',40,1), ('ПЛАН','2024-01-15','000','207.2',15,1),"
     " ('ПЛАН','2024-01-15','208','000',10,1), ('ПЛАН','2024-01-15','000','208',30,1)",
     "101.1,302.1,205,206,207,208", "2024-02-01", "2024-02-29", 7, false, false,
     "101.1=-20 0 - - -20 0; 205=0 20 - - 0 20; 206=40 15 - - 40 15; 207=25 0 - - 25 0; 208=10 30 - - 10 30;"
     " 302.1=0 -30 - - 0 -30"},
    {"kbk_breakdown_rows_carry_the_stored_kbk_and_the_turnovers",
     "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
     " ('ПЛАН','101.1','2024-01-01',1,'A',1,100,0);"
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebCBC, DebReg, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-02-10','101.1','A',1,'000',10,1), ('ПЛАН','2024-02-10','101.1','B',1,'000',20,1),"
     " ('ПЛАН','2024-02-10','101.1','A',2,'000',5,1)",
     "101.1", "2024-02-01", "2024-02-29", 7, true, false,
     "101.1=100 0 35 - 135 0; 101.1 кA=100 0 15 0 115 0; 101.1 кB=0 0 20 0 20 0"},
    {"kbk_and_ruz_breakdown_with_ruz_subtotals_for_accounts_and_their_parents",
     "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
     " ('ПЛАН','101.1','2024-01-01',1,'A',1,100,0);"
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebCBC, DebReg, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-02-10','101.1','A',1,'000',10,1), ('ПЛАН','2024-02-10','101.1','B',1,'000',20,1),"
     " ('ПЛАН','2024-02-10','101.1','A',2,'000',5,1), ('ПЛАН','2024-02-10','101.2','A',1,'000',1,1)",
     "101,101.1", "2024-02-01", "2024-02-29", 7, true, true,
     "101=100 0 36 - 136 0; 101 р1=100 0 31 0 131 0; 101 р2=0 0 5 0 5 0; 101 кA р1=100 0 11 0 111 0;"
     " 101 кA р2=0 0 5 0 5 0; 101 кB р1=0 0 20 0 20 0; 101.1=100 0 35 - 135 0; 101.1 р1=100 0 30 0 130 0;"
     " 101.1 р2=0 0 5 0 5 0; 101.1 кA р1=100 0 10 0 110 0; 101.1 кA р2=0 0 5 0 5 0; 101.1 кB р1=0 0 20 0 20 0"},
    {"amounts_are_summed_exactly_after_rounding_each_to_kopecks",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-02-10','101.1','000',0.1,1), ('ПЛАН','2024-02-10','101.1','000',0.2,1),"
     " ('ПЛАН','2024-02-10','101.1','000',1234567890123.005,1), ('ПЛАН','2024-02-10','101.1','000',0.0049,1)",
     "101.1", "2024-02-01", "2024-02-29", 7, false, false, "101.1=0 0 1234567890123.31 - 1234567890123.31 0"},
    // An expanded active-passive account closes at the sum of its
    // sub-accounts' closing balances as they show them, so it shows the same
    // balance with its sub-accounts listed or not; its opening plus gross
    // turnovers (45 65) would be another balance.
    {"an_expanded_parent_closes_at_the_sum_of_its_sub_accounts_closing_balances",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-01-15','206.1','000',40,1), ('ПЛАН','2024-01-15','000','206.2',15,1),"
     " ('ПЛАН','2024-02-10','000','206.1',50,1), ('ПЛАН','2024-02-10','206.2','000',5,1)",
     "206,206.1,206.2", "2024-02-01", "2024-02-29", 7, false, false,
     "206=40 15 5 50 0 20; 206.1=40 0 - 50 0 10; 206.2=0 15 5 - 0 10"},
    {"an_expanded_parent_alone_shows_what_it_shows_beside_its_sub_accounts",
     "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, Cre, SumPrv, BudCode) VALUES"
     " ('ПЛАН','2024-01-15','206.1','000',40,1), ('ПЛАН','2024-01-15','000','206.2',15,1),"
     " ('ПЛАН','2024-02-10','000','206.1',50,1), ('ПЛАН','2024-02-10','206.2','000',5,1)",
     "206", "2024-02-01", "2024-02-29", 7, false, false, "206=40 15 5 50 0 20"},
};

// Serves both TEST_P and TEST_F. GetParam works only in the parameterised test, so Calculate takes
// the case as an argument, and the other tests hand it a copy of an element of kCases.
class BuhOstCalcTest : public BuhDatabaseTest, public ::testing::WithParamInterface<CalcCase> {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        Exec(QString::fromUtf8(kChart));
    }

    // Creates the result table with the requested accounts, runs the
    // calculator and answers the rows; few 0 takes the ways of many
    // accounts.
    QString Calculate(const CalcCase& c, int few = 200)
    {
        TBuhOstCalc calc;
        calc.FewAccounts = few;
        if (few == 0)
            calc.FewToCompare = 0;
        // The table is created, filled and read through the calculator's own query, because a
        // temporary table is visible only to the session that created it.
        TLwQuery& q = calc.Query();
        RunQueryLines(&q, false, {QStringLiteral("CREATE TEMP TABLE OstCalc (") + BuhOstColumns() + u')'});
        for (const QString& request : QString::fromUtf8(c.requests).split(u',')) {
            // "101.1/2" gives path 101.1 and budget 2. Without a slash the budget is 0, which asks
            // for the budgets together: with 100 posted for budget 1 and 3 for budget 2 the debit
            // turnover is 103.
            const QStringList parts = request.split(u'/');
            RunQueryLines(&q, false,
                          {QStringLiteral("INSERT INTO OstCalc (OstNN, Path, BudCode) VALUES (0, '") + parts[0]
                           + QStringLiteral("', ") + parts.value(1, QStringLiteral("0")) + u')'});
        }
        calc.TableName = QStringLiteral("OstCalc");
        calc.DateFrom = TDateTime::FromQDate(QDate::fromString(QString::fromLatin1(c.dateFrom), Qt::ISODate));
        calc.DateTo = TDateTime::FromQDate(QDate::fromString(QString::fromLatin1(c.dateTo), Qt::ISODate));
        calc.Parts = c.parts;
        calc.ByCbc = c.byCbc;
        calc.ByReg = c.byReg;
        try {
            calc.Calc();
        } catch (...) {
            // Adds the SQL text the query holds at the moment of failure to the test's output; the
            // exception then goes on and ends the test.
            ADD_FAILURE() << q.SqlText().toStdString();
            throw;
        }
        statements_ = calc.StatementCount();
        // A null has to become "-" before the columns are joined: it would make the text of its
        // whole row null, and string_agg skips nulls, so the row would vanish unnoticed.
        // trim_scale drops trailing zeros, so 100.0000 reads 100.
        const QString f = QStringLiteral("COALESCE(trim_scale(%1)::text,'-')");
        // The sort order puts an account's total first, then its RUZ subtotals, then the rows with
        // a КБК. The expected texts have to be written in this order.
        RunQueryLines(&q, true,
                      {QStringLiteral("SELECT string_agg(Path || CASE WHEN IsCBC=1 THEN ' к' || CBC ELSE '' END ||"
                                      " CASE WHEN IsReg=1 THEN ' р' || Reg ELSE '' END ||"
                                      " CASE WHEN BudCode<>0 THEN '/' || BudCode ELSE '' END || '=' || ")
                       + QStringList{f.arg(QStringLiteral("DbBeg")), f.arg(QStringLiteral("CrBeg")),
                                     f.arg(QStringLiteral("DbObor")), f.arg(QStringLiteral("CrObor")),
                                     f.arg(QStringLiteral("DbEnd")), f.arg(QStringLiteral("CrEnd"))}
                             .join(QStringLiteral(" || ' ' || "))
                       + QStringLiteral(", '; ' ORDER BY Path, BudCode, IsCBC, IsReg, CBC, Reg) FROM OstCalc")});
        const QString rows = q.Field(0).AsString();
        // Several tests call Calculate more than once, and a table left behind would make the next
        // CREATE fail if it ran in the same session.
        RunQueryLines(&q, false, {QStringLiteral("DROP TABLE OstCalc")});
        return rows;
    }

    // Holds the count of the latest Calculate only, so a test copies it before the next call.
    int statements_ = 0;
};

} // namespace

TEST_P(BuhOstCalcTest, gives_the_balances_and_turnovers_of_the_requested_accounts)
{
    const CalcCase& c = GetParam();
    Exec(QString::fromUtf8(c.data));
    // Both calls work from the same stored rows, so the second would also reveal a first run that
    // had changed them.
    EXPECT_EQ(Calculate(c), QString::fromUtf8(c.expected));
    // The same through the ways of many accounts: the whole period summed,
    // the sub-accounts met by the heads of their paths.
    EXPECT_EQ(Calculate(c, 0), QString::fromUtf8(c.expected)) << "summing the whole period";
}

INSTANTIATE_TEST_SUITE_P(Cases, BuhOstCalcTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CalcCase>& info) { return std::string(info.param.name); });

TEST_F(BuhOstCalcTest, a_run_is_a_fixed_number_of_statements_whatever_the_accounts_and_postings)
{
    // This case asks for 101 and 101.1 with both breakdowns. The accounts added below 101 enter
    // its sums without being requested themselves.
    CalcCase small = kCases[8];
    Exec(QString::fromUtf8(small.data));
    Calculate(small);
    const int few = statements_;
    // Some hundreds more accounts below 101, each with postings on both
    // sides: past a few accounts the whole period is summed once (its sums
    // a table of their own), however many accounts there are.
    const auto more = [&](int from, int count) {
        // With from 101 and count 500 this adds the accounts 101.101 to 101.600 and 5000 postings,
        // ten debits and ten credits for each account. The space in "g % 3" matters: "%3" is a
        // placeholder of QString::arg, so "% %3" turns into "% 500" while "% 3" stays a remainder
        // by three.
        Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, TypeSub, TypeBalance, TypeSaldo)"
                            " SELECT 'ПЛАН', '101.' || g, g::text, 0, 0, 0 FROM generate_series(%1, %2) g;"
                            "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebCBC, DebReg, Cre, CreReg, SumPrv, BudCode)"
                            " SELECT 'ПЛАН', '2024-02-10', '101.' || (%1 + g % %3), 'A', g % 3,"
                            " '101.' || (%1 + (g + 1) % %3), g % 2, g, 1 + g % 2 FROM generate_series(1, 10 * %3) g")
                 .arg(from)
                 .arg(from + count - 1)
                 .arg(count));
    };
    more(101, 500);
    Calculate(small);
    const int many = statements_;
    // Continues after 101.600, so no path is entered into the chart twice.
    more(601, 1000);
    Calculate(small);
    // 500 and 1500 added accounts must cost the same number of statements; one statement per
    // account or per posting would show up here. The first run had only a handful of accounts and
    // may need fewer.
    EXPECT_EQ(statements_, many);
    EXPECT_LE(few, many);
    EXPECT_LE(many, 25);
}

TEST_F(BuhOstCalcTest, a_breakdown_asked_of_balances_without_kbk_carries_turnovers_only)
{
    Exec(QStringLiteral("ALTER TABLE buhost DROP COLUMN CBC CASCADE;"
                        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
                        " ('ПЛАН','101.1','2024-01-01',1,100,0);"
                        "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebCBC, Cre, SumPrv, BudCode) VALUES"
                        " ('ПЛАН','2024-02-10','101.1','A','000',10,1)"));
    // Has to come after the ALTER, so that nothing remembered about buhost from before still
    // counts on the dropped column.
    ResetBuhSchema();
    CalcCase c = kCases[7];
    // The total keeps the stored opening and closes at 100+10=110. The КБК row has no stored
    // balance to draw on: it shows the turnover of 10, and its closing stays 0 instead of becoming
    // 10.
    EXPECT_EQ(Calculate(c), QStringLiteral("101.1=100 0 10 - 110 0; 101.1 кA=0 0 10 0 0 0"));
}

TEST_F(BuhOstCalcTest, kbk_codes_and_accounts_that_differ_only_in_case_are_one)
{
    Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo) VALUES"
        " ('ПЛАН','А01','А01','Забалансовый',0,0,0);"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebCBC, Cre, SumPrv, BudCode) VALUES"
        " ('ПЛАН','2024-02-10','101.1','кбк1','000',10,1), ('ПЛАН','2024-02-11','101.1','КБК1','000',5,1),"
        " ('ПЛАН','2024-02-12','а01',NULL,'000',3,1), ('ПЛАН','2024-02-13','А01',NULL,'000',4,1)"));
    CalcCase c = kCases[7];
    c.requests = "101.1,А01";
    c.byCbc = true;
    // Either spelling may stand for the code; both ways count it once.
    const QRegularExpression one(QStringLiteral("^101\\.1=0 0 15 - 15 0; 101\\.1 к(кбк1|КБК1)=0 0 15 0 15 0; "
                                                "А01=0 0 7 - 7 0; А01 к=0 0 7 0 7 0$"));
    // The debits of кбк1 and КБК1 make one row of 10+5=15, and those of а01 and А01 make 3+4=7
    // under the spelling that was requested. Postings without a КБК appear in a row with an empty
    // code, "А01 к".
    for (const int few : {200, 0}) {
        const QString rows = Calculate(c, few);
        EXPECT_TRUE(one.match(rows).hasMatch()) << few << ": " << rows.toStdString();
    }
}

TEST_F(BuhOstCalcTest, a_chart_code_and_a_kbk_mask_with_quotes_and_dashes_are_values_not_sql)
{
    const QString plan = QStringLiteral("П'\\;--");
    // The quote is doubled inside the SQL literals, so they hold the same code as plan; the
    // backslash stands for itself in a standard SQL string.
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, TypeSub, TypeBalance, TypeSaldo) VALUES"
                        " ('П''\\;--','101.1','1',0,0,0);"
                        "INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebCBC, Cre, SumPrv, BudCode) VALUES"
                        " ('П''\\;--','2024-02-10','101.1','0''1;--','000',10,1),"
                        " ('П''\\;--','2024-02-10','101.1','0_1','000',20,1),"
                        " ('ПЛАН','2024-02-10','101.1','0''1;--','000',40,1)"));
    SetBuhCurrentPlan(plan);
    TBuhOstCalc calc;
    TLwQuery& q = calc.Query();
    RunQueryLines(&q, false,
                  {QStringLiteral("CREATE TEMP TABLE OstCalc (") + BuhOstColumns() + QStringLiteral(");"),
                   QStringLiteral("INSERT INTO OstCalc (OstNN, Path, BudCode) VALUES (0, '101.1', 0)")});
    calc.TableName = QStringLiteral("OstCalc");
    calc.DateFrom = TDateTime::FromDate(2024, 2, 1);
    calc.DateTo = TDateTime::FromDate(2024, 2, 29);
    calc.CbcMask = QStringLiteral("0'%");
    calc.Calc();
    RunQueryLines(&q, true, {QStringLiteral("SELECT trim_scale(DbObor)::text FROM OstCalc")});
    // Only the first posting fits both the chart and the mask. A result of 30 would mean that the
    // mask had let 0_1 through, and 50 that the posting of "ПЛАН" had been counted too.
    EXPECT_EQ(q.Field(0).AsString(), QStringLiteral("10"));
    RunQueryLines(&q, false, {QStringLiteral("DROP TABLE OstCalc")});
    EXPECT_EQ(ClosedPeriodDate().IsZero(), false);
}

TEST_F(BuhOstCalcTest, the_steps_are_shown_in_the_progress_and_a_stop_midway_leaves_the_table_as_it_was)
{
    Exec(QString::fromUtf8(kCases[8].data));
    TBuhOstCalc calc;
    TLwQuery& q = calc.Query();
    const auto prepare = [&] {
        RunQueryLines(&q, false,
                      {QStringLiteral("CREATE TEMP TABLE OstCalc (") + BuhOstColumns() + QStringLiteral(");"),
                       QStringLiteral("INSERT INTO OstCalc (OstNN, Path, BudCode) VALUES (0, '101', 0)")});
        calc.TableName = QStringLiteral("OstCalc");
        calc.DateFrom = TDateTime::FromDate(2024, 2, 1);
        calc.DateTo = TDateTime::FromDate(2024, 2, 29);
        calc.ByCbc = true;
        calc.ByReg = true;
        calc.ShowProgress = true;
    };
    prepare();
    OpenProgressWindow(QStringLiteral("Остатки"));
    calc.Calc();
    QStringList lines;
    // Cuts off the time at the start of each log line, which differs from run to run. The lines
    // are read before FreeProgressWindow is called.
    for (const QString& line : ProgressLog()->Lines())
        lines << QString(line).remove(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d ")));
    FreeProgressWindow();
    // The order is checked as well as the wording: the sub-accounts are summed and normalised
    // before the accounts above them. This run asks for both breakdowns, so the steps that add КБК
    // and RUZ rows are expected too.
    EXPECT_EQ(
        lines,
        (QStringList{QStringLiteral("Считаем дату остатков"), QStringLiteral("Проставляем характеристики счетов"),
                     QStringLiteral("Считываем субсчета для счетов"), QStringLiteral("Добавление сумм с остатков"),
                     QStringLiteral("Добавление нач.сальдо по дебету"),
                     QStringLiteral("Добавление нач.сальдо по кредиту"), QStringLiteral("Добавляем обороты по дебету"),
                     QStringLiteral("Добавляем обороты по кредиту"), QStringLiteral("Группируем суммы по субсчетам"),
                     QStringLiteral("Добавляем КБК по субсчетам"), QStringLiteral("Проставление сумм по субсчетам"),
                     QStringLiteral("Нормализация сальдо субсчетов"), QStringLiteral("Группируем суммы по счетам"),
                     QStringLiteral("Проставление сумм по счетам"), QStringLiteral("Добавляем КБК по счетам"),
                     QStringLiteral("Добавляем RUZ по счетам"), QStringLiteral("Нормализация сальдо счетов")}));
    RunQueryLines(&q, false, {QStringLiteral("DROP TABLE OstCalc")});

    // The user stops the process at its eighth step.
    prepare();
    int steps = 0;
    // The progress code calls this clock for the time, which makes it a place to act in the middle
    // of Calc. The seventh reading sets the cancel flag, as a user would; the window has to be
    // open by then for ProgressLog to be of use.
    SetProgressClock([&] {
        if (++steps == 7)
            ProgressLog()->SetCancelled(true);
        return qint64(steps);
    });
    OpenProgressWindow(QStringLiteral("Остатки"));
    try {
        calc.Calc();
        ADD_FAILURE() << "not stopped";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Процесс прерван"));
    }
    // The clock refers to the local variable steps, so it must not stay installed once the test
    // has returned.
    SetProgressClock(nullptr);
    FreeProgressWindow();
    // Names and sub-accounts are filled in by early steps, before the stop. One row with no name
    // and no turnover therefore shows that their work was undone, while the table and the
    // requested account, entered before Calc, are still there.
    RunQueryLines(&q, true,
                  {QStringLiteral("SELECT string_agg(OstNN || ':' || Path || ':' || COALESCE(Name,'-') || ':' ||"
                                  " COALESCE(DbObor::text,'-'), ',') FROM OstCalc")});
    EXPECT_EQ(q.Field(0).AsString(), QStringLiteral("0:101:-:-"));
}
