#pragma once

#include "tests/payroll/paydatabase.h"

// March 2024 at place 1. Top-level subdivisions 10 "Цех О'Нил \ ; --" (with
// 11 "Участок" below it) and 20 "Бухгалтерия"; categories 1 civilian, 5
// trainees, 8 and 9 the two command categories. Results paid through a
// sheet (VedCode 1), codes 1 accrual, 1216 the excess, 300 deduction:
//   1 Аистов  31.12.1966, civilian, 1000 in 11;
//   2 Бобров  01.01.1967, civilian, 1000 in 10;
//   3 Волков  1980, trainee, 500 in 20;
//   8 Зайцев  1960, civilian, 2000, an excess of 300 and a deduction of 100 in 10;
//   9 Иванов  1975, 100 as a civilian and 200 as a trainee in 20;
// counted nowhere:
//   4 Гусев   no birthday;  5 Дроздов a command category;
//   6 Ежов    a result without subdivision;  7 Жуков a month not paid.
class IncByAgeData : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name, path) VALUES (10, 'A', 'Цех О''Нил \\ ; --', '\\'),"
            " (11, 'A1', 'Участок', '\\A\\'), (20, 'B', 'Бухгалтерия', '\\');"
            "INSERT INTO RefWithC (Code, UsrCode, Name, Type) VALUES (1, 1, 'Вольнонаемные', 'kateg'),"
            " (5, 5, 'Стажеры', 'kateg'), (8, 8, 'Старший начсостав', 'kateg'), (9, 9, 'Рядовые', 'kateg');"
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (1, 1, 'Оклад'), (1216, 5, 'Превышение'),"
            " (300, 2, 'Удержание');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Kat, BirthDay) VALUES"
            " (1, '1', 'Аистов', 1, 1, '1966-12-31'), (2, '2', 'Бобров', 1, 1, '1967-01-01'),"
            " (3, '3', 'Волков', 1, 5, '1980-05-05'), (4, '4', 'Гусев', 1, 1, NULL),"
            " (5, '5', 'Дроздов', 1, 8, '1970-01-01'), (6, '6', 'Ежов', 1, 1, '1970-01-01'),"
            " (7, '7', 'Жуков', 1, 1, '1970-01-01'), (8, '8', 'Зайцев', 1, 1, '1960-01-01'),"
            " (9, '9', 'Иванов', 1, 5, '1975-01-01');"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Podr, Kat, Rez) VALUES"
            " (1, 1, '2024-03-01', '2024-03-01', 11, 1, 1000), (2, 1, '2024-03-01', '2024-03-01', 10, 1, 1000),"
            " (3, 1, '2024-03-01', '2024-03-01', 20, 5, 500), (4, 1, '2024-03-01', '2024-03-01', 10, 1, 1000),"
            " (5, 1, '2024-03-01', '2024-03-01', 10, 8, 1000), (6, 1, '2024-03-01', '2024-03-01', 0, 1, 1000),"
            " (7, 1, '2024-03-01', '2024-03-01', 10, 1, 1000), (8, 1, '2024-03-01', '2024-03-01', 10, 1, 2000),"
            " (8, 1216, '2024-03-01', '2024-03-01', 10, 1, 300), (8, 300, '2024-03-01', '2024-03-01', 10, 1, 100),"
            " (9, 1, '2024-03-01', '2024-03-01', 20, 1, 100), (9, 1, '2024-03-01', '2024-03-01', 20, 5, 200);"
            "UPDATE ZpRez SET Place=1;"
            "INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID, VedCode)"
            " SELECT DISTINCT EmpCode, CalcMY, 0, CASE WHEN EmpCode=7 THEN 0 ELSE 1 END FROM ZpRez;"));
    }
};
