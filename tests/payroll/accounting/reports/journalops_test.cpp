/*
 * Checks the journal-of-operations report against a test database by turning its rows into text
 * and comparing them with literals. Journal() builds the work tables and reads the report's select
 * inside one report transaction, and RowText() flattens each row to a string. The tests differ in
 * the accounts, journals and flags they ask for, and some add chart rows, postings or document
 * tables before the build, since it reads what is stored by then. Where a test needs columns that
 * RowText() leaves out, it queries the work table itself in the same transaction.
 */
#include "payroll/accounting/reports/journalops.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

namespace {

// One row of the journal as "NN/nn1|Acc|Cbc|Deb|Cre|SumPrv|DbBeg CrBeg|DbEnd CrEnd" (empty
// amounts for none).
QString RowText(TLwQuery& q)
{
    // NULL becomes an empty string while a stored zero becomes "0.00", so the expected rows tell a
    // missing balance from a zero one.
    const auto money = [&](const char* name) {
        const TLwField f = q.FieldByName(QLatin1String(name));
        return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'f', 2);
    };
    const auto text = [&](const char* name) { return q.FieldByName(QLatin1String(name)).AsString().trimmed(); };
    // The first call fills %1 to %9, the most strings taken here at once; the second then fills
    // the lowest markers left, %10 and %11.
    return QStringLiteral("%1/%2|%3|%4|%5|%6|%7|%8 %9|%10 %11")
        .arg(text("NN"), text("nn1"), text("Acc"), text("Cbc"), text("Deb"), text("Cre"), money("SumPrv"),
             money("SumDebBeg"), money("SumCreBeg"))
        .arg(money("SumDebEnd"), money("SumCreEnd"));
}

// Rows are copied to strings while the transaction is open, so the result needs neither the query
// nor the work table afterwards. They keep the order of the select, so comparing whole lists
// checks the order as well.
QStringList Journal(const TAccReportCond& cond, const TJournalOpsOptions& options)
{
    auto query = NewBuhQuery();
    QStringList rows;
    RunReportTransaction(*query, [&] {
        BuildJournalOps(*query, cond, options);
        RunQueryLines(query.get(), true, JournalOpsSelect());
        for (query->First(); !query->Eof(); query->Next())
            rows << RowText(*query);
        query->Close();
    });
    return rows;
}

TJournalOpsOptions Accounts(const QStringList& accounts)
{
    TJournalOpsOptions options;
    options.Accounts = accounts;
    return options;
}

// A group's opening row has nn1 = 0 and its lines have nn1 = 1; the trailing bar ends the match
// right after that digit.
QStringList Subtotals(const QStringList& rows)
{
    QStringList found;
    for (const QString& row : rows)
        if (row.startsWith(QStringLiteral("1/0|")))
            found << row;
    return found;
}

using JournalOpsTest = ReportDatabaseTest;

} // namespace

TEST_F(JournalOpsTest, WithoutAnAccountConditionTheLinesHaveNoGroupAndNoSubtotals)
{
    // The group column stays blank without asked accounts. The total is 1234567.89 + 77.77 + 0.01
    // + 500.00 + 100.50 = 1235246.17, and it makes the sixth row.
    const QStringList rows = Journal(February(QString()), TJournalOpsOptions());
    EXPECT_TRUE(Subtotals(rows).isEmpty()) << rows.join(u'\n').toStdString();
    // Five postings of a budget in February; the one of no budget counts nowhere.
    ASSERT_EQ(rows.size(), 6) << rows.join(u'\n').toStdString();
    EXPECT_EQ(rows.first(), QStringLiteral("1/1|||101.1|302.11.1|1234567.89| | "));
    EXPECT_EQ(rows.last(), QStringLiteral("3/||||Итого|1235246.17| | "));
}

