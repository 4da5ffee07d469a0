/*
 * Builds the operations report and the turnover report of an account on seeded postings and checks
 * their rows, filters and sums. ProvAcc and OborAcc each take a query of their own and, inside one
 * report transaction, build the work tables, select from them and copy the rows out as maps.
 * Column no tells the rows apart: 0 is the opening balance, 1 a detail row, 2 the turnover and 3
 * the closing balance. ExpectAddsUp relies on this to check that a report agrees with itself, also
 * while another connection is adding postings.
 */
#include "payroll/accounting/reports/accountreports.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "platform/pg/pgconnection.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

#include <QVariantMap>

#include <atomic>
#include <thread>

namespace {

using Rows = QList<QVariantMap>;

// Copies the whole result and closes the query, so the rows outlive the transaction they were read
// in. Column names become lower-case keys, which the tests must use.
Rows ReadRows(TLwQuery& query)
{
    Rows rows;
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantMap row;
        for (int i = 0; i < query.FieldCount(); ++i) {
            const TLwField field = query.Field(i);
            const QString name = field.FieldName().toLower();
            // Amounts as numbers (the query keeps them as money values).
            const bool amount = name.endsWith(QStringLiteral("sum"));
            // A NULL amount stays NULL and does not become 0, so a test can tell a missing amount
            // from a zero one.
            row.insert(name, amount && !field.IsNull() ? QVariant(field.AsFloat()) : field.Value());
        }
        rows << row;
    }
    query.Close();
    return rows;
}

// The select reads the tables that the build has just filled, so both must run on the same query,
// in this order and within the transaction. An error in any step leaves through
// RunReportTransaction.
Rows ProvAcc(const TAccReportCond& cond)
{
    auto query = NewBuhQuery();
    Rows rows;
    RunReportTransaction(*query, [&] {
        BuildProvAcc(*query, cond);
        RunQueryLines(query.get(), true, ProvAccSelect());
        rows = ReadRows(*query);
    });
    return rows;
}

Rows OborAcc(const TAccReportCond& cond, const TOborAccOptions& options)
{
    auto query = NewBuhQuery();
    Rows rows;
    RunReportTransaction(*query, [&] {
        BuildOborAcc(*query, cond, options);
        RunQueryLines(query.get(), true, OborAccSelect());
        rows = ReadRows(*query);
    });
    return rows;
}

// Amounts to the kopeck, as text ("" for none).
QString Money(const QVariant& value)
{
    // NULL gives an empty text while zero gives "0.00".
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2);
}

qint64 Kopecks(const QVariant& value)
{
    return qRound64(value.toDouble() * 100);
}

Rows WithNo(const Rows& rows, int no)
{
    Rows out;
    for (const QVariantMap& row : rows)
        if (row.value(QStringLiteral("no")).toInt() == no)
            out << row;
    return out;
}

// The balance rows of a report add up: the detail rows make the turnover,
// and the opening balance with the turnover makes the closing balance.
void ExpectAddsUp(const Rows& rows, const char* deb, const char* cre)
{
    const QString d = QString::fromLatin1(deb), c = QString::fromLatin1(cre);
    qint64 details[2] = {0, 0};
    // Rows of the turnover report with isacc 0 repeat the amount of their account row split by RUZ
    // or CBC, so adding them would count it several times. A report without that column has only
    // plain detail rows, and all of them count.
    for (const QVariantMap& row : WithNo(rows, 1))
        if (!row.contains(QStringLiteral("isacc")) || row.value(QStringLiteral("isacc")).toInt() == 1) {
            details[0] += Kopecks(row.value(d));
            details[1] += Kopecks(row.value(c));
        }
    // value(0) gives an empty map when there is no such row, and its amounts then count as zero.
    const QVariantMap open = WithNo(rows, 0).value(0), turn = WithNo(rows, 2).value(0),
                      close = WithNo(rows, 3).value(0);
    EXPECT_EQ(details[0], Kopecks(turn.value(d)));
    EXPECT_EQ(details[1], Kopecks(turn.value(c)));
    // Compares debit less credit, so it does not matter on which side a balance stands. For
    // account 101 in February: 1000.00 + 1235145.67 - 600.50 = 1235545.17.
    EXPECT_EQ(Kopecks(open.value(d)) - Kopecks(open.value(c)) + Kopecks(turn.value(d)) - Kopecks(turn.value(c)),
              Kopecks(close.value(d)) - Kopecks(close.value(c)));
}

} // namespace

