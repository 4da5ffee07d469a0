/*
 * Checks the main book report by building it in a test database and comparing its rows, flattened
 * to text, with literals. SetUp() adds accounts and postings to the common fixture, Options()
 * gives the settings to start from, Book() builds and reads the report in one transaction, and
 * RowOf() picks a row by its key. The tests cover the side a balance is shown on, which accounts
 * are listed and totalled, the КБК, КОСГУ and journal breakdowns, and the opening of the year
 * against that of the period. One test needs no database and checks how the breakdown switches
 * depend on each other.
 */
#include "payroll/accounting/reports/mainbook0511811.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "tests/payroll/accounting/reports/reportfixture.h"

namespace {

// Beside the report fixture: a passive account 205 and an active-passive
// one 303 (netted to one side), each with sub-accounts, and February's
// postings that leave 205.1 at −100, 303.1 at −100 and 303.2 at +50.
class MainBook0511811Test : public ReportDatabaseTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the rows below extend its chart and its postings.
        ReportDatabaseTest::SetUp();
        // Each of the three postings has 101.1 on its other side, which adds 200 to that account's
        // debit and 50 to its credit. They carry no КБК or КОСГУ, so they count in account rows
        // but not in a row such as 303.1/К3/226.
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo) VALUES"
            " ('ПЛАН','205','205','Пассивный',1,1,0), ('ПЛАН','205.1','1','П1',0,1,0),"
            " ('ПЛАН','303','303','Активно-пассивный',1,2,0), ('ПЛАН','303.1','1','АП1',0,2,0),"
            " ('ПЛАН','303.2','2','АП2',0,2,0);"
            "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, Cre, SumPrv, BudCode) VALUES"
            " ('ПЛАН','2024-02-03','31','101.1','205.1',100,1), ('ПЛАН','2024-02-04','32','101.1','303.1',100,1),"
            " ('ПЛАН','2024-02-05','33','303.2','101.1',50,1)"));
    }

    // The year starts a month before the February period, so January's postings fall between the
    // two openings and the year's and the period's balances can differ. Each test changes its own
    // copy.
    static TMainBook0511811Options Options()
    {
        TMainBook0511811Options options;
        options.YearStart = TDateTime::FromDate(2024, 1, 1);
        options.RuzState = 2;
        return options;
    }

    // "Path|kind|DbBegYear CrBegYear|DbBegMonth CrBegMonth|DebSum CreSum|DbEndMonth CrEndMonth|ZhoShifr";
    // kind: a account, r RUZ, b КБК, k КОСГУ, j journal, t total.
    static QStringList Book(const TAccReportCond& cond, const TMainBook0511811Options& options)
    {
        auto query = NewBuhQuery();
        QStringList rows;
        RunReportTransaction(*query, [&] {
            BuildMainBook0511811(*query, cond, options);
            // The select is made from the same options as the build; passing different ones would
            // read the table by another layout of breakdowns.
            RunQueryLines(query.get(), true, MainBook0511811Select(options));
            // As an empty string for NULL and "0.00" for zero, an amount that was not filled in
            // cannot pass for a zero one.
            const auto money = [&](const char* name) {
                const TLwField f = query->FieldByName(QLatin1String(name));
                return f.IsNull() ? QString() : QString::number(f.AsFloat(), 'f', 2);
            };
            const auto flag = [&](const char* name) {
                return query->FieldByName(QLatin1String(name)).AsInteger() != 0;
            };
            for (query->First(); !query->Eof(); query->Next()) {
                // The first condition that holds names the row, so where several flags are set the
                // finer breakdown wins: КОСГУ before КБК, КБК before RUZ. The total is recognised
                // by NN before the flags are looked at.
                const QString kind = query->FieldByName(QStringLiteral("NN")).AsInteger() == 4 ? QStringLiteral("t")
                                     : flag("ByZho")                                           ? QStringLiteral("j")
                                     : flag("IsCOSGU")                                         ? QStringLiteral("k")
                                     : flag("IsCBC")                                           ? QStringLiteral("b")
                                     : flag("IsReg")                                           ? QStringLiteral("r")
                                                                                               : QStringLiteral("a");
                QString path = query->FieldByName(QStringLiteral("Path")).AsString().trimmed();
                // Breakdown rows share the path of their account, so КБК and КОСГУ are added to
                // the key. A КБК row has no КОСГУ and ends in a slash, "302.11.1/К1/", which sets
                // it apart from "302.11.1/К1/211".
                if (kind == u'b' || kind == u'k' || kind == u'j')
                    path += u'/' + query->FieldByName(QStringLiteral("CBC")).AsString().trimmed() + u'/'
                            + query->FieldByName(QStringLiteral("COSGU")).AsString().trimmed();
                // Nine strings go in with the first call and the tenth with the second. The
                // journal is appended after both, so it may be empty and the row then ends in a
                // bar.
                rows << QStringLiteral("%1|%2|%3 %4|%5 %6|%7 %8|%9 %10|")
                                .arg(path, kind, money("DbBegYear"), money("CrBegYear"), money("DbBegMonth"),
                                     money("CrBegMonth"), money("DebSum"), money("CreSum"), money("DbEndMonth"))
                                .arg(money("CrEndMonth"))
                            + query->FieldByName(QStringLiteral("ZhoShifr")).AsString().trimmed();
            }
            query->Close();
        });
        return rows;
    }
    // The bar after the key makes the match exact: "303.1" finds neither "303.1/К3/226" nor
    // "303.10". The first match wins, and a missing row gives an empty string, which fails any
    // comparison with an expected row.
    static QString RowOf(const QStringList& rows, const QString& head)
    {
        for (const QString& row : rows)
            if (row.startsWith(head + u'|'))
                return row;
        return QString();
    }
};

} // namespace