TEST_F(JournalOpsTest, EachGroupOpensWithItsBalancesAndTheLinesOfItsDebitOrElseCreditAccount)
{
    // SumPrv of a group adds its lines whatever their side: 500.00 + 100.50 = 600.50 for 101.2.
    // The balances follow the account instead: 101.1 closes at 1000.00 + 1234645.67 - 500.00 =
    // 1235145.67, so the transfer lowers it although its line stands under 101.2. The total row
    // adds the groups' balances: 1235145.67 + 399.50 = 1235545.17.
    const QStringList rows = Journal(February(QString()), Accounts({QStringLiteral("101")}));
    EXPECT_EQ(rows, (QStringList{
                        "1/0|101.1||||1234645.67|1000.00 |1235145.67 ",
                        "1/1|101.1||101.1|302.11.1|1234567.89| | ",
                        "1/1|101.1||101.1|302.11.1|77.77| | ",
                        "1/1|101.1||101.1|302.11.2|0.01| | ",
                        // The transfer debits 101.2 and credits 101.1: it
                        // belongs to its debit's group only.
                        "1/0|101.2||||600.50|0.00 |399.50 ",
                        "1/1|101.2||101.2|101.1|500.00| | ",
                        "1/1|101.2||401.20|101.2|100.50| | ",
                        "3/||||Итого|1235246.17|1000.00 |1235545.17 ",
                    }))
        << rows.join(u'\n').toStdString();
}

TEST_F(JournalOpsTest, ANegativeBalanceShowsAsACreditWithZeroDebit)
{
    // The closing credit is 1000.00 + 1234645.67 = 1235645.67. Here the debit is a real 0.00,
    // whereas a debit balance leaves its credit column empty.
    const QStringList rows = Subtotals(Journal(February(QString()), Accounts({QStringLiteral("302.11")})));
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), QStringLiteral("1/0|302.11||||1234645.67|0.00 1000.00|0.00 1235645.67"));
}

TEST_F(JournalOpsTest, TheGroupIsTheChartsSecondLevelWhateverTheLengthOfTheNumber)
{
    Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo) VALUES"
        " ('ПЛАН','2050','2050','Доходы',1,0,0), ('ПЛАН','2050.12','12','Аренда',1,0,0),"
        " ('ПЛАН','2050.12.1','1','Помещения',0,0,0), ('ПЛАН','20','20','Короткий',1,0,0),"
        " ('ПЛАН','20.1','1','Под',1,0,0), ('ПЛАН','20.1.5','5','Лист',0,0,0);"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, Cre, SumPrv, BudCode) VALUES"
        " ('ПЛАН','2024-02-07','7','2050.12.1','302.11.1',10,1), ('ПЛАН','2024-02-08','8','20.1.5','302.11.1',20,1)"));
    // An account of the first level is split by the second level of its path, and one asked for at
    // a deeper level is its own group. Asking for "20" must give one group, 20.1: account 2050
    // shares the leading digits but is not below 20, so the match goes by path steps and not by
    // characters.
    const struct {
        const char* asked;
        const char* group;
    } cases[] = {{"2050", "2050.12"}, {"2050.12.1", "2050.12.1"}, {"20", "20.1"}};
    for (const auto& c : cases) {
        const QStringList rows = Subtotals(Journal(February(QString()), Accounts({QString::fromUtf8(c.asked)})));
        ASSERT_EQ(rows.size(), 1) << c.asked;
        EXPECT_TRUE(rows.first().startsWith(QStringLiteral("1/0|") + QString::fromUtf8(c.group) + u'|'))
            << c.asked << ": " << rows.first().toStdString();
    }
    // Called directly, without a database: with no asked accounts the first two path steps are
    // kept, and with both 101 and 101.1.7 asked the deeper one decides, not 101.1.
    EXPECT_EQ(JournalOpsGroup(QStringLiteral("1011.22.3"), {}), QStringLiteral("1011.22"));
    EXPECT_EQ(JournalOpsGroup(QStringLiteral("101.1.7"), {QStringLiteral("101"), QStringLiteral("101.1.7")}),
              QStringLiteral("101.1.7"));
}

TEST_F(JournalOpsTest, AnInvertedAccountConditionKeepsTheLinesTouchingNoneOfTheAccounts)
{
    // All five February lines touch 101.1 or 101.2, so leaving out 101 empties the list. Leaving
    // out 401 drops just the write-off, 401.20 against 101.2, and four lines stay.
    TJournalOpsOptions options = Accounts({QStringLiteral("101")});
    options.AccountsNot = true;
    EXPECT_TRUE(Journal(February(QString()), options).filter(QStringLiteral("1/1|")).isEmpty());
    options.Accounts = {QStringLiteral("401")};
    const QStringList lines = Journal(February(QString()), options).filter(QStringLiteral("1/1|"));
    EXPECT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
}