class AccountReports : public ReportDatabaseTest {};

TEST_F(AccountReports, OperationsRunFromTheOpeningBalanceThroughThePostingsToTheClosingBalance)
{
    const Rows rows = ProvAcc(February(QStringLiteral("101")));
    // One opening row, six detail rows, the turnover and the closing balance. The size is asserted
    // because the lines below index into the list.
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows.first().value(QStringLiteral("comm")).toString(), QStringLiteral("САЛЬДО НА НАЧАЛО ПЕРИОДА:"));
    EXPECT_EQ(Money(rows.first().value(QStringLiteral("debsum"))), QStringLiteral("1000.00"));
    EXPECT_EQ(rows[7].value(QStringLiteral("comm")).toString(), QStringLiteral("ОБОРОТ ПО СЧЕТУ:"));
    EXPECT_EQ(Money(rows[7].value(QStringLiteral("debsum"))), QStringLiteral("1235145.67"));
    EXPECT_EQ(Money(rows[7].value(QStringLiteral("cresum"))), QStringLiteral("600.50"));
    EXPECT_EQ(rows.last().value(QStringLiteral("comm")).toString(), QStringLiteral("САЛЬДО НА КОНЕЦ ПЕРИОДА:"));
    EXPECT_EQ(Money(rows.last().value(QStringLiteral("debsum"))), QStringLiteral("1235545.17"));
    // The postings by date; the one of no budget is not among them.
    QStringList numbers;
    for (const QVariantMap& row : WithNo(rows, 1))
        numbers << row.value(QStringLiteral("numdoc")).toString().trimmed();
    EXPECT_EQ(numbers, (QStringList{"1", "2", "2", "3", "4", "5"}));
    ExpectAddsUp(rows, "debsum", "cresum");
}

// The posting has account 101 on both sides, so it gives a debit row for 101.2 and a credit row
// for 101.1, each of 500.00. It raises both turnovers and leaves the balance of 101 as it was.
TEST_F(AccountReports, ATransferBetweenTwoSubAccountsIsListedTwiceWithTheSameKey)
{
    const Rows rows = WithNo(ProvAcc(February(QStringLiteral("101"))), 1);
    Rows transfer;
    for (const QVariantMap& row : rows)
        if (row.value(QStringLiteral("numdoc")).toString().trimmed() == QStringLiteral("2"))
            transfer << row;
    ASSERT_EQ(transfer.size(), 2);
    EXPECT_EQ(transfer[0].value(QStringLiteral("keyprov")), transfer[1].value(QStringLiteral("keyprov")));
    EXPECT_EQ(transfer[0].value(QStringLiteral("base")).toString(), QStringLiteral("101.2"));
    EXPECT_EQ(Money(transfer[0].value(QStringLiteral("debsum"))), QStringLiteral("500.00"));
    EXPECT_EQ(transfer[1].value(QStringLiteral("base")).toString(), QStringLiteral("101.1"));
    EXPECT_EQ(Money(transfer[1].value(QStringLiteral("cresum"))), QStringLiteral("500.00"));
}

// The group must give the same amounts, row by row, as account 101 alone. If a posting were taken
// once for the account and again for its sub-account, there would be more rows and a larger
// turnover.
TEST_F(AccountReports, AGroupHoldingAnAccountAndItsSubAccountCountsEachPostingOnce)
{
    TAccReportCond group = February(QString());
    group.GroupsAvailable = true;
    group.Group = QStringLiteral("Г1");
    const Rows byGroup = ProvAcc(group);
    const Rows byAccount = ProvAcc(February(QStringLiteral("101")));
    ASSERT_EQ(byGroup.size(), byAccount.size());
    for (int i = 0; i < byGroup.size(); ++i) {
        EXPECT_EQ(Money(byGroup[i].value(QStringLiteral("debsum"))),
                  Money(byAccount[i].value(QStringLiteral("debsum"))))
            << i;
        EXPECT_EQ(Money(byGroup[i].value(QStringLiteral("cresum"))),
                  Money(byAccount[i].value(QStringLiteral("cresum"))))
            << i;
    }
    const Rows turnover = OborAcc(group, TOborAccOptions());
    ExpectAddsUp(turnover, "debsum", "cresum");
    EXPECT_EQ(Money(WithNo(turnover, 2).value(0).value(QStringLiteral("debsum"))), QStringLiteral("1235145.67"));
}

