/*
 * Checks the trial balance row by row against February 2024 figures that can be added up by hand
 * from the report fixture's postings. Each test sets a condition and options; Trial builds the
 * report, reads it back and flattens it to texts, so one comparison covers the amounts, the order
 * of the rows and which rows appear at all. The base class loads the chart and postings before
 * each test, and an account without postings is added on top.
 */
#include "payroll/accounting/reports/trialbalance.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

namespace {

// Each row "Path|Name|DbBeg CrBeg DbObor CrObor DbEnd CrEnd" (an empty
// amount for none; the total's blank Path reads empty), КОСГУ rows "  CBC-COSGU|DbObor CrObor".
QStringList Trial(const TAccReportCond& cond, const TTrialBalanceOptions& options)
{
    auto query = NewBuhQuery();
    QStringList rows;
    RunReportTransaction(*query, [&] {
        BuildTrialBalance(*query, cond, options);
        RunQueryLines(query.get(), true, TrialBalanceSelect());
        const auto money = [&](const char* name) {
            const TLwField f = query->FieldByName(QString::fromLatin1(name));
            // NULL and 0 must stay apart: join keeps the empty text, so an account with no debit
            // turnover shows two blanks in a row, as in "1000.00  1234645.67".
            return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'f', 2);
        };
        for (query->First(); !query->Eof(); query->Next()) {
            if (query->FieldByName(QStringLiteral("IsCOSGU")).AsInteger() == 1) {
                rows << QStringLiteral("  %1-%2|%3 %4")
                            .arg(query->FieldByName(QStringLiteral("CBC")).AsString(),
                                 query->FieldByName(QStringLiteral("COSGU")).AsString(), money("DbObor"),
                                 money("CrObor"));
                continue;
            }
            rows << query->FieldByName(QStringLiteral("Path")).AsString() + u'|'
                        + query->FieldByName(QStringLiteral("Name")).AsString() + u'|'
                        + QStringList{money("DbBeg"),  money("CrBeg"), money("DbObor"),
                                      money("CrObor"), money("DbEnd"), money("CrEnd")}
                              .join(u' ');
        }
        query->Close();
    });
    return rows;
}

} // namespace

class TrialBalance : public ReportDatabaseTest {
protected:
    void SetUp() override
    {
        ReportDatabaseTest::SetUp();
        // 205 has neither a balance nor a posting, so no expected list below may contain it.
        Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin)"
                            " VALUES ('ПЛАН','205','205','Пустой',0,0,0,1)"));
    }
};

// 101 takes both sides of the transfer between its sub-accounts: Дт 1 234 567,89 + 500 + 77,77 +
// 0,01 = 1 235 145,67, Кт 500 + 100,50 = 600,50. 401 closes with its debit turnover as a credit
// balance of -100,50, so the total's credit is 1 235 645,67 - 100,50, equal to its debit.
TEST_F(TrialBalance, WithoutAccountsItListsTheTopLevelAndTheirTotalLast)
{
    EXPECT_EQ(Trial(February(QString()), TTrialBalanceOptions()),
              (QStringList{"101|Основные средства|1000.00 0.00 1235145.67 600.50 1235545.17 0.00",
                           "302|Расчеты|0.00 1000.00  1234645.67 0.00 1235645.67",
                           "401|Результат|0.00 0.00 100.50  0.00 -100.50",
                           "| ИТОГО :|1000.00 1000.00 1235246.17 1235246.17 1235545.17 1235545.17"}));
}

TEST_F(TrialBalance, ABaseAccountListsItsDirectSubAccountsOrAllBelowItAndNoTotal)
{
    const struct {
        bool withAll;
        QStringList paths;
    } cases[] = {{false, {"302", "302.11"}}, {true, {"302", "302.11", "302.11.1", "302.11.2"}}};
    for (const auto& c : cases) {
        TTrialBalanceOptions options;
        options.WithAll = c.withAll;
        QStringList paths;
        for (const QString& row : Trial(February(QStringLiteral("302")), options))
            paths << row.section(u'|', 0, 0);
        EXPECT_EQ(paths, c.paths) << c.withAll;
    }
}

// Naming 101 brings its sub-accounts too, yet the total equals the row of 101 alone: 101.1 and
// 101.2 are already inside it.
TEST_F(TrialBalance, AccountsWithoutSumsVanishEvenWhenAskedForByName)
{
    TTrialBalanceOptions options;
    options.SelAcc = QStringLiteral("205,101");
    EXPECT_EQ(Trial(February(QString()), options),
              (QStringList{"101|Основные средства|1000.00 0.00 1235145.67 600.50 1235545.17 0.00",
                           "101.1|Здания|1000.00 0.00 1234645.67 500.00 1235145.67 0.00",
                           "101.2|Машины|0.00 0.00 500.00 100.50 399.50 0.00",
                           "| ИТОГО :|1000.00 0.00 1235145.67 600.50 1235545.17 0.00"}));
}

// The posting without КБК and КОСГУ keeps a row of its own ("-"), so the rows under 302.11.1 add
// up to its turnover: 77,77 + 1 234 567,89 = 1 234 645,66.
TEST_F(TrialBalance, CosguRowsCarryTheTurnoverPerCbcAndCosguOnly)
{
    TTrialBalanceOptions options;
    options.ByCosgu = true;
    const QStringList rows = Trial(February(QStringLiteral("302.11")), options);
    EXPECT_EQ(rows, (QStringList{"302.11|По оплате труда|0.00 1000.00  1234645.67 0.00 1235645.67", "  -|0.00 77.77",
                                 "  К1-211|0.00 1234567.89", "  К2-|0.00 0.01",
                                 "302.11.1|Зарплата|0.00 1000.00  1234645.66 0.00 1235645.66", "  -|0.00 77.77",
                                 "  К1-211|0.00 1234567.89", "302.11.2|Премии|0.00 0.00  0.01 0.00 0.01",
                                 "  К2-|0.00 0.01"}));
}

// The list splits at the comma: the first piece matches no account, and 101 still gives its three
// rows and the total.
TEST_F(TrialBalance, HostileAccountTextStaysAValue)
{
    TTrialBalanceOptions options;
    options.SelAcc = QStringLiteral("1'\\;--Ж,101");
    EXPECT_EQ(Trial(February(QString()), options).size(), 4);
}
