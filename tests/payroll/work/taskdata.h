#pragma once

#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/work/empcards.h"

// The tasks of March 2024 at place 1 of branch 5, with the employee cards of
// empcards.h (employees 1, 6 and 8 work at place 1, employee 7 at place 2):
//   codes 101 "Оклад" (parameters "%" and "дни" of the default catalogue),
//   102 "Премия" (parameter "сумма", calculation optional), 103 "Запрещенный" (takes no tasks), 300 "Алименты" (a
//   transfer), 500 "Отпуск" (a vacation code counted on the five-day
//   calendar 2), 900 a system code;
//   calculations 1 "Основной", 2 "Аванс" and 3 "Доплата", a child of 1;
//   employee 1's "Аванс" of March is closed by payment sheet 7.
// Tasks: 1 employee 1 code 101 in "Основной"; 2 employee 1 code 102 in the
// closed "Аванс"; 3 a virtual task of employee 1 in the child "Доплата";
// 4 employee 7 at place 2; 5 employee 6 code 101 in February.
class TaskDataTest : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        InsertEmpCards([this](const QString& sql) { Exec(sql); });
        Exec(QStringLiteral(
            "UPDATE ZpEmp SET Podr=11, Kat=12, GrpCode=13, VidOpl=14, Bud=15, Clndr=2;"
            "INSERT INTO ZpNu(Code, NuType, Name, Prz, ZdFmt) VALUES"
            " (101, 1, 'Оклад', 0, 17), (102, 1, 'Премия', 64, 256), (103, 1, 'Запрещенный', 2, 0),"
            " (300, 3, 'Алименты', 64, 0), (500, 1, 'Отпуск', 0, 16), (900, 5, 'Итого', 0, 0);"
            "INSERT INTO ZpCalcs(ID, Name) VALUES (1, 'Основной'), (2, 'Аванс'), (3, 'Доплата');"
            "INSERT INTO TblToTbl(SrcTbl, SrcId, DstTbl, DstId) VALUES ('ZpCalcs', 1, 'ZpCalcs', 3);"
            "INSERT INTO ZpClcEmp(EmpCode, CalcMY, ClcID, VedCode) VALUES (1, DATE '2024-03-01', 2, 7),"
            " (1, DATE '2024-03-01', 1, 0);"
            "INSERT INTO ZpHClnd(ID, Shifr, Name) VALUES (2, 'П', 'Пятидневка');"
            "INSERT INTO ZpOtpSet(NuCode, Clnd, IncHoliday) VALUES (500, 2, 0);"
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, pPrc, Place, ZdPrz, Calced) VALUES"
            " (1, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 1000, 1, 0, 1),"
            " (2, 1, 102, DATE '2024-03-01', DATE '2024-03-01', 2, 0, 1, 0, 0),"
            " (3, 1, 101, DATE '2024-03-01', DATE '2024-03-01', 3, 0, 1, 8, 0),"
            " (4, 7, 101, DATE '2024-03-01', DATE '2024-03-01', 1, 0, 2, 0, 0),"
            " (5, 6, 101, DATE '2024-02-01', DATE '2024-02-01', 1, 0, 1, 0, 0);"
            "SELECT setval(pg_get_serial_sequence('zpzdn', 'keyzdn'), 100);"
            "INSERT INTO ZpPlace(KeyPlc, Name, CalcMY) VALUES (1, 'Больница', DATE '2024-03-01')"
            " ON CONFLICT (KeyPlc) DO UPDATE SET CalcMY=EXCLUDED.CalcMY;"));
        saved = ZpCurrent();
        savedCou = CurCou();
        ZpCurrent().CurPlaceCode = 1;
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        SetCurCou(5);
    }
    void TearDown() override
    {
        ZpCurrent() = saved;
        SetCurCou(savedCou);
        PayrollDatabaseTest::TearDown();
    }
    int Count(const QString& sql) { return Scalar(sql).toInt(); }

    TZpCurrentState saved;
    int savedCou = 0;
};