TEST_F(MainBook0511811Test, EachBalanceIsShownOnTheSideTheAccountsKindGivesIt)
{
    // The turnovers keep their own sides, and the closing balance is their net put on one side:
    // 500.00 - 100.50 = 399.50 in debit for 101.2. The kind after the bar in "row" is cut off
    // before the search; it is checked as part of the expected text.
    const struct {
        const char* base;
        const char* row;
        const char* expected;
    } cases[] = {
        // passive, a signed −100: 0 debit, 100 credit
        {"205", "205.1|a", "205.1|a|0.00 0.00|0.00 0.00|0.00 100.00|0.00 100.00|"},
        // active-passive netted to one side: −100 and +50
        {"303", "303.1|a", "303.1|a|0.00 0.00|0.00 0.00|0.00 100.00|0.00 100.00|"},
        {"303", "303.2|a", "303.2|a|0.00 0.00|0.00 0.00|50.00 0.00|50.00 0.00|"},
        // active: the year start before January's posting, the period's
        // start after it
        {"101", "101.2|a", "101.2|a|0.00 0.00|0.00 0.00|500.00 100.50|399.50 0.00|"},
    };
    for (const auto& c : cases) {
        const QStringList rows = Book(February(QString::fromUtf8(c.base)), Options());
        EXPECT_EQ(RowOf(rows, QString::fromUtf8(c.row).section(u'|', 0, 0)), QString::fromUtf8(c.expected))
            << c.base << "\n"
            << rows.join(u'\n').toStdString();
    }
}

TEST_F(MainBook0511811Test, TheBaseAccountWithSubAccountsIsListedOnlyWithItsOwnSum)
{
    TMainBook0511811Options options = Options();
    QStringList paths;
    for (const QString& row : Book(February(QStringLiteral("101")), options))
        paths << row.section(u'|', 0, 0);
    EXPECT_EQ(paths, (QStringList{"101.1", "101.2", "ИТОГО"}));
    // The account asked for has sub-accounts, so it gets a row of its own only with this option
    // on.
    options.SumByAcc = true;
    // Field 5 is the closing pair. 101.1 closes at 1000.00 + 1234845.67 - 550.00 = 1235295.67 and
    // 101.2 at 399.50, together 1235695.17; counting the row of 101 as well would double it.
    const QStringList rows = Book(February(QStringLiteral("101")), options);
    paths.clear();
    for (const QString& row : rows)
        paths << row.section(u'|', 0, 0);
    EXPECT_EQ(paths, (QStringList{"101", "101.1", "101.2", "ИТОГО"}));
    // The total takes the sub-accounts, not the account that sums them.
    EXPECT_EQ(rows.last().section(u'|', 5, 5), QStringLiteral("1235695.17 0.00")) << rows.join(u'\n').toStdString();
}

