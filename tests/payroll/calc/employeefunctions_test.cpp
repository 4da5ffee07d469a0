/*
 * Evaluates formulas that read an employee's card, characteristics and grade table from the
 * database, and compares the numbers and the listing with what is expected. The fixture stores one
 * complete set of facts; a test then changes or adds the rows it is about and evaluates
 * afterwards, so that the calculation sees them. Most checks read the value of a single
 * expression, while those that depend on a task bind a formula to a code and look at the stored
 * results. A date is checked by subtracting the expected day, so that a match gives 0.
 */
#include "tests/payroll/calc/calcprobefixture.h"

#include <gtest/gtest.h>

namespace {

// Employee 7 (hired 15 March 2024) of group 30, category 20, payment system
// 40 and budget 6, whose dictionary user codes are 3, 2, 5 and the budget
// shifr "12"; characteristics Стаж (a number), Разряд (a text) and Льгота
// (a number that ends on 5 March), and the grade table ШКАЛА from 2024.
class EmployeeFunctionsTest : public CalcProbeFixture {
protected:
    void SetUp() override
    {
        CalcProbeFixture::SetUp();
        // Стаж changes on 15 February and again in April, so a calculation of March has to stop at
        // the February row and leave the later one out. Льгота ends by a row with the value 0 on 5
        // March, not by an end date.
        admin.ExecBatch(QStringLiteral(
            "INSERT INTO RefWithC(Code,UsrCode,Name,Shifr,Path,Type) VALUES"
            " (30,3,'Основная','О','\\','ZPGROUPS'),(31,4,'Совместители','С','\\','ZPGROUPS'),"
            " (20,2,'Рабочие','Р','\\','KATEG'),(40,5,'Оклад','О','\\','VIDOPL');"
            "INSERT INTO BuhSrcFin(Id,Shifr,Name) VALUES(6,'12','Бюджет');"
            "INSERT INTO ZpDefPrz(ID,Shifr,Name,Spr,Fmt) VALUES(1,'Стаж','',3,0),(2,'Разряд','',3,3),"
            " (3,'Льгота','',3,0);"
            "INSERT INTO ZpValPrz(DefCode,RecCode,Spr,BegDate,NumVal,StrVal) VALUES"
            " (1,7,3,'2024-01-01',5,NULL),(1,7,3,'2024-02-15',7,NULL),(1,7,3,'2024-04-01',9,NULL),"
            " (2,7,3,'2024-01-01',0,'Второй'),(3,7,3,'2024-01-01',1,NULL),(3,7,3,'2024-03-05',0,NULL);"
            "INSERT INTO ZPHTab(ID,Shifr,Name,InpDate) VALUES(1,'ШКАЛА','Шкала','2024-01-01');"
            "INSERT INTO ZPLTab(HdrCode,MinSum,MaxSum,Prc,FixSum) VALUES(1,0,1000,10,0),(1,1000,999999,20,100);"));
        AddEmployee(7, QString(), 6, 0, D(2024, 3, 15));
        // The UPDATE matches only an existing row, so it has to come after AddEmployee. The sex is
        // stored as a lower-case letter and still has to read as male.
        admin.Exec(
            QStringLiteral("UPDATE ZpEmp SET Sex='м', BirthDay='1980-05-06', FlgMain=1, SumPP=123.45 WHERE KeyEmp=7"));
        AddTask({.emp = 7, .code = 100, .pSum = 100});
    }
    // The assignments go into the SQL as they are, so text and dates need their own quotes. A
    // column keeps its new value for the later cases of a loop until one of them sets it again.
    void Card(const QString& assignments)
    {
        admin.Exec(QStringLiteral("UPDATE ZpEmp SET %1 WHERE KeyEmp=7").arg(assignments));
    }
};

} // namespace

