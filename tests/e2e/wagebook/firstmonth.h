#pragma once

#include "tests/e2e/wagebook/monthplay.h"

#include "libmain/db/lwdatabase.h"
#include "tests/e2e/players.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/testrole.h"

#include <QComboBox>
#include <QProcess>

// What an administrator leaves before the clerk's first month: the clerk
// "kassir" with every payroll right, the place "Главная касса" in March
// 2024, the calculation "Основной", the five-day calendar, the salary
// characteristic "Оклад" (shifr "Окл") in its role, and two persons of the
// staff book without a payroll card yet; the employee group "Основная" and
// the budget "Местный" the hiring asks for.
class FirstMonth : public MonthPlay {
protected:
    FirstMonth() : MonthPlay(Joined()) {}
    // The month is March 2024 and is paid at the start of April: the
    // accounting's open period (from the first day of today's year while no
    // balances are kept) then takes the sheets' postings, and the play runs
    // the same on any day, across midnight too.
    FixedToday today_{TDateTime::FromDate(2024, 4, 2)};
    // A clerk who joins a database another clerk's run made finds it set
    // up, himself included.
    void Seed() override
    {
        if (Joined().isEmpty())
            SeedTheDatabase();
    }
    void SetUp() override
    {
        MonthPlay::SetUp();
        // A new clerk is asked for the current values at the first start.
        Start();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(Label("ECalcMY"), QStringLiteral("Период: ") + startPeriod_);
        ASSERT_EQ(Label("EPlace"), QStringLiteral("Место: Главная касса"));
        ASSERT_EQ(Label("ECurClc"), QStringLiteral("Расчет: Основной"));
    }
    void SeedTheDatabase()
    {
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Центральный') ON CONFLICT DO NOTHING;"
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '01', 'Главная касса', 1, '2024-03-01');"
            "INSERT INTO ZpCalcs (ID, Shifr, Name) VALUES (1, '1', 'Основной');"
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt) VALUES (3, 'Окл', 'Оклад', 3, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 100);"
            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'OKL', 3);"
            "INSERT INTO RefWithC (Code, UsrCode, Name, Shifr, Path, Type) VALUES (13, 13, 'Основная', 'О', '\\', "
            "'ZPGROUPS');"
            "SELECT setval(pg_get_serial_sequence('refwithc', 'code'), 100);"
            "INSERT INTO BuhSrcFin (Id, shifr, name) VALUES (15, 'М', 'Местный');"
            "SELECT setval(pg_get_serial_sequence('buhsrcfin', 'id'), 100);"

            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES"
            " (700, '7001', 'Смирнов', 'Павел', 'Олегович'), (701, '7002', 'Белова', 'Ольга', 'Ивановна')"));
        SeedClerk(1, ClerkAlias().value(QStringLiteral("user")), QStringLiteral("kassir"));
    }
    // A clerk of the place with every payroll right.
    void SeedClerk(int code, const QString& login, const QString& shortName)
    {
        db_.Connection().Exec(PlaceUserSql(code, login, shortName));
    }

    // The month the place is in at the clerk's first start.
    QString startPeriod_ = QStringLiteral("Март 2024");
    // The codes 900 "Итого начислено" and 901 "Итого удержано" that a pay
    // slip's totals need are added with the others.
    bool slipTotals_ = false;
    // The database another process's clerk made, when this one joins it.
    static QString Joined() { return QString::fromLocal8Bit(qgetenv(kJoinVariable)); }
    // "Результаты" > "Рассчитать работников" for all the place's employees,
    // with nothing for the run's window to say.
    void CalculateAll()
    {
        WagebookDesk::CalculateAll();
        EXPECT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
    }
    // The month from the set-up to the refused move to April.
    void PlayTheMonth();
    // The subdivision, the codes with their formulas and order, the category.
    void SetUpBooksAndCodes();
    // The category "С" "Специалисты", through "Справочники" > "Группы категорий".
    void AddCategory();
    // Hiring, tasks, calculation, results, dismissal, the refused move.
    void PayTheMonth();
    // The two employees hired with their salaries (and personal accounts,
    // when given), their March tasks, and the month calculated.
    // Белова goes to the subdivision podr2.
    void HireAndCalculate(const QString& account1 = QString(), const QString& account2 = QString(),
                          const QString& podr2 = QStringLiteral("01"));
};

