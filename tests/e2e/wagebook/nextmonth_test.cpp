#include "tests/e2e/wagebook/wagebookdesk.h"

#include "libmain/comp/lwdbgrid.h"
#include "payroll/work/gui/gridres.h"
#include "payroll/work/monthtransition.h"
#include "tests/support/fixedtoday.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLineEdit>

namespace {

// The place as a clerk leaves March: the codes 100 "Оклад" (a long-term
// task), 200 "Налог" and 300 "К выдаче" with their formulas and order, two
// employees hired on 1 March with their salaries, Смирнов dismissed on 31
// March, the salary task of each and Белова's deduction of 1400 from the
// tax base.
class NextMonth : public WagebookDesk {
protected:
    // March 2024 was paid; the play runs on one day whatever day it is.
    FixedToday today_{TDateTime::FromDate(2024, 4, 2)};
    void SetUp() override
    {
        WagebookDesk::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpHClnd (ID, Shifr, Name) VALUES (1, 'П', 'Пятидневка');"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name, Spr, Fmt) VALUES (3, 'Окл', 'Оклад', 3, 0);"
            "SELECT setval(pg_get_serial_sequence('zpdefprz', 'id'), 100);"
            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'OKL', 3);"
            "INSERT INTO subdivision (keysbd, shifr, name) VALUES (10, '01', 'Бухгалтерия');"
            "INSERT INTO RefWithC (Code, UsrCode, Name, Shifr, Path, Type) VALUES (14, 14, 'Специалисты', 'С', '\\', "
            "'KATEG');"
            "SELECT setval(pg_get_serial_sequence('refwithc', 'code'), 100);"
            "INSERT INTO ZpNu (Code, NuType, Name, Prz, cRound) VALUES"
            " (100, 1, 'Оклад', 257, 2), (200, 2, 'Налог', 256, 2), (300, 4, 'К выдаче', 256, 2);"
            "INSERT INTO ZpFrms (NuCode, Body) VALUES"
            " (100, 'НАЧАЛО РЕЗ = Окл; КОНЕЦ'),"
            " (200, 'НАЧАЛО РЕЗ = (СумТек([100]) - ПС) * 0.13; КОНЕЦ'),"
            " (300, 'НАЧАЛО РЕЗ = СумТек([100]) - СумТек([200]); КОНЕЦ');"
            "INSERT INTO ZpRange (Num, RzCode, ZdCodes) VALUES (1, 100, ''), (2, 200, ''), (3, 300, '');"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES"
            " (700, '7001', 'Смирнов', 'Павел', 'Олегович'), (701, '7002', 'Белова', 'Ольга', 'Ивановна');"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, Podr, Kat, Clndr, BegDate, EndDate) "
            "VALUES"
            " (1, 3, 700, '7001', 'Смирнов Павел Олегович', 1, 10, 14, 1, '2024-03-01', '2024-03-31'),"
            " (2, 3, 701, '7002', 'Белова Ольга Ивановна', 1, 10, 14, 1, '2024-03-01', NULL);"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 100);"
            "INSERT INTO ZpValPrz (DefCode, RecCode, Spr, BegDate, NumVal) VALUES"
            " (3, 1, 3, '2024-03-01', 30000), (3, 2, 3, '2024-03-01', 25000);"
            "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, Place, Podr, Kat) VALUES"
            " (1, 100, '2024-03-01', '2024-03-01', 1, 0, 1, 10, 14),"
            " (2, 100, '2024-03-01', '2024-03-01', 1, 0, 1, 10, 14),"
            " (2, 200, '2024-03-01', '2024-03-01', 1, 1400, 1, 10, 14)"));
        // The move to the next month asks for the tax recalculation, which
        // needs the last closed year and the statement the administrator
        // keeps for it; a new database has neither. This statement notes
        // how many results of the place its range holds, so that the test
        // sees it ran with the dialog's values in place.
        Exec(QStringLiteral(
            "INSERT INTO ZpFrms (NuCode, Body) VALUES (-1, 'INSERT INTO ZpIniFile (Section, Name, IntVal)"
            " SELECT ''Пересчет'', ''Результатов'', COUNT(*) FROM ZpRez Rez"
            " JOIN ZpEmp Emp ON Emp.KeyEmp=Rez.EmpCode"
            " WHERE Rez.CalcMY BETWEEN <#MinMY> AND <#MaxMY> <#EmpWhere>')"));
        Start();
        // The shared section of the settings lives in the database, reached
        // once the program is connected.
        ASSERT_NE(ProgramSettings(), nullptr);
        ProgramSettings()->WriteInteger(QStringLiteral("Общая"), QStringLiteral("ZpGodEsnClose"), 2023);
        ASSERT_EQ(Label("ECalcMY"), QStringLiteral("Период: Март 2024"));
        CalculateAll();
        ASSERT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
        ASSERT_EQ(Results("2024-03-01"), QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,"
                                                        "7002:100=25000.00,7002:200=3068.00,7002:300=21932.00"));
        // March paid out: each calculation of the month closed by a payment
        // sheet, as the sheet does when it is formed (the sheets have no
        // window yet).
        Exec(QStringLiteral("UPDATE ZpClcEmp SET VedCode=1 WHERE CalcMY='2024-03-01'"));
    }

    // The results list ("Результаты" > "Список результатов") as the clerk
    // reads it: "tabnum:code=sum" row by row, ";" between rows (the sums
    // carry the decimal comma).
    QString ResultsOnScreen()
    {
        Menu("nAllRez");
        auto* results = qobject_cast<TGridRes*>(Clerk::Window(QStringLiteral("GridRes")));
        EXPECT_NE(results, nullptr);
        if (!results)
            return QString();
        QAbstractItemView* view = results->Grid();
        const int code = Clerk::ColumnOf(view, QStringLiteral("Код Н/У"));
        const int tab = Clerk::ColumnOf(view, QStringLiteral("Таб.№"));
        const int sum = Clerk::ColumnOf(view, QStringLiteral("Результат"));
        EXPECT_TRUE(code >= 0 && tab >= 0 && sum >= 0);
        QStringList rows;
        if (code >= 0 && tab >= 0 && sum >= 0) {
            const QStringList tabs = Clerk::Column(view, tab), codes = Clerk::Column(view, code),
                              sums = Clerk::Column(view, sum);
            for (int row = 0; row < tabs.size(); ++row)
                rows << tabs[row] + u':' + codes[row] + u'=' + sums[row];
        }
        results->close();
        return rows.join(u';');
    }
};

} // namespace

