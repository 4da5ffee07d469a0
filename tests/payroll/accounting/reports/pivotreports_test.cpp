/*
 * Checks the reports that spread postings over columns found at run time: journal-orders and
 * statements, the chess sheet and the day turnover sheet. Each helper builds a report inside a
 * transaction, keeps the column keys the build returns, and reads the rows back as text. For the
 * chess and day sheets the select itself is made from those keys, so it can be formed only after
 * the build. The expected amounts come from one set of February postings, so a posting added to
 * the fixture shifts totals in many tests at once.
 */
#include "payroll/accounting/reports/pivotreports.h"

#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/reports/accountreports.h"
#include "tests/payroll/accounting/reports/pivotfixture.h"

#include <stdexcept>

namespace {

// The account list is given as the user's comma-separated text and goes through OrvAccounts, so
// the tests cover its splitting too, with and without a blank after the comma.
TOrvOptions OrvOptions(TOrvKind kind, int level, const QString& accounts)
{
    TOrvOptions options;
    options.Kind = kind;
    options.Level = level;
    options.Accounts = OrvAccounts(accounts);
    return options;
}

// The fixture and one more posting: 21.02 Дт 302.11.1 Кт 101.1 10,00, so
// that 101 has 302.11 as correspondent on both sides, 302.11.1 stands on
// the debit side, and a posting falls in the third decade.
class PivotReportTest : public ReportDatabaseTest {
protected:
    // The added posting raises the credit turnover of 101 from 600.50 to 610.50 and lowers its
    // closing balance by 10.00, to 1235535.17. The expected totals below rest on these amounts.
    void SetUp() override
    {
        ReportDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Comm, Deb, DebReg, Cre, CreReg, SumPrv,"
                            " BudCode) VALUES ('ПЛАН','2024-02-21','7','Возврат','302.11.1',5,'101.1',5,10,1)"));
    }

    // Sum0, Sum1 and so on in fields follow the order of the returned keys, which a test gets
    // through columns when it needs to check what each one stands for. The select depends on the
    // level alone, so it can be made before the build, unlike those of the other two sheets.
    static QStringList Orv(const TOrvOptions& options, const QStringList& fields, QStringList* columns = nullptr,
                           const TAccReportCond& cond = February(QString()))
    {
        return BuildAndRead(
            [&](TLwQuery& q) {
                const QStringList keys = BuildOrvReport(q, cond, options);
                if (columns)
                    *columns = keys;
            },
            OrvSelect(options.Level), fields);
    }
};

} // namespace

// --- the periods of the detail levels ---

TEST_F(PivotReportTest, PeriodsStartAndEndAsTheDetailLevelSays)
{
    struct Case {
        int level;
        const char* date;
        const char* start;
        const char* end;
    };
    // The levels tested are week (4), decade (5), month (6), quarter (7) and year (8). A week is
    // not cut at the month's end: the one starting 26.02.2024 runs to 03.03.2024. February is
    // tried in a leap year and in a common one, because the third decade's end follows the month's
    // length.
    const Case cases[] = {
        // Weeks start on Monday: a Sunday belongs to the week before.
        {4, "2024-02-25", "19.02.2024", "25.02.2024"},
        {4, "2024-02-26", "26.02.2024", "03.03.2024"},
        {5, "2024-02-10", "01.02.2024", "10.02.2024"},
        {5, "2024-02-11", "11.02.2024", "20.02.2024"},
        // The third decade runs to the month's last day.
        {5, "2024-02-21", "21.02.2024", "29.02.2024"},
        {5, "2023-02-28", "21.02.2023", "28.02.2023"},
        {5, "2024-01-31", "21.01.2024", "31.01.2024"},
        {6, "2024-02-15", "01.02.2024", "29.02.2024"},
        {7, "2024-05-15", "01.04.2024", "30.06.2024"},
        {8, "2024-05-15", "01.01.2024", "31.12.2024"},
    };
    for (const Case& c : cases) {
        auto query = NewBuhQuery();
        const QString d = QStringLiteral("'%1'::timestamp").arg(QString::fromLatin1(c.date));
        // The start is an SQL expression, not a date. The end is computed from it, not from the
        // posting date, so PeriodEndExpr may count on being given the first day of a period:
        // 15.05.2024 at level 7 becomes 01.04.2024, and from that 30.06.2024.
        const QString start = PeriodStartExpr(c.level, d);
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT to_char(") + start + QStringLiteral(",'DD.MM.YYYY'),to_char(")
                       + PeriodEndExpr(c.level, start) + QStringLiteral(",'DD.MM.YYYY')")});
        EXPECT_EQ(query->Field(0).AsString(), QString::fromLatin1(c.start)) << c.level << ' ' << c.date;
        EXPECT_EQ(query->Field(1).AsString(), QString::fromLatin1(c.end)) << c.level << ' ' << c.date;
        query->Close();
    }
}