TEST_F(AccountReports, RuzFiltersTheBaseSideSoTheCorrespondentRowsMakeTheTurnover)
{
    TAccReportCond cond = February(QStringLiteral("101"));
    cond.Reg = 5;
    const Rows operations = ProvAcc(cond);
    ExpectAddsUp(operations, "debsum", "cresum");
    // Without the filter the debit turnover is 1235145.67; RUZ 5 on the base side leaves out 77.77
    // of it.
    EXPECT_EQ(Money(WithNo(operations, 2).value(0).value(QStringLiteral("debsum"))), QStringLiteral("1235067.90"));
    const Rows turnover = OborAcc(cond, TOborAccOptions());
    ExpectAddsUp(turnover, "debsum", "cresum");
    // A: the base account's RUZ is 5, the correspondent's 7: it counts.
    const Rows accounts = WithNo(turnover, 1);
    ASSERT_FALSE(accounts.isEmpty());
    EXPECT_EQ(accounts.first().value(QStringLiteral("korr")).toString(), QStringLiteral("101.1"));
}

TEST_F(AccountReports, SourcesOfFinancingFilterTheBaseSideOnBothBalanceAndCorrespondentRows)
{
    TAccReportCond cond = February(QStringLiteral("101"));
    cond.SrcFin = {2};
    const Rows rows = OborAcc(cond, TOborAccOptions());
    ExpectAddsUp(rows, "debsum", "cresum");
    // Only 101.2 (business activity) is left: B in, D out.
    EXPECT_EQ(Money(WithNo(rows, 2).value(0).value(QStringLiteral("debsum"))), QStringLiteral("500.00"));
    EXPECT_EQ(Money(WithNo(rows, 2).value(0).value(QStringLiteral("cresum"))), QStringLiteral("100.50"));
}

// 302.11.1 and 302.11.2 fold into the one row 302.11, while accounts of two levels stay as they
// are. The report has to add up either way.
TEST_F(AccountReports, WithoutAnalyticsACorrespondentIsCutAfterItsSecondLevel)
{
    const struct {
        bool analytics;
        QStringList accounts;
    } cases[] = {{false, {"101.1", "101.2", "302.11", "401.20"}},
                 {true, {"101.1", "101.2", "302.11.1", "302.11.2", "401.20"}}};
    for (const auto& c : cases) {
        TOborAccOptions options;
        options.Analytics = c.analytics;
        const Rows rows = OborAcc(February(QStringLiteral("101")), options);
        QStringList accounts;
        for (const QVariantMap& row : WithNo(rows, 1))
            accounts << row.value(QStringLiteral("korr")).toString();
        EXPECT_EQ(accounts, c.accounts) << c.analytics;
        ExpectAddsUp(rows, "debsum", "cresum");
    }
    TOborAccOptions whole;
    whole.Analytics = true;
    const Rows rows = OborAcc(February(QStringLiteral("101")), whole);
    // Index 2 is 302.11.1 in the list of accounts above.
    EXPECT_EQ(WithNo(rows, 1)[2].value(QStringLiteral("comm")).toString(), QStringLiteral("Зарплата"));
}

TEST_F(AccountReports, ByBranchAndCbcEachCorrespondentRowIsFollowedPerRuzByItsRuzRowAndItsCbcRows)
{
    TOborAccOptions options;
    options.Analytics = true;
    options.ByBranch = true;
    options.ByCbc = true;
    const Rows rows = OborAcc(February(QStringLiteral("101")), options);
    // Each text reads isacc/isreg/reg/cbc/debsum. The account row holds 77.77 + 1234567.89 =
    // 1234645.66, and under it each RUZ has its own total followed by its CBC rows, one of them
    // with an empty CBC.
    QStringList shape;
    for (const QVariantMap& row : WithNo(rows, 1))
        if (row.value(QStringLiteral("korr")).toString() == QStringLiteral("302.11.1"))
            shape << QStringLiteral("%1/%2/%3/%4/%5")
                         .arg(row.value(QStringLiteral("isacc")).toInt())
                         .arg(row.value(QStringLiteral("isreg")).toInt())
                         .arg(row.value(QStringLiteral("reg")).toString(), row.value(QStringLiteral("cbc")).toString(),
                              Money(row.value(QStringLiteral("debsum"))));
    EXPECT_EQ(shape, (QStringList{"1/0///1234645.66", "0/1/5//77.77", "0/0/5//77.77", "0/1/7//1234567.89",
                                  "0/0/7/К1/1234567.89"}));
}

