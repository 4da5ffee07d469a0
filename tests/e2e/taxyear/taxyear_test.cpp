#include "tests/e2e/players.h"
#include "tests/e2e/taxyear/quarterpersons.h"
#include "tests/e2e/wagebook/firststart.h"
#include "tests/support/fixedtoday.h"

#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

// A quarter of payroll, January to March 2024, on a database that only the
// programs' first starts wrote: the organisation starts its books with the
// year it reports on, so Wagebook is first started on a day of January
// 2024, and its first user pays the quarter from the windows alone. Then he
// makes the tax year's files at Davoruz, in a process of his own, again
// from nothing but its windows: the requisites, the income kinds bound to
// the payroll's codes, the import, the certificates, returns and records.
// As the first user he holds every right of both programs: nobody grants
// him any.
class TaxYear : public FirstStart {
protected:
    // The clerk's day: the clock says so while he works.
    void WorkOn(int year, int month, int day)
    {
        day_.reset();
        day_ = std::make_unique<FixedToday>(TDateTime::FromDate(year, month, day));
    }

    // "Справочники": the books the hiring asks for (a second budget, the
    // federal one, for a bonus), the persons of the staff book; "Настройка":
    // the codes with their formulas and order, the sheets' defaults.
    void SetUpTheQuarter()
    {
        AddToBook("NRef10", "FormSbd", QStringLiteral("01"), QStringLiteral("Бухгалтерия"));
        AddToBook("NRef254", "FormKat", QStringLiteral("С"), QStringLiteral("Специалисты"));
        AddToBook("NRef242", "FormZpClnd", QStringLiteral("П"), QStringLiteral("Пятидневка"));
        AddToBook("NRef31", "FormBudget", QStringLiteral("М"), QStringLiteral("Местный"));
        AddToBook("NRef31", "FormBudget", QStringLiteral("Ф"), QStringLiteral("Федеральный"));
        for (const QuarterPerson& p : kQuarterPersons)
            AddPerson(QString::fromLatin1(p.tabNum), QString::fromUtf8(p.family), QString::fromUtf8(p.name),
                      QString::fromUtf8(p.patronymic));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Shifr, ',' ORDER BY Shifr) FROM BuhSrcFin")),
                  QStringLiteral("М,Ф"));
        Menu("nLstNu");
        QWidget* codes = Clerk::Window(QStringLiteral("NUGrid"));
        ASSERT_NE(codes, nullptr);
        // Salary, bonus and the child's deduction last from month to month.
        AddCode(codes, 1, 100, QStringLiteral("Оклад"), QStringLiteral("НАЧАЛО РЕЗ = Окл; КОНЕЦ"), true);
        AddCode(codes, 1, 110, QStringLiteral("Премия"), QStringLiteral("НАЧАЛО РЕЗ = ПС; КОНЕЦ"), true);
        // The deduction is a task of its own: a code of the deductions' type,
        // which the pay-out leaves out.
        AddCode(codes, 2, 150, QStringLiteral("Вычет на ребенка"), QStringLiteral("НАЧАЛО РЕЗ = ПС; КОНЕЦ"), true);
        AddCode(codes, 2, 200, QStringLiteral("Налог"),
                QStringLiteral("НАЧАЛО РЕЗ = (СумТек([100]) + СумТек([110]) - СумТек([150])) * 0.13; КОНЕЦ"));
        AddCode(codes, 4, 300, QStringLiteral("К выдаче"),
                QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) + СумТек([110]) - СумТек([200]); КОНЕЦ"));
        // What the contributions are paid on, and the pension fund's 22 % of
        // it, which the tax year's records state person by person.
        AddCode(codes, 5, 900, QStringLiteral("Итого начислено"),
                QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) + СумТек([110]); КОНЕЦ"));
        AddCode(codes, 5, 910, QStringLiteral("Взносы в ПФР"),
                QStringLiteral("НАЧАЛО РЕЗ = СумТек([900]) * 0.22; КОНЕЦ"));
        codes->close();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Code || ' ' || NuType, ',' ORDER BY Code) FROM ZpNu"
                                        " WHERE Code IN (100, 110, 150, 200, 300, 900, 910)")),
                  QStringLiteral("100 1,110 1,150 2,200 2,300 4,900 5,910 5"));
        OrderCodes({"910", "900", "300", "200", "150", "110", "100"});
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Num || ':' || RzCode, ',' ORDER BY Num) FROM ZpRange")),
                  QStringLiteral("1:100,2:110,3:150,4:200,5:300,6:900,7:910"));
        SetUpSheets();
    }
    // "Приказы" > "Прием на работу" for the three, then their tasks of
    // January: the salaries, Смирнов's bonus of 5 000 from the federal
    // budget, Белова's deduction of 1 400 for her child.
    void HireTheThree()
    {
        AddGroupWhenAsked();
        Menu("nDocAdmittance");
        for (const QuarterPerson& p : kQuarterPersons)
            Hire(QString::fromLatin1(p.tabNum), QString::fromLatin1(p.salary), QString::fromLatin1(p.snils),
                 QString::fromUtf8(p.order), QStringLiteral("01.01.2024"), QString(), QStringLiteral("01"),
                 [](QWidget* card) {
                     // What the tax office's certificate needs of the person.
                     Clerk::Type(card, "eRefCode", QStringLiteral("21"));
                     Clerk::Type(card, "eInd", QStringLiteral("170000"));
                     Clerk::Type(card, "eRegCode", QStringLiteral("69"));
                     Clerk::Type(card, "eCountryCode", QStringLiteral("643"));
                 });
        // Смирнов's bonus is paid from the federal budget: one account
        // calculates on one budget, so he gets a second account, 7011, on
        // it ("Работники", Смирнов chosen).
        Hire(QStringLiteral("7011"), QString(), QString(), QStringLiteral("1-лс"), QStringLiteral("01.01.2024"),
             QString(), QStringLiteral("01"), {}, QStringLiteral("Ф"), [](QWidget* wizard) {
                 Clerk::Pick(wizard, "eSource", QStringLiteral("Работники"));
                 Clerk::Type(wizard, "eTabNum", QStringLiteral("7001"));
                 EXPECT_EQ(wizard->findChild<QLineEdit*>(QStringLiteral("eFio"))->text(),
                           QStringLiteral("Смирнов Павел Олегович"));
             });
        Clerk::Window(QStringLiteral("GridDocs"))->close();
        // Each account is of its person of the staff book (by his number there).
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ':' || e.MainSpr || ':' || y.tabnum || ':'"
                                        " || b.Shifr, ',' ORDER BY e.TabNum) FROM ZpEmp e JOIN BuhSrcFin b"
                                        " ON b.Id=e.Bud JOIN Employee y ON y.keyemp=e.MainCode")),
                  QStringLiteral("7001:3:7001:М,7002:3:7002:М,7003:3:7003:М,7011:3:7001:Ф"));
        // One person, one tax card.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(c.TabNum || ':' || y.tabnum, ',' ORDER BY c.TabNum)"
                                        " FROM IncCards c JOIN Employee y ON y.keyemp=c.MainCode WHERE c.iYear=2024")),
                  QStringLiteral("7001:7001,7002:7002,7003:7003"));
        OpenTaskList();
        auto* tasks = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridZdn")));
        ASSERT_NE(tasks, nullptr);
        for (const QuarterPerson& p : kQuarterPersons)
            AddTask(tasks, QString::fromLatin1(p.tabNum), 100);
        AddTask(tasks, QStringLiteral("7011"), 110, QStringLiteral("5000"));
        AddTask(tasks, QStringLiteral("7002"), 150, QStringLiteral("1400"));
        tasks->close();
        EXPECT_EQ(Scalar(QStringLiteral(
                      "SELECT string_agg(e.TabNum || ':' || z.NuCode || '=' || COALESCE(z.pSum, 0)::numeric(12,2)"
                      " || ':' || COALESCE(b.Shifr, '-'), ',' ORDER BY e.TabNum, z.NuCode) FROM ZpZdn z"
                      " JOIN ZpEmp e ON e.KeyEmp=z.EmpCode LEFT JOIN BuhSrcFin b ON b.Id=z.Bud"
                      " WHERE z.CalcMY='2024-01-01'")),
                  QStringLiteral("7001:100=0.00:М,7002:100=0.00:М,7002:150=1400.00:М,7003:100=0.00:М,"
                                 "7011:110=5000.00:Ф"));
    }
    // The month's sheets (their period as the list shows it), one a
    // budget, generated from "Ведомости" > "Платежные ведомости", each
    // closed with the payment order of its tax ("Плат.поручения", Insert),
    // the orders in the sheets' order, all on the day (dd.mm.yyyy).
    void PaySheet(const QString& period, const QString& day, const QStringList& orders)
    {
        TGridCustomDataSet* sheets = GenerateSheet();
        ASSERT_NE(sheets, nullptr);
        auto* grid = sheets->findChild<TLwDBGrid*>();
        ASSERT_NE(grid, nullptr);
        const QStringList periods = Clerk::Column(grid, Clerk::ColumnOf(grid, QStringLiteral("Период")));
        ASSERT_EQ(periods.count(period), orders.size()) << periods.join(u'|').toStdString();
        int row = -1;
        for (const QString& order : orders) {
            // The clerk stands on the month's next sheet.
            row = int(periods.indexOf(period, row + 1));
            Clerk::ClickCell(grid, row, 1);
            clerk_.On(QStringLiteral("FormDate"), [day](QWidget* dialog) {
                Clerk::Type(dialog, "eDate", day);
                Clerk::Key(dialog, Qt::Key_F2);
            });
            PressTool(sheets, "BtnClosed");
            // Payment orders belong to a sheet paid out.
            clerk_.On(QStringLiteral("GridLslPlp"), [this, day, order](QWidget* list) {
                clerk_.On(QStringLiteral("FormLslPlp"), [day, order](QWidget* card) {
                    Clerk::Type(card, "EPlp", order);
                    Clerk::Type(card, "EDatePlp", day);
                    Clerk::Key(card, Qt::Key_F2);
                });
                auto* view = list->findChild<QAbstractItemView*>();
                ASSERT_NE(view, nullptr);
                view->setFocus();
                Clerk::Key(view, Qt::Key_Insert);
                Clerk::Key(list, Qt::Key_Escape);
            });
            PressTool(sheets, "BtnPlp");
        }
        // Closed for good: the next month's list is made anew.
        sheets->setAttribute(Qt::WA_DeleteOnClose);
        sheets->close();
    }
    // "Настройка" > "Переход к новому периоду", "Да"; the tax recalculation
    // it asks for runs over the year closed last.
    void MoveOn(const QString& period)
    {
        // The year before the first start's is closed: the recalculation
        // offers it as it stands.
        clerk_.On(QStringLiteral("FormRecalcEsn"), [](QWidget* dialog) {
            EXPECT_EQ(Clerk::Find<QLineEdit>(dialog, "eZpGodEsnClose")->text(), QStringLiteral("2023"));
            QApplication::setActiveWindow(dialog);
            Clerk::Click(dialog, "BtnOk");
        });
        dialogs_.AnswerMessage(mrYes);
        Menu("nNewPeriod");
        EXPECT_EQ(Label("ECalcMY"), QStringLiteral("Период: ") + period)
            << dialogs_.MessageTexts().join(u'|').toStdString();
    }
    // The income clerk's Davoruz in a process of its own, on this database;
    // the files it writes go into files, its signals into signalFolder.
    void StartIncomeClerk(QProcess& other, const QString& files, const QString& signalFolder)
    {
        StartPlayer(other, TPlayProgram::Davoruz,
                    {{QString::fromLatin1(kIncomeJoinVariable), db_.Name()},
                     {QString::fromLatin1(kIncomeFilesVariable), files},
                     {QString::fromLatin1(kSignalsVariable), signalFolder}},
                    QStringLiteral("DISABLED_IncomeClerk.*"));
    }

    // The first start's day is the last of January 2024: the place's month
    // is January, the tax recalculation's closed year 2023.
    std::unique_ptr<FixedToday> day_ = std::make_unique<FixedToday>(TDateTime::FromDate(2024, 1, 31));
};

} // namespace