TEST_F(PivotReportTest, MoreColumnsThanATableHoldsAreRefusedInWords)
{
    auto query = NewBuhQuery();
    // Makes a table of count distinct keys and has PivotKeys collect them. Each call is a
    // transaction of its own, and ON COMMIT DROP frees the table name for the next call.
    const auto keys = [&](int count) {
        QStringList found;
        RunReportTransaction(*query, [&] {
            RunQueryLines(query.get(), false,
                          {QStringLiteral("CREATE TEMP TABLE Keys ON COMMIT DROP AS SELECT g::text k FROM"
                                          " generate_series(1,%1) g")
                               .arg(count)});
            found = PivotKeys(*query, QStringLiteral("Keys"), QStringLiteral("k"));
        });
        return found.size();
    };
    // The limit itself is still accepted and one more is refused, which pins the boundary. The
    // 1501 in the message fixes kPivotColumnLimit at 1500, so a change of the constant needs a
    // change of this text.
    EXPECT_EQ(keys(kPivotColumnLimit), kPivotColumnLimit);
    // The exception is caught by hand because its text is checked as well as its type. An
    // exception of another type leaves the test body and fails the test.
    try {
        keys(kPivotColumnLimit + 1);
        FAIL() << "no refusal";
    } catch (const EBuhException& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Слишком много колонок в отчете: 1501")))
            << e.what();
    }
}

// --- journal-orders and statements ---

TEST_F(PivotReportTest, LevelZeroGivesARowPerCorrespondentAndAColumnPerChosenAccount)
{
    QStringList columns;
    const QStringList rows = Orv(OrvOptions(TOrvKind::JournalOrder, 0, QStringLiteral("302.11, 101")),
                                 {"no", "Acc", "Sum0", "Sum1", "SumAll"}, &columns);
    // The list names 302.11 first, yet the columns come back sorted, so Sum0 is 101 and Sum1 is
    // 302.11.
    EXPECT_EQ(columns, (QStringList{"101", "302.11"}));
    // Credited 101: the transfer from 101.2 (korr 101), the write-off (401)
    // and the return (302); credited 302.11: the receipts into 101.
    EXPECT_EQ(rows, (QStringList{"0|101|500.00|1234645.67|1235145.67", "0|302|10.00||10.00", "0|401|100.50||100.50",
                                 "1|Итого|610.50|1234645.67|1235256.17"}));
}

TEST_F(PivotReportTest, AnAccountListedWithItsSubAccountCountsUnderBoth)
{
    QStringList columns;
    const QStringList rows =
        Orv(OrvOptions(TOrvKind::Statement, 0, QStringLiteral("101,101.1")), {"no", "Acc", "Sum0", "Sum1"}, &columns);
    EXPECT_EQ(columns, (QStringList{"101", "101.1"}));
    // The debits of 101.1 are in both columns. The difference of 500.00 is the transfer into
    // 101.2, which lies under 101 but not under 101.1.
    EXPECT_EQ(rows.last(), QStringLiteral("1|Итого|1235145.67|1234645.67"));
}