// The same month on a database of a central server: the clerk's alias names
// its host and port and a login of the server, whose password the clerk
// types at the start.
class FirstMonthOnCentralServer : public FirstMonth {
protected:
    PgParams ClerkAlias() override
    {
        PgParams alias = db_.NetworkParams(login_, QString());
        alias.remove(QStringLiteral("password"));
        return alias;
    }
    void SetUp() override
    {
        clerk_.On(QStringLiteral("PasswordDlg"), [this](QWidget* dialog) {
            auto* name = dialog->findChild<QComboBox*>(QStringLiteral("EName"));
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->currentText(), login_);
            Clerk::Type(dialog, "EPassword", QString::fromLatin1(kClerksPassword));
            Clerk::Click(dialog, "BtnOk");
        });
        FirstMonth::SetUp();
    }
    // The clerk's sessions, as the server sees them.
    QString Sessions()
    {
        return Scalar(QStringLiteral("SELECT string_agg(DISTINCT host(client_addr) || ' ' || datname, ',')"
                                     " FROM pg_stat_activity WHERE usename=%1")
                          .arg(PgQuoteLiteral(login_)));
    }
    // A login of the server for a clerk, with the clerks' password.
    std::unique_ptr<TestRole> NewLogin()
    {
        return std::make_unique<TestRole>(
            db_.Connection(), QStringLiteral("kassir"),
            QStringLiteral("LOGIN PASSWORD %1").arg(PgQuoteLiteral(QString::fromLatin1(kClerksPassword))));
    }
    // Hires the person and enters the salary task; once the other clerk's
    // task is in, refreshes the task list and sees both employees there;
    // then calculates the place.
    void PayOwnEmployee(const QString& tabNum, const QString& salary, const QString& snils, const QString& order)
    {
        Menu("nDocAdmittance");
        Hire(tabNum, salary, snils, order);
        Clerk::Window(QStringLiteral("GridDocs"))->close();
        OpenTaskList();
        auto* tasks = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridZdn")));
        ASSERT_NE(tasks, nullptr);
        AddTask(tasks, tabNum, 100);
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return Scalar(QStringLiteral("SELECT count(*) FROM ZpZdn")) == u'2'; }, 90000))
            << "the other clerk's task did not come";
        PressTool(tasks, "BtnRefresh");
        EXPECT_EQ(TabNumsShown(tasks), (QStringList{QStringLiteral("7001"), QStringLiteral("7002")}));
        tasks->close();
        // Both calculate the whole place, both employees, at the same time.
        CalculateAll();
    }

    // The second clerk "kassir2", with a login of his own, starts the
    // running test in a process of his own on this database.
    void StartSecondClerk(QProcess& other)
    {
        MakeSecondClerk();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        StartPlayer(
            other, TPlayProgram::Wagebook,
            {{QString::fromLatin1(kJoinVariable), db_.Name()}, {QString::fromLatin1(kLoginVariable), second_->Name()}},
            QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name()));
    }
    // The second clerk "kassir2": a login of his own, and user 2 with every
    // payroll right in the place; made once, at the latest when he starts.
    void MakeSecondClerk()
    {
        if (second_)
            return;
        second_ = NewLogin();
        SeedClerk(2, second_->Name(), QStringLiteral("kassir2"));
    }

    // A clerk who joins another's database logs in as the login made for him.
    std::unique_ptr<TestRole> role_{Joined().isEmpty() ? NewLogin() : nullptr};
    QString login_{role_ ? role_->Name() : QString::fromLocal8Bit(qgetenv(kLoginVariable))};
    // The second clerk's login, made by the first.
    std::unique_ptr<TestRole> second_;
};

