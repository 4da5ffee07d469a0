#pragma once

#include "tests/payroll/paydatabase.h"

// June 2024 (30 days) at place 1, two categories:
//   1 "Врачи":  Петров hired on the 10th, a result of code 1220 in June;
//   2 "Сестры": Сидорова on a leave of code 12 from the 1st to the 15th,
//               Козлов with a task of code 99 that excludes nothing,
//               Орлова dismissed at the end of May.
class AvgHeadcountData : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO RefWithC (Code, UsrCode, Name, Type) VALUES (1, 1, 'Врачи', 'kateg'),"
            " (2, 2, 'Сестры', 'kateg');"
            "INSERT INTO ZpNu (Code, NuType, Name) VALUES (12, 1, 'Отпуск по уходу за ребенком'),"
            " (99, 1, 'Доплата'), (1220, 1, 'Оклад'), (23, 1, 'Отпуск б/с'), (40, 1, 'Декрет'), (41, 1, 'Уход'), (140, "
            "1, 'Прогул');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Kat, Place, BegDate, EndDate) VALUES"
            " (1, '1', 'Петров', 1, 1, '2024-06-10', NULL), (2, '2', 'Сидорова', 2, 1, '2020-01-01', NULL),"
            " (3, '3', 'Козлов', 2, 1, '2020-01-01', NULL), (4, '4', 'Орлова', 2, 1, '2020-01-01', '2024-05-31');"
            "INSERT INTO ZpZdn (EmpCode, NuCode, BegDate, EndDate) VALUES (2, 12, '2024-06-01', '2024-06-15'),"
            " (3, 99, '2024-06-01', '2024-06-30');"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez) VALUES (1, 1220, '2024-06-01', '2024-06-01', "
            "100)"));
    }
};
