#include "payroll/accounting/reports/accountreports.h"
#include "payroll/accounting/reports/bycosgu.h"
#include "payroll/accounting/reports/mainbook.h"
#include "payroll/accounting/reports/pivotreports.h"
#include "payroll/accounting/reports/trialbalance.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/buhfixture.h"
#include "tests/payroll/accounting/reports/reportperiod.h"

#include <functional>

namespace {

// The chart and the month every case below reads; the figures of each case
// are reckoned from it by hand.
//
// 303 keeps its balance expanded (active-passive, "развернутое сальдо")
// over 303.1 and 303.2; 201 is the money; 209 is marked "исключить из
// отчетов". Balances stored at the close of 1 February 2024 [RUZ]:
//   budget 1: 303.1 Дт 150,00 [5]   303.2 Кт 40,00 [7]   201 Дт 2 000,00 [5]
//   budget 2: 201 Дт 500,00 [5]
// February [RUZ of each side], budget, journal:
//   P1 05.02 Дт 303.1 [5] Кт 201 [5]     100,00   b1 Ж11
//   P2 12.02 Дт 303.2 [7] Кт 201 [5]      10,00   b1 Ж21
//   P3 20.02 Дт 201 [5]   Кт 303.2 [7] 1 360,01   b1 Ж11
//   P4 22.02 Дт 209 [5]   Кт 201 [5]     300,00   b1 Ж11
//   P5 25.02 Дт 201 [5]   Кт 303.1 [5]     7,00   b2 Ж11
class ReportCases : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        ResetAccReportContext();
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin, RptDel)"
            " VALUES ('ПЛАН','303','303','Расчеты с бюджетом',1,2,1,1,0),"
            " ('ПЛАН','303.1','1','Налог',0,2,0,1,0), ('ПЛАН','303.2','2','Взносы',0,2,0,1,0),"
            " ('ПЛАН','201','201','Деньги',0,0,0,1,0), ('ПЛАН','209','209','Исключенный',0,0,0,1,1);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','303.1','2024-02-01',1,'',5,150,0), ('ПЛАН','303.2','2024-02-01',1,'',7,0,40),"
            " ('ПЛАН','201','2024-02-01',1,'',5,2000,0), ('ПЛАН','201','2024-02-01',2,'',5,500,0);"
            "INSERT INTO BUHZHO (Id, Plan_Id, Shifr, Name) VALUES (11,'ПЛАН','Ж1','Первый'),"
            " (21,'ПЛАН','Ж2','Второй');"
            "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebReg, Cre, CreReg, SumPrv, BudCode, ZhoCode)"
            " VALUES ('ПЛАН','2024-02-05','1','303.1',5,'201',5,100,1,11),"
            " ('ПЛАН','2024-02-12','2','303.2',7,'201',5,10,1,21),"
            " ('ПЛАН','2024-02-20','3','201',5,'303.2',7,1360.01,1,11),"
            " ('ПЛАН','2024-02-22','4','209',5,'201',5,300,1,11),"
            " ('ПЛАН','2024-02-25','5','201',5,'303.1',5,7,2,11);"
            "INSERT INTO LwReg (Id, Name) VALUES (5,'Центр'), (7,'Север') ON CONFLICT DO NOTHING"));
        ReloadCouNames();
    }
    void TearDown() override
    {
        ResetCouNames();
        ResetAccReportContext();
        BuhDatabaseTest::TearDown();
    }

    // February 2024 on the account, in the budget (0: all).
    static TAccReportCond February(const QString& acc, int budget = 0)
    {
        TAccReportCond cond = ChartPeriod(acc, TDateTime::FromDate(2024, 2, 1), TDateTime::FromDate(2024, 2, 29));
        cond.BudCode = budget;
        return cond;
    }
    // The report's rows as its select gives them, each made a text by row.
    // The select is made once the report is built: it may name the columns
    // the build found.
    static QStringList Rows(const std::function<void(TLwQuery&)>& build, const std::function<QStringList()>& select,
                            const std::function<QString(TLwQuery&)>& row)
    {
        auto query = NewBuhQuery();
        QStringList rows;
        RunReportTransaction(*query, [&] {
            build(*query);
            RunQueryLines(query.get(), true, select());
            for (query->First(); !query->Eof(); query->Next())
                rows << row(*query);
            query->Close();
        });
        return rows;
    }
    static QStringList Rows(const std::function<void(TLwQuery&)>& build, const QStringList& select,
                            const std::function<QString(TLwQuery&)>& row)
    {
        return Rows(
            build, [&] { return select; }, row);
    }
    static QString Money(TLwQuery& q, const char* name)
    {
        const TLwField f = q.FieldByName(QString::fromLatin1(name));
        return f.IsNull() ? QStringLiteral("-") : QString::number(f.AsFloat(), 'f', 2);
    }
    // "Path[/RUZ]|Дт Кт на начало|обороты Дт Кт|Дт Кт на конец"; "-" for
    // no amount at all (the window shows the cell empty).
    static QString Balances(TLwQuery& q)
    {
        QString path = q.FieldByName(QStringLiteral("Path")).AsString().trimmed();
        if (path.isEmpty())
            path = q.FieldByName(QStringLiteral("Name")).AsString().trimmed();
        if (q.FieldByName(QStringLiteral("IsReg")).AsInteger() != 0)
            path += u'/' + q.FieldByName(QStringLiteral("Reg")).AsString();
        return path + u'|' + Money(q, "DbBeg") + u' ' + Money(q, "CrBeg") + u'|' + Money(q, "DbObor") + u' '
               + Money(q, "CrObor") + u'|' + Money(q, "DbEnd") + u' ' + Money(q, "CrEnd");
    }
    static QStringList Trial(const TAccReportCond& cond, const TTrialBalanceOptions& options)
    {
        return Rows([&](TLwQuery& q) { BuildTrialBalance(q, cond, options); }, TrialBalanceSelect(), Balances);
    }
    static QStringList Book(const TAccReportCond& cond)
    {
        return Rows([&](TLwQuery& q) { BuildMainBook(q, cond, MainBookJournals(q, cond.Plan), TMainBookOptions()); },
                    MainBookSelect(), Balances);
    }
    // Operations by account: "no|Base/Korr|Дт Кт" per row.
    static QStringList Operations(const TAccReportCond& cond)
    {
        return Rows([&](TLwQuery& q) { BuildProvAcc(q, cond); }, ProvAccSelect(),
                    [](TLwQuery& q) {
                        return q.FieldByName(QStringLiteral("no")).AsString() + u'|'
                               + q.FieldByName(QStringLiteral("Base")).AsString().trimmed() + u'/'
                               + q.FieldByName(QStringLiteral("Korr")).AsString().trimmed() + u'|' + Money(q, "DebSum")
                               + u' ' + Money(q, "CreSum");
                    });
    }
    // The turnover by КОСГУ: "first column|DebBud CreBud DebNoBud CreNoBud"
    // per row, the first column as the window shows it.
    static QStringList ByCosgu(const TAccReportCond& cond, const TByCosguOptions& options)
    {
        return Rows([&](TLwQuery& q) { BuildByCosgu(q, cond, options); }, ByCosguSelect(),
                    [](TLwQuery& q) {
                        const auto field = [&](const char* name) { return q.FieldByName(QString::fromLatin1(name)); };
                        TByCosguRow row;
                        row.IsAll = field("IsAll").AsInteger() != 0;
                        row.IsAcc = field("IsAcc").AsInteger() != 0;
                        row.IsCbc = field("IsCbc").AsInteger() != 0;
                        row.IsCosgu = field("IsCosgu").AsInteger() != 0;
                        row.Acc = field("Acc").AsString();
                        row.Cbc = field("CBC").AsString();
                        row.Cosgu = field("COSGU").AsString();
                        return ByCosguRowText(row).trimmed() + u'|' + Money(q, "DebBud") + u' ' + Money(q, "CreBud")
                               + u' ' + Money(q, "DebNoBud") + u' ' + Money(q, "CreNoBud");
                    });
    }
    // Turnover by account: "no|correspondent|Дт Кт" per row.
    static QStringList Turnover(const TAccReportCond& cond)
    {
        return Rows([&](TLwQuery& q) { BuildOborAcc(q, cond, TOborAccOptions()); }, OborAccSelect(),
                    [](TLwQuery& q) {
                        return q.FieldByName(QStringLiteral("no")).AsString() + u'|'
                               + q.FieldByName(QStringLiteral("korr")).AsString().trimmed() + u'|' + Money(q, "debsum")
                               + u' ' + Money(q, "cresum");
                    });
    }
};

} // namespace