TEST_F(EmployeeFunctionsTest, the_card_its_attributes_characteristics_and_grade_tables_give_what_the_formula_expects)
{
    // The attributes are the user codes of the dictionary rows, not their keys: group 30 gives 3.
    // A characteristic still in force, or an unknown one, ends on the last day of the month, 31
    // March; Льгота ends on the day of its 0 row. The grade table takes the percentage of the part
    // above the lower bound and adds the fixed sum: 1500 falls in the second row, so 20 % of 500
    // plus 100 is 200.
    ExpectValues({
        {"Грп", 3},
        {"Кат", 2},
        {"СО", 5},
        {"Бюд", 12},
        {"ДатаПр - " + Day(D(2024, 3, 15)), 0},
        {"ДатаУв", 0},
        {"ДатаРожд - " + Day(D(1980, 5, 6)), 0},
        {"МужскойПол", 1},
        {"ОснКарт", 1},
        {"СумПП", 123.45},
        {"МесяцевРаботы(СозДату(1,1,2024))", 9},
        {"ФорматПрз('Разряд')", 3},
        {"ФорматПрз('Стаж')", 0},
        {"СравнСтрПрз('Разряд', 'второй')", 1},
        {"СравнСтрПрз('Разряд', 'третий')", 0},
        {"ДатаИзмПрз('Стаж') - " + Day(D(2024, 2, 15)), 0},
        {"ДатаНачПрз('Стаж') - " + Day(D(2024, 1, 1)), 0},
        {"ДатаОкПрз('Стаж') - " + Day(D(2024, 3, 31)), 0},
        {"ДатаОкПрз('Льгота') - " + Day(D(2024, 3, 5)), 0},
        {"ДатаИзмПрз('Нет')", 0},
        {"ДатаОкПрз('Нет') - " + Day(D(2024, 3, 31)), 0},
        {"ЗначПоТаб(500, ШКАЛА)", 50},
        {"ЗначПоТаб(1500, ШКАЛА)", 200},
        {"ЗначПоТабДат(1500, ШКАЛА, СозДату(1,1,2025))", 200},
    });
}

TEST_F(EmployeeFunctionsTest, wrong_or_missing_facts_give_0_with_the_reason)
{
    struct Case {
        QString card;
        QString value;
        double expected;
        QString message;
    };
    // An unset sex and a female one both give 0, but only the unset one is reported. A message
    // does not always mean 0: for a date before the first grade table the value is still 200,
    // worked out from the table of 2024, and the listing says that the table is later than the
    // date asked for.
    const Case cases[] = {
        {"Sex=''", "МужскойПол", 0, "Не задан пол работника"},
        {"Sex=NULL", "МужскойПол", 0, "Не задан пол работника"},
        {"Sex='Ж'", "МужскойПол", 0, ""},
        {"Sex='М'", "ФорматПрз('Нет')", 0, "Неизвестный шифр доп.характеристики Нет"},
        {"Sex='М'", "СравнСтрПрз('Нет', 'x')", 0, "Неизвестный шифр доп.характеристики Нет"},
        {"Sex='М'", "СравнСтрПрз('Стаж', '7')", 0, "Ожидается строковый признак"},
        {"Sex='М'", "ЗначПоТабДат(1500, ШКАЛА, СозДату(1,6,2023))", 200,
         "Самая ранняя дата разрядной таблицы ШКАЛА больше расчитываемой"},
        {"BegDate='2024-06-01', EndDate='2024-05-01'", "МесяцевРаботы(СозДату(1,1,2024))", 0,
         "Дата приема на работу больше даты увольнения"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        Card(c.card);
        EXPECT_NEAR(Evaluate(c.value), c.expected, 1e-9) << Listing().toStdString();
        // A case without a text demands an empty message list, which tells a legitimate 0 from a
        // failure that also gives 0.
        if (c.message.isEmpty())
            EXPECT_TRUE(calc->Messages.Items().isEmpty()) << Listing().toStdString();
        else
            EXPECT_TRUE(Listing().contains(c.message)) << Listing().toStdString();
    }
}

TEST_F(EmployeeFunctionsTest, full_months_worked_in_a_year_follow_hire_and_dismissal)
{
    struct Case {
        const char* beg;
        const char* end;
        double expected;
    };
    // A month counts only when it is worked from its first day to its last. Hired on 15 March
    // leaves April to December, 9 months, while hired on 1 March gives 10. Dismissal on 31 May
    // gives 5, but on 30 May only 4, because May is then incomplete. Employment that ended in 2023
    // gives 0 for 2024.
    const Case cases[] = {
        {"2024-03-15", nullptr, 9},      {"2024-03-01", nullptr, 10},     {"2024-12-15", nullptr, 0},
        {"2020-01-01", "2024-01-15", 0}, {"2020-01-01", "2024-05-31", 5}, {"2020-01-01", "2024-05-30", 4},
        {"2020-01-01", nullptr, 12},     {"2024-02-01", "2024-02-29", 1}, {"2023-01-01", "2023-12-31", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.beg) + " " + (c.end ? c.end : "-"));
        // Both dates are written in every case, so nothing of the previous case remains. A null
        // end becomes the bare word NULL, as quotes would make it a text.
        Card(QStringLiteral("BegDate='%1', EndDate=%2")
                 .arg(QLatin1String(c.beg),
                      c.end ? QStringLiteral("'%1'").arg(QLatin1String(c.end)) : QStringLiteral("NULL")));
        EXPECT_DOUBLE_EQ(Evaluate("МесяцевРаботы(СозДату(1,1,2024))"), c.expected) << Listing().toStdString();
    }
}

