#pragma once

#include "tests/payroll/paydatabase.h"

#include <functional>

// Cards of two places of branch 5, by person (MainSpr 3, MainCode):
//   person 100: cards 1 and 2, both working at place 1 — duplicates;
//   person 200: card 3 dismissed, card 4 empty;
//   person 300: card 5 hired next month;
//   person 400: card 6 working at place 1, card 7 working at place 2;
//   person 500: card 8 working at place 1, card 9 dismissed at place 1.
// Working today at place 1 are 1, 2, 6 and 8.
inline void InsertEmpCards(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral(
        "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Больница', 5), (2, '02', 'Поликлиника', 5);"
        "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, BegDate, EndDate, IsEmpty) VALUES"
        " (1, 3, 100, '11', 'Иванов Иван Иванович', 1, DATE '2020-01-01', NULL, 0),"
        " (2, 3, 100, '12', 'Иванов Иван Иванович', 1, DATE '2021-03-01', NULL, NULL),"
        " (3, 3, 200, '21', 'Петрова Анна Сергеевна', 1, DATE '2019-01-01', DATE '2024-05-01', 0),"
        " (4, 3, 200, '22', 'Петрова Анна Сергеевна', 1, DATE '2019-01-01', NULL, 1),"
        " (5, 3, 300, '31', 'Сидоров Олег Петрович', 1, CURRENT_DATE + 40, NULL, 0),"
        " (6, 3, 400, '41', 'Кузнецова Мария Ильинична', 1, DATE '2018-01-01', NULL, 0),"
        " (7, 3, 400, '42', 'Кузнецова Мария Ильинична', 2, DATE '2018-01-01', NULL, 0),"
        " (8, 3, 500, '51', 'Орлов Пётр Андреевич', 1, DATE '2018-01-01', NULL, 0),"
        " (9, 3, 500, '52', 'Орлов Пётр Андреевич', 1, DATE '2015-01-01', DATE '2017-12-31', 0)"));
}