TEST_F(PivotReportTest, DetailRowsHaveHeadingsSubtotalsAndTheTotal)
{
    struct Case {
        int level;
        QStringList rows;
    };
    // In nobase 0 marks the account's heading, 1 a detail row and 2 its subtotal; the report total
    // has no = 1 and the rest empty. Periods without a posting on the chosen side get no row: 101
    // is debited on 05, 10, 12 and 20.02, which gives three weeks but only two decades.
    const Case cases[] = {
        // Week: rows start on Monday (10.02 is a Saturday, 20.02 a Tuesday).
        {4,
         {"0|101|0||", "0|101|1|05.02.2024|11.02.2024", "0|101|1|12.02.2024|18.02.2024",
          "0|101|1|19.02.2024|25.02.2024", "0|101|2||", "1||||"}},
        // Decade: the third decade of February ends on the 29th.
        {5, {"0|101|0||", "0|101|1|01.02.2024|10.02.2024", "0|101|1|11.02.2024|20.02.2024", "0|101|2||", "1||||"}},
        {6, {"0|101|0||", "0|101|1|01.02.2024|29.02.2024", "0|101|2||", "1||||"}},
    };
    for (const Case& c : cases) {
        const QStringList rows = Orv(OrvOptions(TOrvKind::Statement, c.level, QStringLiteral("101")),
                                     {"no", "base", "nobase", "datereg", "dateend"});
        EXPECT_EQ(rows, c.rows) << c.level;
    }
    // The third decade can't be seen in the statement, since the posting of 21.02 credits 101. The
    // journal-order reads the credit side and so shows that row.
    const QStringList decade =
        Orv(OrvOptions(TOrvKind::JournalOrder, 5, QStringLiteral("101")), {"nobase", "datereg", "dateend"});
    EXPECT_TRUE(decade.contains(QStringLiteral("1|21.02.2024|29.02.2024"))) << decade.join(u'\n').toStdString();
}

TEST_F(PivotReportTest, SubtotalsAndTheTotalSumTheDetailRowsToTheKopeck)
{
    // Whatever the grouping, the same four debits of 101 must come out: 1234567.89 + 500.00 +
    // 77.77 + 0.01 = 1235145.67. With one account chosen there is one subtotal, equal to the
    // total.
    for (int level = 1; level <= 8; ++level) {
        const QStringList rows =
            Orv(OrvOptions(TOrvKind::Statement, level, QStringLiteral("101")), {"nobase", "Acc", "SumAll"});
        double detail = 0;
        QString subtotal;
        QString total;
        for (const QString& row : rows) {
            const QStringList cells = row.split(u'|');
            // The total row has an empty nobase and the subtotal has 2, so neither gets into the
            // detail sum. Those two are told apart by the word in Acc.
            if (cells[0] == QStringLiteral("1"))
                detail += cells[2].toDouble();
            else if (cells[1] == QStringLiteral("Всего"))
                subtotal = cells[2];
            else if (cells[1] == QStringLiteral("Итого"))
                total = cells[2];
        }
        // The sum is rounded to two places before comparing, since adding doubles can leave a tiny
        // remainder.
        EXPECT_EQ(QString::number(detail, 'f', 2), QStringLiteral("1235145.67")) << level;
        EXPECT_EQ(subtotal, QStringLiteral("1235145.67")) << level;
        EXPECT_EQ(total, QStringLiteral("1235145.67")) << level;
    }
}

TEST_F(PivotReportTest, AnOperationShowsTheNumberAndTextOfItsFirstPosting)
{
    // The receipt and the posting of the other RUZ as one operation.
    Exec(QStringLiteral("UPDATE BUHPROV SET Table_Id='DOC', Doc_Id=1, DateReg='2024-02-05' WHERE NumDoc IN ('1','3')"));
    // At level 2 postings with the same Table_Id and Doc_Id make one row: 1234567.89 + 77.77 =
    // 1234645.66, under number 1 and the text of that posting. The kopeck debited on 20.02 is
    // another operation and stays out of the sum.
    const QStringList rows = Orv(OrvOptions(TOrvKind::Statement, 2, QStringLiteral("101.1")),
                                 {"nobase", "datereg", "numdoc", "comm", "SumAll"});
    EXPECT_TRUE(rows.contains(QStringLiteral("1|05.02.2024|1|Поступление|1234645.66")))
        << rows.join(u'\n').toStdString();
}