TEST_F(MainBook0511811Test, TheTotalEqualsTheSumOfTheAccountRowsWithoutTheTwoUpperLevelsTwice)
{
    const QStringList rows = Book(February(QString()), Options());
    double debit = 0;
    double credit = 0;
    // Only account rows are added, since breakdown rows would repeat their amounts and the total
    // row is what they are compared with. Field 5 holds the closing debit and credit, separated by
    // a blank.
    for (const QString& row : rows)
        if (row.section(u'|', 1, 1) == QStringLiteral("a")) {
            debit += row.section(u'|', 5, 5).section(u' ', 0, 0).toDouble();
            credit += row.section(u'|', 5, 5).section(u' ', 1, 1).toDouble();
        }
    const QString total = RowOf(rows, QStringLiteral("ИТОГО"));
    ASSERT_FALSE(total.isEmpty()) << rows.join(u'\n').toStdString();
    // The sums are built up in binary floating point, so they are compared within a tenth of a
    // kopeck and not for equality.
    EXPECT_NEAR(total.section(u'|', 5, 5).section(u' ', 0, 0).toDouble(), debit, 0.001);
    EXPECT_NEAR(total.section(u'|', 5, 5).section(u' ', 1, 1).toDouble(), credit, 0.001);
    // A first-level account with sub-accounts is not listed without its sum.
    EXPECT_TRUE(RowOf(rows, QStringLiteral("101")).isEmpty());
}

TEST_F(MainBook0511811Test, KosguRowsAreFilledWithAndWithoutACurrentBudget)
{
    // The flag is set on the first-level account 302, and the rows are expected two levels below
    // it, under 302.11.1.
    Exec(QStringLiteral("UPDATE buhplan SET ByCosgu=1 WHERE Path='302'"));
    TMainBook0511811Options options = Options();
    CbcSwitched(options, true);
    CosguSwitched(options, true);
    for (const int budget : {0, 1}) {
        TAccReportCond cond = February(QStringLiteral("302.11"));
        cond.BudCode = budget;
        const QStringList rows = Book(cond, options);
        EXPECT_EQ(RowOf(rows, QStringLiteral("302.11.1/К1/211")),
                  QStringLiteral("302.11.1/К1/211|k|0.00 0.00|0.00 0.00|0.00 1234567.89|0.00 1234567.89|"))
            << "budget " << budget << "\n"
            << rows.join(u'\n').toStdString();
        // КОСГУ 211 is the only one with amounts under К1, so the КБК row above it carries the
        // same figures.
        EXPECT_EQ(RowOf(rows, QStringLiteral("302.11.1/К1/")),
                  QStringLiteral("302.11.1/К1/|b|0.00 0.00|0.00 0.00|0.00 1234567.89|0.00 1234567.89|"))
            << rows.join(u'\n').toStdString();
    }
}

