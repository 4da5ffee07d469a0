#include "payroll/accounting/gui/gridplan.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/reflist.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhsection.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/reports/accountreports.h"
#include "payroll/accounting/reports/mainbook.h"
#include "payroll/accounting/reports/trialbalance.h"
#include "payroll/refs/coubranches.h"
#include "payroll/work/wgbkarm.h"
#include "tests/libmain/refs/gui/reflistwindows.h"
#include "tests/payroll/accounting/reports/reportperiod.h"

#include <QRegularExpression>

#include <functional>

namespace {

// 303 keeps its balance expanded (active-passive, "развернутое сальдо")
// over its sub-accounts 303.1 and 303.2; 201 is the money they move
// against. Balances stored at the close of 1 February 2024, budget 1:
//   303.1 Дт 150,00   303.2 Кт 40,00   201 Дт 2 000,00
// February, budget 1:
//   05.02 Дт 303.1 Кт 201    100,00
//   12.02 Дт 303.2 Кт 201     10,00
//   20.02 Дт 201   Кт 303.2 1 360,01
// By hand, each sub-account netted to its side:
//   303.1 opens Дт 150,00, turns Дт 100,00, closes Дт 250,00;
//   303.2 opens Кт 40,00, turns Дт 10,00 Кт 1 360,01, closes Кт 1 390,01;
// and 303, the sum of its sub-accounts' netted balances: opens Дт 150,00
// Кт 40,00, turns Дт 110,00 Кт 1 360,01, closes Дт 250,00 Кт 1 390,01 (not
// the net Кт 1 140,01 of the two, nor 303.2's Дт 10,00 Кт 1 400,01 left
// unnetted).
class ExpandedBalance : public RefListWindows {
protected:
    void SetUp() override
    {
        RefListWindows::SetUp();
        arm.SetCurrent();
        ResetBuhSchema();
        SetCurCou(kCityHeadCou);
        SetBuhCurrentPlan(QString());
        SetBuhCurrentPlan(QStringLiteral("ПЛАН"));
        admin.Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, TypeBalance, TypeSaldo, SrcFin) VALUES"
            " ('ПЛАН','303','303','Расчеты по платежам в бюджеты',1,2,1,1),"
            " ('ПЛАН','303.1','1','Налог на доходы',0,2,0,1), ('ПЛАН','303.2','2','Страховые взносы',0,2,0,1),"
            " ('ПЛАН','201','201','Денежные средства',0,0,0,1);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, CBC, Reg, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','303.1','2024-02-01',1,'',20,150,0), ('ПЛАН','303.2','2024-02-01',1,'',20,0,40),"
            " ('ПЛАН','201','2024-02-01',1,'',20,2000,0);"
            "INSERT INTO BUHPROV (Plan_Id, DateReg, NumDoc, Deb, DebReg, Cre, CreReg, SumPrv, BudCode) VALUES"
            " ('ПЛАН','2024-02-05','1','303.1',20,'201',20,100,1),"
            " ('ПЛАН','2024-02-12','2','303.2',20,'201',20,10,1),"
            " ('ПЛАН','2024-02-20','3','201',20,'303.2',20,1360.01,1)"));
    }
    void TearDown() override
    {
        list.reset();
        books.clear();
        a->RefList->Clear();
        SetCurCou(0);
        SetBuhCurrentPlan(QString());
        ResetBuhSchema();
        RefListWindows::TearDown();
    }

    // The chart's window as the menu opens it; walked into 303 when inside.
    // 303's row: its opening balance, as "Дт Кт".
    QString Chart(bool inside)
    {
        auto* made = static_cast<TGridSpr*>(RefListClass(PlanRef()->GetListFormClass())(nullptr));
        OpenList(
            PlanRef(),
            [](TGridSpr& l) {
                TActionSet ops = l.GetOperations();
                ops.reset(kOpSelect);
                l.SetOperations(ops);
            },
            std::unique_ptr<TGridSpr>(made));
        auto* chart = static_cast<TGridPlan*>(list.get());
        if (inside) {
            ClickRow(chart, QStringLiteral("303"), QStringLiteral("Path"));
            QTest::keyClick(chart->Grid(), Qt::Key_PageDown, Qt::ControlModifier);
            EXPECT_EQ(Shown(chart, QStringLiteral("Path")),
                      (QStringList{QStringLiteral("303"), QStringLiteral("303.1"), QStringLiteral("303.2")}));
        }
        const int row = RowOf(chart, QStringLiteral("303"), QStringLiteral("Path"));
        if (row < 0)
            return QStringLiteral("no row");
        TLwDataSet* data = chart->GetDataSet();
        // As the clerk reads it: "1 234,50р.", empty for none.
        const auto amount = [&](const char* column) {
            QString text = data->RowText(row, data->FieldIndex(QString::fromLatin1(column)));
            text.remove(QRegularExpression(QStringLiteral("[^0-9,-]"))).replace(u',', u'.');
            return QString::number(text.toDouble(), 'f', 2);
        };
        return amount("DebBeg") + u' ' + amount("CreBeg");
    }
    // What the report builds, run as its window runs it; 303's row found by
    // the select's columns: "DbBeg CrBeg | DbObor CrObor | DbEnd CrEnd".
    static QString Report(const std::function<void(TLwQuery&)>& build, const QStringList& select,
                          const std::function<bool(TLwQuery&)>& isAccount,
                          const std::function<QString(TLwQuery&)>& amounts)
    {
        auto query = NewBuhQuery();
        QString shown = QStringLiteral("no row");
        RunReportTransaction(*query, [&] {
            build(*query);
            RunQueryLines(query.get(), true, select);
            for (query->First(); !query->Eof(); query->Next())
                if (isAccount(*query))
                    shown = amounts(*query);
            query->Close();
        });
        return shown;
    }
    static QString Money(TLwQuery& query, const char* name)
    {
        return QString::number(query.FieldByName(QString::fromLatin1(name)).AsFloat(), 'f', 2);
    }
    static QString Six(TLwQuery& q)
    {
        return Money(q, "DbBeg") + u' ' + Money(q, "CrBeg") + QStringLiteral(" | ") + Money(q, "DbObor") + u' '
               + Money(q, "CrObor") + QStringLiteral(" | ") + Money(q, "DbEnd") + u' ' + Money(q, "CrEnd");
    }
    static bool Is303(TLwQuery& q)
    {
        return q.FieldByName(QStringLiteral("Path")).AsString().trimmed() == QStringLiteral("303")
               && q.FieldByName(QStringLiteral("IsReg")).AsInteger() == 0
               && q.FieldByName(QStringLiteral("IsCBC")).AsInteger() == 0;
    }
    static TAccReportCond February(const QString& acc)
    {
        return ChartPeriod(acc, TDateTime::FromDate(2024, 2, 1), TDateTime::FromDate(2024, 2, 29));
    }

    TWgbkArm arm{QStringList{QStringLiteral("wagebook")}};
};

} // namespace