TEST_F(EmployeeFunctionsTest, the_attributes_come_from_the_task_except_for_a_code_of_other_type)
{
    admin.Exec(QStringLiteral("UPDATE ZpZdn SET GrpCode=31, Kat=20, VidOpl=40 WHERE EmpCode=7"));
    // This task is added after the UPDATE by employee, so it needs its own UPDATE to group 31.
    // Both tasks then name the same group, and a difference between their results can come only
    // from the code.
    const int other = AddTask({.emp = 7, .code = 300, .pSum = 1});
    admin.Exec(QStringLiteral("UPDATE ZpZdn SET GrpCode=31 WHERE KeyZdn=%1").arg(other));
    admin.Exec(QStringLiteral("UPDATE ZpRange SET ZdCodes='300' WHERE RzCode=300"));
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = Грп; КОНЕЦ"));
    Formula(300, QStringLiteral("НАЧАЛО РЕЗ = Грп; КОНЕЦ"));
    // The value 0 is of no interest here; the call runs the calculation that stores the results of
    // 100 and 300. Code 100 gives 4, the user code of the task's group 31, and code 300 gives 3,
    // that of group 30 on the card.
    Evaluate("0");
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=4.00"))) << Listing().toStdString();
    EXPECT_TRUE(Results(7).contains(QStringLiteral("300=3.00"))) << Listing().toStdString();
}

TEST_F(EmployeeFunctionsTest, characteristics_of_the_organisation_and_of_the_tasks_subdivision_are_read_too)
{
    // Spr tells whose characteristic it is: 1 for the organisation, 2 for a subdivision, 3 for an
    // employee as in the fixture. Надбавка has a value for subdivisions 10 and 11, so that a read
    // which ignores the task's subdivision 10 could show up as 99 instead of 15.
    admin.ExecBatch(QStringLiteral(
        "INSERT INTO ZpDefPrz(ID,Shifr,Name,Spr,Fmt) VALUES(4,'Коэф','',1,0),(5,'Надбавка','',2,0);"
        "INSERT INTO ZpValPrz(DefCode,RecCode,Spr,BegDate,NumVal) VALUES"
        " (4,1,1,'2024-01-01',2),(4,1,1,'2024-03-10',3),(5,10,2,'2024-02-01',15),(5,11,2,'2024-02-01',99);"
        "UPDATE ZpZdn SET Podr=10 WHERE EmpCode=7;"));
    // Without a date Коэф gives 2, the value in force when March begins, although it changes to 3
    // on 10 March. ДатаИзмПрз does see that change within the month.
    ExpectValues({
        {"Коэф", 2},
        {"Коэф(" + Day(D(2024, 3, 15)) + ")", 3},
        {"ДатаИзмПрз('Коэф') - " + Day(D(2024, 3, 10)), 0},
        {"ДатаНачПрз('Коэф') - " + Day(D(2024, 1, 1)), 0},
        {"ДатаИзмПрз('Надбавка') - " + Day(D(2024, 2, 1)), 0},
    });
    Formula(100, QStringLiteral("НАЧАЛО РЕЗ = Надбавка; КОНЕЦ"));
    Evaluate("0");
    EXPECT_TRUE(Results(7).contains(QStringLiteral("100=15.00"))) << Listing().toStdString();
}

TEST_F(EmployeeFunctionsTest, a_characteristic_valid_to_the_end_of_its_year_is_0_in_the_next_year)
{
    admin.ExecBatch(QStringLiteral("INSERT INTO ZpDefPrz(ID,Shifr,Name,Spr,Fmt,Prz) VALUES(6,'Годовая','',3,0,2);"
                                   "INSERT INTO ZpValPrz(DefCode,RecCode,Spr,BegDate,NumVal) VALUES"
                                   " (6,7,3,'2023-12-01',5);"));
    // The row of December 2023 has no successor, yet its 5 holds only to the end of 2023: on 20
    // December it is read, on 1 January it is already 0.
    ExpectValues({
        {"Годовая", 0},
        {"Годовая(" + Day(D(2023, 12, 20)) + ")", 5},
        {"Годовая(" + Day(D(2024, 1, 1)) + ")", 0},
    });
}

TEST_F(EmployeeFunctionsTest, a_characteristic_read_with_two_dates_stops_its_formula_with_the_syntax_error)
{
    // A second date stops the whole formula, which shows as -1000, unlike a function that fails
    // and gives 0.
    EXPECT_EQ(Evaluate("Стаж(" + Day(D(2024, 1, 1)) + ", " + Day(D(2024, 3, 1)) + ")"), -1000);
    EXPECT_TRUE(Listing().contains(QStringLiteral("Для получения значения доп.характеристики можно использовать\n"
                                                  "только один параметр (дату)")))
        << Listing().toStdString();
}