TEST_F(ReportCases, each_report_reads_stored_balances_expanded_accounts_marks_journals_ruz_and_budgets)
{
    TTrialBalanceOptions plain;
    TTrialBalanceOptions journal;
    journal.ZhoCode = 11;
    TTrialBalanceOptions byRuz;
    byRuz.ByBranch = true;
    struct Case {
        const char* what;
        std::function<QStringList()> rows;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        // 201: 2 000 + 500 stored; Дт P3 + P5, Кт P1 + P2 + P4 (209's
        // posting counts on 201's side). 303: the sum of 303.1 (Дт 150 + 100
        // - 7 = 243) and 303.2 (Кт 40 - 10 + 1 360,01 = 1 390,01), each
        // netted. 209 is kept out; the total sums the rows listed.
        {"trial balance, every budget",
         [&] { return Trial(February(QString()), plain); },
         {"201|2500.00 0.00|1367.01 410.00|3457.01 0.00", "303|150.00 40.00|110.00 1367.01|243.00 1390.01",
          "ИТОГО :|2650.00 40.00|1477.01 1777.01|3700.01 1390.01"}},
        // Budget 1 drops P5 and budget 2's stored 500.
        {"trial balance, budget 1",
         [&] { return Trial(February(QString(), 1), plain); },
         {"201|2000.00 0.00|1360.01 410.00|2950.01 0.00", "303|150.00 40.00|110.00 1360.01|250.00 1390.01",
          "ИТОГО :|2150.00 40.00|1470.01 1770.01|3200.01 1390.01"}},
        // Journal Ж1 drops P2 from the turnovers; the stored balances stay.
        {"trial balance, journal Ж1",
         [&] { return Trial(February(QString()), journal); },
         {"201|2500.00 0.00|1367.01 400.00|3467.01 0.00", "303|150.00 40.00|100.00 1367.01|243.00 1400.01",
          "ИТОГО :|2650.00 40.00|1467.01 1767.01|3710.01 1400.01"}},
        // By RUZ, budget 1, on 303: 303.1 lives in RUZ 5, 303.2 in RUZ 7.
        {"trial balance by RUZ, budget 1, on 303",
         [&] { return Trial(February(QStringLiteral("303"), 1), byRuz); },
         {"303|150.00 40.00|110.00 1360.01|250.00 1390.01", "303/5|150.00 0.00|100.00 0.00|250.00 0.00",
          "303/7|0.00 40.00|10.00 1360.01|0.00 1390.01", "303.1|150.00 0.00|100.00 -|250.00 0.00",
          "303.1/5|150.00 0.00|100.00 0.00|250.00 0.00", "303.2|0.00 40.00|10.00 1360.01|0.00 1390.01",
          "303.2/7|0.00 40.00|10.00 1360.01|0.00 1390.01"}},
        // The main book of budget 2: only P5 and the stored 500 of 201.
        {"main book, budget 2",
         [&] { return Book(February(QString(), 2)); },
         {"201|500.00 0.00|7.00 -|507.00 0.00", "303|0.00 0.00|- 7.00|0.00 7.00", "303.1|0.00 0.00|- 7.00|0.00 7.00",
          "ИТОГО|500.00 0.00|7.00 7.00|507.00 7.00"}},
        // Operations on 201 of budget 1: P4 is listed on 201's side though
        // 209 is kept out of the reports, so the lines add up to the
        // turnover.
        {"operations by account 201, budget 1",
         [&] { return Operations(February(QStringLiteral("201"), 1)); },
         {"0|/|2000.00 0.00", "1|201/303.1|- 100.00", "1|201/303.2|- 10.00", "1|201/303.2|1360.01 -",
          "1|201/209|- 300.00", "2|/|1360.01 410.00", "3|/|2950.01 0.00"}},
        // The account kept out of the reports has nothing to show.
        {"operations by account 209",
         [&] { return Operations(February(QStringLiteral("209"))); },
         {"0|/|0.00 0.00", "2|/|- -", "3|/|0.00 0.00"}},
        // Turnover on 201 of budget 1: 209's posting is listed under its
        // correspondent though 209 is kept out of the reports (the marks
        // are taken on the base side), so the rows add up to the turnover.
        {"turnover by account 201, budget 1",
         [&] { return Turnover(February(QStringLiteral("201"), 1)); },
         {"0||2000.00 0.00", "1|209|0.00 300.00", "1|303.1|0.00 100.00", "1|303.2|1360.01 10.00", "2||1360.01 410.00",
          "3||2950.01 0.00"}},
        // Nor has it a turnover: P4 is on its side.
        {"turnover by account 209",
         [&] { return Turnover(February(QStringLiteral("209"))); },
         {"0||0.00 0.00", "2||- -", "3||0.00 0.00"}},
        // Turnover on 303 of every budget: per correspondent, 201 only.
        {"turnover by account 303",
         [&] { return Turnover(February(QStringLiteral("303"))); },
         {"0||150.00 40.00", "1|201|110.00 1367.01", "2||110.00 1367.01", "3||243.00 1390.01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.rows(), c.expected);
    }
}

// The chess and day sheets take the marks of both sides: a posting with an
// account kept out of the reports is no part of them, whether or not the
// sheet reads the chart for the sources of financing.
TEST_F(ReportCases, the_chess_and_day_sheets_leave_out_postings_of_an_account_kept_out_of_reports)
{
    const auto cells = [](TLwQuery& q, const QStringList& names) {
        QStringList cells;
        for (const QString& name : names) {
            const TLwField f = q.FieldByName(name);
            cells << (f.IsNull()                                ? QString()
                      : name.startsWith(QStringLiteral("Date")) ? f.AsString().left(10)
                                                                : Money(q, qPrintable(name)));
        }
        return cells.join(u'|');
    };
    const auto chess = [&](const TAccReportCond& cond) {
        TShaOptions options;
        options.Accounts = {QStringLiteral("201")};
        QStringList columns;
        return Rows([&](TLwQuery& q) { columns = BuildChessSheet(q, cond, options); },
                    [&] { return ChessSelect(columns); },
                    [&](TLwQuery& q) {
                        return q.FieldByName(QStringLiteral("path")).AsString().trimmed() + u'|'
                               + cells(q, {"Sum0", "Sum1", "Sum2", "SumAll"});
                    });
    };
    const auto day = [&](const TAccReportCond& cond) {
        QList<TDayObKorr> korrs;
        return Rows([&](TLwQuery& q) { korrs = BuildDayObor(q, cond); },
                    [&] { return DayOborSelect(cond, korrs, false); },
                    [&](TLwQuery& q) {
                        return cells(q, {"DateReg", "DSUM0", "DSUM1", "SumDeb", "CSUM2", "CSUM3", "SumCre", "SumRest"});
                    });
    };
    TAccReportCond bySource = February(QStringLiteral("201"));
    bySource.SrcFin = {1};
    // Every posting of 201 but P4 (Дт 209): credited 303.1 and 303.2 on
    // the debit of 201, debited on its credit.
    const QStringList chessRows{"Дб.201||7.00|1360.01|1367.01", "Дб.303.1|100.00|||100.00", "Дб.303.2|10.00|||10.00",
                                "Итого|110.00|7.00|1360.01|1477.01"};
    EXPECT_EQ(chess(February(QString())), chessRows);
    // 201 opens at 2 000 + 500 and runs by P1, P2, P3 and P5.
    const QStringList dayRows{"|||||||2500.00",
                              "2024-02-05||||100.00||100.00|2400.00",
                              "2024-02-12|||||10.00|10.00|2390.00",
                              "2024-02-20||1360.01|1360.01||||3750.01",
                              "2024-02-25|7.00||7.00||||3757.01",
                              "|7.00|1360.01|1367.01|100.00|10.00|110.00|1257.01",
                              "|||||||3757.01"};
    EXPECT_EQ(day(February(QStringLiteral("201"))), dayRows);
    EXPECT_EQ(day(bySource), dayRows) << "the chart read for the sources";
}

// The chart's accounts and the КБК compare without regard to case
// everywhere: an account or a КБК spelled one way on the debit and another
// on the credit is one row of the turnover by КОСГУ, not two.
TEST_F(ReportCases, the_kosgu_turnover_counts_an_account_and_a_kbk_spelled_in_two_cases_once)
{
    Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin, RptDel)"
        " VALUES ('ПЛАН','Ж01','Ж01','Забалансовый',0,0,0,1,0);"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebCBC, DebCOSGU, Cre, SumPrv, BudCode) VALUES"
        " ('ПЛАН','2024-02-26','6','ж01','кбк1','211','201',50,1);"
        "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, Cre, CreCBC, CreCOSGU, SumPrv, BudCode) VALUES"
        " ('ПЛАН','2024-02-27','7','201','Ж01','КБК1','211',20,1)"));
    const auto options = [](bool byAcc, bool byCbc, bool byCosgu) {
        TByCosguOptions o;
        o.ByAcc = byAcc;
        o.ByCbc = byCbc;
        o.ByCosgu = byCosgu;
        return o;
    };
    // Every account is of source 1 (budget money); 209's side is kept out.
    // 201: Дт P3 + P5 + P7 = 1 387,01, Кт P1 + P2 + P4 + P6 = 460,00.
    // Ж01: Дт 50,00 (P6, "ж01"), Кт 20,00 (P7, "Ж01"). The КБК "кбк1" of
    // P6's debit and "КБК1" of P7's credit are one КБК, КОСГУ 211 on both.
    const QString total = QStringLiteral("ВСЕГО|1547.01 1847.01 0.00 0.00");
    struct Case {
        const char* what;
        TByCosguOptions options;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"by account",
         options(true, false, false),
         {"201|1387.01 460.00 0.00 0.00", "303.1|100.00 7.00 0.00 0.00", "303.2|10.00 1360.01 0.00 0.00",
          "Ж01|50.00 20.00 0.00 0.00", total}},
        {"by КБК and КОСГУ",
         options(false, true, true),
         {"|1497.01 1827.01 0.00 0.00", "|1497.01 1827.01 0.00 0.00", "КБК1|50.00 20.00 0.00 0.00",
          "КБК1-211|50.00 20.00 0.00 0.00", total}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Either spelling may stand for the account or the КБК.
        QStringList rows;
        for (const QString& row : ByCosgu(February(QString()), c.options))
            rows << row.toUpper();
        EXPECT_EQ(rows, c.expected);
    }
}