TEST_F(NextMonth, a_paid_month_moves_on_with_its_long_term_tasks_and_the_next_is_calculated_from_the_main_window)
{
    // "Настройка" > "Переход к новому периоду": "Да" to the question, the
    // tax recalculation confirmed with "Выполнить".
    QString closedYear;
    bool byPlace = false;
    clerk_.On(QStringLiteral("FormRecalcEsn"), [&](QWidget* dialog) {
        closedYear = Clerk::Find<QLineEdit>(dialog, "eZpGodEsnClose")->text();
        byPlace = Clerk::Find<QCheckBox>(dialog, "CbByPlace")->isChecked();
        QApplication::setActiveWindow(dialog);
        Clerk::Click(dialog, "BtnOk");
    });
    dialogs_.AnswerMessage(mrYes);
    Menu("nNewPeriod");
    EXPECT_EQ(closedYear, QStringLiteral("2023"));
    EXPECT_TRUE(byPlace);
    // The recalculation ran over January to March of the place.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(IntVal::text, ',') FROM ZpIniFile WHERE Section='Пересчет'")),
              QStringLiteral("6"));
    EXPECT_EQ(dialogs_.MessageTexts(), (QStringList{QStringLiteral("Новый расчетный период: Апрель 2024"),
                                                    QStringLiteral("Операция выполнена успешно.")}));
    EXPECT_EQ(Label("ECalcMY"), QStringLiteral("Период: Апрель 2024"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcMY::date FROM ZpPlace WHERE KeyPlc=1")), QStringLiteral("2024-04-01"));
    // Only Белова's salary goes on: the deduction was March's alone and
    // Смирнов left in March.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ':' || z.NuCode || ':' || z.RepMY::date || ':' || z.ClcID,"
                              " ',' ORDER BY e.TabNum, z.NuCode) FROM ZpZdn z JOIN ZpEmp e ON e.KeyEmp=z.EmpCode"
                              " WHERE z.CalcMY='2024-04-01'")),
        QStringLiteral("7002:100:2024-04-01:1"));
    // March stays as it was paid.
    EXPECT_EQ(Results("2024-03-01"), QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,"
                                                    "7002:100=25000.00,7002:200=3068.00,7002:300=21932.00"));

    // April calculated: Белова's salary and its tax without the deduction.
    CalculateAll();
    EXPECT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
    EXPECT_EQ(Results("2024-04-01"), QStringLiteral("7002:100=25000.00,7002:200=3250.00,7002:300=21750.00"));
    EXPECT_EQ(ResultsOnScreen(), QStringLiteral("7002:100=25000,00;7002:200=3250,00;7002:300=21750,00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(EmpCode || ':' || COALESCE(VedCode, 0), ',' ORDER BY EmpCode)"
                                    " FROM ZpClcEmp WHERE CalcMY='2024-04-01'")),
              QStringLiteral("2:0"));
}

TEST_F(NextMonth, a_month_another_clerk_moved_meanwhile_is_moved_once_and_the_main_window_follows_it)
{
    // The other clerk's program moves the place while this clerk reads the
    // tax recalculation dialog.
    clerk_.On(QStringLiteral("FormRecalcEsn"), [&](QWidget* dialog) {
        TMonthScope other;
        other.PlaceCode = 1;
        other.Month = TDateTime::FromDate(2024, 3, 1);
        other.UserCode = 1;
        other.UserName = QStringLiteral("buh2");
        EXPECT_EQ(CarryToNextMonth(db_.Connection(), other, TMonthCarryCodes{{1801}, {7812, 7814}}),
                  TMonthMoveResult::Done);
        QApplication::setActiveWindow(dialog);
        Clerk::Click(dialog, "BtnOk");
    });
    dialogs_.AnswerMessage(mrYes);
    Menu("nNewPeriod");
    EXPECT_EQ(
        dialogs_.MessageTexts(),
        (QStringList{
            QStringLiteral("Новый расчетный период: Апрель 2024"),
            QStringLiteral("Операция недопустима.\nРасчетный период уже изменен другим пользователем: Апрель 2024.")}));
    // The program works in the place's month now, and says so.
    EXPECT_EQ(Label("ECalcMY"), QStringLiteral("Период: Апрель 2024"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcMY::date FROM ZpPlace WHERE KeyPlc=1")), QStringLiteral("2024-04-01"));
    // The salary task carried once, by the other clerk.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(z.EmpCode || ':' || z.NuCode, ',') FROM ZpZdn z"
                                    " WHERE z.CalcMY='2024-04-01'")),
              QStringLiteral("2:100"));
    CalculateAll();
    EXPECT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
    EXPECT_EQ(Results("2024-04-01"), QStringLiteral("7002:100=25000.00,7002:200=3250.00,7002:300=21750.00"));
}