TEST_F(PivotReportTest, TheRuzOfEitherSideChoosesThePostings)
{
    // A posting counts when either of its sides is in RUZ 7, even if the side of 101 is not:
    // 1234567.89 + 77.77 = 1234645.66. The main book goes by the account's own side and gives
    // 77.77 for the same RUZ. The transfer, the kopeck and the others lie wholly in RUZ 5.
    TOrvOptions options = OrvOptions(TOrvKind::Statement, 0, QStringLiteral("101"));
    options.WithReg = true;
    options.RegCode = 7;
    // The receipt credits a side of RUZ 7, the posting of the other RUZ
    // debits one.
    EXPECT_EQ(Orv(options, {"no", "Acc", "SumAll"}), (QStringList{"0|302|1234645.66", "1|Итого|1234645.66"}));
}

TEST_F(PivotReportTest, QuotesAndCommentsInTheTextsAreValuesNotSql)
{
    TOrvOptions options = OrvOptions(TOrvKind::Statement, 3, QStringLiteral("10'1\\;--Счёт,101"));
    options.Place = QStringLiteral("Мест'о;--");
    options.User = QStringLiteral("a\\'b");
    QStringList columns;
    // 101 in the list does have postings, but none carries this place and user, so no column is
    // found and the total row stands alone. A quote or backslash taken as SQL would end in an
    // error instead.
    EXPECT_EQ(Orv(options, {"no", "Acc"}, &columns), (QStringList{"1|Итого"}));
    EXPECT_TRUE(columns.isEmpty());
}

TEST_F(PivotReportTest, AFailingStatementLeavesNoWorkTableBehind)
{
    auto query = NewBuhQuery();
    // A table of the last CREATE's name makes that statement fail, after
    // the postings went into the first work table.
    EXPECT_ANY_THROW(RunReportTransaction(*query, [&] {
        // The obstacle is made in the same transaction as the report, so the rollback removes it
        // along with the report's own tables.
        RunQueryLines(query.get(), false, {QStringLiteral("CREATE TEMP TABLE RptOrvEnd(x int) ON COMMIT DROP")});
        BuildOrvReport(*query, February(QString()), OrvOptions(TOrvKind::Statement, 0, QStringLiteral("101")));
    }));
    // to_regclass gives null for a name that doesn't exist. The name is in lower case because
    // PostgreSQL folds unquoted names. The same query object asks, since a temporary table is
    // visible in its own session alone. That the statement runs at all shows the failed
    // transaction was ended.
    RunQueryLines(query.get(), true, {QStringLiteral("SELECT to_regclass('pg_temp.rptorvrows') IS NULL")});
    EXPECT_TRUE(query->Field(0).AsBoolean());
    query->Close();
}

// --- the chess sheet ---

namespace {

// keys is filled by the build and read by the select through the same reference, which works
// because BuildAndRead calls the select after the build. Three sums are read: a sheet with fewer
// columns shows empty cells for the rest, and one with more needs its own field list.
QStringList Chess(const TShaOptions& options, QStringList* columns = nullptr,
                  const TAccReportCond& cond = February(QString()))
{
    QStringList keys;
    const QStringList rows =
        BuildAndRead([&](TLwQuery& q) { keys = BuildChessSheet(q, cond, options); }, [&] { return ChessSelect(keys); },
                     {"no", "path", "Sum0", "Sum1", "Sum2", "SumAll"});
    if (columns)
        *columns = keys;
    return rows;
}

} // namespace

TEST_F(PivotReportTest, TheChessSheetCutsEveryAxisToTwoLevels)
{
    QStringList columns;
    const QStringList rows = Chess(TShaOptions(), &columns);
    // Columns are the credited accounts and rows the debited ones. 302.11.1 and 302.11.2 are both
    // cut to 302.11, so its column holds 1234567.89 + 77.77 + 0.01 = 1234645.67. The 510.00 under
    // 101.1 is the transfer of 500.00 and the return of 10.00.
    EXPECT_EQ(columns, (QStringList{"101.1", "101.2", "302.11"}));
    EXPECT_EQ(rows, (QStringList{"0|Дб.101.1|||1234645.67|1234645.67", "0|Дб.101.2|500.00|||500.00",
                                 "0|Дб.302.11|10.00|||10.00", "0|Дб.401.20||100.50||100.50",
                                 "1|Итого|510.00|100.50|1234645.67|1235256.17"}));
}