TEST_F(JournalOpsTest, PairSumsAndTheTotalAddUpToTheLines)
{
    TJournalOpsOptions options = Accounts({QStringLiteral("101")});
    options.PairTotals = true;
    const QStringList rows = Journal(February(QString()), options);
    // The pair 101.1 and 302.11.1 appears twice, because its two postings differ in КБК and КОСГУ.
    // The five sums add up to 1235246.17, the same as the lines.
    const QStringList pairs = rows.filter(QStringLiteral("2/|"));
    // A pair is of the accounts with their КБК and КОСГУ: the receipt's
    // credit has both, the other RUZ's posting none.
    EXPECT_EQ(pairs, (QStringList{"2/|||101.1|302.11.1|1234567.89| | ", "2/|||101.1|302.11.1|77.77| | ",
                                  "2/|||101.1|302.11.2|0.01| | ", "2/|||101.2|101.1|500.00| | ",
                                  "2/|||401.20|101.2|100.50| | "}))
        << rows.join(u'\n').toStdString();
}

TEST_F(JournalOpsTest, CollapsingMergesTheDebitSidesBelowAnAccountUnderItsName)
{
    TJournalOpsOptions options;
    options.Collapse = {QStringLiteral("101")};
    auto query = NewBuhQuery();
    QStringList lines;
    RunReportTransaction(*query, [&] {
        // No accounts are asked for, only the collapse. Debits on 101.1 and 101.2 both become 101,
        // and Comm takes that account's name; the write-off debits 401.20 and so falls outside the
        // WHERE.
        BuildJournalOps(*query, February(QString()), options);
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT Deb, Comm, SumPrv FROM ") + kJournalOpsTable
                       + QStringLiteral(" WHERE NN=1 AND Deb='101' ORDER BY SumPrv")});
        for (query->First(); !query->Eof(); query->Next())
            lines << query->Field(1).AsString() + u'|' + QString::number(query->Field(2).AsFloat(), 'f', 2);
        query->Close();
    });
    // Each document keeps a line of its own.
    EXPECT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Основные средства|500.00")));
}

TEST_F(JournalOpsTest, TheJournalsAccountListIsReadOrRefused)
{
    Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name, Acc) VALUES"
                        " (1,'ПЛАН','1','Касса','101, \"302.11\"'), (2,'ПЛАН','2','Пустой','  '),"
                        " (3,'ПЛАН','3','Ничего',NULL)"));
    // An empty message means the list was read. Quotes and blanks around the numbers are dropped,
    // a second journal is refused even when the first has accounts, and blank text is refused just
    // as NULL is. After a refusal the list is still empty.
    const struct {
        QList<int> journals;
        const char* message;
        QStringList accounts;
    } cases[] = {
        {{1}, "", {"101", "302.11"}},
        {{1, 2}, "Можно только по одному журналу", {}},
        {{2}, "Нет счетов для журнала", {}},
        {{3}, "Нет счетов для журнала", {}},
    };
    auto query = NewBuhQuery();
    for (const auto& c : cases) {
        QStringList accounts;
        EXPECT_EQ(LoadJournalAccounts(*query, c.journals, accounts), QString::fromUtf8(c.message));
        EXPECT_EQ(accounts, c.accounts);
    }
}

TEST_F(JournalOpsTest, TheJournalsAccountsChooseTheLinesOnEitherSideNotThePostingsJournal)
{
    Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name, Acc) VALUES (1,'ПЛАН','1','Касса','401');"
                        "UPDATE BUHPROV SET ZhoCode=1 WHERE NumDoc='1'"));
    // Document 1 is put into journal 1 but does not touch 401, while the write-off touches 401.20
    // and is not in that journal. Only the write-off may come back, so the accounts decide even
    // though Journals is filled too.
    TJournalOpsOptions options;
    options.Journals = {1};
    options.ByJournalAccounts = true;
    options.JournalAccounts = {QStringLiteral("401")};
    const QStringList lines = Journal(February(QString()), options).filter(QStringLiteral("1/1|"));
    EXPECT_EQ(lines, (QStringList{"1/1|401.20||401.20|101.2|100.50| | "})) << lines.join(u'\n').toStdString();
}