// The text holds characters that mean something in SQL. As an account or a group it must simply
// match nothing: no detail rows, no error, and all seven postings still in the table.
TEST_F(AccountReports, ValuesWithQuotesBackslashesAndCyrillicStayValues)
{
    const QString hostile = QStringLiteral("1'\\;--Ж");
    TAccReportCond cond = February(hostile);
    const Rows rows = ProvAcc(cond);
    EXPECT_EQ(WithNo(rows, 1).size(), 0);
    cond.GroupsAvailable = true;
    cond.Group = hostile;
    EXPECT_EQ(WithNo(OborAcc(cond, TOborAccOptions()), 1).size(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM BUHPROV")), QStringLiteral("7"));
}

TEST_F(AccountReports, AFailingBuildLeavesNoWorkTablesBehind)
{
    auto query = NewBuhQuery();
    // The build succeeds and the select after it fails, so the work tables already exist when the
    // exception ends the transaction.
    EXPECT_ANY_THROW(RunReportTransaction(*query, [&] {
        BuildProvAcc(*query, February(QStringLiteral("101")));
        RunQueryLines(query.get(), false, {QStringLiteral("SELECT no_such_column FROM RptProvRows")});
    }));
    // The same connection builds again: the tables of the failed run went
    // with it.
    Rows rows;
    RunReportTransaction(*query, [&] {
        BuildProvAcc(*query, February(QStringLiteral("101")));
        RunQueryLines(query.get(), true, ProvAccSelect());
        rows = ReadRows(*query);
    });
    EXPECT_EQ(rows.size(), 9);
}

// A report takes several statements. Unless they all see the same state of the postings, one that
// arrives between the detail rows and the turnover would be in one and not in the other, and the
// sums would differ.
TEST_F(AccountReports, AReportBuiltWhileAnotherClerkPostsAddsUp)
{
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    // The clerk has a connection of his own, since two threads must not use one at the same time.
    // Each statement adds a debit of 12.34 to 101.2 and a credit of 0.66 to 101.1, so every insert
    // changes both turnovers of account 101.
    std::thread clerk([&] {
        PgConnection other;
        other.Open(db_.Params());
        while (!stop) {
            other.Exec(
                QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, Deb, DebReg, Cre, CreReg, SumPrv, BudCode)"
                               " VALUES ('ПЛАН','2024-02-14','101.2',5,'302.11.2',5,12.34,1),"
                               " ('ПЛАН','2024-02-14','302.11.1',5,'101.1',5,0.66,1)"));
            ++written;
        }
    });
    for (int run = 0; run < 5; ++run) {
        ExpectAddsUp(ProvAcc(February(QStringLiteral("101"))), "debsum", "cresum");
        ExpectAddsUp(OborAcc(February(QStringLiteral("101")), TOborAccOptions()), "debsum", "cresum");
    }
    // Some of the clerk's postings went in before the last runs ended.
    while (written < 2)
        std::this_thread::yield();
    stop = true;
    // The thread uses stop and written by reference and must end before they do. After the join
    // nobody writes, so the last report covers a settled set that includes the clerk's postings.
    clerk.join();
    ExpectAddsUp(ProvAcc(February(QStringLiteral("101"))), "debsum", "cresum");
}

TEST_F(AccountReports, PostingUsersAndPlacesAreTheDistinctOnesOfThePeriod)
{
    // бух1 is set on more than one posting but is expected once. The postings left without a user
    // or a place give the empty entry at the end of each list.
    Exec(QStringLiteral("UPDATE BUHPROV SET Shuser='бух2', Place='М2' WHERE NumDoc='1';"
                        "UPDATE BUHPROV SET Shuser='бух1', Place='М1' WHERE NumDoc IN ('0','2')"));
    EXPECT_EQ(PostingUsers(QStringLiteral("ПЛАН"), TDateTime::FromDate(2024, 2, 29), TDateTime::FromDate(2024, 2, 1)),
              (QStringList{"бух1", "бух2", ""}));
    // The first date is left empty here, and М2, which only posting 1 has, is not in the list.
    EXPECT_EQ(PostingPlaces(QStringLiteral("ПЛАН"), TDateTime(), TDateTime::FromDate(2024, 2, 6)),
              (QStringList{"М1", ""}));
}