inline void FirstMonth::SetUpBooksAndCodes()
{
    // A subdivision, through "Справочники" > "Список подразделений".
    EXPECT_EQ(AddSubdivision(QStringLiteral("01"), QStringLiteral("Бухгалтерия")),
              QStringList{QStringLiteral("Бухгалтерия")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(shifr || ' ' || name, ',') FROM subdivision")),
              QStringLiteral("01 Бухгалтерия"));

    // The codes, through "Настройка" > "Начисления/удержания".
    Menu("nLstNu");
    QWidget* codes = Clerk::Window(QStringLiteral("NUGrid"));
    ASSERT_NE(codes, nullptr);
    // The salary is paid on a task that lasts from month to month.
    AddCode(codes, 1, 100, QStringLiteral("Оклад"), QStringLiteral("НАЧАЛО РЕЗ = Окл; КОНЕЦ"), true);
    AddCode(codes, 2, 200, QStringLiteral("Налог"), QStringLiteral("НАЧАЛО РЕЗ = (СумТек([100]) - ПС) * 0.13; КОНЕЦ"));
    AddCode(codes, 4, 300, QStringLiteral("К выдаче"),
            QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) - СумТек([200]); КОНЕЦ"));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(Code || ' ' || NuType || ' ' || Name || ' ' || (Prz & 257), ',' ORDER BY Code)"
                  " FROM ZpNu WHERE Code IN (100, 200, 300)")),
              QStringLiteral("100 1 Оклад 257,200 2 Налог 256,300 4 К выдаче 256"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(NuCode || ':' || Body, ',' ORDER BY NuCode) FROM ZpFrms WHERE "
                                    "NuCode IN (100, 200, 300)")),
              QStringLiteral("100:НАЧАЛО РЕЗ = Окл; КОНЕЦ,200:НАЧАЛО РЕЗ = (СумТек([100]) - ПС) * 0.13; КОНЕЦ,"
                             "300:НАЧАЛО РЕЗ = СумТек([100]) - СумТек([200]); КОНЕЦ"));
    // The pay slip's totals, for a clerk who prints pay slips: reference
    // codes, printed, computed after what they sum.
    if (slipTotals_) {
        AddCode(codes, 5, 900, QStringLiteral("Итого начислено"), QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]); КОНЕЦ"));
        AddCode(codes, 5, 901, QStringLiteral("Итого удержано"), QStringLiteral("НАЧАЛО РЕЗ = СумТек([200]); КОНЕЦ"));
    }
    codes->close();

    // The order of calculation, through "Настройка" > "Порядок вычислений":
    // each step added before the first, so the last added comes first.
    const QString always = QStringLiteral("нет (вычисл.всегда)");
    if (slipTotals_) {
        const QStringList order = OrderCodes({"901", "900", "300", "200", "100"});
        EXPECT_EQ(order,
                  (QStringList{QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"),
                               QStringLiteral("900"), QStringLiteral("901"), always, always, always, always, always}));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Num || ':' || RzCode, ',' ORDER BY Num) FROM ZpRange")),
                  QStringLiteral("1:100,2:200,3:300,4:900,5:901"));
    } else {
        const QStringList order = OrderCodes({"300", "200", "100"});
        EXPECT_EQ(order, (QStringList{QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"), always,
                                      always, always}));
        EXPECT_EQ(Scalar(QStringLiteral(
                      "SELECT string_agg(Num || ':' || RzCode || ':' || ZdCodes, ',' ORDER BY Num) FROM ZpRange")),
                  QStringLiteral("1:100:,2:200:,3:300:"));
    }

    AddCategory();
}

