#include "payroll/work/gui/mainform.h"
#include "payroll/work/gui/wagebookprogram.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/gridcustomdataset.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/refclass.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/defs/gui/gridformuls.h"
#include "payroll/work/gui/gridres.h"
#include "tests/e2e/clerk.h"
#include "tests/e2e/wagebook/monthplay.h"
#include "tests/payroll/work/wgbkforget.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/testdatabase.h"
#include "tests/support/testrole.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/settings/aliasfile.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/settings/programsettings.h"
#include "libmain/update/versioninfo.h"
#include "payroll/work/currentvalues.h"
#include "payroll/work/wgbkarm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWizard>

#include "tests/e2e/wagebook/firstmonth.h"

TEST_F(FirstMonth, a_clerk_sets_up_hires_pays_and_dismisses_from_the_main_window)
{
    PlayTheMonth();
}

TEST_F(FirstMonthOnCentralServer, a_clerk_plays_the_same_month_through_an_alias_with_host_and_port)
{
    EXPECT_EQ(Sessions(), QStringLiteral("127.0.0.1 ") + db_.Name());
    PlayTheMonth();
    EXPECT_EQ(Sessions(), QStringLiteral("127.0.0.1 ") + db_.Name());
}

// Two clerks at once on the central server, each from his own main window in
// his own process: each hires his employee, enters the salary task and
// calculates the place. Neither waits on the other for ever, nothing of
// either is lost, each sees the other's employee after a refresh, and the
// results are those of both employees, once each.
TEST_F(FirstMonthOnCentralServer, two_clerks_hire_and_pay_their_own_employees_at_once)
{
    if (!Joined().isEmpty()) {
        // The second clerk, started by the first in a process of its own on
        // the database the first set up.
        EXPECT_EQ(Sessions(), QStringLiteral("127.0.0.1 ") + db_.Name());
        PayOwnEmployee(QStringLiteral("7002"), QStringLiteral("25000"), QStringLiteral("123-456-789 64"),
                       QStringLiteral("2-л"));
        return;
    }
    SetUpBooksAndCodes();
    QProcess other;
    StartSecondClerk(other);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Sessions(), QStringLiteral("127.0.0.1 ") + db_.Name());

    PayOwnEmployee(QStringLiteral("7001"), QStringLiteral("30000"), QStringLiteral("112-233-445 95"),
                   QStringLiteral("1-л"));

    AwaitPlayer(other, 120000);

    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(TabNum || ' ' || Fio || ' ' || BegDate::date, ',' ORDER BY TabNum)"
                              " || ' / ' || count(DISTINCT KeyEmp) FROM ZpEmp")),
        QStringLiteral("7001 Смирнов Павел Олегович 2024-03-01,7002 Белова Ольга Ивановна 2024-03-01 / 2"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ':' || v.NumVal::numeric(12,2), ',' ORDER BY e.TabNum)"
                              " FROM ZpEmp e JOIN ZpValPrz v ON v.RecCode=e.KeyEmp AND v.DefCode=3")),
        QStringLiteral("7001:30000.00,7002:25000.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ':' || z.NuCode, ',' ORDER BY e.TabNum)"
                                    " FROM ZpZdn z JOIN ZpEmp e ON e.KeyEmp=z.EmpCode")),
              QStringLiteral("7001:100,7002:100"));
    EXPECT_EQ(Results("2024-03-01"), QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,"
                                                    "7002:100=25000.00,7002:200=3250.00,7002:300=21750.00"));
}

void FirstMonth::PlayTheMonth()
{
    SetUpBooksAndCodes();
    PayTheMonth();
}

void FirstMonth::PayTheMonth()
{
    HireAndCalculate();

    // The results, through "Результаты" > "Список результатов": the clerk
    // reads the sums there.
    Menu("nAllRez");
    auto* results = qobject_cast<TGridRes*>(Clerk::Window(QStringLiteral("GridRes")));
    ASSERT_NE(results, nullptr);
    QAbstractItemView* view = results->Grid();
    QStringList headings;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        headings << view->model()->headerData(c, Qt::Horizontal).toString();
    const int code = Clerk::ColumnOf(view, QStringLiteral("Код Н/У"));
    const int tab = Clerk::ColumnOf(view, QStringLiteral("Таб.№"));
    const int sum = Clerk::ColumnOf(view, QStringLiteral("Результат"));
    ASSERT_TRUE(code >= 0 && tab >= 0 && sum >= 0) << headings.join(u'|').toStdString();
    QStringList rows;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows << Clerk::Column(view, tab)[row] + u':' + Clerk::Column(view, code)[row] + u'='
                    + Clerk::Column(view, sum)[row];
    EXPECT_EQ(rows.join(u';'), QStringLiteral("7001:100=30000,00;7001:200=3900,00;7001:300=26100,00;"
                                              "7002:100=25000,00;7002:200=3068,00;7002:300=21932,00"));
    results->close();

    // Смирнов dismissed at the end of March, through "Приказы" > "Увольнение".
    EXPECT_TRUE(Dismiss(QStringLiteral("7001"), QStringLiteral("3-у"), QStringLiteral("31.03.2024")));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(TabNum || ':' || COALESCE(EndDate::date::text, '-'), ',' ORDER BY TabNum)"
                  " FROM ZpEmp")),
              QStringLiteral("7001:2024-03-31,7002:-"));

    // April: "Настройка" > "Переход к новому периоду", answered "Да". It is
    // refused while the month's calculations are not closed by payment
    // sheets, with their list.
    QString unclosed;
    clerk_.On(QStringLiteral("FormRowsReport"), [&](QWidget* report) {
        auto* view = report->findChild<QAbstractItemView*>();
        ASSERT_NE(view, nullptr);
        unclosed = QString::number(view->model()->rowCount());
        Clerk::Key(report, Qt::Key_Escape);
    });
    dialogs_.AnswerMessage(mrYes);
    Menu("nNewPeriod");
    EXPECT_EQ(dialogs_.MessageTexts().mid(dialogs_.MessageTexts().size() - 2),
              (QStringList{QStringLiteral("Новый расчетный период: Апрель 2024"),
                           QStringLiteral("Операция недопустима.\nНе все ведомости сформированы.")}));
    EXPECT_EQ(unclosed, QStringLiteral("2"));
    EXPECT_EQ(Label("ECalcMY"), QStringLiteral("Период: Март 2024"));
    // Nothing moved: the place, the employees and the results stay in March.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcMY::date FROM ZpPlace WHERE KeyPlc=1")), QStringLiteral("2024-03-01"));
    EXPECT_EQ(Results("2024-03-01"), QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,"
                                                    "7002:100=25000.00,7002:200=3068.00,7002:300=21932.00"));
    EXPECT_EQ(Results("2024-04-01"), QString());
}