TEST_F(JournalOpsTest, DocumentsOfOtherModulesGiveTheContentAndTheCorrespondent)
{
    // The document table is created here with one row, and posting 3 is tied to it by table name
    // and code 9. Osnov should arrive in Comm and KorrName in Ind.
    Exec(QStringLiteral("CREATE TABLE KASSORDER (Code int, Osnov varchar(100), KorrName varchar(100));"
                        "INSERT INTO KASSORDER VALUES (9, 'Выдача под отчет', 'Иванов И. И.');"
                        "UPDATE BUHPROV SET HTable_Id='korder', HDoc_Id=9 WHERE NumDoc='3'"));
    auto query = NewBuhQuery();
    QString line;
    RunReportTransaction(*query, [&] {
        BuildJournalOps(*query, February(QString()), TJournalOpsOptions());
        RunQueryLines(query.get(), true,
                      {QStringLiteral("SELECT Comm, Ind FROM ") + kJournalOpsTable
                       + QStringLiteral(" WHERE HTable_Id='korder'")});
        line = query->Field(0).AsString() + u'|' + query->Field(1).AsString();
        query->Close();
    });
    EXPECT_EQ(line, QStringLiteral("Выдача под отчет|Иванов И. И."));
}

// A movement's lines are merged into one per movement document after they
// are read: the merged line keeps the group of its debit account.
TEST_F(JournalOpsTest, AMergedMovementLineKeepsItsGroup)
{
    Exec(QStringLiteral("CREATE TABLE MfMove (i_key int, DocCode int); INSERT INTO MfMove VALUES (1, 5);"
                        "UPDATE BUHPROV SET HTable_Id='MfMove', HDoc_Id=1 WHERE SumPrv=500"));
    const QStringList rows = Journal(February(QString()), Accounts({QStringLiteral("101")}));
    // The filter also catches rows that have 101.2 as debit or credit. The three rows equal those
    // of the unmerged journal, so merging changes neither the group nor its sums.
    EXPECT_EQ(rows.filter(QStringLiteral("|101.2|")),
              (QStringList{"1/0|101.2||||600.50|0.00 |399.50 ", "1/1|101.2||101.2|101.1|500.00| | ",
                           "1/1|101.2||401.20|101.2|100.50| | "}))
        << rows.join(u'\n').toStdString();
}

TEST_F(JournalOpsTest, HostileAccountTextsStayValues)
{
    TJournalOpsOptions options = Accounts({QStringLiteral("1'\\;--Ж")});
    options.Collapse = {QStringLiteral("'); DROP TABLE BUHPROV; --")};
    // No account has this text, and a journal without lines still gives one row. The count
    // afterwards shows that the seven postings of the fixture are all there, so the texts did not
    // run as SQL.
    EXPECT_EQ(Journal(February(QString()), options).size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM BUHPROV")), QStringLiteral("7"));
}

TEST_F(JournalOpsTest, ABuildThatFailsLeavesNoWorkTableBehind)
{
    auto query = NewBuhQuery();
    // The error has to leave RunReportTransaction as an exception. The build itself has finished
    // by then, so the work tables exist when the division by zero ends the transaction.
    EXPECT_ANY_THROW(RunReportTransaction(*query, [&] {
        BuildJournalOps(*query, February(QString()), Accounts({QStringLiteral("101")}));
        // The last statement of the report fails.
        RunQueryLines(query.get(), false, {QStringLiteral("SELECT 1/0 FROM ") + kJournalOpsTable});
    }));
    // The exception skipped any Close() in the lambda, so the query is closed here before it is
    // used again. to_regclass returns NULL for a name that does not exist instead of raising an
    // error, which lets one select check both tables.
    query->Close();
    RunQueryLines(query.get(), true,
                  {QStringLiteral("SELECT to_regclass('rptjo') IS NULL AND to_regclass('rptjoost') IS NULL")});
    EXPECT_TRUE(query->Field(0).AsBoolean());
    query->Close();
}