// The КОСГУ rows take both sides of the postings, read in one pass: the
// opening from January, the debit and credit turnovers of February, and a
// posting between two sub-accounts counted on each of its sides. Under an
// account of a few sub-accounts their postings are read through the index
// for the balances and again for the КОСГУ rows; under one of 250 more the
// balances sum the whole period once, by КОСГУ too, and the КОСГУ rows are
// taken from those sums: the same figures either way, for all budgets and
// for one.
TEST_F(MainBook0511811Test, KosguRowsTakeTheOpeningAndBothSidesTurnovers)
{
    // For budget 1 the row 303.1/К3/226 opens with January's 40, takes 25 + 5 = 30 in debit and 10
    // in credit, and closes at 40 + 30 - 10 = 60. Budget 0 stands for all budgets and adds the 7
    // of budget 2: 37 in debit and 67 at the end. The year opens at zero, because the 40 is dated
    // after its start.
    Exec(QStringLiteral(
        "UPDATE buhplan SET ByCosgu=1 WHERE Path='303';"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebCBC, DebCOSGU, Cre, CreCBC, CreCOSGU, SumPrv, BudCode)"
        " VALUES ('ПЛАН','2024-01-15','41','303.1','К3','226','205.1',NULL,NULL,40,1),"
        " ('ПЛАН','2024-02-06','42','303.1','К3','226','205.1',NULL,NULL,25,1),"
        " ('ПЛАН','2024-02-07','43','205.1',NULL,NULL,'303.1','К3','226',10,1),"
        " ('ПЛАН','2024-02-08','44','303.1','К3','226','303.2','К3','226',5,1),"
        // Another budget's posting counts for all budgets only.
        " ('ПЛАН','2024-02-09','45','303.1','К3','226','205.1',NULL,NULL,7,2)"));
    TMainBook0511811Options options = Options();
    CbcSwitched(options, true);
    CosguSwitched(options, true);
    // The order matters: the accounts added for the third case stay in the chart, so the cases
    // with few sub-accounts have to run first.
    const struct {
        bool manySubAccounts;
        int budget;
        const char* first;
    } cases[] = {
        {false, 0, "303.1/К3/226|k|0.00 0.00|40.00 0.00|37.00 10.00|67.00 0.00|"},
        {false, 1, "303.1/К3/226|k|0.00 0.00|40.00 0.00|30.00 10.00|60.00 0.00|"},
        {true, 0, "303.1/К3/226|k|0.00 0.00|40.00 0.00|37.00 10.00|67.00 0.00|"},
        {true, 1, "303.1/К3/226|k|0.00 0.00|40.00 0.00|30.00 10.00|60.00 0.00|"},
    };
    for (const auto& c : cases) {
        // Numbers 3 to 252 follow the existing 303.1 and 303.2. The fourth case runs the same
        // insert again, and ON CONFLICT DO NOTHING skips rows that would break a unique key.
        if (c.manySubAccounts)
            Exec(
                QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo)"
                               " SELECT 'ПЛАН', '303.' || n, n::text, 'АП' || n, 0, 2, 0 FROM generate_series(3, 252) n"
                               " ON CONFLICT DO NOTHING"));
        TAccReportCond cond = February(QStringLiteral("303"));
        cond.BudCode = c.budget;
        const QStringList rows = Book(cond, options);
        EXPECT_EQ(RowOf(rows, QStringLiteral("303.1/К3/226")), QString::fromUtf8(c.first))
            << c.manySubAccounts << " budget " << c.budget << "\n"
            << rows.join(u'\n').toStdString();
        // The row is the same in all four cases: its 5 is the credit side of document 44, which
        // belongs to budget 1, and the posting of budget 2 does not touch 303.2.
        EXPECT_EQ(RowOf(rows, QStringLiteral("303.2/К3/226")),
                  QStringLiteral("303.2/К3/226|k|0.00 0.00|0.00 0.00|0.00 5.00|0.00 5.00|"))
            << c.manySubAccounts << " budget " << c.budget << "\n"
            << rows.join(u'\n').toStdString();
    }
}