inline void FirstMonth::AddCategory()
{
    clerk_.On(QStringLiteral("FormKat"), [](QWidget* card) {
        Clerk::Type(card, "eShifr", QStringLiteral("С"));
        Clerk::Type(card, "eName", QStringLiteral("Специалисты"));
        Clerk::Key(card, Qt::Key_F2);
    });
    Menu("NRef254");
    TGridSpr* kats = BookList();
    ASSERT_NE(kats, nullptr);
    kats->Grid()->setFocus();
    Clerk::Key(kats->Grid(), Qt::Key_Insert);
    EXPECT_EQ(Clerk::Column(kats->Grid(), Clerk::ColumnOf(kats->Grid(), QStringLiteral("Наименование"))),
              QStringList{QStringLiteral("Специалисты")});
    kats->close();
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT string_agg(Shifr || ' ' || Name, ',') FROM RefWithC WHERE lower(Type COLLATE \"C.utf8\")='kateg'")),
        QStringLiteral("С Специалисты"));
}

inline void FirstMonth::HireAndCalculate(const QString& account1, const QString& account2, const QString& podr2)
{
    // Two employees hired with their salaries.
    Menu("nDocAdmittance");
    Hire(QStringLiteral("7001"), QStringLiteral("30000"), QStringLiteral("112-233-445 95"), QStringLiteral("1-л"),
         QStringLiteral("01.03.2024"), account1);
    Hire(QStringLiteral("7002"), QStringLiteral("25000"), QStringLiteral("123-456-789 64"), QStringLiteral("2-л"),
         QStringLiteral("01.03.2024"), account2, podr2);
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT string_agg(e.TabNum || ' ' || e.Fio || ' ' || k.Shifr || ' ' || v.NumVal::numeric(12,2),"
            " ',' ORDER BY e.TabNum) FROM ZpEmp e JOIN subdivision s ON s.keysbd=e.Podr JOIN RefWithC k ON k.Code=e.Kat"
            " JOIN ZpValPrz v ON v.RecCode=e.KeyEmp AND v.DefCode=3 WHERE e.Place=1 AND e.BegDate='2024-03-01'")),
        QStringLiteral("7001 Смирнов Павел Олегович С 30000.00,7002 Белова Ольга Ивановна С 25000.00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ' ' || s.shifr, ',' ORDER BY e.TabNum) FROM ZpEmp e"
                                    " JOIN subdivision s ON s.keysbd=e.Podr")),
              QStringLiteral("7001 01,7002 ") + podr2);
    Clerk::Window(QStringLiteral("GridDocs"))->close();

    // The tasks of March, through "Задания" > "Список заданий" and
    // "Добавить": the salary of each, and for one of them, Белова, a
    // deduction from the tax base.
    OpenTaskList();
    auto* tasks = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridZdn")));
    ASSERT_NE(tasks, nullptr);
    struct Task {
        const char* tabNum;
        int code;
        const char* sum;
    };
    for (const Task& t : {Task{"7001", 100, ""}, Task{"7002", 100, ""}, Task{"7002", 200, "1400"}})
        AddTask(tasks, QString::fromLatin1(t.tabNum), t.code, QString::fromLatin1(t.sum));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(e.TabNum || ':' || z.NuCode || '=' || COALESCE(z.pSum, 0)::numeric(12,2), ','"
                  " ORDER BY e.TabNum, z.NuCode) FROM ZpZdn z JOIN ZpEmp e ON e.KeyEmp=z.EmpCode"
                  " WHERE z.CalcMY='2024-03-01' AND z.ClcID=1")),
              QStringLiteral("7001:100=0.00,7002:100=0.00,7002:200=1400.00"));
    EXPECT_EQ(tasks->GetDataSet()->RowCount(), 3);
    tasks->close();

    // The month calculated: salary, the tax of 13 % on it (less Белова's
    // deduction) and what is paid out.
    CalculateAll();
    if (slipTotals_)
        EXPECT_EQ(
            Results("2024-03-01"),
            QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,7001:900=30000.00,7001:901=3900.00,"
                           "7002:100=25000.00,7002:200=3068.00,7002:300=21932.00,7002:900=25000.00,7002:901=3068.00"));
    else
        EXPECT_EQ(Results("2024-03-01"), QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,"
                                                        "7002:100=25000.00,7002:200=3068.00,7002:300=21932.00"));
}