TEST_F(TaxYear, wagebook_pays_a_quarter_and_davoruz_files_its_tax_year_from_the_windows_alone)
{
    // The first start, on the last day of January: the new database's
    // place calculates January.
    Start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Label("ECalcMY"), QStringLiteral("Период: Январь 2024"));
    SetUpTheQuarter();
    HireTheThree();
    CalculateAll();
    // The contributions, 910, are 22 % of the total accrued: 6 600,00 of
    // 30 000,00, 5 500,00 of 25 000,00, 4 400,00 of 20 000,00, 1 100,00 of
    // 5 000,00.
    const QString january = QStringLiteral(
        "7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,7001:900=30000.00,7001:910=6600.00,"
        "7002:100=25000.00,7002:150=1400.00,7002:200=3068.00,7002:300=21932.00,7002:900=25000.00,7002:910=5500.00,"
        "7003:100=20000.00,7003:200=2600.00,7003:300=17400.00,7003:900=20000.00,7003:910=4400.00,"
        "7011:110=5000.00,7011:200=650.00,7011:300=4350.00,7011:900=5000.00,7011:910=1100.00");
    EXPECT_EQ(Results("2024-01-01"), january);
    PaySheet(QStringLiteral("01/2024"), QStringLiteral("31.01.2024"), {QStringLiteral("11"), QStringLiteral("21")});
    MoveOn(QStringLiteral("Февраль 2024"));

    // February: Кузнецов leaves on its last day.
    WorkOn(2024, 2, 29);
    EXPECT_TRUE(Dismiss(QStringLiteral("7003"), QStringLiteral("4-у"), QStringLiteral("29.02.2024")));
    CalculateAll();
    EXPECT_EQ(Results("2024-02-01"), january);
    PaySheet(QStringLiteral("02/2024"), QStringLiteral("29.02.2024"), {QStringLiteral("12"), QStringLiteral("22")});
    MoveOn(QStringLiteral("Март 2024"));

    // March: the two who stay.
    WorkOn(2024, 3, 29);
    CalculateAll();
    EXPECT_EQ(Results("2024-03-01"),
              QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,7001:900=30000.00,"
                             "7001:910=6600.00,7002:100=25000.00,7002:150=1400.00,7002:200=3068.00,"
                             "7002:300=21932.00,7002:900=25000.00,7002:910=5500.00,7011:110=5000.00,"
                             "7011:200=650.00,7011:300=4350.00,7011:900=5000.00,7011:910=1100.00"));
    PaySheet(QStringLiteral("03/2024"), QStringLiteral("29.03.2024"), {QStringLiteral("13"), QStringLiteral("23")});
    // Two sheets a month, one a budget, together what the month paid out.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(p.VedPer || ' ' || p.Sheets || ' ' || p.Paid || ' ' || p.Closed,"
                              " ',' ORDER BY p.VedPer) FROM (SELECT VedPer::date AS VedPer, COUNT(*) AS Sheets,"
                              " SUM(SalSum)::numeric(12,2) AS Paid, string_agg(DISTINCT COALESCE(ClsDate::date::text,"
                              " 'open'), '/') AS Closed FROM LSHPVed GROUP BY 1) p")),
        QStringLiteral("2024-01-01 2 69782.00 2024-01-31,2024-02-01 2 69782.00 2024-02-29,"
                       "2024-03-01 2 52382.00 2024-03-29"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(o.Plp || ' ' || o.DatePlp::date, ',' ORDER BY h.VedPer, o.Plp)"
                                    " FROM LSLPlp o JOIN LSHPVed h ON h.VedKey=o.VedCode")),
              QStringLiteral("11 2024-01-31,21 2024-01-31,12 2024-02-29,22 2024-02-29,13 2024-03-29,23 2024-03-29"));

    // The quarter as it was paid: the sheets' closing added each account's
    // pay-out to its results.
    const auto quarter = [this] {
        return QStringList{Results("2024-01-01"), Results("2024-02-01"), Results("2024-03-01")}.join(u'|');
    };
    const QString paid = quarter();

    // The year's files are made at Davoruz while Wagebook stays open.
    QTemporaryDir files;
    QTemporaryDir signalsDir;
    QProcess income;
    StartIncomeClerk(income, files.path(), signalsDir.path());
    if (HasFatalFailure())
        return;
    // Davoruz read the quarter from the payroll and left it as it was paid.
    const bool filed = PlaySignals(signalsDir.path()).Await(kTaxYearFiled, &income, 800000);
    EXPECT_TRUE(filed) << "the income clerk did not file the tax year";
    if (filed) {
        EXPECT_EQ(quarter(), paid);
    }
    AwaitPlayer(income, 60000);
}