TEST_F(ExpandedBalance, the_chart_and_every_report_give_the_sum_of_the_sub_accounts_netted_balances)
{
    const QString opening = QStringLiteral("150.00 40.00");
    const QString all = opening + QStringLiteral(" | 110.00 1360.01 | 250.00 1390.01");
    struct Case {
        const char* where;
        std::function<QString()> shown;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"the chart, at its top", [this] { return Chart(false); }, opening},
        {"the chart, walked into 303", [this] { return Chart(true); }, opening},
        {"the main book",
         [] {
             return Report(
                 [](TLwQuery& q) {
                     BuildMainBook(q, February(QString()), MainBookJournals(q, QStringLiteral("ПЛАН")),
                                   TMainBookOptions());
                 },
                 MainBookSelect(), Is303, Six);
         },
         all},
        {"the trial balance",
         [] {
             return Report([](TLwQuery& q) { BuildTrialBalance(q, February(QString()), TTrialBalanceOptions()); },
                           TrialBalanceSelect(), Is303, Six);
         },
         all},
        {"the trial balance on 303",
         [] {
             return Report(
                 [](TLwQuery& q) { BuildTrialBalance(q, February(QStringLiteral("303")), TTrialBalanceOptions()); },
                 TrialBalanceSelect(), Is303, Six);
         },
         all},
        {"the turnover by account",
         [] {
             QString rows;
             Report([](TLwQuery& q) { BuildOborAcc(q, February(QStringLiteral("303")), TOborAccOptions()); },
                    OborAccSelect(), [](TLwQuery& q) { return q.FieldByName(QStringLiteral("no")).AsInteger() != 1; },
                    [&rows](TLwQuery& q) {
                        rows += (rows.isEmpty() ? QString() : QStringLiteral(" | ")) + Money(q, "debsum") + u' '
                                + Money(q, "cresum");
                        return rows;
                    });
             return rows;
         },
         all},
    };
    // The sub-accounts kept netted, then marked expanded in the chart
    // themselves: 303 is the same either way, whether they are listed or
    // only counted for it.
    for (const char* subs : {"0", "1"}) {
        admin.Exec(QStringLiteral("UPDATE buhplan SET TypeSaldo=%1 WHERE Path IN ('303.1','303.2')")
                       .arg(QString::fromLatin1(subs)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.where) + ", sub-accounts' TypeSaldo " + subs);
            EXPECT_EQ(c.shown(), c.expected);
            list.reset();
        }
    }
}
