#pragma once

#include <QString>

#include <functional>

// Subdivision 12 "Бухгалтерия" lies under 11 "Администрация" (full name
// "Администрация города"). Employee 1 (Иванов, of 12) has March results
// 101 1000 and 102 300 (the latter for February) and a February result 101
// 900; employee 2 (Петров, of 11) has March results 101 500, 201 65 and 500
// 8 (a system code). Employee 1's March calculation was paid by sheet "15"
// of 05.04.2024; employee 2's was not paid.
inline void FillSvodMonth(const std::function<void(const QString&)>& exec)
{
    exec(QStringLiteral(
        "INSERT INTO subdivision(keysbd, shifr, name, path, FullName) VALUES"
        " (11, 'ADM', 'Администрация', '\\', 'Администрация города'),"
        " (12, 'BUH', 'Бухгалтерия', '\\ADM\\', 'Бухгалтерия администрации');"
        "INSERT INTO ZpNu(Code, NuType, Name) VALUES (101, 1, 'Оклад'), (102, 1, 'Премия'), (201, 2, 'НДФЛ'),"
        " (500, 5, 'Часы');"
        "INSERT INTO ZpEmp(KeyEmp, TabNum, Fio, Place, Podr) VALUES (1, '1', 'Иванов', 1, 12),"
        " (2, '22', 'Петров', 1, 11);"
        "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, Podr) VALUES"
        " (1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 1000, 12),"
        " (1, 102, DATE '2024-03-01', DATE '2024-02-01', 1, 300, 12),"
        " (1, 101, DATE '2024-02-01', DATE '2024-02-01', 1, 900, 12),"
        " (2, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 500, 11),"
        " (2, 201, DATE '2024-03-01', DATE '2024-03-01', 1, 65, 11),"
        " (2, 500, DATE '2024-03-01', DATE '2024-03-01', 1, 8, 11);"
        "INSERT INTO LSHPVed(VedKey, VedNum, VedDate, VedPer, ClcID) VALUES"
        " (1, '15', DATE '2024-04-05', DATE '2024-03-01', 1);"
        "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-03-01', 1, 1);"));
}