// Accounts compare without regard to case: a correspondent spelled two ways
// is one column, and both its amounts are in it.
TEST_F(PivotReportTest, ACorrespondentSpelledInTwoCasesIsOneColumnOfBothAmounts)
{
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin)"
                        " VALUES ('ПЛАН','Ж01','Ж01','Забалансовый',0,0,0,1);"
                        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Comm, Deb, DebReg, Cre, CreReg, SumPrv,"
                        " BudCode) VALUES ('ПЛАН','2024-02-26','8','Приход','101.2',5,'ж01',5,3,1),"
                        " ('ПЛАН','2024-02-27','9','Приход','101.2',5,'Ж01',5,4,1)"));
    // The new account makes a fourth column, which Chess does not read, so the sheet is built here
    // with Sum3 in the field list.
    QStringList columns;
    const QStringList rows =
        BuildAndRead([&](TLwQuery& q) { columns = BuildChessSheet(q, February(QString()), TShaOptions()); },
                     [&] { return ChessSelect(columns); }, {"no", "path", "Sum0", "Sum1", "Sum2", "Sum3", "SumAll"});
    ASSERT_EQ(columns.size(), 4);
    // Which of the two spellings heads the column is left open; the test requires one column, and
    // its amount, 3.00 + 4.00 = 7.00.
    EXPECT_EQ(columns.last().toUpper(), QStringLiteral("Ж01"));
    // 101.2 is debited 500,00 from 101.1 and 3,00 + 4,00 from Ж01.
    EXPECT_EQ(rows.at(1), QStringLiteral("0|Дб.101.2|500.00|||7.00|507.00"));
    EXPECT_EQ(rows.last(), QStringLiteral("1|Итого|510.00|100.50|1234645.67|7.00|1235263.17"));
}

TEST_F(PivotReportTest, WithSubAccountsTheChosenAccountsKeepTheirPaths)
{
    TShaOptions options;
    // With WithSub the column 302.11 splits into 302.11.1, with 1234567.89 + 77.77, and 302.11.2,
    // with the kopeck. The transfer and the write-off do not touch 302 and drop out, so 101.2 has
    // no column.
    options.Accounts = {QStringLiteral("302")};
    options.WithSub = true;
    QStringList columns;
    const QStringList rows = Chess(options, &columns);
    // Only postings touching 302; 101.1 stays at two levels.
    EXPECT_EQ(columns, (QStringList{"101.1", "302.11.1", "302.11.2"}));
    EXPECT_EQ(rows.first(), QStringLiteral("0|Дб.101.1||1234645.66|0.01|1234645.67"));
    EXPECT_TRUE(rows.contains(QStringLiteral("0|Дб.302.11.1|10.00|||10.00"))) << rows.join(u'\n').toStdString();
}

TEST_F(PivotReportTest, AnEmptyPeriodGivesOnlyTheTotalRow)
{
    TAccReportCond cond = February(QString());
    cond.DateBeg = TDateTime::FromDate(2025, 1, 1);
    cond.DateEnd = TDateTime::FromDate(2025, 1, 31);
    QStringList columns;
    // The sums of the total row are empty, not 0.00. No keys are found, so the sheet has no SumN
    // column, and ReportTable reads the absent ones as empty.
    EXPECT_EQ(Chess(TShaOptions(), &columns, cond), (QStringList{"1|Итого||||"}));
    EXPECT_TRUE(columns.isEmpty());
}

