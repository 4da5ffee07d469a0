#pragma once

#include "tests/payroll/paydatabase.h"

// The month's calculation of every employee of the place done, as the
// calculator marks it: a generation then calculates nobody first.
inline QString MonthCalculatedSql(int place, const QString& month, int clc)
{
    return QStringLiteral("INSERT INTO ZpClcEmp (EmpCode, CalcMY, ClcID) SELECT KeyEmp, '%2', %3 FROM ZpEmp"
                          " WHERE Place=%1 ON CONFLICT DO NOTHING")
        .arg(place)
        .arg(month)
        .arg(clc);
}

// Places 1 and 2 of branch 1 and place 3 of branch 2; calculation 1 with
// the sheets' purpose "Список кодов Н/У"; three employees of place 1 with
// their person links; code 7900 the role "GetByLS", code 1 an accrual.
class SheetDataTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg, CalcMY) VALUES (1, '1', 'Главная', 1, '2024-03-01'),"
            " (2, '2', 'Вторая', 1, '2024-03-01'), (3, '3', 'Чужая', 2, '2024-03-01');"
            "INSERT INTO ZpCalcs (ID, Name, VedName) VALUES (1, 'Основной', 'Список кодов Н/У'),"
            " (2, 'Аванс', 'на выдачу аванса');"
            "INSERT INTO ZpNu (Code, NuType, Prz, Name) VALUES (1, 1, 0, 'Оклад'), (7900, 4, 0, 'Получено');"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, Podr, Kat, GrpCode, VidOpl, MainSpr, MainCode) VALUES"
            " (1, '12', 'Иванов Иван Иванович', 1, 10, 20, 30, 40, 2, 501),"
            " (2, '3', 'Петров Петр Петрович', 1, 11, 21, 31, 41, 2, 502),"
            " (3, '7', 'Сидоров Сидор', 1, 12, 22, 32, 42, 2, 503)"));
    }

    // A sheet of place 1, calculation 1 and budget 5 (or those given),
    // month m with lines (employee, sum to pay); its key.
    int Sheet(int key, const QString& number, const QString& month, QList<std::pair<int, QString>> lines, int clc = 1,
              int bud = 5)
    {
        Exec(QStringLiteral("INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, Bud, SalSum,"
                            " PaySum, DepSum) VALUES (%1, '%2', '%3', '%3', %4, 1, %5, 0, 0, 0)")
                 .arg(key)
                 .arg(number, month)
                 .arg(clc)
                 .arg(bud));
        for (const auto& [emp, sum] : lines)
            Exec(QStringLiteral("INSERT INTO LSLPVed (VedCode, EmpCode, SalSum) VALUES (%1, %2, %3)")
                     .arg(key)
                     .arg(emp)
                     .arg(sum));
        Exec(QStringLiteral("UPDATE LSHPVed SET SalSum=(SELECT SUM(SalSum) FROM LSLPVed WHERE VedCode=%1)"
                            " WHERE VedKey=%1;"
                            "SELECT setval(pg_get_serial_sequence('lshpved', 'vedkey'), 1000)")
                 .arg(key));
        return key;
    }
};