// A period that starts the year opens the year with its own opening: on
// every row the year's pair is the period's, whether the balances read the
// year once for both or not; the КБК and КОСГУ rows of 303.1 carry
// January's 40 into both.
TEST_F(MainBook0511811Test, APeriodThatStartsTheYearOpensTheYearWithItsOwnOpening)
{
    Exec(QStringLiteral(
        "UPDATE buhplan SET ByCosgu=1 WHERE Path='303';"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebCBC, DebCOSGU, Cre, CreCBC, CreCOSGU, SumPrv, BudCode)"
        " VALUES ('ПЛАН','2024-01-15','41','303.1','К3','226','205.1',NULL,NULL,40,1),"
        " ('ПЛАН','2024-02-06','42','303.1','К3','226','205.1',NULL,NULL,25,1),"
        " ('ПЛАН','2024-02-08','44','303.1','К3','226','303.2','К3','226',5,1)"));
    TMainBook0511811Options options = Options();
    // The year now starts on the first day of the period, so January's posting lies before both
    // openings.
    options.YearStart = TDateTime::FromDate(2024, 2, 1);
    for (const bool byCosgu : {false, true}) {
        CbcSwitched(options, byCosgu);
        CosguSwitched(options, byCosgu);
        const QStringList rows = Book(February(QStringLiteral("303")), options);
        // At least 303.1, 303.2 and the total must be there; with an empty list the loop below
        // would pass without comparing anything.
        ASSERT_GE(rows.size(), 3) << rows.join(u'\n').toStdString();
        for (const QString& row : rows)
            EXPECT_EQ(row.section(u'|', 2, 2), row.section(u'|', 3, 3)) << byCosgu << " " << row.toStdString();
        EXPECT_EQ(RowOf(rows, QStringLiteral("303.1")).section(u'|', 2, 3), QStringLiteral("40.00 0.00|40.00 0.00"))
            << rows.join(u'\n').toStdString();
        // Without the breakdown there are no КБК or КОСГУ rows to look up.
        if (!byCosgu)
            continue;
        // Both rows open at 40, take 25 + 5 = 30 in debit and close at 70. The credit of 100 on
        // 303.1 from SetUp() has no КБК and appears in the account row alone.
        for (const QString& head : {QStringLiteral("303.1/К3/"), QStringLiteral("303.1/К3/226")}) {
            EXPECT_EQ(RowOf(rows, head).section(u'|', 2, 5),
                      QStringLiteral("40.00 0.00|40.00 0.00|30.00 0.00|70.00 0.00"))
                << head.toStdString() << "\n"
                << rows.join(u'\n').toStdString();
        }
    }
}

TEST_F(MainBook0511811Test, AKbkRowWithOneJournalTakesItsCode)
{
    Exec(QStringLiteral("INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (11,'ПЛАН','Ж1','Касса');"
                        "UPDATE BUHPROV SET ZhoCode=11 WHERE NumDoc='5'"));
    TMainBook0511811Options options = Options();
    options.ByCbc = true;
    options.ByZho = true;
    const QStringList rows = Book(February(QStringLiteral("302.11")), options);
    // The one-kopeck posting credits 302.11.2 under КБК К2 in journal Ж1.
    EXPECT_EQ(RowOf(rows, QStringLiteral("302.11.2/К2/")),
              QStringLiteral("302.11.2/К2/|b|0.00 0.00|0.00 0.00|0.00 0.01|0.00 0.01|Ж1"))
        << rows.join(u'\n').toStdString();
    // The second half of the rule: with a single journal its code stands in the КБК row, and no
    // journal row repeats the same sum below it.
    EXPECT_TRUE(rows.filter(QStringLiteral("|j|")).filter(QStringLiteral("Ж1")).isEmpty())
        << rows.join(u'\n').toStdString();
}

TEST(MainBook0511811Switches, TheSourcesDecideTheKbkBreakdownAndKosguNeedsIt)
{
    // The КБК breakdown applies when no source is chosen or when source 1 is among those chosen:
    // {1, 2} has it, {2, 3} does not.
    const struct {
        QSet<int> sources;
        bool byCbc;
    } cases[] = {{{}, true}, {{1}, true}, {{2}, false}, {{3}, false}, {{1, 2}, true}, {{2, 3}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CbcBreakdownForSources(c.sources), c.byCbc) << c.sources.size();
    // The switches keep КОСГУ from standing without КБК: turning КОСГУ on turns КБК on, and
    // turning КБК off turns КОСГУ off. The second step continues from the state the first one
    // left.
    TMainBook0511811Options options;
    CosguSwitched(options, true);
    EXPECT_TRUE(options.ByCbc);
    CbcSwitched(options, false);
    EXPECT_FALSE(options.ByCosgu);
}

TEST_F(MainBook0511811Test, HostileBaseAccountAndKbkTextsStayValues)
{
    TMainBook0511811Options options = Options();
    options.ByCbc = true;
    // Besides a quote, a backslash and a comment sign, the pattern holds % and _, which LIKE reads
    // as wildcards.
    options.CbcPattern = QStringLiteral("К'\\;--%_");
    const QStringList rows = Book(February(QStringLiteral("1'\\;--Ж")), options);
    EXPECT_EQ(rows.size(), 1) << rows.join(u'\n').toStdString();
    // Seven postings of the common fixture and three from SetUp() make ten, so none was lost or
    // added.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM BUHPROV")), QStringLiteral("10"));
}