// The sheet's work rows are kept by the session from run to run: a run
// shows its own period's rows only, after a run that was committed and
// after one that was given up half way.
TEST_F(PivotReportTest, EachRunOfTheChessSheetInOneSessionShowsOnlyItsOwnRows)
{
    const QStringList february{"0|Дб.101.1|||1234645.67|1234645.67", "0|Дб.101.2|500.00|||500.00",
                               "0|Дб.302.11|10.00|||10.00", "0|Дб.401.20||100.50||100.50",
                               "1|Итого|510.00|100.50|1234645.67|1235256.17"};
    EXPECT_EQ(Chess(TShaOptions()), february);
    TAccReportCond empty = February(QString());
    empty.DateBeg = TDateTime::FromDate(2025, 1, 1);
    empty.DateEnd = TDateTime::FromDate(2025, 1, 31);
    EXPECT_EQ(Chess(TShaOptions(), nullptr, empty), (QStringList{"1|Итого||||"}));
    // The exception comes after the sheet is built, when its February rows are already written,
    // and passes out through RunReportTransaction. The empty period that follows would show any of
    // those rows that had stayed.
    auto query = NewBuhQuery();
    EXPECT_THROW(RunReportTransaction(*query,
                                      [&] {
                                          BuildChessSheet(*query, February(QString()), TShaOptions());
                                          throw std::runtime_error("given up");
                                      }),
                 std::runtime_error);
    EXPECT_EQ(Chess(TShaOptions(), nullptr, empty), (QStringList{"1|Итого||||"}));
    EXPECT_EQ(Chess(TShaOptions()), february);
}

TEST_F(PivotReportTest, AGroupHoldingAnAccountAndItsSubAccountCountsAPostingOnce)
{
    TShaOptions options;
    // The last row must equal that of the sheet without a choice, column by column; a posting
    // matched through two accounts of the group would raise it.
    options.Groups = {QStringLiteral("Г1")};
    // Every posting of February touches 101; none may count twice.
    EXPECT_EQ(Chess(options).last(), QStringLiteral("1|Итого|510.00|100.50|1234645.67|1235256.17"));
}

// --- the day turnover sheet ---

namespace {

// DSUM and CSUM share one numbering, debit correspondents first, so the default fields fit an
// account with two of them and three on the credit side, as 101 has in February. Tests of other
// accounts name their own fields. The select needs the same cond as the build and the
// correspondents it returned.
QStringList Day(const TAccReportCond& cond, bool byCbc, QList<TDayObKorr>* korrs = nullptr,
                const QStringList& fields = {"no", "DateReg", "IsCBC", "CBC", "CosGU", "DSUM0", "DSUM1", "SumDeb",
                                             "CSUM2", "CSUM3", "CSUM4", "SumCre", "SumRest"})
{
    QList<TDayObKorr> built;
    const QStringList rows = BuildAndRead([&](TLwQuery& q) { built = BuildDayObor(q, cond); },
                                          [&] { return DayOborSelect(cond, built, byCbc); }, fields);
    if (korrs)
        *korrs = built;
    return rows;
}

} // namespace

TEST_F(PivotReportTest, TheDaySheetSpreadsEachSideByCorrespondentAndRunsTheBalance)
{
    QList<TDayObKorr> korrs;
    const QStringList rows = Day(February(QStringLiteral("101")), false, &korrs);
    QStringList fields;
    for (const TDayObKorr& k : korrs)
        fields << k.Field + u'=' + k.Korr;
    // 302.11.1 and 302.11.2 fall into 302.11; 302.11 stands on both sides.
    EXPECT_EQ(fields, (QStringList{"DSUM0=101.1", "DSUM1=302.11", "CSUM2=101.2", "CSUM3=302.11", "CSUM4=401.20"}));
    // The first cell orders the sheet: 0 opening balance, 1 days, 2 turnover, 3 closing balance.
    // SumRest runs from day to day: 1000.00 + 1234567.89 = 1235567.89, unchanged on 10.02 because
    // the transfer stays within 101 and counts on both sides. In row 2 it is debit less credit,
    // 1235145.67 - 610.50 = 1234535.17, which added to the opening 1000.00 gives the closing
    // 1235535.17.
    EXPECT_EQ(rows, (QStringList{
                        "0||||||||||||1000.00", "1|05.02.2024|||||1234567.89|1234567.89|||||1235567.89",
                        "1|10.02.2024||||500.00||500.00|500.00|||500.00|1235567.89",
                        "1|12.02.2024|||||77.77|77.77|||||1235645.66", "1|15.02.2024|||||||||100.50|100.50|1235545.16",
                        "1|20.02.2024|||||0.01|0.01|||||1235545.17", "1|21.02.2024||||||||10.00||10.00|1235535.17",
                        "2|||||500.00|1234645.67|1235145.67|500.00|10.00|100.50|610.50|1234535.17",
                        "3||||||||||||1235535.17"}));
}

