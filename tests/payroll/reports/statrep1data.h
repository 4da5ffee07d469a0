#pragma once

#include "tests/payroll/paydatabase.h"

// June 2024 at place 1: the allowance code 1, the quarterly bonus code 20,
// the excluded payment code 30 and the staff rates characteristic 7.
// Whole-month employees:
//   1 Иванов   10000 of allowance;
//   2 Петров   10000.01;
//   3 Сидоров  7000 and a bonus of 3000 for April (paid in May): 8000;
//   7 Лебедев  4000 on one rate;
//   9 Зуев     3000, and an excluded payment in June for May;
// left out:
//   4 Новиков  hired on the 2nd, 5000;
//   5 Орлов    dismissed on the 29th, 5000;
//   6 Козлов   5000 on half a rate;
//   8 Ершов    5000 and an excluded payment for June.
// Groups: (0, 10000] and (10000, no bound).
class StatRep1Data : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад'), (20, 1, 'Квартальная премия'),"
            " (30, 1, 'Исключаемая выплата');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, BegDate, EndDate) VALUES"
            " (1, '1', 'Иванов', 1, '2020-01-01', NULL), (2, '2', 'Петров', 1, '2020-01-01', NULL),"
            " (3, '3', 'Сидоров', 1, '2020-01-01', '2024-06-30'), (4, '4', 'Новиков', 1, '2024-06-02', NULL),"
            " (5, '5', 'Орлов', 1, '2020-01-01', '2024-06-29'), (6, '6', 'Козлов', 1, '2020-01-01', NULL),"
            " (7, '7', 'Лебедев', 1, '2024-06-01', NULL), (8, '8', 'Ершов', 1, '2020-01-01', NULL),"
            " (9, '9', 'Зуев', 1, '2020-01-01', NULL);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES"
            " (1, 1, '2024-06-01', '2024-06-01', 10000), (2, 1, '2024-06-01', '2024-06-01', 10000.01),"
            " (3, 1, '2024-06-01', '2024-06-01', 7000), (3, 20, '2024-05-01', '2024-04-01', 3000),"
            " (4, 1, '2024-06-01', '2024-06-01', 5000), (5, 1, '2024-06-01', '2024-06-01', 5000),"
            " (6, 1, '2024-06-01', '2024-06-01', 5000), (7, 1, '2024-06-01', '2024-06-01', 4000),"
            " (8, 1, '2024-06-01', '2024-06-01', 5000), (8, 30, '2024-06-01', '2024-06-01', 100),"
            " (9, 1, '2024-06-01', '2024-06-01', 3000), (9, 30, '2024-06-01', '2024-05-01', 100);"
            "UPDATE ZpRez SET Place=1;"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID)"
            " SELECT DISTINCT EmpCode, CalcMY, 0 FROM ZpRez;"
            "INSERT INTO ZpDefPrz (ID, Shifr, Name) VALUES (7, 'СТАВКИ', 'Количество ставок');"
            "INSERT INTO ZpValPrz (DefCode, Spr, RecCode, BegDate, NumVal) VALUES"
            " (7, 3, 6, '2023-01-01', 0.5), (7, 3, 7, '2023-01-01', 1);"
            "INSERT INTO ZpStatRep1 (MinSum, MaxSum) VALUES (0, 10000), (10000, 0)"));
    }
};