TEST_F(PivotReportTest, APassiveAccountsBalancesAreCreditMinusDebit)
{
    // For a passive account a credit raises the balance and a debit lowers it: on 21.02 it goes
    // from 1235645.67 to 1235635.67. The turnover row keeps the same sign, 1234645.67 - 10.00 =
    // 1234635.67.
    const QStringList rows =
        Day(February(QStringLiteral("302")), false, nullptr, {"no", "DateReg", "SumDeb", "SumCre", "SumRest"});
    EXPECT_EQ(rows,
              (QStringList{"0||||1000.00", "1|05.02.2024||1234567.89|1235567.89", "1|12.02.2024||77.77|1235645.66",
                           "1|20.02.2024||0.01|1235645.67", "1|21.02.2024|10.00||1235635.67",
                           "2||10.00|1234645.67|1234635.67", "3||||1235635.67"}));
}

TEST_F(PivotReportTest, AnEmptyPeriodHasTheBalanceAndTotalRowsOnly)
{
    TAccReportCond cond = February(QStringLiteral("101"));
    cond.DateBeg = TDateTime::FromDate(2024, 3, 1);
    cond.DateEnd = TDateTime::FromDate(2024, 3, 31);
    QList<TDayObKorr> korrs;
    // The opening balance for March is February's closing one. Without turnover the two sides are
    // empty but their difference is 0.00, and the closing balance equals the opening.
    EXPECT_EQ(Day(cond, false, &korrs, {"no", "SumDeb", "SumCre", "SumRest"}),
              (QStringList{"0|||1235535.17", "2|||0.00", "3|||1235535.17"}));
    EXPECT_TRUE(korrs.isEmpty());
}

TEST_F(PivotReportTest, KbkRowsFollowTheirDay)
{
    const QStringList rows =
        Day(February(QStringLiteral("302")), true, nullptr, {"no", "DateReg", "IsCBC", "CBC", "CosGU", "SumCre"});
    const int day = int(rows.indexOf(QStringLiteral("1|05.02.2024||||1234567.89")));
    // indexOf gives -1 when the row is missing, and day + 1 would then point at the first row, so
    // the test stops here and prints the rows.
    ASSERT_GE(day, 0) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.at(day + 1), QStringLiteral("1|05.02.2024|1|К1|211|1234567.89"));
}

TEST_F(PivotReportTest, TheDaySheetsTotalsEqualTheTurnoverReportsToTheKopeck)
{
    for (const QString& acc : {QStringLiteral("101"), QStringLiteral("302"), QStringLiteral("101.1")}) {
        const QStringList day = Day(February(acc), false, nullptr, {"no", "SumDeb", "SumCre"});
        const QStringList turnover =
            BuildAndRead([&](TLwQuery& q) { BuildOborAcc(q, February(acc), TOborAccOptions()); }, OborAccSelect(),
                         {"no", "debsum", "cresum"});
        // The total row is found by its leading 2 in both reports, and mid(2) cuts off that mark,
        // leaving debit and credit: for 101 these are 1235145.67 and 610.50.
        const QString dayTotal = day.filter(QRegularExpression(QStringLiteral("^2\\|"))).value(0).mid(2);
        const QString turnoverTotal = turnover.filter(QRegularExpression(QStringLiteral("^2\\|"))).value(0).mid(2);
        EXPECT_FALSE(turnoverTotal.isEmpty());
        // The turnover report writes a missing side as 0.
        EXPECT_EQ(
            dayTotal.split(u'|').replaceInStrings(QRegularExpression(QStringLiteral("^$")), QStringLiteral("0.00")),
            turnoverTotal.split(u'|'))
            << acc.toStdString();
    }
}

TEST_F(PivotReportTest, TheOpeningBalanceCountsEveryAccountOnceFromTheStoredBalancesOrTheFirstPosting)
{
    // The year before, each side in RUZ 5: two postings of half a kopeck
    // (a kopeck each once rounded, not one together), one of budget 2, and
    // one on the year's last day.
    Exec(QStringLiteral(
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebReg, Cre, CreReg, SumPrv, BudCode) VALUES"
        " ('ПЛАН','2023-03-03','11','401.20',5,'101.1',5,0.005,1), "
        "('ПЛАН','2023-03-03','12','401.20',5,'101.1',5,0.005,1),"
        " ('ПЛАН','2023-07-15','13','101.1',5,'302.11.2',5,50,2), "
        "('ПЛАН','2023-12-31','14','101.2',5,'401.20',5,300,1)"));
    // Zero in budget, srcFin or reg means no restriction, so a row names just the conditions it
    // tests.
    struct Case {
        const char* acc; // a group's code when group is set
        bool group;
        int year, month, day;
        int budget;
        int srcFin; // 0: all sources
        int reg;    // 0: all RUZ
        const char* opening;
    };
    // The sheet's first row, by hand: 101 is active, 302 and 401 passive
    // (credit less debit), 401.20 active-passive.
    const Case withoutStored[] = {
        // 101.1: 50,00 - 0,01 - 0,01; 101.2: 300,00.
        {"101", false, 2024, 1, 1, 0, 0, 0, "349.98"},
        {"Г1", true, 2024, 1, 1, 0, 0, 0, "349.98"},
        {"302", false, 2024, 1, 1, 0, 0, 0, "50.00"},
        {"401", false, 2024, 1, 1, 0, 0, 0, "299.98"},
        {"401.20", false, 2023, 3, 1, 0, 0, 0, "0.00"},
        {"101", false, 2024, 1, 1, 2, 0, 0, "50.00"},
        {"101", false, 2024, 1, 1, 0, 2, 0, "300.00"},
        // And 1 000,00 + 1 234 567,89 (+ 77,77 of RUZ 7); the transfer
        // within 101 nets to nothing.
        {"101", false, 2024, 2, 13, 0, 0, 5, "1235917.87"},
        {"101", false, 2024, 2, 13, 0, 0, 0, "1235995.64"},
        {"101.1", false, 2024, 2, 13, 0, 0, 0, "1235195.64"},
    };
    // Balances stored at 01.01.2024 stand for every posting before: 101.1
    // 7 000,00 debit, 101.2 100,00 credit; budget 0 counts nowhere.
    const Case withStored[] = {
        {"101", false, 2024, 1, 1, 0, 0, 0, "6900.00"},
        {"101", false, 2024, 2, 13, 0, 0, 0, "1242545.66"},
        {"101", false, 2023, 12, 31, 0, 0, 0, "49.98"},
        {"101", false, 2024, 2, 13, 2, 0, 0, "0.00"},
    };
    // For a group the account stays empty and the code goes into cond.Group. Only the first row is
    // compared; value(0) gives an empty text when there is none, so the check fails with its case
    // printed instead of reading past the end.
    const auto check = [&](const Case& c) {
        TAccReportCond cond =
            ChartPeriod(c.group ? QString() : QString::fromUtf8(c.acc), TDateTime::FromDate(c.year, c.month, c.day),
                        TDateTime::FromDate(2024, 2, 29));
        if (c.group) {
            cond.GroupsAvailable = true;
            cond.Group = QString::fromUtf8(c.acc);
        }
        cond.BudCode = c.budget;
        if (c.srcFin != 0)
            cond.SrcFin = {c.srcFin};
        cond.Reg = c.reg;
        const QStringList rows = Day(cond, false, nullptr, {"no", "SumRest"});
        EXPECT_EQ(rows.value(0), QStringLiteral("0|") + QString::fromLatin1(c.opening))
            << c.acc << ' ' << c.day << '.' << c.month << '.' << c.year << " budget " << c.budget << " source "
            << c.srcFin << " RUZ " << c.reg;
    };
    for (const Case& c : withoutStored)
        check(c);
    // The stored balances go in after the first table has been checked, because from then on they
    // replace the postings of 2023 that its openings count. If the 999 of budget 0 were counted,
    // 101 would open at 7899.00.
    Exec(QStringLiteral("INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
                        " ('ПЛАН','101.1','2024-01-01',1,7000,0), ('ПЛАН','101.2','2024-01-01',1,0,100.004),"
                        " ('ПЛАН','101.1','2024-01-01',0,999,0)"));
    for (const Case& c : withStored)
        check(c);
}
